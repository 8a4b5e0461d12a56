#include "camera/camera_movement.h"

#include "camera/camera_look.h"
#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "platform/timing/time.h"
#include "platform/track/track.h"

namespace Wistmoor
{

using namespace Platform;

namespace
{

// Smoothed positions closer than this (squared units) to the camera leave it and its end-of-rail state alone, so
// the camera settles instead of creeping.
constexpr float moveThresholdSquared = 0.001f;

/// The rail marker's height and depth at the player's x: the camera's height is measured from here.
Vector3 OnRail(Vector3 playerPosition, Vector3 railPosition)
{
    return {playerPosition.x, railPosition.y, railPosition.z};
}

} // namespace

Vector3 CameraMovement::CalculateLookPosition(Vector3 systemCenter, Vector3 currentTarget, float systemRadius,
                                              const std::vector<Ref<GameObject>>& objects)
{
    Vector3 sum = currentTarget;
    float weight = 1;
    const float radiusSquared = systemRadius * systemRadius;
    // A range of zero pulls nothing; it would otherwise divide by zero.
    if (radiusSquared <= 0)
    {
        return currentTarget;
    }
    for (const Ref<GameObject>& ref : objects)
    {
        const GameObject* object = ref.get();
        if (object == nullptr)
        {
            continue;
        }
        const Vector3 position = object->transform().position();
        const float d2 = (systemCenter - position).sqrMagnitude();
        if (d2 <= radiusSquared)
        {
            const float w = Mathf::Max(0.0f, (radiusSquared - d2) / radiusSquared);
            sum += position * w;
            weight += w;
        }
    }
    return sum / weight;
}

void CameraMovement::Start()
{
    thisCam = GetComponent<Camera>();
    if (!thisCam)
    {
        Log::Error("This script is not attached to an object with a Camera!");
    }
    if (!player)
    {
        if (GameObject* found = scene().FindWithTag("Player"))
        {
            player = &found->transform();
        }
    }
    if (!track)
    {
        if (Track* found = scene().FindObjectOfType<Track>())
        {
            track = &found->gameObject();
        }
    }
    if (!railCam)
    {
        if (GameObject* found = scene().FindWithTag("RailCamera"))
        {
            railCam = &found->transform();
        }
    }
    if (track)
    {
        _trackPath = track->GetComponent<Track>();
        _cameraLook = track->GetComponent<CameraLook>();
        trackX = track->transform().position().x;
    }
    for (const std::string& tag : tagsToFocus)
    {
        for (GameObject* object : scene().FindGameObjectsWithTag(tag))
        {
            focusObjects.emplace_back(object);
        }
    }

    // The level must give a player, a rail marker and a track; without them the camera stays where it is.
    if (!player || !railCam || !track)
    {
        return;
    }
    const Vector3 playerPosition = player->position();
    const Vector3 railPosition = railCam->position();
    transform().LookAt(playerPosition);
    _heightIncrease =
        Vector3::Distance(playerPosition, OnRail(playerPosition, railPosition)) * heightDistanceFactor.value();

    const float x = WithinTrack(playerPosition.x) ? playerPosition.x : railPosition.x;
    const Vector3 start(x, railPosition.y + _heightIncrease, railPosition.z);
    transform().SetPosition(start);
    _currentPosition = start;
    _camMovement = Vector3::zero();
}

void CameraMovement::FixedUpdate()
{
    if (!player || !railCam || wayPointCount() == 0)
    {
        return;
    }
    FindSection();
    MoveCamera();
}

void CameraMovement::FindSection()
{
    const int count = wayPointCount();
    const float m = railCam->position().x;
    int nearest = 0;
    float best = Mathf::Abs(WayPointX(0) - m);
    for (int i = 1; i < count; ++i)
    {
        // Strictly closer only: on equal distances the lower index stays.
        const float d = Mathf::Abs(WayPointX(i) - m);
        if (d < best)
        {
            best = d;
            nearest = i;
        }
    }
    const float w = WayPointX(nearest);
    if (m < w || m == WayPointX(count - 1))
    {
        nextTrackIndex = nearest;
        previousTrackIndex = nearest - 1;
    }
    else if (m > w)
    {
        nextTrackIndex = nearest + 1;
        previousTrackIndex = nearest;
    }
    else if (nearest == 0)
    {
        nextTrackIndex = 1;
        previousTrackIndex = 0;
    }
    // On an interior way point itself both indices keep the section the marker came from.

    // A marker beyond the track's ends keeps the end section, so that no index leaves the way points.
    if (count < 2)
    {
        previousTrackIndex = 0;
        nextTrackIndex = 0;
    }
    else if (previousTrackIndex < 0)
    {
        previousTrackIndex = 0;
        nextTrackIndex = 1;
    }
    else if (nextTrackIndex > count - 1)
    {
        previousTrackIndex = count - 2;
        nextTrackIndex = count - 1;
    }
}

void CameraMovement::MoveCamera()
{
    const Vector3 playerPosition = player->position();
    const Vector3 railPosition = railCam->position();
    _heightIncrease =
        Vector3::Distance(playerPosition, OnRail(playerPosition, railPosition)) * heightDistanceFactor.value();
    const float height = railPosition.y + _heightIncrease;
    const Vector3 target = _endOfRail ? Vector3(transform().position().x, height, railPosition.z)
                                      : Vector3(playerPosition.x, height, railPosition.z) + PositionOffset();

    const float step = time().fixedDeltaTime();
    _currentPosition = Vector3::SmoothDamp(_currentPosition, target, _camMovement, camMoveTime.value() * step, step);

    const bool moves = (transform().position() - _currentPosition).sqrMagnitude() >= moveThresholdSquared;
    if (moves)
    {
        transform().SetPosition(_currentPosition);
    }
    if (!_endOfRail)
    {
        if (moves && !WithinTrack(transform().position().x))
        {
            _endOfRail = true;
        }
    }
    else if (WithinTrack(playerPosition.x + PositionOffset().x))
    {
        // Checked even when the camera rests: stopped at an end, it would otherwise never notice the player walking
        // back, as nothing moves it any more.
        _endOfRail = false;
    }
}

void CameraMovement::LateUpdate()
{
    if (!player)
    {
        return;
    }
    const Vector3 lookTarget = _cameraLook ? _cameraLook->camTarget : player->position();
    _lookPosition = CalculateLookPosition(player->position(), lookTarget, focusRange.value(), focusObjects);
    const Vector3 toLook = _lookPosition - transform().position();
    _targetRotation = toLook == Vector3::zero() ? transform().rotation() : Quaternion::LookRotation(toLook);
    transform().SetRotation(
        Quaternion::Slerp(transform().rotation(), _targetRotation, camLookSpeed.value() * time().deltaTime()));
}

float CameraMovement::WayPointX(int index) const
{
    return _trackPath->wayPoints[static_cast<std::size_t>(index)].x + trackX;
}

int CameraMovement::wayPointCount() const
{
    return _trackPath ? _trackPath->wayPointCount() : 0;
}

bool CameraMovement::WithinTrack(float x) const
{
    const int count = wayPointCount();
    return count > 0 && x >= WayPointX(0) && x <= WayPointX(count - 1);
}

Vector3 CameraMovement::PositionOffset() const
{
    return _cameraLook ? _cameraLook->camPosOffset : Vector3::zero();
}

void CameraMovement::Reflect(Reflector& r)
{
    r.Field("player", &CameraMovement::player);
    r.Field("railCam", &CameraMovement::railCam);
    r.Field("track", &CameraMovement::track);
    r.Field("tagsToFocus", &CameraMovement::tagsToFocus);
    r.Field("heightDistanceFactor", &CameraMovement::heightDistanceFactor);
    r.Field("camLookSpeed", &CameraMovement::camLookSpeed);
    r.Field("camMoveTime", &CameraMovement::camMoveTime);
    r.Field("focusRange", &CameraMovement::focusRange);
}

WISTMOOR_REGISTER_COMPONENT(CameraMovement);

} // namespace Wistmoor

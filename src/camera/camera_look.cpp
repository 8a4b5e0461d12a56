#include "camera/camera_look.h"

#include "camera/camera_movement.h"
#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "platform/track/track.h"
#include "player/movement.h"

#include <string>

namespace Wistmoor
{

using namespace Platform;

namespace
{

const char* const missingTrack = "The DollyTrack is missing its track!";

} // namespace

void CameraLook::Awake()
{
    cmPath = GetComponent<Track>();
    if (!cmPath)
    {
        // Without way points there is nothing to shape: the component stays inert.
        Log::Error(missingTrack);
        return;
    }
    _hasTrack = true;
    OnArrayChanged();
    // Entries the fit added are zero offsets already: a value array has no empty slots to fill.
}

void CameraLook::OnArrayChanged()
{
    if (!cmPath)
    {
        cmPath = GetComponent<Track>();
        if (!cmPath)
        {
            Log::Error(missingTrack);
            return;
        }
        _hasTrack = true;
    }
    const auto count = static_cast<std::size_t>(cmPath->wayPointCount());
    if (offsetTrack.size() != count)
    {
        // Entries are kept by index: way points removed cut from the end, new ones get zero offsets.
        offsetTrack.resize(count);
    }
}

void CameraLook::Start()
{
    if (!_hasTrack)
    {
        return;
    }
    if (!player)
    {
        if (GameObject* found = scene().FindWithTag("Player"))
        {
            player = &found->transform();
        }
    }
    if (!camMovement)
    {
        camMovement = scene().FindObjectOfType<CameraMovement>();
    }
    if (player)
    {
        playerMovement = player->GetComponent<Movement>();
    }
    if (!playerMovement)
    {
        Log::Error("The player does not have a movement script attached!");
    }
    if (camMovement)
    {
        cam = camMovement->GetComponent<Camera>();
    }
    if (cam)
    {
        _startingFOV = cam->fieldOfView;
    }
}

void CameraLook::LateUpdate()
{
    if (!_hasTrack)
    {
        return;
    }
    if (playerMovement && player)
    {
        _lookDir = player->forward() * playerMovement->GetSpeed() * lookDirFactor;
    }

    const int wayPoints = cmPath ? cmPath->wayPointCount() : 0;
    const int entries = static_cast<int>(offsetTrack.size());
    if (camMovement && wayPoints > 1 && entries > 1)
    {
        InterpolateOffsets();
    }
    else if (!camMovement)
    {
        Log::Error("Camera movement reference is missing. Is there a camera in the scene with the Camera Movement "
                   "script attached?");
    }
    else if (wayPoints <= 1)
    {
        Log::Error("The rail does not have enough points to support proper camera look. The length of the rail is: " +
                   std::to_string(wayPoints));
    }
    else
    {
        Log::Error("The offset track does not have enough points to support proper camera look.\nThe length of the "
                   "track is " +
                   std::to_string(entries) + " and has to be at least 2!");
    }

    if (player)
    {
        camTarget = player->position() + _camLookOffset + _lookDir;
    }
}

void CameraLook::InterpolateOffsets()
{
    const CameraMovement& rail = *camMovement;
    const int last = Mathf::Min(cmPath->wayPointCount(), static_cast<int>(offsetTrack.size())) - 1;
    // The rail camera keeps its indices on the way points; the clamp guards way points edited after creation.
    const int p = Mathf::Clamp(rail.previousTrackIndex, 0, last);
    const int n = Mathf::Clamp(rail.nextTrackIndex, 0, last);
    const float xp = cmPath->wayPoints[static_cast<std::size_t>(p)].x;
    const float xn = cmPath->wayPoints[static_cast<std::size_t>(n)].x;
    const float markerX = rail.railCam ? rail.railCam->position().x : xp + rail.trackX;
    // Two way points at one x make a section of no length: it counts as its start.
    const float span = xn - xp;
    const float t = Mathf::Abs(span) > 1e-6f ? (markerX - xp - rail.trackX) / span : 0.0f;
    _offsetTrackLerpValue = t;

    const CameraOffset& from = offsetTrack[static_cast<std::size_t>(p)];
    const CameraOffset& to = offsetTrack[static_cast<std::size_t>(n)];
    _camLookOffset = Vector3::Lerp(from.GetLook(), to.GetLook(), t);
    camPosOffset = Vector3::Lerp(from.GetPos(), to.GetPos(), t);
    // The field of view is not limited to the section, so it keeps changing past the rail's ends.
    _cameraFOV = (_startingFOV + from.GetFOV()) + t * (to.GetFOV() - from.GetFOV());
    if (cam && cam->fieldOfView != _cameraFOV)
    {
        cam->SetFieldOfView(_cameraFOV);
    }
}

void CameraLook::Reflect(Reflector& r)
{
    r.Field("player", &CameraLook::player);
    r.Field("camMovement", &CameraLook::camMovement);
    r.Field("lookDirFactor", &CameraLook::lookDirFactor);
    r.Field("offsetTrack", &CameraLook::offsetTrack);
    r.Method("OnArrayChanged", &CameraLook::OnArrayChanged);
}

WISTMOOR_REGISTER_COMPONENT(CameraLook);

} // namespace Wistmoor

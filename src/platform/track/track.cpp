/*
 * Evaluates a smooth curve through way points and uses it to drive carts and cameras. Path
 * positions go through ClampPosition first, then become a segment and a fraction that CatmullRom
 * blends in local space, and the object's transform takes the result to world space. The
 * nearest-point search is built on that same evaluation, and a cart uses it to project its follow
 * target onto the track before placing itself. Nothing is cached, so edits to way points or
 * transforms show at the next call.
 */
#include "platform/track/track.h"

#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

// Samples per segment for the coarse search of the nearest point; a refinement follows, so this only has to be
// dense enough that the nearest sample lies in the right dip of the distance.
constexpr int searchSamples = 16;
// Each step keeps two thirds of the window. It starts two samples wide, 0.125 way-point units, and
// 24 steps shrink it to under 0.00001.
constexpr int refineSteps = 24;

// Blends from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the slope, which at p1 is half of
// p2 - p0. At t = 1 the terms in p0, p1 and p3 cancel and leave exactly p2, which is why
// neighbouring segments meet.
Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t)
{
    float t2 = t * t;
    float t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

} // namespace

void Track::Reflect(Reflector& r)
{
    r.Field("wayPoints", &Track::wayPoints);
    r.Field("looped", &Track::looped);
}

float Track::maxPosition() const
{
    // size() is unsigned, so subtracting 1 from an empty list would wrap to a huge number.
    if (wayPoints.empty())
    {
        return 0;
    }
    return static_cast<float>(looped ? wayPoints.size() : wayPoints.size() - 1);
}

float Track::ClampPosition(float p) const
{
    float max = maxPosition();
    // NaN and infinity must stop here: fmod and clamp could pass NaN on, and the caller converts
    // the result to an int index.
    if (!std::isfinite(p) || max <= 0)
    {
        return 0;
    }
    if (looped)
    {
        // fmod keeps the sign of p, so negative results need one more lap: with max 4, -0.5
        // becomes 3.5 and 9 becomes 1.
        p = std::fmod(p, max);
        return p < 0 ? p + max : p;
    }
    return std::clamp(p, 0.0f, max);
}

Vector3 Track::EvaluateLocalPosition(float position) const
{
    const int n = wayPointCount();
    if (n == 0)
    {
        return Vector3::zero();
    }
    if (n == 1)
    {
        return wayPoints[0];
    }
    float p = ClampPosition(position);
    // The last position belongs to the end of the last segment, not to a new one. With 4 open
    // points, position 3 gives segment 2 and t = 1, which is the last way point. When looped, the
    // limit covers a tiny negative position that rounds up to max after wrapping.
    int segment = std::min(static_cast<int>(std::floor(p)), looped ? n - 1 : n - 2);
    float t = p - static_cast<float>(segment);
    auto at = [&](int i)
    {
        if (looped)
        {
            // The remainder of a negative index is negative in C++, hence the second step: with n
            // = 4, index -1 becomes 3.
            return wayPoints[static_cast<std::size_t>(((i % n) + n) % n)];
        }
        // The open ends are mirrored so that the curve leaves its end points heading for their neighbours.
        if (i < 0)
        {
            return 2.0f * wayPoints[0] - wayPoints[1];
        }
        if (i >= n)
        {
            return 2.0f * wayPoints[static_cast<std::size_t>(n - 1)] - wayPoints[static_cast<std::size_t>(n - 2)];
        }
        return wayPoints[static_cast<std::size_t>(i)];
    };
    return CatmullRom(at(segment - 1), at(segment), at(segment + 1), at(segment + 2), t);
}

Vector3 Track::EvaluatePosition(float position) const
{
    return transform().TransformPoint(EvaluateLocalPosition(position));
}

// Takes the difference of two curve points 0.001 to either side. On an open track the samples stop
// at the ends, so the difference there is one-sided; a looped track passes them on unclamped
// because evaluation wraps them across the seam. Points that coincide, as with a single way point,
// have no direction and fall back to the object's forward.
Vector3 Track::EvaluateTangent(float position) const
{
    const float h = 1e-3f;
    float max = maxPosition();
    float a = looped ? position - h : std::max(0.0f, ClampPosition(position) - h);
    float b = looped ? position + h : std::min(max, ClampPosition(position) + h);
    Vector3 d = EvaluatePosition(b) - EvaluatePosition(a);
    return d.sqrMagnitude() > 1e-12f ? d.normalized() : transform().forward();
}

float Track::FindClosestPosition(Vector3 worldPoint) const
{
    const int n = wayPointCount();
    if (n < 2)
    {
        return 0;
    }
    const float max = maxPosition();
    // Four open points give max 3, so 48 samples with a step of 0.0625.
    const int samples = static_cast<int>(max) * searchSamples;
    const float step = max / static_cast<float>(samples);
    float best = 0;
    float bestDistance = (EvaluatePosition(0) - worldPoint).sqrMagnitude();
    for (int i = 1; i <= samples; ++i)
    {
        float p = step * static_cast<float>(i);
        float d = (EvaluatePosition(p) - worldPoint).sqrMagnitude();
        // The strict comparison keeps the earlier sample on a tie.
        if (d < bestDistance)
        {
            best = p;
            bestDistance = d;
        }
    }
    // Ternary refinement within a sample either side of the best sample.
    float lo = looped ? best - step : std::max(0.0f, best - step);
    float hi = looped ? best + step : std::min(max, best + step);
    for (int i = 0; i < refineSteps; ++i)
    {
        float m1 = lo + (hi - lo) / 3.0f;
        float m2 = hi - (hi - lo) / 3.0f;
        if ((EvaluatePosition(m1) - worldPoint).sqrMagnitude() <= (EvaluatePosition(m2) - worldPoint).sqrMagnitude())
        {
            hi = m2;
        }
        else
        {
            lo = m1;
        }
    }
    float refined = 0.5f * (lo + hi);
    // The distance may have more than one dip inside the window, so the refined point replaces the
    // sample only if it is no farther away.
    if ((EvaluatePosition(refined) - worldPoint).sqrMagnitude() <= bestDistance)
    {
        best = refined;
    }
    return ClampPosition(best);
}

void TrackCart::Reflect(Reflector& r)
{
    r.Field("track", &TrackCart::track);
    r.Field("follow", &TrackCart::follow);
    r.Field("position", &TrackCart::position);
    r.Field("updateMode", &TrackCart::updateMode);
    r.Method("SetPathPosition", &TrackCart::SetPathPosition);
}

// Stores the clamped position, so a later Refresh starts from a value that is valid on this track.
// Without a track neither the position nor the transform changes.
void TrackCart::SetPathPosition(float pathPosition)
{
    if (Track* t = track.get())
    {
        position = t->ClampPosition(pathPosition);
        transform().SetPosition(t->EvaluatePosition(position));
    }
}

void TrackCart::Refresh()
{
    Track* t = track.get();
    if (t == nullptr)
    {
        return;
    }
    if (Transform* target = follow.get())
    {
        position = t->FindClosestPosition(target->position());
    }
    // Runs without a follow target too, so the cart stays on the curve when the track itself
    // moves.
    SetPathPosition(position);
}

void TrackCart::Start()
{
    // Places the cart once whatever the update mode is, before the chosen callback takes over.
    Refresh();
}

void TrackCart::FixedUpdate()
{
    if (updateMode == UpdateMode::FixedUpdate)
    {
        Refresh();
    }
}

void TrackCart::Update()
{
    if (updateMode == UpdateMode::Update)
    {
        Refresh();
    }
}

void TrackCart::LateUpdate()
{
    if (updateMode == UpdateMode::LateUpdate)
    {
        Refresh();
    }
}

void VirtualCamera::Reflect(Reflector& r)
{
    r.Field("priority", &VirtualCamera::priority);
    r.Field("fieldOfView", &VirtualCamera::fieldOfView);
    r.Field("follow", &VirtualCamera::follow);
    r.Field("followOffset", &VirtualCamera::followOffset);
    r.Field("lookAt", &VirtualCamera::lookAt);
}

void VirtualCamera::LateUpdate()
{
    if (Transform* f = follow.get())
    {
        // The offset is added along the world axes and does not turn with the target. Moving comes
        // before LookAt so that the camera aims from its new place.
        transform().SetPosition(f->position() + followOffset);
    }
    if (Transform* l = lookAt.get())
    {
        transform().LookAt(l->position());
    }
}

VirtualCamera* VirtualCamera::Live(const Scene& scene)
{
    VirtualCamera* live = nullptr;
    for (VirtualCamera* c : scene.FindObjectsOfType<VirtualCamera>())
    {
        // Strictly greater, so among equal priorities the first in the scene's list stays live.
        if (live == nullptr || c->priority > live->priority)
        {
            live = c;
        }
    }
    return live;
}

WISTMOOR_REGISTER_COMPONENT(Track);
WISTMOOR_REGISTER_COMPONENT(TrackCart);
WISTMOOR_REGISTER_COMPONENT(VirtualCamera);

// The initialiser exists for its side effect of registering the names at static initialisation.
// The numbers must match the declaration order of UpdateMode.
[[maybe_unused]] static const bool updateModeNames = []
{
    TypeRegistry::Instance().RegisterEnumNames<TrackCart::UpdateMode>(
        {{"FixedUpdate", 0}, {"Update", 1}, {"LateUpdate", 2}});
    return true;
}();

} // namespace Wistmoor::Platform

#pragma once

#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <vector>

namespace Wistmoor::Platform
{

class Reflector;

/// A path of way points in its object's local space, with a smooth curve (Catmull-Rom) through them.
///
/// Positions along the path are in way-point units: 0 is the first way point, 1 the second, and fractions lie
/// between them.
class Track : public Component
{
public:
    /// Way points in the track object's local space.
    std::vector<Vector3> wayPoints;
    /// Joins the last way point back to the first.
    bool looped = false;

    static void Reflect(Reflector& r);

    int wayPointCount() const { return static_cast<int>(wayPoints.size()); }

    /// The largest path position: count - 1, or count when looped; 0 without way points.
    float maxPosition() const;

    /// A path position clamped to the track (wrapped when looped).
    float ClampPosition(float position) const;

    /// The point of the curve at `position`, in the track's local space; zero without way points.
    Vector3 EvaluateLocalPosition(float position) const;

    /// The point of the curve at `position`, in world space.
    Vector3 EvaluatePosition(float position) const;

    /// The unit direction of travel at `position`, in world space; forward of the track object without way points.
    Vector3 EvaluateTangent(float position) const;

    /// The path position of the curve's point nearest to a world point; ties go to the lower position.
    float FindClosestPosition(Vector3 worldPoint) const;
};

/// Keeps its object on a track at the point nearest to a followed object (the rail marker of the rail camera).
class TrackCart : public Component
{
public:
    enum class UpdateMode
    {
        FixedUpdate,
        Update,
        LateUpdate,
    };

    Ref<Track> track;
    /// The object the cart stays nearest to; without one the cart holds its path position.
    Ref<Transform> follow;
    /// Where on the track the cart is, in way-point units.
    float position = 0;
    UpdateMode updateMode = UpdateMode::FixedUpdate;

    static void Reflect(Reflector& r);

    /// Moves the cart to `pathPosition` (clamped to the track) at once.
    void SetPathPosition(float pathPosition);

    /// Moves the cart to the track point nearest its follow target now.
    void Refresh();

    void Start() override;

    void FixedUpdate() override;

    void Update() override;

    void LateUpdate() override;
};

/// A camera pose that the renderer's camera takes on when it is the live one (the highest priority that is active).
class VirtualCamera : public Component
{
public:
    /// Among active virtual cameras the highest priority is live; ties go to the one created first.
    int priority = 10;
    /// Vertical field of view in degrees.
    float fieldOfView = 60;
    /// Followed at `followOffset` (world units) when set.
    Ref<Transform> follow;
    Vector3 followOffset;
    /// Looked at when set.
    Ref<Transform> lookAt;

    static void Reflect(Reflector& r);

    void LateUpdate() override;

    /// The live virtual camera of a scene, or null.
    static VirtualCamera* Live(const Scene& scene);
};

} // namespace Wistmoor::Platform

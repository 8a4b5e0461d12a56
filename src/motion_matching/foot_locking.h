#pragma once

#include "platform/animation/animator.h"
#include "platform/animation/skeleton.h"
#include "platform/math/matrix4x4.h"
#include "platform/math/vector3.h"

#include <array>
#include <functional>
#include <optional>

namespace Wistmoor::MotionMatching
{

/// Keeps the feet of a sampled pose where they stand: a foot the pose puts on the ground (at ankle height, not
/// rising or sinking) is locked at the world point where it landed until the pose lifts it, and every foot is set on
/// the ground under it, so that the legs reach uneven ground. The legs are turned by two-bone IK; a foot that is
/// let go returns to the pose over a short blend.
class FootLocker
{
public:
    /// The ground height under a world point, or none.
    using GroundProbe = std::function<std::optional<float>(Platform::Vector3 above)>;

    /// A foot whose ankle is lower than this over the character's ground (and hardly moving up or down) carries it.
    static constexpr float contactHeight = 0.065f;
    /// Seconds a foot let go takes to return to the pose.
    static constexpr float releaseSeconds = 0.1f;

    /// Finds the legs in `skeleton`; false when it lacks one of their joints, and the locker then does nothing.
    bool Prepare(const Platform::Skeleton& skeleton);

    /// Adjusts `pose`, the character's at `toWorld` (its local-to-world transform), after a step of `dt` seconds.
    void Apply(Platform::AnimatorPose& pose, const Platform::Matrix4x4& toWorld, float dt, const GroundProbe& ground);

    /// Forgets every lock (a teleport, a new scene).
    void Reset();

private:
    struct Foot
    {
        int hip = -1;
        int knee = -1;
        int ankle = -1;
        bool locked = false;
        bool known = false;
        Platform::Vector3 lockPoint;
        Platform::Vector3 lastLocal;
        /// How far the foot is held at the lock, 0 to 1.
        float weight = 0;
    };

    void ApplyFoot(Foot& foot, Platform::AnimatorPose& pose, const Platform::Matrix4x4& toWorld,
                   const Platform::Matrix4x4& toLocal, float dt, const GroundProbe& ground);

    const Platform::Skeleton* _skeleton = nullptr;
    std::array<Foot, 2> _feet;
    std::vector<Platform::Vector3> _positions;
    std::vector<Platform::Quaternion> _rotations;
    std::vector<int> _poseIndex;
};

} // namespace Wistmoor::MotionMatching

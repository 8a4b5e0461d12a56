#pragma once

#include "platform/animation/animator.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{

/// A character's bones: joints, parents before children, each at a fixed offset in its parent's frame, as the
/// animation producer writes them beside the clips ("animation/player/skeleton").
struct Skeleton
{
    std::vector<std::string> names;
    /// Per joint, its parent's index, or -1 for the root joint.
    std::vector<int> parents;
    std::vector<Vector3> offsets;

    /// Reads a skeleton resource; empty (with the reason in `error`) when it is missing or malformed.
    static Skeleton Load(const std::string& resource, std::string* error = nullptr);

    /// The joint's index, or -1.
    int Index(const std::string& name) const;

    /// Every joint's position and rotation in the character's own space for `pose` (joints it does not name stay
    /// at rest).
    void Pose(const AnimatorPose& pose, std::vector<Vector3>& positions, std::vector<Quaternion>& rotations) const;
};

/// Turns a two-bone chain (a hip `a`, knee `b`, ankle `c`, in one space, with the joints' rotations in it) so that the
/// ankle reaches `target` as nearly as the bones allow, bending the knee in the plane it bends in now. Gives the new
/// local rotations of the two upper joints, from their old ones.
void SolveTwoBoneIk(Vector3 a, Vector3 b, Vector3 c, Vector3 target, Quaternion aRotation, Quaternion bRotation,
                    Quaternion& aLocal, Quaternion& bLocal);

} // namespace Wistmoor::Platform

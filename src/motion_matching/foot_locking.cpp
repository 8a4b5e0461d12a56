/*
 * Corrects a sampled pose so that planted feet stay put in the world and follow the ground height.
 * Prepare must first find the leg joints; Apply then runs after each time step and handles the two
 * legs in turn. For each leg it decides from the ankle's height and vertical speed whether the
 * foot is planted, picks a world target between the animated and the locked point, and bends hip
 * and knee towards it. Lock state carries over between calls until Reset.
 */
#include "motion_matching/foot_locking.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::MotionMatching
{

using Platform::AnimatorPose;
using Platform::Matrix4x4;
using Platform::Vector3;

bool FootLocker::Prepare(const Platform::Skeleton& skeleton)
{
    // Cleared first, so that a skeleton without a full pair of legs leaves Apply doing nothing. On
    // success only the address is kept: the skeleton must outlive its use here.
    _skeleton = nullptr;
    const char* joints[2][3] = {{"LeftUpLeg", "LeftLeg", "LeftFoot"}, {"RightUpLeg", "RightLeg", "RightFoot"}};
    for (std::size_t f = 0; f < 2; ++f)
    {
        _feet[f] = Foot();
        _feet[f].hip = skeleton.Index(joints[f][0]);
        _feet[f].knee = skeleton.Index(joints[f][1]);
        _feet[f].ankle = skeleton.Index(joints[f][2]);
        if (_feet[f].hip < 0 || _feet[f].knee < 0 || _feet[f].ankle < 0)
        {
            return false;
        }
    }
    _skeleton = &skeleton;
    return true;
}

void FootLocker::Reset()
{
    for (Foot& foot : _feet)
    {
        foot.locked = false;
        foot.known = false;
        foot.weight = 0;
    }
}

void FootLocker::Apply(AnimatorPose& pose, const Matrix4x4& toWorld, float dt, const GroundProbe& ground)
{
    // The negated test also turns away a NaN step; a positive dt is needed for the division that
    // gives the ankle's speed.
    if (_skeleton == nullptr || pose.joints.empty() || !(dt > 0))
    {
        return;
    }
    // Which pose joint each skeleton joint is, found once per pose layout.
    if (_poseIndex.size() != _skeleton->names.size())
    {
        _poseIndex.assign(_skeleton->names.size(), -1);
        for (std::size_t j = 0; j < _skeleton->names.size(); ++j)
        {
            for (std::size_t p = 0; p < pose.joints.size(); ++p)
            {
                _poseIndex[j] = pose.joints[p].name == _skeleton->names[j] ? static_cast<int>(p) : _poseIndex[j];
            }
        }
    }
    const Matrix4x4 toLocal = toWorld.inverse();
    for (Foot& foot : _feet)
    {
        // Only hip and knee are turned, so the pose may lack the ankle joint.
        if (_poseIndex[static_cast<std::size_t>(foot.hip)] >= 0 && _poseIndex[static_cast<std::size_t>(foot.knee)] >= 0)
        {
            ApplyFoot(foot, pose, toWorld, toLocal, dt, ground);
        }
    }
}

void FootLocker::ApplyFoot(Foot& foot, AnimatorPose& pose, const Matrix4x4& toWorld, const Matrix4x4& toLocal, float dt,
                           const GroundProbe& ground)
{
    const auto hip = static_cast<std::size_t>(foot.hip);
    const auto knee = static_cast<std::size_t>(foot.knee);
    const auto ankle = static_cast<std::size_t>(foot.ankle);
    _skeleton->Pose(pose, _positions, _rotations);
    const Vector3 local = _positions[ankle];
    // With no earlier position the speed counts as 0, so a foot already on the ground locks on the
    // first call.
    const float rise = foot.known ? (local.y - foot.lastLocal.y) / dt : 0.0f;
    foot.lastLocal = local;
    foot.known = true;
    const bool contact = local.y < contactHeight && std::fabs(rise) < 0.3f;

    // The pose stands on the character's ground (y 0); the foot goes on the ground under it instead.
    Vector3 animated = toWorld.MultiplyPoint3x4(local);
    const Vector3 groundPoint = toWorld.MultiplyPoint3x4(Vector3(local.x, 0, local.z));
    if (const std::optional<float> height = ground ? ground(groundPoint) : std::nullopt)
    {
        // Keeps the ankle's height over the ground: an ankle 0.05 above a plane at 0 goes to 0.25
        // when the ground there is at 0.2.
        animated.y += *height - groundPoint.y;
    }
    const float reach = _skeleton->offsets[knee].magnitude() + _skeleton->offsets[ankle].magnitude();
    const Vector3 hipWorld = toWorld.MultiplyPoint3x4(_positions[hip]);
    if (contact && !foot.locked)
    {
        foot.locked = true;
        foot.lockPoint = animated;
    }
    // Lets go a little before the leg is fully stretched, as when the body moves on past a planted
    // foot. This can undo a lock taken just above.
    if (foot.locked && (!contact || Vector3::Distance(foot.lockPoint, hipWorld) > reach * 0.98f))
    {
        foot.locked = false;
    }
    // A step of 0.02 s takes 0.2 off the weight, so a released foot is back on the pose after five
    // such steps. The lock point is kept meanwhile, as the blend starts from it.
    foot.weight = foot.locked ? 1.0f : std::max(0.0f, foot.weight - dt / releaseSeconds);
    const Vector3 target = Vector3::Lerp(animated, foot.lockPoint, foot.weight);
    // Twice: the second pass takes up what the first left of an off-plane reach.
    for (int pass = 0; pass < 2; ++pass)
    {
        Platform::JointPose& hipJoint = pose.joints[static_cast<std::size_t>(_poseIndex[hip])];
        Platform::JointPose& kneeJoint = pose.joints[static_cast<std::size_t>(_poseIndex[knee])];
        // The solver works in the character's space, like the joint positions, so the world target
        // is converted first.
        Platform::SolveTwoBoneIk(_positions[hip], _positions[knee], _positions[ankle], toLocal.MultiplyPoint3x4(target),
                                 _rotations[hip], _rotations[knee], hipJoint.localRotation, kneeJoint.localRotation);
        _skeleton->Pose(pose, _positions, _rotations);
    }
}

} // namespace Wistmoor::MotionMatching

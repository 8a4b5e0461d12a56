#pragma once

#include "platform/math/vector3.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Wistmoor::AnimData
{

/// The player's skeleton joints, parents before children.
enum Joint
{
    Hips,
    Spine,
    Neck,
    Head,
    LeftUpLeg,
    LeftLeg,
    LeftFoot,
    LeftToeBase,
    RightUpLeg,
    RightLeg,
    RightFoot,
    RightToeBase,
    LeftArm,
    LeftForeArm,
    LeftHand,
    RightArm,
    RightForeArm,
    RightHand,
    JointCount,
};

/// The joint's name in clips and controllers.
const char* JointName(int joint);

/// The parent joint, or -1 for the hips.
int JointParent(int joint);

/// How a gait moves: 0 idle, 1 sneak, 2 walk, 3 run (the movement states' numbers).
enum class Gait
{
    Idle = 0,
    Sneak = 1,
    Walk = 2,
    Run = 3,
};

enum class ClipKind
{
    Idle,
    Straight,
    Curve,
    Start,
    Stop,
    Turn,
};

/// One clip to generate.
struct ClipSpec
{
    std::string name;
    ClipKind kind = ClipKind::Idle;
    Gait gait = Gait::Idle;
    /// The movement state written to its rows.
    int state = 0;
    /// Cruising speed, metres per second.
    double speed = 0;
    /// Curve radius in metres, positive turning right, negative left.
    double radius = 0;
    /// Turn on the spot in degrees, positive to the right.
    double turnDegrees = 0;
    /// Frames of the clip [Limit: >= 1].
    int frames = 0;
    /// Small per-clip differences of style: cadence, sway, arm swing, gait phase.
    double cadenceScale = 1;
    double swayScale = 1;
    double armScale = 1;
    double phase = 0;
    /// Idle clips: shift the weight from foot to foot, or only breathe.
    bool weightShift = false;
};

/// One generated frame, in the clip's starting frame (x right, z ahead at frame 0, y up; metres).
struct Pose
{
    Platform::Vector3 root; // ground point under the hips
    double heading = 0;     // radians, clockwise seen from above; 0 faces +z
    std::array<Platform::Vector3, JointCount> joints;
};

/// A generated clip: its frames, with one extra frame before and after for central differences.
struct GeneratedClip
{
    ClipSpec plan;
    /// plan.frames + 2 poses: poses[f + 1] is frame f.
    std::vector<Pose> poses;

    const Pose& Frame(int f) const { return poses[static_cast<std::size_t>(f + 1)]; }
};

/// Frames per second of every clip.
constexpr double frameRate = 50;

/// The clips of a database of exactly `frames` frames [Limit: >= 1]: the base set of every gait, then more
/// variations (speeds, radii, styles) until the count is reached; the last clip is cut to fit. Deterministic in
/// `seed`.
std::vector<ClipSpec> PlanClips(int frames, std::uint32_t seed);

/// Generates one clip: root path, footsteps with planted feet, legs by two-bone reach, body, arms.
GeneratedClip GenerateClip(const ClipSpec& plan);

} // namespace Wistmoor::AnimData

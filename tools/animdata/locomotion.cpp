#include "locomotion.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Wistmoor::AnimData
{

namespace
{

constexpr double pi = 3.14159265358979323846;
constexpr double dt = 1.0 / frameRate;
// Simulated before and after the clip, so that a clip may start or end mid-stride with every foot's previous and
// next footstep known.
constexpr int preRoll = 100;
constexpr int postRoll = 80;

//--- A small double-precision vector for the simulation ------------------------------------------------------------

struct V3
{
    double x = 0, y = 0, z = 0;
};

V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 operator*(V3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}

double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double Length(V3 a)
{
    return std::sqrt(Dot(a, a));
}

// A vector of the character's frame (x right, y up, z ahead) turned to the heading.
V3 Turn(double heading, V3 local)
{
    const double c = std::cos(heading);
    const double s = std::sin(heading);
    return {local.x * c + local.z * s, local.y, -local.x * s + local.z * c};
}

double SmoothStep(double u)
{
    u = std::clamp(u, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

double Frac(double x)
{
    return x - std::floor(x);
}

//--- The child's body and gaits ------------------------------------------------------------------------------------

// A child of about 1.25 m: legs 0.61 m, ankles 5.5 cm above the ground.
constexpr double thighLength = 0.31;
constexpr double shinLength = 0.30;
constexpr double ankleHeight = 0.055;
constexpr double hipHalfWidth = 0.07;
constexpr double standingHipHeight = 0.64;
constexpr double spineLength = 0.12;
constexpr double chestLength = 0.26;
constexpr double upperArmLength = 0.19;
constexpr double forearmLength = 0.18;
constexpr double shoulderHalfWidth = 0.13;
constexpr double toeLength = 0.10;
// After a stop the body settles back over its feet by this much, most of it within the settling time.
constexpr double stopSettle = 0.03;
constexpr double stopSettleTime = 0.5;

struct GaitStyle
{
    double stepRate;  // steps per second at the gait's cruising speed
    double duty;      // fraction of a stride a foot is on the ground
    double crouch;    // metres the hips sink
    double lean;      // radians the trunk leans ahead
    double bob;       // metres the hips dip between mid-stances
    double lift;      // metres a swinging foot rises
    double sway;      // metres the hips shift over the supporting foot
    double armSwing;  // radians
    double elbowBend; // radians
    double footHalfWidth;
    double cruise; // the cruising speed the step rate belongs to
    double accel;  // seconds from rest to cruising speed
    double decel;  // seconds from cruising speed to rest
};

// The cruising speeds are the player's own (Movement's sneak, walk and run speeds: 1, 2.5 and 5 m/s), so that the
// clips' feet stay planted while the character moves at the speed the game moves it; the cadence keeps each step
// within the child's reach, and where it does not the hips sink until both legs reach.
GaitStyle StyleOf(Gait gait)
{
    switch (gait)
    {
        case Gait::Sneak:
            return {2.4, 0.70, 0.16, 0.34, 0.012, 0.05, 0.022, 0.18, 1.1, 0.080, 1.0, 0.5, 0.5};
        case Gait::Walk:
            return {3.8, 0.55, 0.03, 0.08, 0.025, 0.08, 0.028, 0.55, 0.35, 0.070, 2.5, 0.7, 0.6};
        case Gait::Run:
            return {4.4, 0.32, 0.05, 0.22, 0.035, 0.16, 0.022, 0.90, 1.3, 0.060, 5.0, 1.0, 0.9};
        case Gait::Idle:
        default:
            return {2.0, 0.66, 0.01, 0.02, 0.0, 0.05, 0.0, 0.0, 0.15, 0.075, 1.0, 0.5, 0.5};
    }
}

// Root speed (m/s) and heading (radians) at clip time t (seconds; also before 0 and after the end).
void RootMotion(const ClipSpec& plan, const GaitStyle& style, double t, double& speed, double& heading)
{
    speed = 0;
    heading = 0;
    switch (plan.kind)
    {
        case ClipKind::Idle:
            break;
        case ClipKind::Straight:
            speed = plan.speed;
            break;
        case ClipKind::Curve:
            speed = plan.speed;
            heading = plan.speed / plan.radius * t;
            break;
        case ClipKind::Start:
            speed = plan.speed * SmoothStep((t - 0.25) / style.accel);
            break;
        case ClipKind::Stop:
            speed = plan.speed * (1 - SmoothStep((t - 0.3) / style.decel));
            break;
        case ClipKind::Turn:
        {
            const double length = std::fabs(plan.turnDegrees) > 120 ? 1.1 : 0.7;
            heading = plan.turnDegrees * pi / 180 * SmoothStep((t - 0.25) / length);
            break;
        }
    }
}

// The last clip time at which the root still moves or turns (infinity for clips that never stop).
double MotionEnd(const ClipSpec& plan, const GaitStyle& style)
{
    switch (plan.kind)
    {
        case ClipKind::Idle:
            return -1e9;
        case ClipKind::Stop:
            return 0.3 + style.decel;
        case ClipKind::Turn:
            return 0.25 + (std::fabs(plan.turnDegrees) > 120 ? 1.1 : 0.7);
        default:
            return 1e9;
    }
}

double MotionStart(const ClipSpec& plan)
{
    switch (plan.kind)
    {
        case ClipKind::Start:
        case ClipKind::Turn:
            return 0.25;
        case ClipKind::Idle:
            return 1e9;
        default:
            return -1e9;
    }
}

struct Plant
{
    int from = 0; // first and last simulated index of the stance
    int to = 0;
    V3 position; // the ankle while planted
    double yaw = 0;
};

// Two-bone reach from the hip joint to the ankle target, knee bending towards `ahead`; moves the ankle in when the
// leg cannot reach it.
void SolveLeg(V3 hip, V3& ankle, V3 ahead, V3& knee)
{
    V3 toAnkle = ankle - hip;
    double d = Length(toAnkle);
    const double reach = (thighLength + shinLength) * 0.999;
    V3 dir = d > 1e-9 ? toAnkle * (1 / d) : V3{0, -1, 0};
    d = std::clamp(d, 0.05, reach);
    ankle = hip + dir * d;
    const double a = (thighLength * thighLength - shinLength * shinLength + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, thighLength * thighLength - a * a));
    V3 bend = ahead - dir * Dot(ahead, dir);
    const double bendLength = Length(bend);
    bend = bendLength > 1e-9 ? bend * (1 / bendLength) : V3{0, 0, 1};
    knee = hip + dir * a + bend * h;
}

Platform::Vector3 ToFloat(V3 v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

} // namespace

const char* JointName(int joint)
{
    static const char* names[JointCount] = {
        "Hips",     "Spine",       "Neck",       "Head",     "LeftUpLeg",    "LeftLeg",
        "LeftFoot", "LeftToeBase", "RightUpLeg", "RightLeg", "RightFoot",    "RightToeBase",
        "LeftArm",  "LeftForeArm", "LeftHand",   "RightArm", "RightForeArm", "RightHand",
    };
    return joint >= 0 && joint < JointCount ? names[joint] : "";
}

int JointParent(int joint)
{
    static const int parents[JointCount] = {-1,      Hips,     Spine,       Neck,       Hips,     LeftUpLeg,
                                            LeftLeg, LeftFoot, Hips,        RightUpLeg, RightLeg, RightFoot,
                                            Neck,    LeftArm,  LeftForeArm, Neck,       RightArm, RightForeArm};
    return joint >= 0 && joint < JointCount ? parents[joint] : -1;
}

GeneratedClip GenerateClip(const ClipSpec& plan)
{
    const GaitStyle style = StyleOf(plan.gait);
    const int total = preRoll + plan.frames + postRoll;
    auto timeOf = [&](int g) { return (g - preRoll) * dt; };

    // 1. The root path: speed and heading integrated frame by frame, placed so that frame 0 is at the origin.
    std::vector<V3> root(static_cast<std::size_t>(total));
    std::vector<double> heading(static_cast<std::size_t>(total));
    std::vector<double> speed(static_cast<std::size_t>(total));
    V3 at;
    for (int g = 0; g < total; ++g)
    {
        double v = 0;
        double h = 0;
        RootMotion(plan, style, timeOf(g), v, h);
        speed[static_cast<std::size_t>(g)] = v;
        heading[static_cast<std::size_t>(g)] = h;
        root[static_cast<std::size_t>(g)] = at;
        double vNext = 0;
        double hNext = 0;
        RootMotion(plan, style, timeOf(g) + dt, vNext, hNext);
        // Midpoint rule: the step's average speed along its average heading.
        at = at + Turn((h + hNext) / 2, {0, 0, 1}) * ((v + vNext) / 2 * dt);
    }
    const V3 origin = root[preRoll];
    for (auto& r : root)
    {
        r = r - origin;
    }
    if (plan.kind == ClipKind::Stop)
    {
        // Never quite finished within the clip, so that a stop's rest is not the same as standing idle.
        const double end = MotionEnd(plan, style);
        for (int g = 0; g < total; ++g)
        {
            const double after = timeOf(g) - end;
            if (after > 0)
            {
                const double back = stopSettle * (1 - std::exp(-after / stopSettleTime));
                root[static_cast<std::size_t>(g)] =
                    root[static_cast<std::size_t>(g)] + Turn(heading[static_cast<std::size_t>(g)], {0, 0, -back});
            }
        }
    }

    // 2. The stride phase: it runs while the root moves or turns, and once the root has come to rest it runs on for
    // one more stride, so that both feet step to their resting places, then stops with both feet down.
    const double motionStart = MotionStart(plan);
    const double motionEnd = MotionEnd(plan, style);
    const double rate0 = style.stepRate * plan.cadenceScale / 2; // strides per second
    std::vector<double> phase(static_cast<std::size_t>(total));
    std::vector<double> duty(static_cast<std::size_t>(total));
    const double dutyRest = StyleOf(Gait::Walk).duty;
    const bool startsAtRest =
        plan.kind == ClipKind::Idle || plan.kind == ClipKind::Start || plan.kind == ClipKind::Turn;
    double phi = startsAtRest ? style.duty - 0.5 - 0.02 : plan.phase;
    bool frozen = false;
    double settleFrom = -1;
    for (int g = 0; g < total; ++g)
    {
        const double t = timeOf(g);
        const double v = speed[static_cast<std::size_t>(g)];
        const double relative = std::clamp(v / std::max(style.cruise, 1e-6), 0.0, 1.5);
        // A running stride gains a flight phase only at speed; slowing down it turns back into a walk.
        double d = style.duty;
        if (plan.gait == Gait::Run)
        {
            d = dutyRest + (style.duty - dutyRest) * std::min(relative, 1.0);
        }
        duty[static_cast<std::size_t>(g)] = d;
        phase[static_cast<std::size_t>(g)] = phi;
        const bool moving = t >= motionStart - 0.1 && t <= motionEnd;
        bool active = moving && !frozen;
        if (plan.kind != ClipKind::Idle && !moving && t > motionEnd && !frozen)
        {
            if (settleFrom < 0)
            {
                settleFrom = phi;
            }
            const bool leftDown = Frac(phi) < d;
            const bool rightDown = Frac(phi + 0.5) < d;
            if (phi - settleFrom >= 1.0 && leftDown && rightDown)
            {
                frozen = true;
            }
            active = !frozen;
        }
        if (active)
        {
            double rate = rate0 * (plan.kind == ClipKind::Turn ? 1.0 : std::max(0.6, 0.6 + 0.4 * relative));
            phi += rate * dt;
        }
    }

    // 3. Footsteps: each stance of each foot is planted beside the root where the root is at mid-stance.
    std::vector<Plant> plants[2];
    for (int side = 0; side < 2; ++side)
    {
        const double offset = side == 0 ? 0.0 : 0.5;
        const double sideSign = side == 0 ? -1.0 : 1.0; // left foot on -x
        int g = 0;
        while (g < total)
        {
            auto down = [&](int i)
            { return Frac(phase[static_cast<std::size_t>(i)] + offset) < duty[static_cast<std::size_t>(i)]; };
            if (!down(g))
            {
                ++g;
                continue;
            }
            Plant plant;
            plant.from = g;
            while (g < total && down(g))
            {
                ++g;
            }
            plant.to = g - 1;
            int mid = plant.to;
            for (int i = plant.from; i <= plant.to; ++i)
            {
                if (Frac(phase[static_cast<std::size_t>(i)] + offset) >= duty[static_cast<std::size_t>(i)] / 2)
                {
                    mid = i;
                    break;
                }
            }
            const std::size_t m = static_cast<std::size_t>(mid);
            const double toeOut = 0.08 * sideSign;
            plant.yaw = heading[m] + toeOut;
            plant.position = root[m] + Turn(heading[m], {sideSign * style.footHalfWidth, ankleHeight, 0});
            plants[side].push_back(plant);
        }
    }

    // 4. The body, frame by frame.
    GeneratedClip clip;
    clip.plan = plan;
    clip.poses.resize(static_cast<std::size_t>(plan.frames + 2));
    for (int f = -1; f <= plan.frames; ++f)
    {
        const int g = preRoll + f;
        const std::size_t gi = static_cast<std::size_t>(g);
        const double t = timeOf(g);
        const double theta = heading[gi];
        const double phi = phase[gi];
        const double d = duty[gi];
        const V3 r = root[gi];
        const V3 ahead = Turn(theta, {0, 0, 1});

        // Feet: planted, or swinging from one footstep to the next.
        V3 ankle[2];
        double footYaw[2];
        double footPitch[2] = {0, 0};
        for (int side = 0; side < 2; ++side)
        {
            const auto& list = plants[side];
            std::size_t next = 0;
            while (next < list.size() && list[next].to < g)
            {
                ++next;
            }
            if (next < list.size() && list[next].from <= g)
            {
                ankle[side] = list[next].position;
                footYaw[side] = list[next].yaw;
            }
            else if (next == 0 || next >= list.size())
            {
                // Only in the simulated margins, before the first or after the last footstep.
                const Plant& p = list.empty() ? Plant{} : list[next == 0 ? 0 : list.size() - 1];
                ankle[side] = p.position;
                footYaw[side] = p.yaw;
            }
            else
            {
                const Plant& a = list[next - 1];
                const Plant& b = list[next];
                const double u = static_cast<double>(g - a.to) / static_cast<double>(b.from - a.to);
                const double s = SmoothStep(u);
                V3 p = a.position + (b.position - a.position) * s;
                const double stepLength = Length(b.position - a.position);
                p.y = ankleHeight + style.lift * std::min(1.0, 0.3 + stepLength / 0.2) * std::sin(pi * u);
                ankle[side] = p;
                footYaw[side] = a.yaw + (b.yaw - a.yaw) * s;
                footPitch[side] = 0.5 * std::sin(pi * u) - 0.25 * std::sin(2 * pi * u);
            }
        }

        // How much the body moves: the arms swing and the trunk twists with it. Starts and stops pass through the
        // standing posture, so crouch, lean and bob grow with the speed there.
        const std::size_t before = gi > 0 ? gi - 1 : 0;
        const std::size_t after = std::min(gi + 1, speed.size() - 1);
        const double cruiseShare = std::clamp(speed[gi] / std::max(style.cruise, 1e-6), 0.0, 1.0);
        const double turnRate = (heading[after] - heading[before]) / (2 * dt);
        const double activity =
            plan.kind == ClipKind::Idle ? 0.0 : std::clamp(std::max(cruiseShare, std::fabs(turnRate) / 4), 0.0, 1.0);
        const bool passesRest = plan.kind == ClipKind::Start || plan.kind == ClipKind::Stop;
        const double posture = passesRest ? SmoothStep(cruiseShare) : 1.0;
        const GaitStyle standing = StyleOf(Gait::Idle);
        const double crouch = standing.crouch + (style.crouch - standing.crouch) * posture;
        const double baseLean = standing.lean + (style.lean - standing.lean) * posture;
        // Into a curve the body leans towards its centre.
        const double bank = std::clamp(0.5 * std::atan(speed[gi] * turnRate / 9.81), -0.2, 0.2);
        const double twist = std::cos(2 * pi * phi) * activity;

        // Hips: over the root, shifted over the supporting foot, dipping between mid-stances, low enough for both
        // legs to reach their feet.
        double lateral = -style.sway * plan.swayScale * std::cos(2 * pi * (phi - d / 2)) * std::max(posture, activity);
        if (plan.kind == ClipKind::Idle && plan.weightShift)
        {
            lateral = 0.035 * std::sin(2 * pi * t / 5.0);
        }
        const double accel = (speed[after] - speed[before]) / (2 * dt);
        const double lean = baseLean + std::clamp(0.05 * accel, -0.12, 0.12);
        double height = standingHipHeight - crouch - style.bob * posture * (1 - std::cos(4 * pi * (phi - d / 2))) / 2;
        if (plan.kind == ClipKind::Idle)
        {
            height -= 0.004 * (1 - std::cos(2 * pi * t / 3.4)) / 2; // knees soften with each breath
        }
        V3 hips = r + Turn(theta, {lateral, 0, 0.02 * std::sin(lean)});
        V3 hipJoint[2];
        for (int side = 0; side < 2; ++side)
        {
            const double sideSign = side == 0 ? -1.0 : 1.0;
            V3 joint = hips + Turn(theta + 0.25 * style.armSwing * twist, {sideSign * hipHalfWidth, 0, 0});
            const double dx = ankle[side].x - joint.x;
            const double dz = ankle[side].z - joint.z;
            const double reach = (thighLength + shinLength) * 0.995;
            const double horizontal = std::min(reach, std::sqrt(dx * dx + dz * dz));
            const double highest = ankle[side].y + std::sqrt(reach * reach - horizontal * horizontal) + 0.05;
            height = std::min(height, highest);
        }
        hips.y = height;
        V3 knee[2];
        V3 toe[2];
        for (int side = 0; side < 2; ++side)
        {
            const double sideSign = side == 0 ? -1.0 : 1.0;
            hipJoint[side] = hips + Turn(theta + 0.25 * style.armSwing * twist, {sideSign * hipHalfWidth, -0.05, 0});
            SolveLeg(hipJoint[side], ankle[side], ahead, knee[side]);
            const double pitch = footPitch[side];
            toe[side] = ankle[side] +
                        Turn(footYaw[side], {0, -(ankleHeight - 0.015) * std::cos(pitch) + toeLength * std::sin(pitch),
                                             toeLength * std::cos(pitch)});
        }

        // Trunk and head, leaning ahead with the gait and with acceleration; the chest rises with each breath.
        const double breath = 0.004 * std::sin(2 * pi * t / 3.4);
        V3 spine = hips + Turn(theta, {spineLength * std::sin(bank), spineLength * std::cos(lean),
                                       spineLength * std::sin(lean)});
        V3 neck = spine + Turn(theta, {-0.3 * lateral + chestLength * std::sin(bank),
                                       chestLength * std::cos(lean) + breath, chestLength * std::sin(lean)});
        // The head keeps level: it nods a little against the bob and looks where the body goes.
        V3 head = neck + Turn(theta, {0, 0.10, 0.02 + 0.01 * activity * std::sin(4 * pi * (phi - d / 2))});

        // Arms swing against the legs: the right arm is ahead when the left foot lands; the shoulders turn against
        // the hips.
        const double shoulderYaw = theta - 0.35 * style.armSwing * twist;
        V3 shoulder[2];
        V3 elbow[2];
        V3 hand[2];
        for (int side = 0; side < 2; ++side)
        {
            const double sideSign = side == 0 ? -1.0 : 1.0;
            const double swing = sideSign * style.armSwing * plan.armScale * twist;
            shoulder[side] = neck + Turn(shoulderYaw, {sideSign * shoulderHalfWidth, -0.06, 0});
            elbow[side] = shoulder[side] + Turn(shoulderYaw, {sideSign * 0.02, -upperArmLength * std::cos(swing),
                                                              upperArmLength * std::sin(swing)});
            const double elbowBend = standing.elbowBend + (style.elbowBend - standing.elbowBend) * posture;
            const double bend = swing * (swing > 0 ? 1.3 : 0.6) + elbowBend;
            hand[side] = elbow[side] + Turn(shoulderYaw, {sideSign * 0.01, -forearmLength * std::cos(bend),
                                                          forearmLength * std::sin(bend)});
        }

        Pose& pose = clip.poses[static_cast<std::size_t>(f + 1)];
        pose.root = ToFloat({r.x, 0, r.z});
        pose.heading = theta;
        pose.joints[Hips] = ToFloat(hips);
        pose.joints[Spine] = ToFloat(spine);
        pose.joints[Neck] = ToFloat(neck);
        pose.joints[Head] = ToFloat(head);
        pose.joints[LeftUpLeg] = ToFloat(hipJoint[0]);
        pose.joints[LeftLeg] = ToFloat(knee[0]);
        pose.joints[LeftFoot] = ToFloat(ankle[0]);
        pose.joints[LeftToeBase] = ToFloat(toe[0]);
        pose.joints[RightUpLeg] = ToFloat(hipJoint[1]);
        pose.joints[RightLeg] = ToFloat(knee[1]);
        pose.joints[RightFoot] = ToFloat(ankle[1]);
        pose.joints[RightToeBase] = ToFloat(toe[1]);
        pose.joints[LeftArm] = ToFloat(shoulder[0]);
        pose.joints[LeftForeArm] = ToFloat(elbow[0]);
        pose.joints[LeftHand] = ToFloat(hand[0]);
        pose.joints[RightArm] = ToFloat(shoulder[1]);
        pose.joints[RightForeArm] = ToFloat(elbow[1]);
        pose.joints[RightHand] = ToFloat(hand[1]);
    }
    return clip;
}

//--- The clip list -------------------------------------------------------------------------------------------------

namespace
{

const char* GaitName(Gait gait)
{
    switch (gait)
    {
        case Gait::Sneak:
            return "sneak";
        case Gait::Walk:
            return "walk";
        case Gait::Run:
            return "run";
        case Gait::Idle:
        default:
            return "idle";
    }
}

int Frames(double seconds)
{
    return static_cast<int>(std::lround(seconds * frameRate));
}

// One variation of every clip: speeds, radii and style drawn from `rng` (variation 0 keeps the plain values).
void AddVariation(std::vector<ClipSpec>& clips, int variation, std::mt19937& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    auto around = [&](double spread) { return variation == 0 ? 1.0 : 1.0 + spread * (2 * unit(rng) - 1); };
    const std::string suffix = "_v" + std::to_string(variation);
    auto styled = [&](ClipSpec plan)
    {
        plan.cadenceScale = around(0.07);
        plan.swayScale = around(0.25);
        plan.armScale = around(0.25);
        plan.phase = variation == 0 ? 0.0 : unit(rng);
        plan.name += suffix;
        clips.push_back(plan);
    };

    for (Gait gait : {Gait::Sneak, Gait::Walk, Gait::Run})
    {
        const GaitStyle style = StyleOf(gait);
        const double speed = style.cruise * around(0.12);
        const std::string name = GaitName(gait);
        const int state = static_cast<int>(gait);
        ClipSpec base;
        base.gait = gait;
        base.state = state;
        base.speed = speed;

        ClipSpec straight = base;
        straight.kind = ClipKind::Straight;
        straight.name = name + "_straight";
        straight.frames = Frames(gait == Gait::Run ? 6 : 8);
        styled(straight);

        const double radii[3][3] = {{1.0, 2.0, 4.0}, {1.5, 3.0, 6.0}, {3.0, 6.0, 10.0}};
        for (double radius : radii[state - 1])
        {
            const double r = radius * around(0.15);
            for (double sign : {-1.0, 1.0})
            {
                ClipSpec curve = base;
                curve.kind = ClipKind::Curve;
                curve.radius = sign * r;
                curve.name = name + (sign < 0 ? "_curve_left_r" : "_curve_right_r") +
                             std::to_string(static_cast<int>(std::lround(radius * 100)));
                // Long enough to turn through 150 degrees, within 2.5 to 6 seconds.
                curve.frames = Frames(std::clamp(150.0 * pi / 180 * r / speed, 2.5, 6.0));
                styled(curve);
            }
        }

        ClipSpec start = base;
        start.kind = ClipKind::Start;
        start.name = name + "_start";
        start.frames = Frames(0.25 + style.accel + 1.2);
        styled(start);

        ClipSpec stop = base;
        stop.kind = ClipKind::Stop;
        stop.name = name + "_stop";
        stop.state = 0; // it ends at rest: found when the player lets go
        stop.frames = Frames(0.3 + style.decel + 1.3);
        styled(stop);
    }

    for (Gait gait : {Gait::Sneak, Gait::Walk})
    {
        for (double degrees : {90.0, 180.0})
        {
            for (double sign : {-1.0, 1.0})
            {
                ClipSpec turn;
                turn.kind = ClipKind::Turn;
                turn.gait = gait;
                turn.state = static_cast<int>(gait);
                turn.turnDegrees = sign * degrees;
                turn.name = std::string(GaitName(gait)) + (sign < 0 ? "_turn_left_" : "_turn_right_") +
                            std::to_string(static_cast<int>(degrees));
                turn.frames = Frames(0.25 + (degrees > 120 ? 1.1 : 0.7) + 0.9);
                styled(turn);
            }
        }
    }

    for (bool shift : {false, true})
    {
        ClipSpec idle;
        idle.kind = ClipKind::Idle;
        idle.gait = Gait::Idle;
        idle.state = 0;
        idle.weightShift = shift;
        idle.name = shift ? "idle_shift" : "idle_breathe";
        idle.frames = Frames(10);
        styled(idle);
    }
}

} // namespace

std::vector<ClipSpec> PlanClips(int frames, std::uint32_t seed)
{
    std::vector<ClipSpec> plan;
    std::mt19937 rng(seed);
    int total = 0;
    for (int variation = 0; total < frames; ++variation)
    {
        std::vector<ClipSpec> clips;
        AddVariation(clips, variation, rng);
        for (ClipSpec& clip : clips)
        {
            if (total >= frames)
            {
                break;
            }
            clip.frames = std::min(clip.frames, frames - total);
            total += clip.frames;
            plan.push_back(clip);
        }
    }
    return plan;
}

} // namespace Wistmoor::AnimData

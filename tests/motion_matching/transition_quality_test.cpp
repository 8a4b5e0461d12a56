// How the character's animation looks over the whole walkthrough: how hard the joints jerk when a search switches
// to another part of the database, with a cross-fade and with inertialization, and how fast a foot on the ground
// slides.
#include "motion_matching/motion_matching.h"
#include "platform/animation/animator.h"
#include "platform/core/json.h"
#include "platform/services/resources.h"
#include "support/input_driver.h"
#include "support/test_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Wistmoor;
using namespace Wistmoor::Platform;

namespace
{

// The rotation vector (radians) that turns `from` into `to`.
Vector3 Turn(Quaternion from, Quaternion to)
{
    Quaternion d = to * Quaternion::Inverse(from);
    if (d.w < 0)
    {
        d = Quaternion(-d.x, -d.y, -d.z, -d.w);
    }
    const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float angle = 2 * std::atan2(s, d.w);
    return s < 1e-7f ? Vector3(2 * d.x, 2 * d.y, 2 * d.z) : Vector3(d.x, d.y, d.z) * (angle / s);
}

float Mean(const std::vector<float>& values)
{
    double sum = 0;
    for (float v : values)
    {
        sum += v;
    }
    return values.empty() ? 0.0f : static_cast<float>(sum / static_cast<double>(values.size()));
}

struct Switches
{
    int count = 0;
    // Per switch, the largest angular acceleration of any joint in the 0.2 s after it, radians per second squared;
    // and the same after each choice that plays on, which is what the clips themselves do.
    std::vector<float> peaks;
    std::vector<float> playingOn;

    float Max() const { return peaks.empty() ? 0.0f : *std::max_element(peaks.begin(), peaks.end()); }

    // Frames a foot was on the ground, and the sum of its horizontal speeds then, metres per second.
    int contactFrames = 0;
    double slideSum = 0;

    float Slide() const { return contactFrames > 0 ? static_cast<float>(slideSum / contactFrames) : 0.0f; }
};

// The player's skeleton as the producer writes it beside the clips: joints, parents before children, and offsets.
struct Skeleton
{
    std::vector<std::string> names;
    std::vector<int> parents;
    std::vector<Vector3> offsets;

    static Skeleton Load()
    {
        Skeleton k;
        const Json file = ParseJson(Resources::LoadText("animation/player/skeleton").value_or("{}"), "skeleton").value;
        for (const Json& j : file.value("joints", Json::array()))
        {
            k.names.push_back(j.value("name", std::string()));
            const std::string parent = j["parent"].is_string() ? j["parent"].get<std::string>() : std::string();
            const auto at = std::find(k.names.begin(), k.names.end(), parent);
            k.parents.push_back(at == k.names.end() ? -1 : static_cast<int>(at - k.names.begin()));
            k.offsets.push_back(
                Vector3(j["offset"][0].get<float>(), j["offset"][1].get<float>(), j["offset"][2].get<float>()));
        }
        return k;
    }

    // Where the joint `name` is in the character's own space for `pose`.
    Vector3 Position(const AnimatorPose& pose, const std::string& name) const
    {
        std::vector<Vector3> at(names.size());
        std::vector<Quaternion> turn(names.size());
        for (std::size_t j = 0; j < names.size(); ++j)
        {
            const JointPose* jp = pose.Find(names[j]);
            const Quaternion local = jp != nullptr ? jp->localRotation : Quaternion::identity();
            const int p = parents[j];
            at[j] = p < 0 ? pose.rootPosition
                          : at[static_cast<std::size_t>(p)] + turn[static_cast<std::size_t>(p)] * offsets[j];
            turn[j] = p < 0 ? local : turn[static_cast<std::size_t>(p)] * local;
            if (names[j] == name)
            {
                return at[j];
            }
        }
        return Vector3::zero();
    }
};

// Plays the walkthrough from the main menu to the credits and watches the player's skeleton frame by frame.
Switches PlayTheWalkthrough(bool inertialize, bool lockFeet = false)
{
    Testing::TestWorld w(Testing::TestWorld::Options{.loadGameAssets = true});
    SceneManager& scenes = w.engine().sceneManager();
    if (scenes.sceneCountInBuildSettings() == 0)
    {
        EXPECT_TRUE(scenes.LoadBuildList());
    }
    EXPECT_TRUE(scenes.LoadSceneNow(0).ok);
    Testing::InputDriver(w).PlayFile(Resources::Root() + "/demo/walkthrough.input");
    constexpr float dt = 0.02f;
    constexpr int window = 10;
    Switches s;
    const Skeleton skeleton = Skeleton::Load();
    EXPECT_FALSE(skeleton.names.empty());
    const char* feet[2] = {"LeftFoot", "RightFoot"};
    Vector3 lastFoot[2];
    const Animator* watched = nullptr;
    std::vector<Quaternion> last;
    std::vector<Vector3> lastVelocity;
    std::size_t choices = 0;
    std::string clip;
    int frame = 0;
    int sinceSwitch = window;
    std::vector<float>* tally = nullptr;
    for (int step = 0; step < 190 * 50; ++step)
    {
        w.StepFrames(1, dt);
        GameObject* player = w.scene().FindWithTag("Player");
        auto* mm = player != nullptr ? player->GetComponent<MotionMatching::MotionMatching>() : nullptr;
        const Animator* animator = player != nullptr ? player->GetComponent<Animator>() : nullptr;
        if (mm == nullptr || animator == nullptr)
        {
            watched = nullptr;
            continue;
        }
        mm->inertialize = inertialize;
        mm->lockFeet = lockFeet;
        const auto events = w.TraceOf("motion");
        for (; choices < events.size(); ++choices)
        {
            const std::string nextClip = events[choices].members["clip"].get<std::string>();
            const int nextFrame = events[choices].members["frame"].get<int>();
            const bool switched = !(nextClip == clip && std::abs(nextFrame - (frame + 10)) <= 2);
            s.count += switched ? 1 : 0;
            tally = switched ? &s.peaks : &s.playingOn;
            tally->push_back(0);
            sinceSwitch = 0;
            clip = nextClip;
            frame = nextFrame;
        }
        const auto& joints = animator->pose().joints;
        if (animator != watched || joints.size() != last.size())
        {
            // A new scene's player: its first frames say nothing about motion.
            watched = animator;
            last.assign(joints.size(), Quaternion::identity());
            lastVelocity.assign(joints.size(), Vector3::zero());
            for (std::size_t j = 0; j < joints.size(); ++j)
            {
                last[j] = joints[j].localRotation;
            }
            sinceSwitch = window;
            for (int f = 0; f < 2; ++f)
            {
                lastFoot[f] = animator->transform().TransformPoint(skeleton.Position(animator->pose(), feet[f]));
            }
            continue;
        }
        for (int f = 0; f < 2; ++f)
        {
            // A foot at ankle height (5.5 cm, within half a centimetre) carries the body; its horizontal speed is its
            // slide.
            const Vector3 local = skeleton.Position(animator->pose(), feet[f]);
            const Vector3 world = animator->transform().TransformPoint(local);
            if (local.y < 0.06f)
            {
                ++s.contactFrames;
                s.slideSum += std::sqrt((world.x - lastFoot[f].x) * (world.x - lastFoot[f].x) +
                                        (world.z - lastFoot[f].z) * (world.z - lastFoot[f].z)) /
                              dt;
            }
            lastFoot[f] = world;
        }
        for (std::size_t j = 0; j < joints.size(); ++j)
        {
            const Vector3 velocity = Turn(last[j], joints[j].localRotation) * (1 / dt);
            if (sinceSwitch < window && tally != nullptr)
            {
                const float acceleration = (velocity - lastVelocity[j]).magnitude() / dt;
                tally->back() = std::max(tally->back(), acceleration);
            }
            last[j] = joints[j].localRotation;
            lastVelocity[j] = velocity;
        }
        ++sinceSwitch;
    }
    return s;
}

TEST(TransitionQuality, NeitherTransitionPopsAtASwitchOverTheWalkthrough)
{
    const Switches fade = PlayTheWalkthrough(false);
    const Switches inertia = PlayTheWalkthrough(true);
    std::printf("switches: cross-fade %d, inertialization %d\n"
                "peak joint acceleration after a switch, mean and largest (rad/s^2): cross-fade %.0f, %.0f; "
                "inertialization %.0f, %.0f; after a choice that plays on %.0f, %.0f\n",
                fade.count, inertia.count, Mean(fade.peaks), fade.Max(), Mean(inertia.peaks), inertia.Max(),
                Mean(fade.playingOn), Mean(inertia.playingOn));
    const Switches locked = PlayTheWalkthrough(false, true);
    std::printf("a foot on the ground slides at %.3f m/s on average (%d foot-frames); with the feet locked at "
                "%.3f m/s (%d)\n",
                fade.Slide(), fade.contactFrames, locked.Slide(), locked.contactFrames);
    ASSERT_GT(fade.count, 100);
    ASSERT_GT(inertia.count, 100);
    // A pose that jumps at a switch (a joint turned by a radian from one frame to the next) would be thousands of
    // rad/s^2 at that switch alone; either way the joints move at a switch about as they do within the clips.
    EXPECT_LT(Mean(fade.peaks), 2 * Mean(fade.playingOn));
    EXPECT_LT(Mean(inertia.peaks), 2 * Mean(inertia.playingOn));
}

} // namespace

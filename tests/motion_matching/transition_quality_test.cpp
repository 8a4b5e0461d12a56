// How the character's animation looks over the whole walkthrough: how hard the joints jerk when a search switches
// to another part of the database, with a cross-fade and with inertialization.
#include "motion_matching/motion_matching.h"
#include "platform/animation/animator.h"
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
};

// Plays the walkthrough from the main menu to the credits and watches the player's skeleton frame by frame.
Switches PlayTheWalkthrough(bool inertialize)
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
            continue;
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

TEST(TransitionQuality, InertializationJerksTheJointsLessAtSwitchesThanTheCrossFadeOverTheWalkthrough)
{
    const Switches fade = PlayTheWalkthrough(false);
    const Switches inertia = PlayTheWalkthrough(true);
    std::printf("switches: cross-fade %d, inertialization %d\n"
                "peak joint acceleration after a switch, mean and largest (rad/s^2): cross-fade %.0f, %.0f; "
                "inertialization %.0f, %.0f; after a choice that plays on %.0f\n",
                fade.count, inertia.count, Mean(fade.peaks), fade.Max(), Mean(inertia.peaks), inertia.Max(),
                Mean(fade.playingOn));
    ASSERT_GT(fade.count, 100);
    ASSERT_GT(inertia.count, 100);
    EXPECT_LT(Mean(inertia.peaks), Mean(fade.peaks));
}

} // namespace

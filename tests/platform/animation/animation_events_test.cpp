/*
 * Checks when an animator calls the events of a clip: once per pass of a loop, once at the end of
 * a clip that does not loop, and not for events behind the starting time. The tests build an
 * animated object from JSON, step a TestWorld and read what the AnimProbe on the same object has
 * counted. The last test has no receiver for its event and counts the warnings in the log instead.
 */
#include "animation_fixture.h"

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

std::string StepClip(bool loop)
{
    // "Step" at 0.5 is counted in the probe's `steps`, while "Say" sits exactly on the clip's end
    // and leaves its argument in `calls`, so the two can be checked apart.
    return std::string(R"({"assets": [
        {"type": "AnimationClip", "name": "Walk", "length": 1, "loop": )") +
           (loop ? "true" : "false") + R"(,
         "events": [{"time": 0.5, "function": "Step"}, {"time": 1, "function": "Say", "arg": "end"}]},
        {"type": "AnimatorController", "name": "Test", "layers": [{"states": [{"name": "Walk", "clip": "Walk"}]}]}]})";
}

} // namespace

TEST(AnimationEvents, ALoopingClipCallsItsEventOncePerPassWhateverTheFrameLength)
{
    struct Case
    {
        float frameSeconds;
        const char* name;
    };

    const Case cases[] = {{0.02f, "small frames"}, {0.3f, "frames that skip over the event"}, {0.5f, "long frames"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        Animator& a = MakeAnimated(w, StepClip(true));
        AnimProbe& probe = *a.GetComponent<AnimProbe>();
        w.StepFrames(1, c.frameSeconds);
        // After the entry frame the state plays from 0; a little over 3.1 s later it has passed 0.5, 1.5 and 2.5,
        // and the end event at 1, 2 and 3.
        int frames = static_cast<int>(3.1f / std::min(c.frameSeconds, 1.0f / 3.0f)) + 1;
        // The divisor is capped at a third of a second. Frames of 0.3 s give 11 steps or 3.3 s,
        // and frames of 0.5 s give 10 steps of a third, about 3.33 s. Both stay short of 3.5,
        // where a fourth "Step" would fall.
        w.StepFrames(frames, c.frameSeconds);
        float played = a.GetCurrentStateTime();
        ASSERT_GT(played, 3.1f);
        ASSERT_LT(played, 3.5f);
        EXPECT_EQ(probe.steps, 3);
        EXPECT_EQ(probe.calls.size(), 3u);
    }
}

TEST(AnimationEvents, AClipThatDoesNotLoopCallsItsEndEventOnceWhenItReachesItsEnd)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, StepClip(false));
    AnimProbe& probe = *a.GetComponent<AnimProbe>();
    w.StepFrames(53);
    EXPECT_EQ(probe.steps, 1);
    EXPECT_EQ(probe.calls, std::vector<std::string>{"end"});
    // The finished state stays current for many more frames, and the end event must not be
    // repeated while it does.
    w.StepFrames(100);
    EXPECT_EQ(probe.steps, 1);
    EXPECT_EQ(probe.calls.size(), 1u);
}

TEST(AnimationEvents, AStateStartedPastAnEventDoesNotCallItUntilItsNextPass)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, StepClip(true));
    AnimProbe& probe = *a.GetComponent<AnimProbe>();
    // Playback starts at 0.6, just past the event at 0.5. The next "Step" is due at 1.5, after 0.9
    // s of play.
    a.CrossFadeInFixedTime("Walk", 0, 0, 0.6f);
    w.StepFrames(20);
    EXPECT_EQ(probe.steps, 0);
    w.StepFrames(30);
    EXPECT_EQ(probe.steps, 1);
}

TEST(AnimationEvents, AnEventWithoutReceiverWarnsOnce)
{
    TestWorld w;
    MakeAnimated(w, R"({"assets": [
        {"type": "AnimationClip", "name": "C", "length": 0.1, "loop": true, "events": [{"time": 0, "function": "Nobody"}]},
        {"type": "AnimatorController", "name": "Test", "layers": [{"states": [{"name": "S", "clip": "C"}]}]}]})");
    // The short clip loops and its event sits at time 0, so a warning tied to each pass would show
    // up more than once.
    w.StepFrames(20);
    EXPECT_EQ(w.CountLog(LogType::Warning, "\"Nobody\" of clip 'C' has no receiver"), 1);
}

} // namespace Wistmoor::Testing

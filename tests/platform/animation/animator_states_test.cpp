/*
 * Plays small clips through one or two layers and checks the resulting transforms, pose and state
 * names frame by frame. A default frame is 0.02 s, and the frame that enters a state samples it at
 * its start without adding time, so after n frames a clip stands at (n - 1) * 0.02 s. A request
 * such as Play or a cross-fade takes effect in the next stepped frame with game time running,
 * which is why the tests step once before they look.
 */
#include "animation_fixture.h"

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// Two states that hold the object at x = 0 and x = 10, and a ramp that walks x from 0 to 1 over one second.
std::string TwoStates(const std::string& extraLayer = "", const std::string& hooks = "")
{
    // Both arguments are pasted into the JSON as they are, so each must bring its own leading
    // comma, as in R"(, "hooks": [...])". Zero stands first and is the state the layer starts in,
    // and it alone has a transition out.
    return R"({"assets": [)" + HoldX("AtZero", 0) + "," + HoldX("AtTen", 10) + R"(,
        {"type": "AnimationClip", "name": "Ramp", "length": 1,
         "curves": [{"property": "position", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]}]},
        {"type": "AnimatorController", "name": "Test",
         "parameters": [{"name": "Go", "type": "trigger"}],
         "layers": [{"name": "Base", "states": [
                        {"name": "Zero", "clip": "AtZero")" +
           hooks + R"(},
                        {"name": "Ten", "clip": "AtTen")" +
           hooks + R"(},
                        {"name": "Ramp", "clip": "Ramp")" +
           hooks + R"(}],
                     "transitions": [{"from": "Zero", "to": "Ten", "duration": 0.1,
                                      "conditions": [{"parameter": "Go"}]}]})" +
           extraLayer + "]}]}";
}

float X(const Animator& a)
{
    return a.transform().localPosition().x;
}

} // namespace

// The fade goes from x = 0 to x = 10 in 0.2 s, which is 10 frames. The frame that takes the
// request shows fraction 0, five more make 0.1 / 0.2 = 0.5 and so x = 5, and the last five
// complete it. The current state is already Ten during the whole fade.
TEST(AnimatorStates, ACrossFadeBlendsLinearlyOverItsFixedDuration)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, TwoStates());
    w.StepFrames(1);
    EXPECT_FLOAT_EQ(X(a), 0);
    a.CrossFadeInFixedTime("Ten", 0.2f);
    w.StepFrames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "Ten");
    EXPECT_TRUE(a.IsInTransition());
    EXPECT_NEAR(X(a), 0, 1e-4) << "the fade starts where the old state is";
    w.StepFrames(5);
    EXPECT_NEAR(X(a), 5, 1e-3);
    w.StepFrames(5);
    EXPECT_NEAR(X(a), 10, 1e-4);
    EXPECT_FALSE(a.IsInTransition());
}

TEST(AnimatorStates, AnInertializationStartsWhereTheOldStateWasAndSettlesOnTheNewOneWithoutOvershoot)
{
    TestWorld w;
    // Ramp walks x at 1 per second and turns the spine at 90 degrees a second; Ten holds x = 10 and the spine at 90.
    Animator& a = MakeAnimated(w, R"({"assets": [
        {"type": "AnimationClip", "name": "Ramp", "length": 1,
         "curves": [{"property": "position", "keys": [[0, 0, 0, 0], [1, 1, 0, 0]]},
                    {"joint": "Spine", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]]}]},
        {"type": "AnimationClip", "name": "Ten", "length": 1, "loop": true,
         "curves": [{"property": "position", "keys": [[0, 10, 0, 0]]}, {"joint": "Spine", "keys": [[0, 0, 90, 0]]}]},
        {"type": "AnimatorController", "name": "Test",
         "layers": [{"name": "Base", "states": [{"name": "Ramp", "clip": "Ramp"}, {"name": "Ten", "clip": "Ten"}]}]}]})");
    const Quaternion settled = Quaternion::Euler(0, 90, 0);
    // Looks the joint up again on each call, so it reads the pose of the latest frame.
    auto spine = [&a] { return a.pose().Find("Spine")->localRotation; };
    // Puts Ramp at 25 * 0.02 = 0.5 s: x is 0.5 and the spine stands at 45 degrees, 45 short of
    // where Ten holds it.
    w.StepFrames(26);
    const float before = X(a);
    const float angleBefore = Quaternion::Angle(spine(), settled);
    a.InertializeInFixedTime("Ten", 0.1f);
    w.StepFrames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "Ten");
    EXPECT_FALSE(a.IsInTransition()) << "only the new state is sampled";
    EXPECT_NEAR(X(a), before, 1e-4) << "the switch starts where the old state was";
    EXPECT_NEAR(Quaternion::Angle(spine(), settled), angleBefore, 0.01f);
    float x = X(a);
    float angle = Quaternion::Angle(spine(), settled);
    // Compares each frame with the one before: x may not fall back or pass 10, and the spine's
    // angle to its goal may not grow. The small margins allow for rounding only, so a swing past
    // the target and back would fail.
    for (int frame = 0; frame < 45; ++frame)
    {
        w.StepFrames(1);
        SCOPED_TRACE(frame);
        EXPECT_GE(X(a), x - 1e-5f);
        EXPECT_LE(X(a), 10 + 1e-5f);
        EXPECT_LE(Quaternion::Angle(spine(), settled), angle + 1e-3f);
        x = X(a);
        angle = Quaternion::Angle(spine(), settled);
    }
    EXPECT_NEAR(X(a), 10, 1e-5) << "eight half-lives on, the offset is gone";
    EXPECT_NEAR(Quaternion::Angle(spine(), settled), 0, 0.01f);
}

// The arguments are duration 0, layer 0 and offset 0.4 s. With no fade the old state adds nothing,
// so x equals Ramp's own time: 0.4 in the entering frame and 0.42 in the next. A hundred more
// frames are 2 s, well past the clip's end at 1 s.
TEST(AnimatorStates, AStateStartedWithAnOffsetSamplesItsClipFromThere)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, TwoStates());
    w.StepFrames(1);
    a.CrossFadeInFixedTime("Ramp", 0, 0, 0.4f);
    w.StepFrames(1);
    EXPECT_NEAR(X(a), 0.4f, 1e-5);
    EXPECT_NEAR(a.GetCurrentStateTime(), 0.4f, 1e-6);
    w.StepFrames(1);
    EXPECT_NEAR(X(a), 0.42f, 1e-5);
    w.StepFrames(100);
    EXPECT_NEAR(X(a), 1, 1e-5) << "a clip that does not loop holds its last key";
}

TEST(AnimatorStates, ATransitionFadesOverItsOwnDuration)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, TwoStates());
    w.StepFrames(1);
    a.SetTrigger("Go");
    w.StepFrames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "Ten");
    // The transition lasts 0.1 s, or 5 frames. The frame that fired it counts as 0, so two more
    // give 0.04 / 0.1 = 0.4 of the way to 10.
    w.StepFrames(2);
    EXPECT_NEAR(X(a), 4, 1e-3);
    w.StepFrames(3);
    EXPECT_NEAR(X(a), 10, 1e-4);
}

// Base holds x = 0 and Upper holds x = 10, so x is simply ten times the weight: 0.5 gives 5 and
// 0.25 gives 2.5. A weight of 7 is stored as 1 and -1 acts as 0, and asking for a layer that does
// not exist returns 0.
TEST(AnimatorStates, AnUpperLayerBlendsOverTheLowerOneByItsWeight)
{
    const std::string upper = R"(, {"name": "Upper", "weight": 0.5, "states": [{"name": "Ten", "clip": "AtTen"}]})";
    TestWorld w;
    Animator& a = MakeAnimated(w, TwoStates(upper));
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 0.5f);
    w.StepFrames(1);
    EXPECT_NEAR(X(a), 5, 1e-4);
    a.SetLayerWeight(1, 0.25f);
    w.StepFrames(1);
    EXPECT_NEAR(X(a), 2.5f, 1e-4);
    a.SetLayerWeight(1, 7);
    EXPECT_FLOAT_EQ(a.GetLayerWeight(1), 1);
    w.StepFrames(1);
    EXPECT_NEAR(X(a), 10, 1e-4);
    a.SetLayerWeight(1, -1);
    w.StepFrames(1);
    EXPECT_NEAR(X(a), 0, 1e-4);
    EXPECT_EQ(a.GetLayerWeight(5), 0);
}

TEST(AnimatorStates, HooksSeeEachEntryAndExitOnceAndInOrder)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, TwoStates("", R"(, "hooks": ["AnimJournalHook"])"));
    std::vector<std::string>& journal = AnimJournalHook::Journal();
    w.StepFrames(2);
    a.SetTrigger("Go");
    // Ten frames outlast the 0.1 s fade, so Zero's exit and Ten's entry are complete before the
    // next request.
    w.StepFrames(10);
    a.Play("Ramp");
    w.StepFrames(1);
    // The restart of Ramp is replaced before a frame runs, so it leaves no second exit and entry
    // of Ramp in the journal.
    a.CrossFadeInFixedTime("Ramp", 0.2f, 0, 0.5f);
    a.CrossFadeInFixedTime("Zero", 0.2f);
    w.StepFrames(20);
    std::vector<std::string> expected = {"enter Zero 0", "exit Zero 0", "enter Ten 0", "exit Ten 0",
                                         "enter Ramp 0", "exit Ramp 0", "enter Zero 0"};
    EXPECT_EQ(journal, expected) << "requests in one frame: the last one wins";
}

TEST(AnimatorStates, RequestsForUnknownStatesWarnOnceAndKeepTheStateMachineAsItIs)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, TwoStates());
    w.StepFrames(1);
    // Ramp does exist on layer 0; the request is refused because there is no layer 3, and it does
    // not fall back to another layer.
    a.Play("Ramp", 3);
    a.Play("Nowhere");
    a.Play("Nowhere");
    w.StepFrames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "Zero");
    EXPECT_EQ(w.CountLog(LogType::Warning, "no state \"Nowhere\""), 1);
    EXPECT_EQ(w.CountLog(LogType::Warning, "no state \"Ramp\" on layer 3"), 1);
}

// With time scale 0 the clip stops moving and a Play request waits instead of being lost: the
// state stays Ramp for ten frames, and the first frame after the scale returns to 1 switches to
// Zero.
TEST(AnimatorStates, APausedGameHoldsAnimatorsAndTheirTriggers)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, TwoStates());
    a.Play("Ramp");
    w.StepFrames(10);
    float held = X(a);
    w.time().SetTimeScale(0);
    a.Play("Zero");
    w.StepFrames(10);
    EXPECT_FLOAT_EQ(X(a), held);
    EXPECT_EQ(a.GetCurrentStateName(), "Ramp");
    w.time().SetTimeScale(1);
    w.StepFrames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "Zero");
}

TEST(AnimatorStates, ClipsDriveChildTransformsRegisteredFloatsAndTheSkeletonPose)
{
    TestWorld w;
    GameObject& lidObject = w.Create("Lid");
    Animator& a = MakeAnimated(w, R"({"assets": [
        {"type": "AnimationClip", "name": "Open", "length": 1, "curves": [
            {"property": "rotation", "path": "Lid", "keys": [[0, 0, 0, 0], [1, 0, 90, 0]]},
            {"property": "scale", "path": "Lid", "keys": [[0, 1, 1, 1], [1, 2, 2, 2]]},
            {"component": "AnimProbe", "property": "glow", "keys": [[0, 0], [1, 0.8]]},
            {"joint": "Hips", "keys": [[0, 0, 0, 0], [1, 90, 0, 0]]},
            {"property": "rootPosition", "keys": [[0, 0, 0, 0], [1, 0, 0, 2]]}]},
        {"type": "AnimatorController", "name": "Test", "layers": [{"states": [{"name": "Open", "clip": "Open"}]}]}]})");
    // The clip finds its target by the path "Lid" below the animator, so the parent has to be set
    // before the first frame samples the clip.
    lidObject.transform().SetParent(&a.transform());
    // 26 frames bring the clip to 0.5 s, the middle of each curve: 45 of 90 degrees, scale 1.5
    // between 1 and 2, glow 0.4 of 0.8, and root z 1 of 2. Joint and root curves are read back
    // from the pose, not from a transform.
    w.StepFrames(26);
    Transform& lid = lidObject.transform();
    EXPECT_NEAR(lid.localEulerAngles().y, 45, 1e-2);
    EXPECT_NEAR(lid.localScale().x, 1.5f, 1e-4);
    EXPECT_NEAR(a.GetComponent<AnimProbe>()->glow, 0.4f, 1e-4);
    ASSERT_NE(a.pose().Find("Hips"), nullptr);
    EXPECT_NEAR(a.pose().Find("Hips")->localRotation.eulerAngles().x, 45, 1e-2);
    EXPECT_NEAR(a.pose().rootPosition.z, 1, 1e-4);
}

// Two of the three curves have no target: no such child, and no float registered as "shine". The
// third must still move the object to x = 3, and five frames of sampling may log each problem
// once.
TEST(AnimatorStates, CurvesWhoseTargetIsMissingAreSkippedWithOneWarning)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, R"({"assets": [
        {"type": "AnimationClip", "name": "Broken", "length": 1, "loop": true, "curves": [
            {"property": "position", "path": "Arm/Hand", "keys": [[0, 1, 1, 1]]},
            {"component": "AnimProbe", "property": "shine", "keys": [[0, 1]]},
            {"property": "position", "keys": [[0, 3, 0, 0]]}]},
        {"type": "AnimatorController", "name": "Test", "layers": [{"states": [{"name": "S", "clip": "Broken"}]}]}]})");
    w.StepFrames(5);
    EXPECT_FLOAT_EQ(X(a), 3);
    EXPECT_EQ(w.CountLog(LogType::Warning, "'Arm/Hand', which is not a child"), 1);
    EXPECT_EQ(w.CountLog(LogType::Warning, "AnimProbe.shine"), 1);
}

} // namespace Wistmoor::Testing

/*
 * Checks how an animator's parameters start, change, drive transitions and answer bad calls.
 * Values go in through the setters, but a transition tests them only when a frame is stepped, so
 * each check on a state follows StepFrames while checks on a parameter can follow the setter at
 * once. Log counts show whether a call was accepted, warned about or skipped.
 */
#include "animation_fixture.h"

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// Idle goes to Attack on the trigger; Locked has no way out, so a trigger set there waits.
const std::string attackAssets = R"({"assets": [
    {"type": "AnimatorController", "name": "Test",
     "parameters": [{"name": "Attack", "type": "trigger"}, {"name": "Speed", "type": "float", "default": 0.5},
                    {"name": "Kind", "type": "int", "default": 2}, {"name": "InMemory", "type": "bool"}],
     "layers": [{"states": [{"name": "Idle"}, {"name": "Attack"}, {"name": "Locked"}],
                 "transitions": [{"from": "Idle", "to": "Attack", "conditions": [{"parameter": "Attack"}]},
                                 {"from": "Attack", "to": "Idle", "exitTime": 0.5}]}]}]})";

} // namespace

TEST(AnimatorParameters, ParametersStartAtTheirDefaultsAndReadBackWhatWasSet)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, attackAssets);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.5f);
    EXPECT_EQ(a.GetInteger("Kind"), 2);
    // InMemory has no default in the JSON, so it starts false.
    EXPECT_FALSE(a.GetBool("InMemory"));
    a.SetFloat("Speed", 3.25f);
    a.SetInteger("Kind", -4);
    a.SetBool("InMemory", true);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 3.25f);
    EXPECT_EQ(a.GetInteger("Kind"), -4);
    EXPECT_TRUE(a.GetBool("InMemory"));
    EXPECT_TRUE(w.log().empty());
}

TEST(AnimatorParameters, ATriggerStaysSetUntilATransitionConsumesItOrItIsReset)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, attackAssets);
    a.Play("Locked");
    w.StepFrames(1);
    a.SetTrigger("Attack");
    w.StepFrames(5);
    EXPECT_TRUE(a.GetBool("Attack")) << "no transition out of Locked tests it";
    a.ResetTrigger("Attack");
    EXPECT_FALSE(a.GetBool("Attack"));

    a.SetTrigger("Attack");
    // The request for Idle and the waiting trigger are both handled in the next single frame: Idle
    // is entered and left again for Attack before the check.
    a.Play("Idle");
    w.StepFrames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "Attack");
    EXPECT_FALSE(a.GetBool("Attack")) << "the transition that fired consumed it";
    // If the trigger were still set, Idle would go straight back to Attack, so ending in Idle also
    // shows that it was used up.
    w.StepFrames(30);
    EXPECT_EQ(a.GetCurrentStateName(), "Idle") << "back after the exit time, and the trigger does not fire again";
}

TEST(AnimatorParameters, MisnamedOrMistypedParametersWarnOnceAndChangeNothing)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, attackAssets);
    // Three rounds make three bad calls of each kind, yet each kind may log one line only. Kind is
    // an int, so SetFloat must leave its 2 alone and not round 9.5 into it.
    for (int i = 0; i < 3; ++i)
    {
        a.SetFloat("Sped", 1);
        a.SetFloat("Kind", 9.5f);
    }
    EXPECT_EQ(w.CountLog(LogType::Warning, "has no parameter \"Sped\""), 1);
    EXPECT_EQ(w.CountLog(LogType::Warning, "SetFloat does not suit the parameter \"Kind\""), 1);
    EXPECT_EQ(a.GetInteger("Kind"), 2);
}

// An animator with no controller is a valid object: setters and state requests do nothing, getters
// return 0 or an empty name, and no warning is written, unlike a wrong name on an animator that
// has a controller.
TEST(AnimatorParameters, WithoutAControllerEveryCallIsSkippedQuietly)
{
    TestWorld w;
    Animator& a = w.CreateWith<Animator>("Plain");
    EXPECT_FALSE(a.HasController());
    a.SetTrigger("Jump");
    a.SetFloat("Speed", 1);
    a.Play("Idle");
    a.CrossFadeInFixedTime("Run", 0.2f, 0, 0.1f);
    w.StepFrames(3);
    EXPECT_EQ(a.GetFloat("Speed"), 0);
    EXPECT_EQ(a.GetCurrentStateName(), "");
    EXPECT_EQ(a.layerCount(), 0);
    EXPECT_TRUE(w.log().empty());
}

TEST(AnimatorParameters, AnIntTransitionComparesWholeNumbers)
{
    TestWorld w;
    Animator& a = MakeAnimated(w, R"({"assets": [{"type": "AnimatorController", "name": "Test",
        "parameters": [{"name": "Offset", "type": "int"}],
        "layers": [{"states": [{"name": "A"}, {"name": "B"}],
                    "transitions": [{"from": "A", "to": "B", "conditions": [
                        {"parameter": "Offset", "mode": "equals", "value": 3}]}]}]}]})");
    a.SetInteger("Offset", 2);
    // Two frames with 2 against the wanted 3 show that A is held by the comparison, not just by a
    // late check.
    w.StepFrames(2);
    EXPECT_EQ(a.GetCurrentStateName(), "A");
    a.SetInteger("Offset", 3);
    w.StepFrames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "B");
}

} // namespace Wistmoor::Testing

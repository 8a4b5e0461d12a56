/*
 * Runs two animated objects twice over the same scripted input and compares a hash of the results,
 * then loads an animator from scene JSON and plays a state through a call by name. The two walkers
 * share one controller, whose assets are loaded once, with the first of them. Each frame sets
 * parameters, steps the world and folds position, rotation, state time and event count into one
 * running hash that depends on their order.
 */
#include "animation_fixture.h"
#include "platform/reflection/type_registry.h"

#include <cstring>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

const char* walkerAssets = R"({"assets": [
    {"type": "AnimationClip", "name": "Sway", "length": 0.7, "loop": true,
     "curves": [{"property": "position", "keys": [[0, 0, 0, 0], [0.35, 1, 0.5, 0], [0.7, 0, 0, 0]]},
                {"joint": "Spine", "keys": [[0, 0, 0, 0], [0.7, 0, 40, 0]]}],
     "events": [{"time": 0.3, "function": "Step"}]},
    {"type": "AnimationClip", "name": "Lean", "length": 0.4,
     "curves": [{"property": "rotation", "keys": [[0, 0, 0, 0], [0.4, 0, 0, 30]]}]},
    {"type": "AnimatorController", "name": "Test",
     "parameters": [{"name": "Speed", "type": "float"}, {"name": "Lean", "type": "trigger"}],
     "layers": [{"states": [{"name": "Idle"}, {"name": "Sway", "clip": "Sway", "speed": 1.3},
                            {"name": "Lean", "clip": "Lean", "hooks": ["AnimJournalHook"]}],
                 "transitions": [
                     {"from": "Idle", "to": "Sway", "duration": 0.15,
                      "conditions": [{"parameter": "Speed", "mode": "greater", "value": 0.5}]},
                     {"from": "any", "to": "Lean", "duration": 0.1, "conditions": [{"parameter": "Lean"}]},
                     {"from": "Lean", "to": "Idle", "duration": 0.2, "exitTime": 1}]}]}]})";

// Works on the bits of the float, not its value, so a difference in the last place already changes
// the hash and no tolerance hides it.
std::uint64_t Mix(std::uint64_t h, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (h ^ bits) * 1099511628211ull;
}

std::uint64_t RunWalkers()
{
    TestWorld w;
    Animator& first = MakeAnimated(w, walkerAssets, "First");
    Animator& second = w.Create("Second").AddComponent<Animator>();
    second.gameObject().AddComponent<AnimProbe>();
    second.SetController(w.assets().Find<AnimatorController>("Test"));
    std::uint64_t h = 1469598103934665603ull;
    for (int frame = 0; frame < 300; ++frame)
    {
        // The two speeds switch at different periods, 60 frames on and 30 off against 20 on and 30
        // off, so the walkers do not stay in step.
        first.SetFloat("Speed", frame % 90 < 60 ? 1.0f : 0.0f);
        second.SetFloat("Speed", frame % 50 < 20 ? 1.0f : 0.0f);
        // Fires at frames 10, 87, 164 and 241, so the transition from "any" is taken at several
        // points of the cycle.
        if (frame % 77 == 10)
        {
            first.SetTrigger("Lean");
        }
        if (frame == 120)
        {
            second.CrossFadeInFixedTime("Sway", 0.3f, 0, 0.2f);
        }
        // Uneven frame times, long on each third frame, keep clip ends and events from falling
        // neatly on frame boundaries.
        w.StepFrames(1, frame % 3 == 0 ? 0.031f : 0.017f);
        for (Animator* a : {&first, &second})
        {
            Vector3 p = a->transform().localPosition();
            Quaternion q = a->transform().localRotation();
            for (float v : {p.x, p.y, q.x, q.y, q.z, q.w, a->GetCurrentStateTime()})
            {
                h = Mix(h, v);
            }
            h = Mix(h, static_cast<float>(a->GetCurrentStateName().size() + a->GetComponent<AnimProbe>()->steps));
        }
    }
    return h;
}

} // namespace

TEST(AnimatorDeterminism, TheSameRunTwiceGivesTheSameHash)
{
    // Compares two runs with each other, not with a stored number, so a deliberate change to
    // blending needs no new constant here.
    EXPECT_EQ(RunWalkers(), RunWalkers());
}

TEST(AnimatorScene, AnimatorsAndTheirControllersComeFromSceneFilesAndTakeCallsByName)
{
    TestWorld w;
    ASSERT_TRUE(w.LoadAssets(R"({"assets": [)" + HoldX("AtTen", 10) + R"(,
        {"type": "AnimatorController", "name": "Test",
         "layers": [{"states": [{"name": "Zero"}, {"name": "Ten", "clip": "AtTen"}]}]}]})"));
    SceneLoadResult loaded = w.LoadScene(R"({"name": "Doors", "objects": [
        {"id": "door", "name": "Door", "components": [
            {"type": "Animator", "controller": "asset:Test", "speed": 2}, {"type": "AnimProbe"}]}]})");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    Animator* door = w.scene().Find("Door")->GetComponent<Animator>();
    ASSERT_NE(door, nullptr);
    EXPECT_TRUE(door->HasController());
    EXPECT_FLOAT_EQ(door->speed, 2);
    EXPECT_TRUE(InvokeMethod(*door, "Play", std::string("Ten")));
    w.StepFrames(1);
    EXPECT_EQ(door->GetCurrentStateName(), "Ten");
    // AtTen holds x = 10 at any time, so the doubled speed has no effect on this value; Zero has
    // no clip that could set it.
    EXPECT_NEAR(door->transform().localPosition().x, 10, 1e-4);
}

} // namespace Wistmoor::Testing

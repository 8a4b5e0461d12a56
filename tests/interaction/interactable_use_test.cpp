/*
 * Covers what using an interactable does besides choosing a push direction: the once-only lock,
 * the cooldown, animations, sound, and the effect on enemies. Settings are applied while the
 * object is inactive, because part of them is processed when it is created. The tests then call
 * Interact and look for traces of the action: the toggle state, a probe's call count, logged
 * errors, the audio trace or the enemies' own state.
 */
#include "interaction_fixture.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_engine.h"
#include "platform/reflection/type_registry.h"

namespace Wistmoor::Testing
{

/// Counts the calls of an interactable's scene callbacks.
class UseProbe : public Platform::Component
{
public:
    int calls = 0;

    void Used() { ++calls; }

    // Gives the method its name in the reflection data, so that a callback can be bound to it with
    // the string "Used".
    static void Reflect(Platform::Reflector& r) { r.Method("Used", &UseProbe::Used); }
};

WISTMOOR_REGISTER_COMPONENT(UseProbe);

namespace
{

using Interaction::Interactable;
using Platform::LogType;
using Platform::Vector3;

TEST(InteractableUse, AOnceOnlyInteractableActsOnceAndRunsNoCooldown)
{
    InteractionFixture f;
    UseProbe& probe = f.w.CreateWith<UseProbe>("Probe");
    Interactable& lever = f.Lever({2, 0, 0},
                                  [&](Interactable& i)
                                  {
                                      i.interactableOnce = true;
                                      i.useCooldown = true;
                                      i.useEvents = true;
                                      // A failed ASSERT returns from this lambda only; the rest of
                                      // the test would still run.
                                      ASSERT_TRUE(i.eventOnInteraction.AddCall(probe, "Used"));
                                  });
    lever.Interact();
    EXPECT_FALSE(lever.IsSequenceRunning("InteractionCooldown"));
    // Longer than the cooldown, which ends between 1.4 and 1.6 s in the next test, so the second
    // use is refused by the lock and not by waiting time.
    f.w.StepSeconds(3);
    lever.Interact();
    EXPECT_EQ(probe.calls, 1);
    EXPECT_TRUE(lever.toggleState);

    // A reload clears the flag but not the lock: used after the checkpoint, it stays used.
    lever.toggleState = false;
    lever.Interact();
    EXPECT_EQ(probe.calls, 1);
}

TEST(InteractableUse, TheCooldownBlocksUseForItsLengthAndStartsAfterARefusedPushToo)
{
    InteractionFixture f;
    // 3 units away is beyond the reach of 2, so the first use is refused, yet it still starts the
    // cooldown.
    f.PlacePlayer({0, 0.5f, -3});
    Interactable& crate = f.Crate(
        [](Interactable& i)
        {
            i.interactConditions = true;
            i.useCooldown = true;
        });
    crate.Interact();
    EXPECT_FALSE(crate.toggleState);
    EXPECT_TRUE(crate.interacted());

    f.PlacePlayer({0, 0.5f, -1.5f});
    // Now within reach, so only the cooldown can stop the use at 1.4 s. That blocked attempt does
    // not restart the cooldown, which is over at 1.6 s.
    f.w.StepSeconds(1.4f);
    crate.Interact();
    EXPECT_FALSE(crate.toggleState);
    f.w.StepSeconds(0.2f);
    EXPECT_FALSE(crate.interacted());
    crate.Interact();
    EXPECT_TRUE(crate.toggleState);
}

TEST(InteractableUse, AlternatingAnimationsStartWithTheActionState)
{
    InteractionFixture f;
    // Loaded before the door is built, because its set-up looks the controller up by name.
    ASSERT_TRUE(f.w.LoadAssets(R"({"assets": [
        {"type": "AnimatorController", "name": "Door",
         "layers": [{"defaultState": "Closed", "states": [{"name": "Closed"}, {"name": "Open"}]}]}]})"));
    Interactable& door = f.Lever({2, 0, 0},
                                 [&](Interactable& i)
                                 {
                                     i.gameObject().AddComponent<Platform::Animator>().SetController(
                                         f.w.assets().Find<Platform::AnimatorController>("Door"));
                                     i.useAnimation = true;
                                     i.switchBetweenAnimations = true;
                                     i.animationAction = "Open";
                                     i.animationDefault = "Closed";
                                 });
    auto* animator = door.GetComponent<Platform::Animator>();
    std::vector<std::string> states;
    for (int i = 0; i < 3; ++i)
    {
        door.Interact();
        // The animator needs a frame before its current state name shows the change.
        f.w.StepFrames(1);
        states.push_back(animator->GetCurrentStateName());
    }
    EXPECT_EQ(states, (std::vector<std::string>{"Open", "Closed", "Open"}));
}

TEST(InteractableUse, AnAnimationWithoutAnAnimatorIsReportedAndTheRestOfTheActionRuns)
{
    InteractionFixture f;
    Interactable& lever = f.Lever({2, 0, 0},
                                  [](Interactable& i)
                                  {
                                      i.useAnimation = true;
                                      i.animationAction = "Pull";
                                  });
    lever.Interact();
    // The missing animator is logged once and does not stop the action, so the toggle state still
    // changes.
    EXPECT_EQ(f.w.CountLog(LogType::Error, "Interaction Error: Animator missing on Lever"), 1);
    EXPECT_TRUE(lever.toggleState);
}

TEST(InteractableUse, ThePushSoundGoesToTheObjectPushWhenItBelongsToTheMovement)
{
    struct Case
    {
        bool checkIsMoving;
        const char* name;
    };

    for (const Case& c : {Case{false, "posted by the action"}, Case{true, "posted by the track push"}})
    {
        SCOPED_TRACE(c.name);
        InteractionFixture f;
        // The event has to exist in the audio engine before the crate can post it.
        ASSERT_TRUE(f.w.engine().GetSystem<Platform::AudioEngine>()->LoadProjectText(
            R"({"events": {"Scrape": {"sound": {"type": "noise", "duration": 0.5}}}})", "interaction-audio.json"));
        f.PlacePlayer({0, 0.5f, -1.5f});
        Interactable& crate = f.Crate(
            [&](Interactable& i)
            {
                i.playSound = true;
                i.checkIsMoving = c.checkIsMoving;
                i.soundEvent = {"Scrape", Platform::AudioIdOf("Scrape")};
            });
        auto& push = *crate.GetComponent<Interaction::ObjectPush>();
        // With checkIsMoving set, creation hands the event over to the ObjectPush; without it, the
        // ObjectPush has no event and the action posts the sound itself.
        EXPECT_EQ(push.pushSoundEvent.IsValid(), c.checkIsMoving);
        crate.Interact();
        int posts = 0;
        for (const TraceEntry& e : f.w.TraceOf("audio"))
        {
            posts += e.members.value("op", std::string()) == "post" ? 1 : 0;
        }
        // Exactly one post in both cases: neither silence nor the same sound from both components.
        EXPECT_EQ(posts, 1);
    }
}

//--- Enemies.

TEST(InteractableEnemies, AnEnemysOwnInteractablePushesItDownAndNeverMakesNoise)
{
    InteractionFixture f;
    // Built before the enemies are added, so their navigation agents have a mesh to stand on.
    ASSERT_TRUE(Platform::NavMesh::Rebuild());
    f.PlacePlayer({0, 0.5f, -1.5f});
    Enemies::Enemy& guard = f.AddEnemy("Guard", {0, 0, 0});
    Enemies::Enemy& listener = f.AddEnemy("Listener", {3, 0, 0});
    // AddEnemy returns an active enemy, so it is switched off while the interactable is added and
    // set up. Its creation then sees the final field values.
    guard.gameObject().SetActive(false);
    auto& interactable = guard.gameObject().AddComponent<Interactable>();
    interactable.pushable = true;
    interactable.emitSound = true;
    // The listener stands only 3 units away, so its silence below comes from the cleared emitSound
    // and not from distance.
    interactable.soundEmitDistance = 100;
    guard.gameObject().SetActive(true);

    EXPECT_TRUE(interactable.isEnemy());
    EXPECT_FALSE(interactable.emitSound);
    EXPECT_EQ(interactable.thisEnemy.get(), &guard);
    ASSERT_TRUE(guard.GetIsActive());
    interactable.Interact();
    // Using an enemy's own interactable knocks it down, which shows as the enemy no longer being
    // active.
    EXPECT_FALSE(guard.GetIsActive());
    EXPECT_FALSE(listener.GetAggro());
    EXPECT_TRUE(interactable.toggleState);
}

TEST(InteractableEnemies, NoiseReachesEnemiesByPathLengthNotStraightDistance)
{
    InteractionFixture f;
    // A wall between the lever and the far enemy: 5 units straight, about 12 around the wall.
    Platform::GameObject& wall = f.w.Create("Wall");
    wall.transform().SetPosition({0, 1, 2.5f});
    wall.AddComponent<Platform::BoxCollider>().size = {10, 2, 0.4f};
    // Has to follow the wall, or the mesh would run straight through it. The wall spans x = -5 to
    // 5, so the way round one end is at least 2 × sqrt(5² + 2.5²), about 11.2 units.
    ASSERT_TRUE(Platform::NavMesh::Rebuild());
    f.PlacePlayer({-6, 0.5f, -3});
    // 9.9 and 10.1 units along open floor bracket the sound's reach of 10 from both sides.
    Enemies::Enemy& near = f.AddEnemy("Near", {9.9f, 0, 0});
    Enemies::Enemy& behindWall = f.AddEnemy("BehindWall", {0, 0, 5});
    Enemies::Enemy& tooFar = f.AddEnemy("TooFar", {-10.1f, 0, 0});
    Enemies::Enemy& deaf = f.AddEnemy("Deaf", {1, 0, 0});
    deaf.alwaysAggro = true;
    // The lever stands on the mesh, which lies a little above the floor, so that the path ends where it stands.
    Platform::NavMeshPath onMesh;
    ASSERT_TRUE(Platform::NavMesh::CalculatePath({5, 0, 0}, {0, 0, 0}, onMesh));
    // The last corner of that path gives the height of the mesh at the origin. A lever lower or
    // higher would add length to paths that have only 0.1 to spare.
    Interactable& lever = f.Lever({0, onMesh.corners.back().y, 0},
                                  [](Interactable& i)
                                  {
                                      i.emitSound = true;
                                      i.soundEmitDistance = 10;
                                  });
    f.w.StepFrames(1);

    Platform::NavMeshPath around;
    // Confirms the premise: the way round is longer than the reach of 10, although the straight
    // distance is just 5.
    ASSERT_TRUE(behindWall.getNavMeshAgent()->CalculatePath({0, 0, 0}, around));
    EXPECT_GT(around.Length(), 11);

    lever.Interact();
    EXPECT_TRUE(near.GetAggro());
    // The enemy that hears the noise is given the player's position, not that of the lever.
    EXPECT_EQ(near.GetLastSighting(), Vector3(-6, 0.5f, -3));
    EXPECT_FALSE(behindWall.GetAggro());
    EXPECT_FALSE(tooFar.GetAggro());
    // An enemy that is aggressive for good is left to itself.
    EXPECT_EQ(deaf.GetLastSighting(), Vector3(0, 0, 0));
}

} // namespace

} // namespace Wistmoor::Testing

/*
 * Pins down the rules that turn touches into target speed, movement state, constraints and flags,
 * and the way scenes and response lists reach them. The first tests call the movement component
 * directly with chosen values; the later ones load a scene or hold the joystick and let the
 * physics run. The two halves meet in the speed variable: a drag picks a target speed, the body
 * accelerates towards it, and the state is derived from the speed actually measured.
 */
#include "platform/physics/collider.h"
#include "player_fixture.h"
#include "story/vannick_script.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

// The stand-ins of the fixture are registered once, here, so that operations by name reach them.
WISTMOOR_REGISTER_COMPONENT(RecordingSoundManager);
WISTMOOR_REGISTER_COMPONENT(CountingInteractable);

TEST(MovementRules, TheDragLengthPicksTheTargetSpeedWithStrictBoundsInAndOutsideASneakZone)
{
    struct Case
    {
        bool inZone;
        float dragPixels;
        float expected;
        const char* name;
    };

    // Radius 100: idle below 10 px, sneak below 40, walk below 80 outside; inside, sneak below 60.
    const float kept = 3;
    // Each bound belongs to the faster side: a drag of 39.9 still sneaks, while 40 already walks.
    // Inside the idle circle the zone matters too: outside it the old target speed is kept, inside
    // it becomes 0.
    const Case cases[] = {
        {false, 9.9f, kept, "outside, inside the idle circle: unchanged"},
        {false, 10, PlayerTuning::sneak, "outside, at the idle bound"},
        {false, 39.9f, PlayerTuning::sneak, "outside, below the sneak bound"},
        {false, 40, PlayerTuning::walk, "outside, at the sneak bound"},
        {false, 80, PlayerTuning::run, "outside, at the run bound"},
        {true, 9.9f, 0, "inside, inside the idle circle: stop"},
        {true, 10, PlayerTuning::sneak, "inside, at the idle bound"},
        {true, 59.9f, PlayerTuning::sneak, "inside, below the zone's sneak bound"},
        {true, 100, PlayerTuning::walk, "inside, a full drag only walks"},
    };
    PlayerFixture f;
    f.Begin();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        f.movement->inSneakZone = c.inZone;
        // Set again for each case, because the idle case outside a zone is recognised by this
        // value surviving the call.
        f.movement->targetSpeed = kept;
        // The request takes the squared length of the drag, so 40 pixels are passed as 1600.
        f.movement->PlayerMoveRequest(c.dragPixels * c.dragPixels);
        EXPECT_EQ(f.movement->targetSpeed, c.expected);
    }

    // Comes last because the flag overrides the drag: even a full drag of 100 pixels leaves the
    // target speed alone.
    f.movement->isPushing = true;
    f.movement->targetSpeed = kept;
    f.movement->PlayerMoveRequest(100 * 100);
    EXPECT_EQ(f.movement->targetSpeed, kept) << "a push keeps its lunge speed";
}

TEST(MovementRules, TheMeasuredSpeedGivesTheMovementStateWithAFivePercentMargin)
{
    struct Case
    {
        float speed;
        int state;
    };

    // Sneak speed 1, walk speed 2.
    const Case cases[] = {{0, 0}, {0.01f, 0}, {0.02f, 1}, {1.04f, 1}, {1.06f, 2}, {2.04f, 2}, {2.06f, 3}, {9, 3}};
    PlayerFixture f;
    f.Begin();
    // Drops what the start of the scene traced, so that the list below holds only changes made by
    // the loop.
    f.w.ClearTrace();
    f.sounds->calls.clear();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.speed);
        f.speed.value = c.speed;
        f.movement->SetState();
        EXPECT_EQ(f.state.value, c.state);
        // The sound manager is told the state even when it has not changed, as in the first case,
        // unlike the trace checked below.
        EXPECT_EQ(f.sounds->calls.back(), "MotionStateUpdate:" + std::to_string(c.state));
    }

    std::vector<int> traced;
    for (const auto& e : f.w.TraceOf("player"))
    {
        traced.push_back(e.members["moveState"].get<int>());
    }
    EXPECT_EQ(traced, (std::vector<int>{1, 2, 3})) << "only changes of the state are traced";
}

TEST(MovementRules, HoldingReleasingAndAttackingSetTheConstraintsAndTheFlags)
{
    // Both sets leave turning about y free, and holding fixes only x and z, so a held player can
    // still fall.
    const auto walking = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
    const auto holding = walking | RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ;
    PlayerFixture f;
    f.Begin();
    Movement& m = *f.movement;

    m.Frozen(true);
    EXPECT_TRUE(m.moveFrozen);
    EXPECT_EQ(f.body->constraints, holding);
    f.atOrb.value = true;
    m.Frozen(true);
    EXPECT_EQ(f.body->constraints, walking) << "at a memory orb the player is frozen but may be walked in";
    f.atOrb.value = false;
    m.Frozen(false);
    EXPECT_FALSE(m.moveFrozen);
    EXPECT_EQ(f.body->constraints, walking);

    m.atOrbTrigger.reset();
    // A value that neither walking nor holding uses, so any write to the constraints would show.
    f.body->constraints = RigidbodyConstraints::None;
    m.Frozen(true);
    EXPECT_TRUE(m.moveFrozen);
    EXPECT_EQ(f.body->constraints, RigidbodyConstraints::None) << "without the orb variable only the flag changes";

    m.SetActive(false);
    // Deactivating holds the body even without the orb variable, whereas Frozen() has just left
    // the constraints alone.
    EXPECT_EQ(f.body->constraints, holding);
    EXPECT_TRUE(m.moveFrozen);
    EXPECT_FALSE(m.canJump);
    EXPECT_FALSE(m.canPush);
    m.SetActive(true);
    EXPECT_EQ(f.body->constraints, walking);
    EXPECT_FALSE(m.moveFrozen);
    EXPECT_TRUE(m.canJump && m.canPush);

    // Being attacked takes away the push but not the jump, and its end gives the push back.
    m.SetIsAttacked(true);
    EXPECT_TRUE(m.GetIsAttacked());
    EXPECT_FALSE(m.canPush);
    EXPECT_TRUE(m.canJump);
    m.SetIsAttacked(false);
    EXPECT_TRUE(m.canPush);

    m.memorySettings(false);
    EXPECT_FALSE(m.canJump || m.canPush);
}

TEST(MovementRules, WhileHeldNewTouchesAreIgnored)
{
    PlayerFixture f;
    f.Begin();
    f.movement->Frozen(true);
    f.touches.Down(0, 300, 300);
    // The first finger would steer and the second, lifted where it went down, would be a tap to
    // jump. Both go down after the freeze, so neither may leave a mark.
    f.touches.Down(1, 1000, 300);
    f.w.StepFrames(1);
    f.touches.Up(1, 1000, 300);
    f.w.StepFrames(1);
    EXPECT_FALSE(f.movement->canMove);
    EXPECT_FALSE(f.movement->touchEndedJump);
}

TEST(MovementRules, ScenesSetTheSettingsAndResponseListsCallTheOperationsByName)
{
    TestWorld w;
    // The assets are loaded first because the scene refers to them by name. PlayerMoveState starts
    // at 3 so that its reset to 0 on creation can be seen.
    w.LoadAssets(R"({"assets": [
        {"type": "FloatVariable", "name": "PlayerSpeed"}, {"type": "IntVariable", "name": "PlayerMoveState", "value": 3},
        {"type": "FloatVariable", "name": "RunSpeed", "value": 5}]})");
    auto loaded = w.LoadScene(R"({"name": "P", "objects": [
        {"id": "player", "name": "Player", "tag": "Player", "components": [
            {"type": "Rigidbody"}, {"type": "CapsuleCollider"},
            {"type": "Movement", "walkSpeed": 2, "runSpeed": "asset:RunSpeed", "radius": 120, "attackDegree": 91,
             "sneakThreshold": 0.3, "currentSpeed": "asset:PlayerSpeed", "moveState": "asset:PlayerMoveState",
             "tagsToInteractWith": ["Interactable"], "_layerMask": ["Ground"],
             "leftToePos": "obj:player/LeftToe"}],
         "children": [{"id": "toe", "name": "LeftToe"}]}]})");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    auto* m = w.scene().Find("Player")->GetComponent<Movement>();
    ASSERT_NE(m, nullptr);
    // A setting may be a plain number, as here, or refer to a variable asset, as runSpeed does;
    // both are read through value().
    EXPECT_EQ(m->walkSpeed.value(), 2);
    EXPECT_EQ(m->runSpeed.value(), 5);
    EXPECT_EQ(m->radius.value(), 120);
    EXPECT_EQ(m->accelerationFactor, 0.1f) << "defaults stay where the scene is silent";
    EXPECT_EQ(m->idleThreshold, 0.1f);
    // The scene names layers; the component holds them as a mask with one bit per layer index.
    EXPECT_EQ(m->_layerMask.value, 1 << Layers::NameToLayer("Ground"));
    EXPECT_EQ(m->leftToePos.get(),
              w.scene().Find("Player/LeftToe") ? &w.scene().Find("Player/LeftToe")->transform() : nullptr);
    EXPECT_EQ(m->moveState->value, 0) << "creation resets the movement state";

    // The result tells whether an operation of that name was found and called; the flag checked
    // after it shows that the argument arrived.
    EXPECT_TRUE(InvokeMethod(*m, "Frozen", true));
    EXPECT_TRUE(m->moveFrozen);
    EXPECT_TRUE(InvokeMethod(*m, "SetActive", true));
    EXPECT_FALSE(m->moveFrozen);
    EXPECT_TRUE(InvokeMethod(*m, "memorySettings", false));
    EXPECT_FALSE(m->canJump);
    EXPECT_TRUE(InvokeMethod(*m, "SetIsAttacked", true));
    EXPECT_TRUE(m->isAttacked);
    EXPECT_EQ(w.CountLog(LogType::Error, ""), 0);
}

TEST(MovementRules, AHeldJoystickWalksUpToTheTargetSpeedAndTracesEachChangeOfState)
{
    PlayerFixture f;
    f.Begin();
    // A drag of 100 pixels is the full radius, so it asks for the run speed.
    f.Drag(0, {300, 300}, {0, 100});
    f.w.StepFrames(150);
    EXPECT_EQ(f.state.value, 3);
    EXPECT_NEAR(f.speed.value, PlayerTuning::run, 0.1f) << "the measured speed closes on the target speed";
    EXPECT_GT(f.player.transform().position().z, 3) << "screen up walks along world +z";
    f.touches.Up(0, 300, 400);
    f.w.StepFrames(20);
    EXPECT_EQ(f.state.value, 0) << "a released joystick stops the body (no further movement steps)";

    std::vector<int> states;
    for (const auto& e : f.w.TraceOf("player"))
    {
        // Walking can trace player events that carry no movement state, so the key is checked
        // before it is read.
        if (e.members.contains("moveState"))
        {
            states.push_back(e.members["moveState"].get<int>());
        }
    }
    ASSERT_GE(states.size(), 2u);
    // Only the end and the presence of a run are fixed; the states passed while speeding up and
    // slowing down are left open.
    EXPECT_EQ(states.back(), 0);
    EXPECT_NE(std::find(states.begin(), states.end(), 3), states.end());
}

// A reset volume puts the player back in the middle of a physics step while the stick is held; the jump is not a
// speed, and the player walks on from the new place at the pace the stick asks for instead of being flung off it.
TEST(MovementRules, APlayerPutElsewhereByAResetVolumeWalksOnFromThereAtTheSamePace)
{
    PlayerFixture f;
    GameObject& back = f.w.Create("ResetPoint");
    back.transform().SetPosition({8, 0, 0});
    GameObject& mist = f.w.Create("Mist");
    // Kept inactive until the collider's size and the reset target are set, so that the volume
    // does not take part half configured.
    mist.SetActive(false);
    mist.transform().SetPosition({0, 1, 4});
    auto& volume = mist.AddComponent<BoxCollider>();
    // A trigger lets the player walk in instead of being stopped at its edge. The volume covers z
    // from 3.5 to 4.5, straight ahead of the player.
    volume.isTrigger = true;
    volume.size = {4, 2, 1};
    mist.AddComponent<VannickScript>().resetPos = &back.transform();
    mist.SetActive(true);
    f.Begin();
    // 60 pixels lie between the bounds of 40 and 80, so the stick asks for a walk.
    f.Drag(0, {300, 300}, {0, 60});
    float fastest = 0;
    bool wasReset = false;
    for (int i = 0; i < 200 && !wasReset; ++i)
    {
        f.w.StepFrames(1);
        fastest = std::max(fastest, f.speed.value);
        // The walk runs along z at x = 0, so only the reset to x = 8 can bring the player past 7.
        wasReset = f.player.transform().position().x > 7;
    }
    ASSERT_TRUE(wasReset) << "the player walked into the volume";
    const float resetZ = f.player.transform().position().z;
    for (int i = 0; i < 50; ++i)
    {
        f.w.StepFrames(1);
        // The maximum includes the frame of the reset itself. Fifty frames make a second, so a
        // leap of 8 units taken for movement would read as 400 units per second.
        fastest = std::max(fastest, f.speed.value);
    }
    EXPECT_LT(fastest, PlayerTuning::walk + 0.1f) << "the reset never counted as speed";
    EXPECT_NEAR(f.speed.value, PlayerTuning::walk, 0.1f);
    EXPECT_NEAR(f.player.transform().position().x, 8, 0.1f);
    // Measured from the height on the screen at which the reset left the player: 50 frames at walk
    // speed 2 should add about 2 units of z.
    EXPECT_NEAR(f.player.transform().position().z - resetZ, PlayerTuning::walk, 0.3f) << "a second's walk on";
}

} // namespace Wistmoor::Testing

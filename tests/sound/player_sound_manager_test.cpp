/*
 * Checks the path from the player's actions to the events and parameters of the audio engine. Some
 * tests call a sound manager directly on a bare object; the others load a JSON scene where the
 * movement controller drives the manager, so a broken link shows up as a missing post. Results are
 * read back from the engine, posts as "Event@Object" and parameters by their global value.
 * MotionState starts at 2 and FallHeight at -1, which is how an untouched parameter is recognised.
 * Scene tests step at least one frame before they set a touch flag.
 */
#include "character_sound_fixture.h"
#include "core/shared_variables.h"
#include "platform/reflection/type_registry.h"
#include "player/movement.h"
#include "sound/player_sound_manager.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;
using Sound::PlayerSoundManager;

namespace
{

// Sets all six references on a manager whose object is called "Player", the name the expected
// posts end with. The object is in the fixture's world, so the returned reference is good only
// while `f` lives.
PlayerSoundManager& FullManager(CharacterSoundFixture& f)
{
    auto& m = f.w.CreateWith<PlayerSoundManager>("Player");
    m.jumpEvent = CharacterSoundFixture::Event("Jump");
    m.miniJumpEvent = CharacterSoundFixture::Event("MiniJump");
    m.attackEvent = CharacterSoundFixture::Event("Push");
    m.motionState = CharacterSoundFixture::Parameter("MotionState");
    m.landEvent = CharacterSoundFixture::Event("Land");
    m.fallHeight = CharacterSoundFixture::Parameter("FallHeight");
    return m;
}

/// The player as a level scene has it: the controller linked to its sound manager by name. `floor` puts ground under
/// the feet, `height` units below them; without it the first step walks off a ledge.
std::string PlayerScene(bool floor, float height = 0)
{
    std::string objects;
    if (floor)
    {
        // With its centre at -0.5 and a height of 1, the box has its top at -0.5 + 0.5 = 0. Its
        // layer is the one listed in the controller's `_layerMask` below, so change the two
        // together. The fragment ends in a comma because the player's object always follows it.
        objects += R"({ "id": "floor", "name": "Floor", "layer": "Ground", "position": [0, -0.5, 0],
                        "components": [ { "type": "BoxCollider", "size": [20, 1, 20] } ] },)";
    }
    // `height` moves the player, not the floor. The capsule is 2 high around a centre 1 above the
    // object, so its lowest point is at the object's own position. `std::to_string` writes 3 as
    // 3.000000, which JSON accepts.
    objects += R"(
    { "id": "player", "name": "Player", "tag": "Player", "layer": "Player", "position": [0, )" +
               std::to_string(height) + R"(, 0],
      "components": [
        { "type": "Rigidbody", "mass": 1, "constraints": 80 },
        { "type": "CapsuleCollider", "center": [0, 1, 0], "radius": 0.3, "height": 2 },
        { "type": "PlayerSoundManager", "jumpEvent": "Jump", "miniJumpEvent": "MiniJump", "attackEvent": "Push",
          "motionState": "MotionState", "landEvent": "Land", "fallHeight": "FallHeight" },
        { "type": "Movement", "playerSoundManager": "obj:player/PlayerSoundManager",
          "atOrbTrigger": "asset:SoundTestAtOrb", "stick": "obj:stick/RectTransform",
          "stickLimit": "obj:stickLimit/RectTransform",
          "sneakSpeed": 1, "walkSpeed": 2, "runSpeed": 4, "rotationSpeed": 8, "jumpHeight": 5, "fallMultiplier": 2,
          "attackRange": 1.5, "radius": 100, "attackDegree": 91, "swipePixelDistance": 60, "attackCoolDown": 25,
          "ghostJumpHeight": 0.2, "jumpLength": 1, "currentSpeed": "asset:SoundTestSpeed",
          "moveState": "asset:SoundTestMoveState",
          "leftHeelPos": "obj:player/LeftHeel", "rightHeelPos": "obj:player/RightHeel",
          "rightToePos": "obj:player/RightToe", "leftToePos": "obj:player/LeftToe", "_layerMask": ["Ground"] } ],
      "children": [
        { "id": "leftToe", "name": "LeftToe", "position": [-0.1, 0.05, 0.12] },
        { "id": "rightToe", "name": "RightToe", "position": [0.1, 0.05, 0.12] },
        { "id": "leftHeel", "name": "LeftHeel", "position": [-0.1, 0.05, -0.1] },
        { "id": "rightHeel", "name": "RightHeel", "position": [0.1, 0.05, -0.1] } ] },
    { "id": "ui", "name": "TouchControls", "components": [ { "type": "Canvas" } ],
      "children": [
        { "id": "stickLimit", "name": "StickLimit", "active": false, "components": [ { "type": "RectTransform" } ] },
        { "id": "stick", "name": "Stick", "active": false, "components": [ { "type": "RectTransform" } ] } ] })";
    return R"({ "name": "PlayerSounds", "objects": [ )" + objects + " ] }";
}

// Loads the scene and looks up its controller by tag. The load is checked with EXPECT because
// GoogleTest's ASSERT macros can't be used in a constructor, so a failed load can leave `movement`
// null; tests assert on it before use.
struct PlayerSceneFixture : CharacterSoundFixture
{
    Movement* movement = nullptr;

    explicit PlayerSceneFixture(bool floor, float height = 0)
    {
        // The scene's "asset:" links use these three names, so the assets are made before the
        // scene is loaded.
        w.Asset<BoolVariable>("SoundTestAtOrb");
        w.Asset<FloatVariable>("SoundTestSpeed");
        w.Asset<IntVariable>("SoundTestMoveState");
        const SceneLoadResult loaded = w.LoadScene(PlayerScene(floor, height));
        EXPECT_TRUE(loaded.ok) << loaded.error;
        if (GameObject* player = w.scene().FindWithTag("Player"))
        {
            movement = player->GetComponent<Movement>();
        }
    }
};

} // namespace

TEST(PlayerSounds, EachCallByNamePostsItsEventOnThePlayerOrSetsTheMotionState)
{
    struct Case
    {
        const char* operation;
        MethodArg arg;
        // Null marks an operation that posts nothing and is compared as an empty list.
        const char* posted;
        // A 2 here is the starting value, so that row's operation must leave the parameter alone.
        // The MotionStateUpdate rows expect their own argument, 3 or 0.
        float motionState;
        const char* name;
    };

    const Case cases[] = {
        {"JumpEvent", {}, "Jump@Player", 2, "jump"},
        {"MiniJumpEvent", {}, "MiniJump@Player", 2, "walking off a ledge"},
        {"AttackEvent", {}, "Push@Player", 2, "a push reaching something"},
        {"MotionStateUpdate", 3, nullptr, 3, "running"},
        {"MotionStateUpdate", 0, nullptr, 0, "idle"},
        {"LandEvent", 2.5f, "Land@Player", 2, "landing"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new world for each row keeps the posts and parameter values of one row out of the
        // next.
        CharacterSoundFixture f;
        PlayerSoundManager& m = FullManager(f);
        // The method is looked up by its string, so a changed reflected name fails here at run
        // time and not in the compiler.
        ASSERT_TRUE(InvokeMethod(m, c.operation, c.arg));
        EXPECT_EQ(f.Posts(), c.posted ? std::vector<std::string>{c.posted} : std::vector<std::string>{});
        EXPECT_EQ(f.Global("MotionState"), c.motionState);
        EXPECT_EQ(f.audio().GetRTPCValue("MotionState", &m.gameObject()), c.motionState)
            << "the object has no value of its own";
    }
}

// The manager is created with none of its references filled in. The parameters keep their starting
// values 2 and -1, and a missing reference counts as a normal setup, so no warning is logged
// either.
TEST(PlayerSounds, EveryCallIsSilentWhileItsReferenceIsNotSet)
{
    CharacterSoundFixture f;
    auto& m = f.w.CreateWith<PlayerSoundManager>("Player");
    m.JumpEvent();
    m.MiniJumpEvent();
    m.AttackEvent();
    m.MotionStateUpdate(3);
    m.LandEvent(2);
    EXPECT_EQ(f.PostCount(), 0);
    EXPECT_EQ(f.Global("MotionState"), 2);
    EXPECT_EQ(f.Global("FallHeight"), -1);
    EXPECT_EQ(f.w.CountLog(LogType::Warning, ""), 0);
}

TEST(PlayerSounds, ThePlayerControllerReachesItsSoundManagerThroughTheSceneLink)
{
    PlayerSceneFixture f(true);
    ASSERT_NE(f.movement, nullptr);
    // Starts from the running value, so the 0 below can only come from an update that the
    // controller itself sent.
    f.audio().SetRTPCValue("MotionState", 3);
    f.w.StepFrames(2);
    EXPECT_EQ(f.Global("MotionState"), 0) << "standing still is idle";
    EXPECT_EQ(f.PostCount(), 0);

    // Setting the flag directly stands in for the end of a touch. One frame is enough for the
    // controller to act on it and for the manager to post.
    f.movement->touchEndedJump = true;
    f.w.StepFrames(1);
    EXPECT_EQ(f.Posts(), std::vector<std::string>{"Jump@Player"});
}

TEST(PlayerSounds, WalkingOffALedgeSoundsTheSmallJumpOnce)
{
    PlayerSceneFixture f(false);
    ASSERT_NE(f.movement, nullptr);
    f.w.StepFrames(1);
    f.movement->touchMoved = true;
    // Ten frames in the air must give a single post, not one per frame. With no floor in the scene
    // there is no landing, so the list holds nothing else.
    f.w.StepFrames(10);
    EXPECT_EQ(f.Posts(), std::vector<std::string>{"MiniJump@Player"});
}

TEST(PlayerSounds, LandingSoundsWithTheHeightOfTheFall)
{
    struct Case
    {
        float height;
        bool jump;
        const char* takeOff;
        // Both bounds are exclusive. A landing noticed at the probe's full reach would give a
        // height 0.2 smaller: 1.27 - 0.2 = 1.07 for the jump and 3 - 0.2 = 2.8 for the ledge, both
        // still above their lower bounds.
        float lowest;
        float highest;
        const char* name;
    };

    // A jump of 5 N s on 1 kg rises about 1.27 units; the landing probe reaches 0.2 units below the feet.
    const Case cases[] = {
        {0, true, "Jump@Player", 1.0f, 1.3f, "a jump on flat ground"},
        {3, false, "MiniJump@Player", 2.7f, 3.05f, "walking off a ledge 3 units up"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlayerSceneFixture f(true, c.height);
        ASSERT_NE(f.movement, nullptr);
        f.w.StepFrames(1);
        (c.jump ? f.movement->touchEndedJump : f.movement->touchMoved) = true;
        // Long enough for the whole flight and some time on the ground. The exact list then shows
        // one take-off and one landing in that order, with no repeat after touchdown.
        f.w.StepFrames(100);
        EXPECT_EQ(f.Posts(), (std::vector<std::string>{c.takeOff, "Land@Player"}));
        EXPECT_GT(f.Global("FallHeight"), c.lowest);
        EXPECT_LT(f.Global("FallHeight"), c.highest);
    }
}

} // namespace Wistmoor::Testing

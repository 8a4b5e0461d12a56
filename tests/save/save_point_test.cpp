/*
 * Checks how save points, their coordinator and the stored preferences work together. All tests
 * but the last load a JSON level through SavePointFixture, then walk the player into trigger
 * volumes or call the coordinator. Entering an unused point writes the records; a death reload
 * reads them back within the running scene, while a continued game sets "loadGameOnAwake" and
 * enters the level again, which restores them on its first frame. Preferences outlive a second
 * Enter on the same fixture, so one test can save and then continue.
 */
#include "core/game_events.h"
#include "platform/audio/audio_engine.h"
#include "platform/core/json.h"
#include "platform/render/camera.h"
#include "platform/timeline/timeline.h"
#include "platform/ui/graphic.h"
#include "save/player_death.h"
#include "save/save_point_fixture.h"
#include "ui/ui_menu.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

// The fixture's level text names "LoadFlagReader" as a component type, and this registration lets
// the scene loader create it from that name.
WISTMOOR_REGISTER_COMPONENT(LoadFlagReader);

namespace
{

using Platform::Quaternion;
using Platform::Vector3;

// Compares each axis within 0.0001, because positions that went through stored text or a rotation
// need not match to the last bit.
void ExpectNear(Vector3 actual, Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(SavePoint, ThePlayerEnteringAnUnusedPointSavesAtThePointAndMarksItUsed)
{
    SavePointFixture f;
    f.Enter();
    // The default offset puts the player at (10.3, 0, 0.2), so a stored x of 10 and z of 0 can't
    // be their own position.
    f.WalkInto(1);
    EXPECT_EQ(f.w.preferences().GetInt("previousGame"), 1);
    EXPECT_EQ(f.w.preferences().GetInt("currentScene"), 1);
    EXPECT_TRUE(f.Point(1).savePointUsed);
    EXPECT_EQ(f.Coordinator().previousCheckPoint, 1);
    const auto checkpoints = f.w.TraceOf("checkpoint");
    ASSERT_EQ(checkpoints.size(), 1u);
    EXPECT_EQ(checkpoints[0].members["id"].get<int>(), 1);
    // The point's own position, not where the player stood inside it; the record lists the point as unused.
    const auto stored = SaveLoadSystem::SaveLoadManager::Split(f.w.preferences().GetString("playerSave"));
    ASSERT_EQ(stored.size(), 2u);
    const Platform::Json position = Platform::ParseJson(stored[0], "playerSave").value;
    EXPECT_EQ(position["x"].get<float>(), 10);
    EXPECT_EQ(position["z"].get<float>(), 0);
    EXPECT_NE(f.w.preferences().GetString("savePointStateSave").find(R"({"savePointUsed":false,"thisID":1})"),
              std::string::npos);

    // Point 2 has not been used yet, so going straight from one volume into the other saves again
    // and moves the previous checkpoint on.
    f.WalkInto(2);
    EXPECT_EQ(f.Coordinator().previousCheckPoint, 2);
    EXPECT_EQ(f.w.TraceOf("checkpoint").size(), 2u);
}

TEST(SavePoint, AUsedOrDisabledPointOrAnotherColliderDoesNothing)
{
    struct Case
    {
        const char* name;
        bool used;
        bool disabled;
        bool player;
    };

    const Case cases[] = {
        {"used", true, false, true},
        {"saving disabled", false, true, true},
        {"not the player", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SavePointFixture f;
        f.Enter();
        // Point 2 rather than 1, because previousCheckPoint already holds 1 before anything is
        // saved: a wrong save at point 2 would turn it into 2, while one at point 1 would leave it
        // unchanged.
        auto& point = f.Point(2);
        point.savePointUsed = c.used;
        point.savingDisabled = c.disabled;
        Platform::GameObject& crate = f.w.Create("Crate");
        crate.transform().SetPosition({0, 0, -20});
        crate.AddComponent<Platform::Rigidbody>().useGravity = false;
        auto& box = crate.AddComponent<Platform::BoxCollider>();
        if (c.player)
        {
            f.WalkInto(2);
        }
        else
        {
            // Hands the crate's collider straight to the handler instead of moving the crate, so
            // the result depends on how the point treats a collider that isn't the player's and
            // not on a physics step.
            point.OnTriggerEnter(box);
        }
        EXPECT_EQ(f.w.preferences().GetInt("previousGame"), 0);
        EXPECT_EQ(f.Coordinator().previousCheckPoint, 1);
        EXPECT_EQ(point.savePointUsed, c.used);
        EXPECT_TRUE(f.w.TraceOf("checkpoint").empty());
    }
}

TEST(SavePoint, WithoutUseSavePointPositionThePlayersOwnPositionIsStored)
{
    SavePointFixture f;
    f.Enter();
    f.Point(1).useSavePointPosition = false;
    // With point 1 at (10, 0, 0) this offset makes the player save at (10.25, 0, 0.25). They then
    // walk away, so that the reload has to bring them back.
    f.WalkInto(1, {0.25f, 0, 0.25f});
    f.WalkAway();
    f.Coordinator().LoadToPreviousCheckpoint();
    ExpectNear(f.Player().transform().position(), {10.25f, 0, 0.25f});
}

TEST(SavePoint, ADeathReloadPutsThePlayerAtThePointFacingAsWhenSavingAndReleasesThem)
{
    SavePointFixture f;
    f.Enter();
    const Quaternion facing = Quaternion::Euler(0, 90, 0);
    f.Player().transform().SetRotation(facing);
    f.WalkInto(1);
    // Turned to another angle after the save, so the 90 degrees found after the reload must come
    // from the record.
    f.Player().transform().SetRotation(Quaternion::Euler(0, -30, 0));
    f.WalkAway();
    Movement& movement = *f.Player().GetComponent<Movement>();
    // Freezes the player and marks them attacked, so that the reload has something to undo;
    // otherwise the checks on moveFrozen and isAttacked could pass without any release.
    movement.SetActive(false);
    movement.SetIsAttacked(true);

    f.Coordinator().LoadToPreviousCheckpoint();
    ExpectNear(f.Player().transform().position(), {10, 0, 0});
    EXPECT_LT(Quaternion::Angle(f.Player().transform().rotation(), facing), 0.01f);
    EXPECT_FALSE(movement.moveFrozen);
    EXPECT_FALSE(movement.isAttacked);
    EXPECT_TRUE(movement.canJump);
    // The flags are not restored on a death: the point that saved stays used, and the player back in it saves no more.
    EXPECT_TRUE(f.Point(1).savePointUsed);
    // Two frames give the trigger the chance to fire on the returned player. The count stays at
    // the one checkpoint made before the death.
    f.w.StepFrames(2);
    EXPECT_EQ(f.w.TraceOf("checkpoint").size(), 1u);
}

TEST(SavePoint, APlayerDiedRaiseFadesOutReloadsTheCheckpointAndReleasesThePlayer)
{
    SavePointFixture f;
    // Made before the level is entered, because the level's listener refers to the asset by name.
    // Raising it later reaches PlayerRespawn through that listener, without a direct call from the
    // test.
    VoidEvent& died = f.w.Asset<VoidEvent>("PlayerDied");
    f.Enter(SavePointFixture::Level(R"(,
        { "id": "overlay", "name": "FadeBlack", "components": [
            { "type": "PlayerDeath" },
            { "type": "VoidListener", "gameEvent": "asset:PlayerDied",
              "tesselEventResponse": [ { "target": "obj:overlay/PlayerDeath", "call": "PlayerRespawn" } ] } ] })"));
    f.WalkInto(1);
    f.WalkAway();
    Movement& movement = *f.Player().GetComponent<Movement>();
    movement.SetActive(false);
    movement.SetIsAttacked(true);

    died.Raise();
    ASSERT_EQ(f.w.TraceOf("death").size(), 1u);
    // The player is put back after about 1 second and the fade ends after about 2.5, so 2.6
    // seconds cover the whole sequence.
    f.w.StepSeconds(2.6f);
    ASSERT_EQ(f.w.TraceOf("respawn").size(), 1u);
    ExpectNear(f.Player().transform().position(), {10, 0, 0});
    EXPECT_FALSE(movement.moveFrozen);
    EXPECT_FALSE(movement.isAttacked);
    EXPECT_FALSE(f.Object("overlay").GetComponent<PlayerDeath>()->isFading());
    EXPECT_EQ(f.w.TraceOf("checkpoint").size(), 1u);
}

TEST(SavePoint, TheCheckpointReloadNeedsAnEntryForThePreviousCheckpoint)
{
    SavePointFixture f;
    f.Enter();
    f.WalkInto(1);
    f.WalkAway({0, 0, -7});
    // The coordinator lists two points, numbered from 1, so 0 lies before the first and 3 past the
    // last, even though a third point stands in the level. Both must leave the player where they
    // walked to.
    for (int missing : {0, 3})
    {
        SCOPED_TRACE(missing);
        f.Coordinator().previousCheckPoint = missing;
        f.Coordinator().LoadToPreviousCheckpoint();
        ExpectNear(f.Player().transform().position(), {0, 0, -7});
    }
}

TEST(SavePoint, AContinuedGameRestoresTheStoredFlagsSoThePointThatSavedIsUsableAgain)
{
    SavePointFixture f;
    f.Enter();
    f.WalkInto(1);
    f.WalkInto(2);
    // Stored with point 2's save: 1 used, 2 not yet.
    f.w.preferences().SetInt("loadGameOnAwake", 1);
    // Drops the two checkpoints of the first visit, so that the counts below cover the reloaded
    // level alone.
    f.w.ClearTrace();
    f.Enter();
    EXPECT_EQ(f.w.preferences().GetInt("loadGameOnAwake"), 0);
    EXPECT_TRUE(f.Point(1).savePointUsed);
    // The restored player stands in point 2, which saves once more on the first physics step.
    ExpectNear(f.Player().transform().position(), {20, 0, 0});
    const auto checkpoints = f.w.TraceOf("checkpoint");
    ASSERT_EQ(checkpoints.size(), 1u);
    EXPECT_EQ(checkpoints[0].members["id"].get<int>(), 2);
    // Point 1 came back as used, so entering it adds nothing to the one checkpoint made by point
    // 2.
    f.WalkInto(1);
    EXPECT_EQ(f.w.TraceOf("checkpoint").size(), 1u);
}

TEST(SavePoint, TheFirstFrameOfAContinuedGameSkipsTheTimelineSwitchesCamerasAndRaisesTheFade)
{
    SavePointFixture f;
    f.Enter();
    // Leaves a saved game at (20, 0, 0) that both cases below start from.
    f.WalkInto(2);
    auto& opening = f.w.Asset<Platform::TimelineAsset>("Opening");
    // A length above zero keeps time and duration apart on a fresh start; with a length of 0 they
    // would be equal without any skip.
    opening.duration = 30;
    // The objects begin as a fresh start should leave them: main camera off, cut-scene camera on,
    // flash inactive. A continued game has to change all three.
    const std::string extra = R"(,
        { "id": "timeline", "name": "Opening", "components": [ { "type": "TimelinePlayer", "timeline": "asset:Opening" } ] },
        { "id": "main", "name": "MainCam", "components": [ { "type": "Camera", "enabled": false } ] },
        { "id": "cut", "name": "CutCam", "components": [ { "type": "Camera" } ] },
        { "id": "flash", "name": "Flash", "active": false },
        { "id": "ui", "name": "InGameUI", "tag": "InGameUI", "components": [ { "type": "WhiteFadeController",
            "fadeEvent": [ { "target": "obj:flash", "call": "SetActive", "arg": true } ] } ] },
        { "id": "continue", "name": "ContinueBtn", "tag": "ContinueBtn", "components": [
            { "type": "Text", "color": [0.5, 0.5, 0.5, 1] } ] })";
    const std::string fields =
        R"(, "_playableDirector": "obj:timeline/TimelinePlayer", "_mainCam": "obj:main/Camera", "_cutSceneCam": "obj:cut/Camera")";

    struct Case
    {
        const char* name;
        int loadOnAwake;
    };

    for (const Case c : {Case{"continued", 1}, Case{"fresh start with a saved game", 0}})
    {
        SCOPED_TRACE(c.name);
        // Set in both cases, since this request alone separates continuing from starting afresh
        // while the saved game stays in place.
        f.w.preferences().SetInt("loadGameOnAwake", c.loadOnAwake);
        f.Enter(SavePointFixture::Level(extra, fields));
        const bool restored = c.loadOnAwake == 1;
        auto* timeline = f.Object("timeline").GetComponent<Platform::TimelinePlayer>();
        EXPECT_EQ(timeline->time() == timeline->duration(), restored);
        EXPECT_EQ(f.Object("main").GetComponent<Platform::Camera>()->enabled(), restored);
        EXPECT_EQ(f.Object("cut").GetComponent<Platform::Camera>()->enabled(), !restored);
        EXPECT_EQ(f.Object("flash").activeSelf(), restored);
        EXPECT_EQ(f.Player().transform().position() == Vector3(20, 0, 0), restored);
        // A saved game exists either way: the continue button shows white.
        EXPECT_EQ(f.Object("continue").GetComponent<Platform::Text>()->color, Platform::Color(1, 1, 1, 1));
        // The reader made after the coordinator still saw the request: the coordinator's first frame comes last.
        EXPECT_EQ(f.Object("reader").GetComponent<LoadFlagReader>()->seen, c.loadOnAwake);
    }
}

TEST(SavePoint, WithoutASavedGameTheContinueButtonKeepsItsColour)
{
    SavePointFixture f;
    f.Enter(SavePointFixture::Level(R"(,
        { "id": "continue", "name": "ContinueBtn", "tag": "ContinueBtn", "components": [
            { "type": "Text", "color": [0.5, 0.5, 0.5, 1] } ] })"));
    // Nothing was saved in this fixture, so the coordinator's first frame finds no game to
    // continue and the grey stays.
    EXPECT_EQ(f.Object("continue").GetComponent<Platform::Text>()->color, Platform::Color(0.5f, 0.5f, 0.5f, 1));
}

TEST(SavePoint, TeleportGoesOneUnitAboveTheNumberedPointAlongTheCoordinatorsUp)
{
    SavePointFixture f;
    f.Enter();
    // The points are children of the coordinator and turn with it: point 1 goes from (10, 0, 0) to
    // (0, 10, 0), and up becomes (-1, 0, 0), so the target is (-1, 10, 0). World up would give (0,
    // 11, 0) instead. Both vectors are therefore read after the turn.
    f.Coordinator().transform().SetRotation(Quaternion::Euler(0, 0, 90));
    const Vector3 first = f.Point(1).transform().position();
    const Vector3 up = f.Coordinator().transform().up();
    f.WalkAway({0, 0, -9});
    f.Player().GetComponent<Movement>()->SetActive(false);

    struct Case
    {
        int number;
        bool moves;
    };

    // The refused numbers come first because the player's place and freeze carry over from case to
    // case; after the valid teleport their checks would no longer hold.
    for (const Case c : {Case{0, false}, Case{3, false}, Case{-1, false}, Case{1, true}})
    {
        SCOPED_TRACE(c.number);
        f.Coordinator().TeleportToSavePoint(c.number);
        if (c.moves)
        {
            ExpectNear(f.Player().transform().position(), first + up);
            EXPECT_FALSE(f.Player().GetComponent<Movement>()->moveFrozen);
        }
        else
        {
            ExpectNear(f.Player().transform().position(), {0, 0, -9});
            EXPECT_TRUE(f.Player().GetComponent<Movement>()->moveFrozen);
        }
    }
    // A teleport is not a checkpoint. No frame runs after it, so the point's trigger can't have
    // saved either.
    EXPECT_EQ(f.w.preferences().GetInt("previousGame"), 0);
}

TEST(SavePoint, DisablingSavingAffectsOnlyListedPoints)
{
    SavePointFixture f;
    f.Enter();
    f.Coordinator().DisableSavingOnSavePoints();
    EXPECT_TRUE(f.Point(1).savingDisabled);
    EXPECT_TRUE(f.Point(2).savingDisabled);
    // Point 3 is a child of the coordinator like the other two, but it is absent from the
    // savePoints list, and the list decides.
    EXPECT_FALSE(f.Point(3).savingDisabled);
}

TEST(SavePoint, ContinueLoadsTheSavedSceneOrStartsThroughTheMenuForSceneZero)
{
    const std::string menu = R"(,
        { "id": "menu", "name": "Menu", "active": false, "components": [ { "type": "UIMenu" } ] })";

    // One stored scene index and its outcome: either a load is requested or the menu's start event
    // runs once. A non-null damage is text the log must contain; null means that no damage may be
    // reported.
    struct Case
    {
        const char* name;
        int currentScene;
        bool loads;
        int starts;
        const char* damage;
    };

    // A damaged index starts the first level through the menu, as scene 0 does, and touches nothing else.
    const Case cases[] = {
        {"a later scene", 2, true, 0, nullptr},
        {"scene 0", 0, false, 1, nullptr},
        {"past the build list", 99, false, 1,
         "\"currentScene\" holds 99, which is no scene of the build list (it has 3)"},
        {"negative", -1, false, 1, "\"currentScene\" holds -1"},
        {"not an int", 0, false, 1, "\"currentScene\" holds no int"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SavePointFixture f;
        f.w.engine().sceneManager().SetBuildList({"menu", "Level", "other"});
        f.w.preferences().SetInt("previousGame", 1);
        f.w.preferences().SetInt("currentScene", c.currentScene);
        // Text under the same key stands in for the number. 4294967297 is 2^32 + 1, which cut to
        // 32 bits would give 1, a valid build index, so a reader that wrapped the value would load
        // a scene here instead of reporting damage.
        if (std::string(c.name) == "not an int")
        {
            f.w.preferences().SetString("currentScene", "4294967297");
        }
        f.Enter(SavePointFixture::Level(menu));
        // Drops the messages from entering the level, so that the error count below belongs to the
        // continue.
        f.w.ClearLog();
        // The menu object is inactive in this level, so the coordinator has to find it in that
        // state too.
        UIMenu* ui = f.Coordinator().uiMenu();
        ASSERT_NE(ui, nullptr);
        int starts = 0;
        ui->startGameEvent.Add([&starts] { ++starts; });
        // The menu's continue reaches the coordinator through the handler it added on its first frame.
        ui->continueGameEvent.Invoke();
        // No frame runs after the continue, so the load is still pending and the present scene is
        // intact for the checks that follow.
        EXPECT_EQ(f.w.engine().sceneManager().loadPending(), c.loads);
        EXPECT_EQ(f.w.preferences().GetInt("loadGameOnAwake"), c.loads ? 1 : 0);
        EXPECT_EQ(starts, c.starts);
        EXPECT_EQ(f.w.CountLog(Platform::LogType::Error, "Save/Load Manager: the saved game is damaged: "),
                  c.damage != nullptr ? 1 : 0);
        if (c.damage != nullptr)
        {
            EXPECT_TRUE(f.w.LogContains(c.damage));
            EXPECT_EQ(f.w.preferences().GetInt("previousGame"), 1) << "the records stay for a look";
        }
    }
}

// A phone may kill the game while a continue loads the saved scene; the request it left must not restore that
// scene's records into whatever scene starts next.
TEST(SavePoint, ARestoreRequestForAnotherSceneIsDroppedAndTheLevelStartsAfresh)
{
    SavePointFixture f;
    f.Enter();
    f.WalkInto(2);
    // Enter loads the level at build index 1, so a 2 here makes the stored game belong to another
    // scene.
    f.w.preferences().SetInt("currentScene", 2);
    f.w.preferences().SetInt("loadGameOnAwake", 1);
    f.w.ClearTrace();
    f.Enter();
    EXPECT_EQ(f.w.preferences().GetInt("loadGameOnAwake"), 0);
    ExpectNear(f.Player().transform().position(), {0, 0, 0});
    EXPECT_TRUE(f.w.TraceOf("load").empty());
    EXPECT_TRUE(f.w.LogContains("a request to restore the saved game of scene 2 reached scene 1; it is dropped"));
    // The request for this very scene still restores.
    f.w.preferences().SetInt("currentScene", 1);
    f.w.preferences().SetInt("loadGameOnAwake", 1);
    f.Enter();
    ExpectNear(f.Player().transform().position(), {20, 0, 0});
}

TEST(SavePoint, TheAudioValuesAreSavedWithACheckpointAndRestoredOnADeath)
{
    SavePointFixture f;
    // These fields tie the coordinator to the two parameters and the two state groups that the
    // test sets below.
    f.Enter(SavePointFixture::Level("", R"(, "distanceToMem": "DistanceToMemory", "ambIntensity": "AmbienceIntensity",
        "gameState": "GameState", "levelState": "LevelState")"));
    auto& audio = *f.w.engine().GetSystem<Platform::AudioEngine>();
    audio.SetRTPCValue("DistanceToMemory", 42);
    audio.SetRTPCValue("AmbienceIntensity", 7);
    audio.SetState("GameState", "Memory");
    audio.SetState("LevelState", "Level2");
    f.WalkInto(1);
    EXPECT_EQ(f.w.preferences().GetFloat("distanceRTPC"), 42);
    EXPECT_EQ(f.w.preferences().GetFloat("ambIntensRTPC"), 7);
    // States are stored by id and not by name: the id sits in an int preference and is cast back
    // to AudioId before the comparison.
    EXPECT_EQ(static_cast<Platform::AudioId>(f.w.preferences().GetInt("gameState")), Platform::AudioIdOf("Memory"));
    EXPECT_EQ(static_cast<Platform::AudioId>(f.w.preferences().GetInt("levelState")), Platform::AudioIdOf("Level2"));

    // All four values change after the save, so each check after the reload needs its value to
    // come back from the record.
    audio.SetRTPCValue("DistanceToMemory", 1);
    audio.SetRTPCValue("AmbienceIntensity", 2);
    audio.SetState("GameState", "InGame");
    audio.SetState("LevelState", "Hub");
    f.Coordinator().LoadToPreviousCheckpoint();
    EXPECT_EQ(audio.GetRTPCValue("DistanceToMemory"), 42);
    EXPECT_EQ(audio.GetRTPCValue("AmbienceIntensity"), 7);
    EXPECT_EQ(audio.GetState("GameState"), Platform::AudioIdOf("Memory"));
    EXPECT_EQ(audio.GetState("LevelState"), Platform::AudioIdOf("Level2"));
}

TEST(SavePoint, AttachColliderNamesTheFieldButAddsByTheArgument)
{
    TestWorld w;
    auto& point = w.CreateWith<SaveLoadSystem::SavePoint>("Checkpoint");
    // The field and the argument disagree on purpose: the log line takes "Box" from the field,
    // while the argument 4 adds a sphere trigger.
    point.attachCollider = SaveLoadSystem::SavePoint::colliderTypes::Box;
    point.AttachCollider(4);
    EXPECT_EQ(w.CountLog(Platform::LogType::Log, "Attaching Box collider to Checkpoint"), 1);
    auto* sphere = point.GetComponent<Platform::SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_TRUE(sphere->isTrigger);
    // No collider is added for 9, so the sphere from the first call remains the only one.
    point.AttachCollider(9);
    EXPECT_EQ(point.GetComponents<Platform::Collider>().size(), 1u);
}

} // namespace
} // namespace Wistmoor::Testing

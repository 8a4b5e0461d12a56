/*
 * Checks how a save manager turns a running world into preference entries and back. The record
 * tests save and compare the stored texts; the loading tests save, disturb the same objects, load,
 * and look for the saved values; the level tests ask for a scene change and read the build index a
 * frame later. Saving and loading meet only in the preferences, where previousGame decides whether
 * a saved game counts as present. Every test builds its own world, and the level tests build one
 * per table row.
 */
#include "platform/animation/animator.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/json_record.h"
#include "save_fixture.h"

namespace Wistmoor::Testing
{

namespace
{

using Platform::LogType;
using Platform::Quaternion;
using Platform::Vector3;

// Has to equal the text the manager puts between records: expected texts are built with it, and
// the hand-written save point entry is joined with it before a load.
const std::string separator = "#SAVE-VALUE#";

//--- Writing.

TEST(SaveRecords, EveryKeyIsWrittenInItsFormatWithTheSeparatorWhereItBelongs)
{
    SaveFixture f;
    std::vector<Enemies::Enemy*> enemies;
    for (int i = 0; i < 3; ++i)
    {
        // The guards stand at x = 0, 2 and 4, all at z = 5.
        enemies.push_back(&f.AddEnemy("Guard" + std::to_string(i), {2.0f * i, 0, 5}, false));
    }
    // Only the first guard is given values of its own, because only its record is compared in
    // full; the others are there for the count of pieces.
    Enemies::Enemy& first = *enemies[0];
    first.SetAggro(true);
    first.SetCurrentWaypoint(2);
    first.SetLastSighting({1.5f, 0, -2});
    // Moved from x = 0 to 0.5 after creation, so the record must hold the current position and not
    // the one it was created with.
    first.transform().SetPosition({0.5f, 0, 5});
    auto& lever = f.AddInteractable("Lever", {3, 1, -4});
    lever.toggleState = true;
    f.w.StepFrames(1);

    f.manager.SaveGame();

    // The player's text is position, separator, rotation. The separator stands between the two and
    // none follows the rotation.
    EXPECT_EQ(f.Text("playerSave"),
              "{\"x\":1.0,\"y\":0.0,\"z\":2.0}" + separator + "{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0}");
    const std::vector<std::string> pieces = f.Pieces("enemySave");
    // Each enemy record is followed by a separator, so three records split into four pieces and
    // the last is empty.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[3], "");
    // The whole record is compared, so key names, key order and the decimal on whole numbers (5 is
    // written 5.0) belong to the format. The key is spelt behaviorInactive although the enemy's
    // own member is behaviourInactive.
    EXPECT_EQ(pieces[0], "{\"pos\":{\"x\":0.5,\"y\":0.0,\"z\":5.0},\"rot\":{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"w\":1.0},"
                         "\"isAggro\":true,\"alwaysAggro\":false,\"behaviorInactive\":true,\"currentWayPoint\":2,"
                         "\"lastSighting\":{\"x\":1.5,\"y\":0.0,\"z\":-2.0}}");
    // A single record still gets its trailing separator, as with the enemies.
    EXPECT_EQ(f.Text("interactableSave"),
              "{\"pos\":{\"x\":3.0,\"y\":1.0,\"z\":-4.0},\"toggleState\":true}" + separator);
    // Without save points the text is empty; no lone separator is written.
    EXPECT_EQ(f.Text("savePointStateSave"), "");
    EXPECT_EQ(f.w.preferences().GetInt("currentScene"), f.w.scene().buildIndex());
    EXPECT_EQ(f.w.preferences().GetInt("saveFormat"), SaveLoadSystem::SaveLoadManager::kSaveFormat);
    EXPECT_EQ(f.w.preferences().GetInt("previousGame"), 1);
    EXPECT_EQ(f.w.TraceOf("save").size(), 1u);
}

TEST(SaveRecords, ASceneWithoutEnemiesOrInteractablesSavesEmptyTexts)
{
    SaveFixture f;
    // Stands for the text of an earlier save. If the key were written only when there are enemies,
    // this text would outlive the save and belong to no enemy of the scene.
    f.w.preferences().SetString("enemySave", "old");
    f.manager.SaveGame();
    EXPECT_EQ(f.Text("enemySave"), "");
    EXPECT_EQ(f.Text("interactableSave"), "");
    // Splitting an empty text gives one empty piece, not none, so the number of pieces is always
    // one more than the number of separators.
    EXPECT_EQ(f.Pieces("enemySave"), std::vector<std::string>{""});
}

TEST(SaveRecords, ThePlayerIsStoredAtTheSavePointOnlyForTheSaveThatGaveIt)
{
    struct Step
    {
        bool withPosition;
        Vector3 position;
        Vector3 stored;
    };

    SaveFixture f;
    // Where the fixture places the player; the first test finds the same 1, 0, 2 in the saved
    // text.
    Platform::Vector3 own{1, 0, 2};
    // One manager serves all three steps, so a position kept from the first would show up as 5, 0,
    // 6 in the second. The third passes a zero vector, which counts as no position given: the
    // player's own place is stored, not the origin.
    for (const Step& s : {Step{true, {5, 0, 6}, {5, 0, 6}}, Step{false, {}, own}, Step{true, {0, 0, 0}, own}})
    {
        if (s.withPosition)
        {
            f.manager.SaveGame(s.position);
        }
        else
        {
            f.manager.SaveGame();
        }
        Vector3 stored;
        // Piece 0 is the position, piece 1 the rotation. Parsing is asserted because the
        // comparison below means nothing on a failed read.
        ASSERT_TRUE(Platform::JsonRecord::FromJson(f.Pieces("playerSave")[0], stored, "test").ok);
        EXPECT_EQ(stored, s.stored);
    }
}

TEST(SaveRecords, WithoutAPlayerNothingIsSavedOrLoaded)
{
    SaveFixture f;
    // The player is looked up by its tag, so changing the tag is enough to hide it; the object
    // itself stays in the world.
    f.player->tag = "Untagged";
    f.manager.SaveGame();
    EXPECT_EQ(f.w.CountLog(LogType::Log, "Save/Load Manager: Failed to save the game. Player not found"), 1);
    EXPECT_FALSE(f.w.preferences().HasKey("playerSave"));
    // This key is what lets a later load go ahead, so a save that was refused must not set it.
    EXPECT_FALSE(f.w.preferences().HasKey("previousGame"));

    // Set by hand because the refused save left it out. Without it the load could end for want of
    // a saved game and never reach the check for the player.
    f.w.preferences().SetInt("previousGame", 1);
    f.manager.LoadGame();
    EXPECT_EQ(f.w.CountLog(LogType::Log, "Save/Load Manager: Failed to load the game. Player not found"), 1);
    EXPECT_TRUE(f.w.TraceOf("load").empty());
}

//--- Save points.

TEST(SaveRecords, SavePointsFollowTheSeparatorAndAreRestoredByIdWhateverTheSavedGame)
{
    SaveFixture f;
    auto& one = f.w.CreateWith<SaveLoadSystem::SavePoint>("SavePoint1");
    one.thisID = 1;
    one.savePointUsed = true;
    f.manager.SaveGame();
    // Here the separator comes before each record, while the enemy and interactable texts have it
    // after. The entry written by hand below keeps to this order.
    EXPECT_EQ(f.Text("savePointStateSave"), separator + "{\"savePointUsed\":true,\"thisID\":1}");

    auto& twinA = f.w.CreateWith<SaveLoadSystem::SavePoint>("SavePoint2a");
    auto& twinB = f.w.CreateWith<SaveLoadSystem::SavePoint>("SavePoint2b");
    twinA.thisID = twinB.thisID = 2;
    one.savePointUsed = false;
    // With no saved game marked, a plain load would change nothing; the load with true still
    // restores the save points.
    f.w.preferences().SetInt("previousGame", 0);
    // The records are matched by id, not by order: id 1 comes second although its object was
    // created first. Id 2 appears twice, first used and then unused; the last record counts, and
    // it reaches both objects with that id.
    f.w.preferences().SetString("savePointStateSave", separator + "{\"savePointUsed\":true,\"thisID\":2}" + separator +
                                                          "{\"savePointUsed\":true,\"thisID\":1}" + separator +
                                                          "{\"savePointUsed\":false,\"thisID\":2}");
    // Starts as used, so the false expected after the load has to come from the record.
    twinA.savePointUsed = true;
    f.manager.LoadGame(true);
    EXPECT_TRUE(one.savePointUsed);
    EXPECT_FALSE(twinA.savePointUsed);
    EXPECT_FALSE(twinB.savePointUsed);
    EXPECT_TRUE(f.w.TraceOf("load").empty());
}

//--- Loading.

TEST(SaveLoad, EnemiesAreResetThenRestoredAndOnlyThoseAlwaysAggressiveStayAggressive)
{
    SaveFixture f;
    Enemies::Enemy& angry = f.AddEnemy("Angry", {4, 0, 4});
    Enemies::Enemy& always = f.AddEnemy("Always", {-4, 0, 4});
    f.Begin();
    // Read after Begin instead of repeating 4, 0, 4, so the comparison uses the place the enemy
    // really has when it is saved.
    const Vector3 angryAt = angry.transform().position();
    const Quaternion facing = Quaternion::Euler(0, 90, 0);
    angry.transform().SetRotation(facing);
    angry.SetAggro(true);
    angry.SetCurrentWaypoint(2);
    angry.SetLastSighting({1, 0, 1});
    angry.behaviourInactive = false;
    always.SetAlwaysAggro(true);
    f.manager.SaveGame();

    // From here the position, rotation, waypoint, sighting and inactive flag are moved off their
    // saved values, so each has to be brought back by the load.
    angry.getNavMeshAgent()->Warp({-6, 0, -6});
    angry.transform().SetRotation(Quaternion::identity());
    angry.SetAggro(false);
    angry.SetCurrentWaypoint(0);
    angry.SetLastSighting({});
    angry.behaviourInactive = true;
    always.SetAlwaysAggro(false);
    // The enemy record has no key for this. That the enemy is active again afterwards comes from
    // the reset, not from saved data.
    angry.SetIsActive(false);
    f.manager.LoadGame();

    EXPECT_EQ(angry.transform().position(), angryAt);
    // Compared by angle, since components computed from an Euler angle and passed through decimal
    // text need not return bit for bit.
    EXPECT_LT(Quaternion::Angle(angry.transform().rotation(), facing), 0.01f);
    // The save was made while this enemy was aggressive, so its record says isAggro true; without
    // alwaysAggro the load still leaves it calm.
    EXPECT_FALSE(angry.GetAggro());
    EXPECT_TRUE(angry.GetIsActive());
    EXPECT_EQ(angry.GetCurrentWaypoint(), 2);
    EXPECT_EQ(angry.GetLastSighting(), Vector3(1, 0, 1));
    EXPECT_FALSE(angry.behaviourInactive);
    EXPECT_TRUE(always.alwaysAggro);
    EXPECT_TRUE(always.GetAggro());
    EXPECT_EQ(f.w.TraceOf("load").size(), 1u);
}

// The trace follows a load: an always-aggressive enemy saved asleep and awake when the checkpoint is reloaded is
// reported dormant, not chasing; one saved awake and asleep at the reload is reported on its patrol.
TEST(SaveLoad, ALoadReportsEachEnemyAsItIsRestoredAsleepOrAwake)
{
    SaveFixture f;
    Enemies::Enemy& sleeper = f.AddEnemy("Sleeper", {4, 0, 4});
    Enemies::Enemy& waker = f.AddEnemy("Waker", {-4, 0, 4});
    f.Begin();
    sleeper.SetAlwaysAggro(true);
    sleeper.BehaviourInactive(true);
    waker.BehaviourInactive(false);
    f.manager.SaveGame();

    // Both are flipped before the load, so neither final state can be left over from the time of
    // the save.
    sleeper.BehaviourInactive(false);
    waker.BehaviourInactive(true);
    // Drops the reports of the setup and of the flip above; what remains to be searched comes from
    // the load.
    f.w.ClearTrace();
    f.manager.LoadGame();

    auto last = [&](const std::string& name)
    {
        std::string state;
        for (const TraceEntry& e : f.w.TraceOf("enemy"))
        {
            // Entries of other enemies leave the state as it is, so the latest entry with this
            // name wins. With no such entry the result is empty and the comparison fails.
            state = e.members["name"] == name ? e.members["state"].get<std::string>() : state;
        }
        return state;
    };
    EXPECT_EQ(last("Sleeper"), "dormant");
    EXPECT_EQ(sleeper.condition(), Enemies::EnemyCondition::Dormant);
    EXPECT_TRUE(sleeper.GetAggro()) << "aggressive for good, asleep";
    EXPECT_EQ(last("Waker"), "patrol");
}

TEST(SaveLoad, InteractablesGetTheirPositionAndFlagBackWithoutReplayingTheirAnimations)
{
    SaveFixture f;
    ASSERT_TRUE(f.w.LoadAssets(R"({"assets": [
        {"type": "AnimatorController", "name": "Hatch",
         "layers": [{"defaultState": "Shut", "states": [{"name": "Shut"}, {"name": "Open"}]}]}]})"));
    Platform::GameObject& g = f.w.Create("Hatch");
    // Kept inactive while components are added and set, so that whatever runs on activation finds
    // the finished settings.
    g.SetActive(false);
    g.tag = "Interactable";
    g.transform().SetPosition({2, 0, 2});
    g.AddComponent<Platform::Animator>().SetController(f.w.assets().Find<Platform::AnimatorController>("Hatch"));
    auto& hatch = g.AddComponent<Interaction::Interactable>();
    hatch.useAnimation = true;
    hatch.animationAction = "Open";
    hatch.interactableOnce = true;
    g.SetActive(true);
    f.w.StepFrames(1);
    f.manager.SaveGame();

    // Used only after the save, so the record holds a false toggleState and the old position.
    hatch.Interact();
    g.transform().SetPosition({7, 0, 7});
    f.w.StepFrames(1);
    f.manager.LoadGame();
    f.w.StepFrames(1);

    EXPECT_EQ(g.transform().position(), Vector3(2, 0, 2));
    EXPECT_FALSE(hatch.toggleState);
    // The record carries only position and toggleState. The animator therefore stays in Open
    // although the flag is false again, and the interactable still counts as used.
    EXPECT_EQ(g.GetComponent<Platform::Animator>()->GetCurrentStateName(), "Open");
    EXPECT_TRUE(hatch.interacted());
}

TEST(SaveLoad, WithoutASavedGameLoadingChangesNothing)
{
    SaveFixture f;
    // A real save comes first, so the records exist and only the cleared previousGame can hold the
    // load back.
    f.manager.SaveGame();
    f.w.preferences().SetInt("previousGame", 0);
    f.player->transform().SetPosition({9, 0, 9});
    f.manager.LoadGame();
    EXPECT_EQ(f.player->transform().position(), Vector3(9, 0, 9));
    EXPECT_TRUE(f.w.TraceOf("load").empty());
}

//--- Levels.

/// A world whose build list names this folder's development scene at every index, so that a load shows its index.
struct LevelsFixture
{
    TestWorld w;
    SaveLoadSystem::SaveLoadManager manager{w.engine()};

    explicit LevelsFixture(int activeIndex)
    {
        w.engine().sceneManager().SetBuildList({"playground_events", "playground_events", "playground_events"});
        // The starting level is built from text and given the index directly, so a test can begin
        // anywhere in the list. A fatal assertion cannot be used in a constructor, hence
        // EXPECT_TRUE.
        EXPECT_TRUE(w.engine()
                        .sceneManager()
                        .LoadSceneFromText(R"({"name": "Level", "objects": []})", "Level", activeIndex)
                        .ok);
    }

    // The frame gives a requested scene change time to happen; where no change is expected, it
    // would also expose one that arrives late.
    int ActiveIndexAfterAFrame()
    {
        w.StepFrames(1);
        return w.scene().buildIndex();
    }
};

TEST(Levels, NextLevelLoadsTheFollowingSceneAndFromTheLastOneLogsAndStays)
{
    struct Case
    {
        int active;
        int expected;
        bool logs;
    };

    // The list has indices 0 to 2. From 2 the next would be 3, so the index stays at 2 and one
    // message is logged.
    for (const Case& c : {Case{0, 1, false}, Case{1, 2, false}, Case{2, 2, true}})
    {
        SCOPED_TRACE(c.active);
        LevelsFixture f(c.active);
        f.manager.NextLevel();
        EXPECT_EQ(f.ActiveIndexAfterAFrame(), c.expected);
        EXPECT_EQ(f.w.CountLog(LogType::Log, "Error: There is no next scene!"), c.logs ? 1 : 0);
        // The message above starts with "Error:" but is of type Log, so this count stays 0 in the
        // last row too.
        EXPECT_EQ(f.w.CountLog(LogType::Error, ""), 0);
    }
}

TEST(Levels, OpenLevelLoadsOnlyIndicesOfTheBuildList)
{
    struct Case
    {
        int index;
        int expected;
    };

    // -1 and 3 lie just outside the list on either side and leave scene 0 active.
    for (const Case& c : {Case{-1, 0}, Case{3, 0}, Case{2, 2}, Case{1, 1}})
    {
        SCOPED_TRACE(c.index);
        LevelsFixture f(0);
        f.manager.OpenLevel(c.index);
        EXPECT_EQ(f.ActiveIndexAfterAFrame(), c.expected);
        // An index outside the list is refused without a message, unlike NextLevel at the last
        // scene.
        EXPECT_TRUE(f.w.log().empty());
    }
}

TEST(Levels, ContinueLoadsTheSavedSceneAndAsksItToRestoreOnlyWhenAGameWasSaved)
{
    struct Case
    {
        int previousGame;
        int expected;
    };

    for (const Case& c : {Case{0, 0}, Case{1, 2}})
    {
        SCOPED_TRACE(c.previousGame);
        LevelsFixture f(0);
        f.w.preferences().SetInt("previousGame", c.previousGame);
        // Marks the save as current. Without this key index 2 would be taken for an older save's
        // and moved on to 3, which the list does not have.
        f.w.preferences().SetInt("saveFormat", SaveLoadSystem::SaveLoadManager::kSaveFormat);
        f.w.preferences().SetInt("currentScene", 2);
        f.manager.ContinueGame();
        EXPECT_EQ(f.w.preferences().GetInt("loadGameOnAwake"), c.previousGame);
        EXPECT_EQ(f.ActiveIndexAfterAFrame(), c.expected);
    }
}

// Saves of the build whose first level, menu included, was scene 0 carry no "saveFormat": they continue in the same
// level, now one index further on, and are brought up to date once. A save of this build is read as it is.
TEST(Levels, ASaveWithoutItsFormatContinuesInTheLevelItWasMadeIn)
{
    struct Case
    {
        int previousGame;
        int saveFormat; // 0: the key is missing
        int currentScene;
        int loaded;
        int storedAfter;
    };

    // clang-format off
    for (const Case& c : {Case{1, 0, 0, 1, 1},   // the first level, which the menu's continue used to restart
                          Case{1, 0, 1, 2, 2},   // every later level moved on by one as well
                          Case{1, 2, 1, 1, 1},   // this build's own save
                          Case{0, 0, 0, 0, 0}})  // no saved game: nothing to bring up to date
    // clang-format on
    {
        // Packs the row into one number for failure messages: the row with previousGame 1,
        // saveFormat 2 and currentScene 1 shows 1 + 20 + 100 = 121.
        SCOPED_TRACE(c.currentScene + 10 * c.saveFormat + 100 * c.previousGame);
        LevelsFixture f(0);
        Platform::Preferences& prefs = f.w.preferences();
        prefs.SetInt("previousGame", c.previousGame);
        prefs.SetInt("currentScene", c.currentScene);
        if (c.saveFormat != 0)
        {
            prefs.SetInt("saveFormat", c.saveFormat);
        }
        f.manager.ContinueGame();
        EXPECT_EQ(f.ActiveIndexAfterAFrame(), c.loaded);
        // ContinueGame has already done the update, so a second call must find nothing to do.
        // Otherwise a save at 0 would move to 1, then to 2, one level further each time. The
        // stored index is read after this call for the same reason.
        EXPECT_FALSE(SaveLoadSystem::SaveLoadManager::MigrateEarlierSave(prefs)) << "brought up to date only once";
        EXPECT_EQ(prefs.GetInt("currentScene"), c.storedAfter);
        EXPECT_EQ(f.w.CountLog(LogType::Error, ""), 0);
    }
}

} // namespace

} // namespace Wistmoor::Testing

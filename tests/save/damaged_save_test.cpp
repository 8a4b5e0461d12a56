/*
 * Feeds damaged save texts to the loader and checks that the damage stays confined to the record
 * that holds it. DamagedFixture makes a good save, keeps its records and moves the objects away; a
 * test then overwrites preference texts, calls LoadGame and sees from the positions which objects
 * came back. Damaged records are expected to be logged as errors, and objects without a record as
 * one warning per key. The last test applies seeded random edits and asks only that loading
 * completes and positions stay finite.
 */
#include "save_fixture.h"

#include <functional>
#include <random>

namespace Wistmoor::Testing
{

namespace
{

using Platform::LogType;
using Platform::Vector3;

// Divides the records within one preference text. A text may also end with it, and that does not
// add a further record.
const std::string separator = "#SAVE-VALUE#";

/// Two enemies, two interactables and the player, saved once and then all moved away, so that a load shows which of
/// them got their stored state back.
struct DamagedFixture : SaveFixture
{
    // Points to objects that the base fixture's helpers create; nothing is owned here. An index
    // means the same enemy here, in savedEnemies and in enemyRecords, and interactables pair with
    // interactableRecords in the same way.
    std::vector<Enemies::Enemy*> enemies;
    std::vector<Interaction::Interactable*> interactables;
    std::vector<Vector3> savedEnemies;
    std::vector<std::string> enemyRecords;
    std::vector<std::string> interactableRecords;
    std::vector<std::string> playerRecords;

    // The order matters: positions are read after Begin and just before saving, the records are
    // taken from that save, and only then are the objects moved. Moving them earlier would store
    // the new places, and a load could no longer be told from no load.
    DamagedFixture()
    {
        enemies = {&AddEnemy("GuardA", {4, 0, 4}), &AddEnemy("GuardB", {-4, 0, 4})};
        interactables = {&AddInteractable("LeverA", {2, 0, -2}), &AddInteractable("LeverB", {-2, 0, -2})};
        Begin();
        for (Enemies::Enemy* e : enemies)
        {
            savedEnemies.push_back(e->transform().position());
        }
        manager.SaveGame();
        enemyRecords = Pieces("enemySave");
        interactableRecords = Pieces("interactableSave");
        playerRecords = Pieces("playerSave");
        for (Enemies::Enemy* e : enemies)
        {
            // Enemies are moved through their navigation agent, to a place that differs from both
            // saved ones.
            e->getNavMeshAgent()->Warp({0, 0, -8});
        }
        for (Interaction::Interactable* i : interactables)
        {
            i->transform().SetPosition({9, 0, 9});
        }
        player->transform().SetPosition({9, 0, 9});
    }

    // True when the enemy is back where it stood just before the save.
    bool EnemyRestored(int i) { return enemies[i]->transform().position() == savedEnemies[i]; }

    // Asks only whether the object has left (9, 0, 9), where the constructor put it, so it shows
    // that a record was applied but not that the position is right.
    bool InteractableRestored(int i) { return interactables[i]->transform().position() != Vector3(9, 0, 9); }

    bool PlayerRestored() { return player->transform().position() == Vector3(1, 0, 2); }
};

// Changes the first match only and returns the text as it was if there is none. In the table
// below, a pattern that no longer fits the save format leaves a valid record, and the case then
// fails for want of the expected error.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    auto at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(DamagedSave, WhatDoesNotParseIsSkippedWithItsKeyAndIndexAndTheRestIsApplied)
{
    using Texts = std::function<std::string(const DamagedFixture&)>;

    struct Case
    {
        const char* key;
        // Built from the fixture's own records, so that a case damages real save text and leaves
        // the neighbouring record intact.
        Texts text;
        const char* message;
        // Which objects must be back at their stored places after the load.
        bool enemyA, enemyB, leverA, leverB, player;
    };

    // An empty first piece still counts as record 0, so the next one keeps index 1 and goes to
    // GuardB. Way point 2147483647 is the largest 32-bit signed integer, far past the three that
    // exist. Setting w to 0 in an unturned rotation leaves all four parts zero, which is no
    // rotation. 3e38 still fits a float, so a test for finite numbers alone would let it through.
    // The player comes back even if record 1 is bad, as its position is in record 0.
    const Case cases[] = {
        {"enemySave", [](const DamagedFixture& f) { return f.enemyRecords[0] + separator + "{\"pos\":" + separator; },
         "Save/Load Manager: \"enemySave\" record 1", true, false, true, true, true},
        {"enemySave",
         [](const DamagedFixture& f) {
             return Replace(f.enemyRecords[0], ",\"lastSighting\"", ",\"x\"") + separator + f.enemyRecords[1] +
                    separator;
         },
         "Save/Load Manager: \"enemySave\" record 0 has no member 'lastSighting'", false, true, true, true, true},
        {"enemySave", [](const DamagedFixture& f) { return separator + f.enemyRecords[1] + separator; },
         "Save/Load Manager: \"enemySave\" record 0 is missing", false, true, true, true, true},
        {"enemySave",
         [](const DamagedFixture& f)
         {
             return Replace(f.enemyRecords[0], "\"currentWayPoint\":0", "\"currentWayPoint\":2147483647") + separator +
                    f.enemyRecords[1] + separator;
         },
         "Save/Load Manager: \"enemySave\" record 0 names way point 2147483647 of GuardA, which has 3", false, true,
         true, true, true},
        {"enemySave",
         [](const DamagedFixture& f)
         { return Replace(f.enemyRecords[0], "\"w\":1.0", "\"w\":0.0") + separator + f.enemyRecords[1] + separator; },
         "Save/Load Manager: \"enemySave\" record 0 holds a position or rotation that is not a number", false, true,
         true, true, true},
        {"interactableSave",
         [](const DamagedFixture& f)
         { return f.interactableRecords[0] + separator + "{\"pos\":{\"x\":1,\"y\":true}}" + separator; },
         "Save/Load Manager: \"interactableSave\" record 1", true, true, true, false, true},
        {"playerSave", [](const DamagedFixture& f) { return f.playerRecords[0] + separator + "{}"; },
         "Save/Load Manager: \"playerSave\" record 1 has no member 'x'", true, true, true, true, true},
        {"playerSave", [](const DamagedFixture&) { return std::string("[1,2,3]"); },
         "Save/Load Manager: \"playerSave\" record 0", true, true, true, true, false},
        // Finite, but no position the level can have given.
        {"playerSave",
         [](const DamagedFixture& f) { return "{\"x\":3e38,\"y\":0.0,\"z\":2.0}" + separator + f.playerRecords[1]; },
         "Save/Load Manager: \"playerSave\" record 0 holds a position far outside the level", true, true, true, true,
         false},
        {"enemySave",
         [](const DamagedFixture& f)
         {
             return Replace(f.enemyRecords[0], "\"lastSighting\":{\"x\":0.0", "\"lastSighting\":{\"x\":-5e8") +
                    separator + f.enemyRecords[1] + separator;
         },
         "Save/Load Manager: \"enemySave\" record 0 holds a position far outside the level", false, true, true, true,
         true},
        {"interactableSave",
         [](const DamagedFixture& f)
         {
             return f.interactableRecords[0] + separator +
                    "{\"pos\":{\"x\":0.0,\"y\":1e30,\"z\":0.0},\"toggleState\":false}" + separator;
         },
         "Save/Load Manager: \"interactableSave\" record 1 holds a position far outside the level", true, true, true,
         false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new fixture per case, so that objects restored by one load cannot pass for restored in
        // the next.
        DamagedFixture f;
        // Replaces one key only; the other keys keep their good texts, and their objects must be
        // restored.
        f.w.preferences().SetString(c.key, c.text(f));
        // Drops what setting up and saving logged, so the counts below cover the load alone.
        f.w.ClearLog();
        f.manager.LoadGame();
        EXPECT_EQ(f.w.CountLog(LogType::Error, c.message), 1);
        EXPECT_EQ(f.EnemyRestored(0), c.enemyA);
        EXPECT_EQ(f.EnemyRestored(1), c.enemyB);
        EXPECT_EQ(f.InteractableRestored(0), c.leverA);
        EXPECT_EQ(f.InteractableRestored(1), c.leverB);
        EXPECT_EQ(f.PlayerRestored(), c.player);
        EXPECT_EQ(f.w.CountLog(LogType::Warning, ""), 0);
    }
}

TEST(DamagedSave, ObjectsBeyondTheStoredRecordsAreLeftAsTheyAreWithOneWarning)
{
    DamagedFixture f;
    // One record and its closing separator: GuardA has a record and GuardB has none, which the
    // warning below reports as 1 record for 2 objects.
    f.w.preferences().SetString("enemySave", f.enemyRecords[0] + separator);
    f.w.preferences().SetString("interactableSave", "");
    f.w.ClearLog();
    f.manager.LoadGame();
    EXPECT_TRUE(f.EnemyRestored(0));
    EXPECT_FALSE(f.EnemyRestored(1));
    EXPECT_FALSE(f.InteractableRestored(0));
    // The player's text was left alone, so a shortage under other keys must not stop it from
    // loading.
    EXPECT_TRUE(f.PlayerRestored());
    EXPECT_EQ(f.w.CountLog(LogType::Warning, "Save/Load Manager: \"enemySave\" holds 1 records for 2 objects tagged "
                                             "\"Enemy\"; the 1 without a record are left as they are"),
              1);
    EXPECT_EQ(f.w.CountLog(LogType::Warning, "Save/Load Manager: \"interactableSave\" holds 0 records for 2"), 1);
    EXPECT_EQ(f.w.CountLog(LogType::Error, ""), 0);
}

TEST(DamagedSave, ArbitraryPreferenceContentsNeverBreakTheLoader)
{
    // A seeded stand-in for the fuzz target, run with every test build: mutations of a good save and plain noise.
    DamagedFixture f;
    // Carries the id used in the hand-written save point text below. It is created after the
    // fixture has saved, so that save holds no record of it.
    f.w.CreateWith<SaveLoadSystem::SavePoint>("SavePoint").thisID = 1;
    // Entries pair by index with `keys`.
    const std::string good[] = {f.Text("playerSave"), f.Text("enemySave"), f.Text("interactableSave"),
                                separator + "{\"savePointUsed\":true,\"thisID\":1}"};
    const char* keys[] = {"playerSave", "enemySave", "interactableSave", "savePointStateSave"};
    // Mostly JSON punctuation, digits, and letters of true, false and the separator, so that a
    // replaced character often leaves text that nearly parses and gets deeper into the loader. The
    // last part is a backslash followed by u0000, not a null character.
    const std::string alphabet = "{}[]\":,.-+eE0123456789 truefalsnxyzwpos#SAVE-VALUE#\\u0000";
    // The fixed seed makes each run perform the same edits, so a failure can be repeated.
    std::mt19937 rng(20261222);
    for (int round = 0; round < 400; ++round)
    {
        for (int k = 0; k < 4; ++k)
        {
            std::string text = good[k];
            // Zero to five edits; a text with none is loaded undamaged beside damaged ones.
            const int edits = static_cast<int>(rng() % 6);
            // Erasing can use up the text, and the remainder by its size below would then divide
            // by zero.
            for (int e = 0; e < edits && !text.empty(); ++e)
            {
                const std::size_t at = rng() % text.size();
                switch (rng() % 4)
                {
                    case 0:
                        text[at] = alphabet[rng() % alphabet.size()];
                        break;
                    case 1:
                        // Removes one to eight characters; std::string stops at the end of the
                        // text by itself.
                        text.erase(at, 1 + rng() % 8);
                        break;
                    case 2:
                        // Splits a record in two, which also shifts the index of those after it.
                        text.insert(at, separator);
                        break;
                    default:
                        // Can be any byte value, including zero and bytes that are not valid
                        // UTF-8.
                        text.insert(at, std::string(1, static_cast<char>(rng() % 256)));
                        break;
                }
            }
            f.w.preferences().SetString(keys[k], text);
        }
        f.manager.LoadGame(true);
        // Lets the world run on the loaded state before the next round. The same fixture serves
        // all 400 rounds, so each load starts from what the previous ones left.
        f.w.StepFrames(1);
    }
    for (Enemies::Enemy* e : f.enemies)
    {
        const Vector3 p = e->transform().position();
        // Rejects infinities and NaN in the positions left after the last round.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    const Vector3 p = f.player->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

} // namespace

} // namespace Wistmoor::Testing

/*
 * Feeds a made-up series of trace events to the summary and checks both its counters and the text
 * it prints. SampleRun plays the part of the game: it adds the events in time order and can leave
 * out the closing credits event. The two tests then cover the two endings, one where the credits
 * are reached and one where the run is told when it stopped.
 */
#include "trace_summary.h"

#include <gtest/gtest.h>
#include <sstream>

namespace Wistmoor::App
{

using Platform::Json;

namespace
{

// A short run as the game traces it: a level with a checkpoint, a chase and a death, an orb, then the credits.
TraceSummary SampleRun(bool reachCredits)
{
    TraceSummary s;
    s.Add(0, "scene", Json{{"index", 0}, {"name", "prologue"}});
    // Player movement gets no line in the printed summary, and neither does the patrol state
    // further down.
    s.Add(1.5, "player", Json{{"moveState", 2}});
    s.Add(4, "checkpoint", Json{{"id", 1}});
    s.Add(5, "enemy", Json{{"name", "Guard"}, {"state", "patrol"}});
    s.Add(6, "enemy", Json{{"name", "Guard"}, {"state", "aggro"}});
    // A second aggro in a row: the expected text has one line for the chase, at 6.00 s, and none
    // at 6.50 s.
    s.Add(6.5, "enemy", Json{{"name", "Guard"}, {"state", "aggro"}});
    s.Add(7, "enemy", Json{{"name", "Guard"}, {"state", "embrace"}});
    s.Add(7.2, "death", Json());
    s.Add(8.2, "respawn", Json());
    s.Add(9, "levelEvent", Json{{"name", "GateOpen"}});
    s.Add(9.5, "log", Json{{"level", "Warning"}, {"msg", "a warning"}});
    s.Add(10, "orb", Json{{"state", "walkIn"}});
    s.Add(12, "orb", Json{{"state", "next"}});
    // The credits count as a scene load of their own, which brings the total to 2. Arriving here
    // is not yet the end; only the credits event below marks that.
    s.Add(12.02, "scene", Json{{"index", 3}, {"name", "credits"}});
    if (reachCredits)
    {
        s.Add(40, "credits", Json{{"state", "end"}});
    }
    return s;
}

} // namespace

TEST(TraceSummary, ListsEachSceneWithItsCheckpointsDeathsEnemiesAndEventsAndTheEnd)
{
    const TraceSummary s = SampleRun(true);
    EXPECT_EQ(s.sceneLoads(), 2);
    EXPECT_EQ(s.checkpoints(), 1);
    EXPECT_EQ(s.deaths(), 1);
    EXPECT_EQ(s.warnings(), 1);
    EXPECT_EQ(s.errors(), 0);
    EXPECT_TRUE(s.creditsEnded());
    std::ostringstream out;
    s.Print(out);
    // The whole text is compared, so spacing counts. Times are padded on the left, which is why
    // the last sentence has two spaces before 40.00. The totals also switch between singular and
    // plural: 1 checkpoint, but 0 errors.
    EXPECT_EQ(out.str(), "   0.00 s  scene 0 \"prologue\"\n"
                         "   4.00 s      checkpoint: save point 1 saved the game\n"
                         "   6.00 s      enemy Guard noticed the player and gives chase\n"
                         "   7.00 s      enemy Guard caught the player\n"
                         "   7.20 s      death: the screen fades to black\n"
                         "   8.20 s      back at the last save point\n"
                         "   9.00 s      level event \"GateOpen\"\n"
                         "   9.50 s      warning: a warning\n"
                         "  10.00 s      memory orb reached: the player walks in\n"
                         "  12.00 s      the orb moves the game on to the next scene\n"
                         "  12.02 s  scene 3 \"credits\"\n"
                         "  40.00 s      the credits ended; the saved game is cleared\n"
                         "\n"
                         "2 scene loads, 1 checkpoint, 1 death, 0 errors, 1 warning\n"
                         "The end: the credits were reached at  40.00 s of game time.\n");
}

TEST(TraceSummary, SaysSoWhenTheRunStoppedBeforeTheCredits)
{
    TraceSummary s = SampleRun(false);
    // The last event of the short run is at 12.02 s, so the 30.00 in the expected sentence can
    // only come from this call.
    s.RunEnded(30);
    EXPECT_FALSE(s.creditsEnded());
    std::ostringstream out;
    s.Print(out);
    EXPECT_NE(out.str().find("The credits were not reached (the run stopped at  30.00 s of game time)."),
              std::string::npos)
        << out.str();
}

} // namespace Wistmoor::App

/*
 * Checks the two halves of the game's frame timing: a display clock that hands out frame lengths
 * in whole microseconds, and the steady stepping that turns those lengths into engine frames of
 * 0.02 s. A length goes from the clock's Next into Advance, which runs as many whole steps as fit
 * and carries the remainder to the next call. The tests hold both to exact sums, because a
 * rounding error in either would build up over a long run.
 */
#include "frame_clock.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace Wistmoor::Testing
{

using App::DisplayClock;
using App::SteadyFrames;

namespace
{

// With neither assets nor a build list to load, an engine made from these options can be stepped
// for its timing alone.
Platform::EngineOptions BareEngine()
{
    Platform::EngineOptions options;
    options.loadAssets = false;
    options.loadBuildList = false;
    return options;
}

} // namespace

TEST(FrameClock, FixedRatesAddUpToWholeSecondsExactly)
{
    for (int fps : {30, 50, 60, 90, 120, 7})
    {
        SCOPED_TRACE(fps);
        DisplayClock clock(fps, false, 0);
        std::set<std::int64_t> lengths;
        for (int i = 0; i < fps * 3; ++i)
        {
            // At 30 fps a frame is 33333.3 microseconds, so 90 equal lengths of 33333 would end 30
            // short of three seconds. The clock has to mix in lengths of 33334 to land on 3000000.
            lengths.insert(clock.Next());
        }
        EXPECT_EQ(clock.now(), 3000000);
        // Rounded to the microsecond, the lengths differ by at most one.
        EXPECT_LE(*lengths.rbegin() - *lengths.begin(), 1);
    }
}

TEST(FrameClock, AJitteredClockDrawsFramesFrom8To40MillisecondsBySeed)
{
    auto draw = [](std::uint32_t seed)
    {
        DisplayClock clock(50, true, seed);
        std::vector<std::int64_t> lengths;
        for (int i = 0; i < 2000; ++i)
        {
            lengths.push_back(clock.Next());
        }
        return lengths;
    };
    // The same seed must repeat the whole sequence and another seed must change it, which makes a
    // jittered run reproducible.
    const std::vector<std::int64_t> first = draw(7);
    EXPECT_EQ(first, draw(7));
    EXPECT_NE(first, draw(8));
    const auto [shortest, longest] = std::minmax_element(first.begin(), first.end());
    EXPECT_GE(*shortest, 8000);
    EXPECT_LE(*longest, 40000);
    EXPECT_LT(*shortest, 9000) << "the whole range is drawn";
    EXPECT_GT(*longest, 39000);
}

TEST(FrameClock, TheGameStepsInWholePhysicsStepsOfDisplayTimeAndItsClockAddsUpExactly)
{
    // Switched off for the engines made below and switched back on at the end, since the setting
    // outlives this test.
    Platform::Log::SetStderrEnabled(false);

    struct Case
    {
        int fps;
        bool jitter;
    };

    for (const Case c : {Case{30, false}, Case{60, false}, Case{120, false}, Case{50, true}})
    {
        SCOPED_TRACE(c.fps);
        Platform::Engine engine(BareEngine());
        DisplayClock clock(c.fps, c.jitter, 3);
        SteadyFrames steady;
        std::int64_t display = 0;
        while (display < 10000000)
        {
            const std::int64_t length = clock.Next();
            display += length;
            const int ran = steady.Advance(engine, length);
            // Every engine frame is one physics step, never two, never none.
            EXPECT_EQ(engine.time().physicsStepCount(), engine.time().frameCount());
            // A step is 20000 microseconds and less than one step is ever carried over, so even
            // the longest jittered frame gives at most 40000 + 19999 = 59999, which holds two
            // steps.
            EXPECT_LE(ran, 2);
        }
        EXPECT_EQ(steady.frames(), display / SteadyFrames::frameMicros);
        // No drift: frames rounded to 0.033333 s once made the clock 10 ppm slow (100 microseconds here).
        EXPECT_NEAR(engine.time().timeAsDouble(), static_cast<double>(steady.frames()) * 0.02, 1e-9);
        // The loop ends on the first frame at or past 10 s, which overshoots by less than 40 ms,
        // and up to one step may still be waiting. The engine's time therefore lies between 9.98
        // and 10.04.
        EXPECT_NEAR(engine.time().timeAsDouble(), 10.0, 0.04);
    }
    Platform::Log::SetStderrEnabled(true);
}

TEST(FrameClock, SteadyFramesStopAfterTheFrameThatAsksAndKeepTheRest)
{
    Platform::Engine engine(BareEngine());
    SteadyFrames steady;
    int checks = 0;
    // 100000 microseconds hold five steps. The callback is asked after each frame and says stop at
    // the second, so two run and three stay owed.
    EXPECT_EQ(steady.Advance(engine, 100000, [&] { return ++checks == 2; }), 2);
    EXPECT_EQ(steady.Advance(engine, 0), 3) << "the three steps left wait for the next call";
    // One microsecond short of a step runs nothing, and the single microsecond after it completes
    // the step: the remainder is kept to the microsecond.
    EXPECT_EQ(steady.Advance(engine, 19999), 0);
    EXPECT_EQ(steady.Advance(engine, 1), 1);
}

} // namespace Wistmoor::Testing

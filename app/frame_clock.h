#pragma once

#include <cstdint>
#include <functional>
#include <random>

namespace Wistmoor::Platform
{
class Engine;
}

namespace Wistmoor::App
{

/// The display's frames of a headless run: a fixed rate, or uneven lengths between 8 and 40 ms drawn from a seeded
/// generator as a phone's are. Lengths are whole microseconds, so that the display time adds up exactly.
class DisplayClock
{
public:
    /// `fps` frames a second [Limit: 1 to 1000]; with `jitter`, frame lengths come from a generator seeded by `seed`.
    DisplayClock(int fps, bool jitter, std::uint32_t seed);

    /// The length of the next frame in microseconds; the display time moves on by it.
    std::int64_t Next();

    /// Microseconds of display time so far.
    std::int64_t now() const { return _now; }

private:
    int _fps;
    bool _jitter;
    std::mt19937 _random;
    std::int64_t _frames = 0;
    std::int64_t _now = 0;
};

/// Plays the game in engine frames of one physics step (0.02 s) whatever the display's frame rate: display time is
/// added up and each whole step of it runs as one engine frame, the rest waits for the next display frame. Touch
/// controls, perception, timers and sequences so see the same frames at 30, 60 or 120 Hz and with uneven frame
/// times, and a run ends with the same checkpoints and deaths at every rate.
class SteadyFrames
{
public:
    /// The length of one engine frame in microseconds.
    static constexpr std::int64_t frameMicros = 20000;

    /// Runs the engine frames that `micros` more of display time completes, stopping early once `stop` says so
    /// after a frame; returns how many ran.
    int Advance(Platform::Engine& engine, std::int64_t micros, const std::function<bool()>& stop = {});

    /// Engine frames run so far.
    std::int64_t frames() const { return _frames; }

private:
    std::int64_t _micros = 0;
    std::int64_t _frames = 0;
};

} // namespace Wistmoor::App

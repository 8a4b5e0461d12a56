#include "frame_clock.h"

#include "platform/engine/engine.h"

namespace Wistmoor::App
{

DisplayClock::DisplayClock(int fps, bool jitter, std::uint32_t seed)
    : _fps(fps < 1 ? 1 : fps)
    , _jitter(jitter)
    , _random(seed)
{
}

std::int64_t DisplayClock::Next()
{
    std::int64_t length = 0;
    if (_jitter)
    {
        length = std::uniform_int_distribution<std::int64_t>(8000, 40000)(_random);
    }
    else
    {
        // Frame n ends at n / fps seconds, rounded to the microsecond: 1/30 s frames add up to whole seconds.
        ++_frames;
        const std::int64_t end = (_frames * 1000000 + _fps / 2) / _fps;
        length = end - _now;
    }
    _now += length;
    return length;
}

int SteadyFrames::Advance(Platform::Engine& engine, std::int64_t micros, const std::function<bool()>& stop)
{
    _micros += micros > 0 ? micros : 0;
    int ran = 0;
    while ((_frames + 1) * frameMicros <= _micros)
    {
        // Whole microseconds: the engine's clock takes them exactly.
        engine.Frame(static_cast<float>(frameMicros) / 1e6f);
        ++_frames;
        ++ran;
        if (stop && stop())
        {
            break;
        }
    }
    return ran;
}

} // namespace Wistmoor::App

#pragma once

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

/// The engine's clocks: game time (scaled, stops at time scale 0), real time, and the fixed physics step.
class Time
{
public:
    /// Seconds of the current call: the physics step (0.02 s) inside physics calls, the scaled frame time otherwise.
    float deltaTime() const { return _inFixedStep ? fixedDeltaTime() : static_cast<float>(_deltaTime); }

    /// Real seconds of this frame, whatever the time scale.
    float unscaledDeltaTime() const { return static_cast<float>(_unscaledDeltaTime); }

    /// The physics step: 0.02 s.
    float fixedDeltaTime() const { return 0.02f; }

    /// Game time in seconds since the engine started.
    float time() const { return static_cast<float>(_gameTime); }

    double timeAsDouble() const { return _gameTime; }

    /// Real time in seconds since the engine started.
    float unscaledTime() const { return static_cast<float>(_realTime); }

    double unscaledTimeAsDouble() const { return _realTime; }

    float realtimeSinceStartup() const { return unscaledTime(); }

    /// Game time at the latest physics step, in seconds.
    float fixedTime() const { return static_cast<float>(_fixedTime); }

    float timeScale() const { return _timeScale; }

    /// Sets the global time scale (0 pauses game time, physics and timers); negative values are taken as 0.
    void SetTimeScale(float scale) { _timeScale = scale < 0 ? 0 : scale; }

    /// Frames run so far.
    long long frameCount() const { return _frameCount; }

    /// Physics steps run so far.
    long long physicsStepCount() const { return _physicsSteps; }

    bool inFixedStep() const { return _inFixedStep; }

    /// The longest frame the game clock accepts, in seconds; longer frames are cut so physics never spirals.
    static constexpr double maximumDeltaTime = 1.0 / 3.0;

    //--- The frame loop's clock steps.

    /// Starts a frame of `realSeconds` (rounded to microseconds, so that a scripted clock adds up exactly); returns
    /// the rounded real seconds.
    double BeginFrame(double realSeconds)
    {
        double real = std::max(0.0, std::round(realSeconds * 1e6) / 1e6);
        ++_frameCount;
        _unscaledDeltaTime = real;
        _realTime += real;
        _deltaTime = std::min(real, maximumDeltaTime) * _timeScale;
        _gameTime += _deltaTime;
        return real;
    }

    /// Adds this frame's game time to the physics accumulator.
    void AccumulateFixedTime() { _accumulator += _deltaTime; }

    /// Enters the next physics step when a whole step is accumulated; false when none is due.
    bool BeginFixedStep()
    {
        const double step = fixedDeltaTime();
        if (_accumulator + 1e-9 < step)
        {
            return false;
        }
        _accumulator -= step;
        _inFixedStep = true;
        _fixedTime += step;
        ++_physicsSteps;
        return true;
    }

    void EndFixedStep() { _inFixedStep = false; }

private:
    double _deltaTime = 0;
    double _unscaledDeltaTime = 0;
    double _gameTime = 0;
    double _realTime = 0;
    double _fixedTime = 0;
    double _accumulator = 0;
    float _timeScale = 1;
    long long _frameCount = 0;
    long long _physicsSteps = 0;
    bool _inFixedStep = false;
};

} // namespace Wistmoor::Platform

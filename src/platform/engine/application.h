#pragma once

#include <string>

namespace Wistmoor::Platform
{

class Time;

/// Quitting, and the engine's own start-up logo.
class Application
{
public:
    explicit Application(Time& time)
        : _time(time)
    {
    }

    /// Asks the game to end after this frame; the window loop and the headless runner stop on it.
    void Quit() { _quitRequested = true; }

    bool quitRequested() const { return _quitRequested; }

    /// How long the start-up logo shows, in real seconds; 0 (the default headless) means none.
    void SetStartupLogoSeconds(float seconds) { _logoSeconds = seconds; }

    /// True once the engine's start-up logo has finished showing.
    bool IsStartupLogoFinished() const;

    /// "phone" on touch devices, "desktop" otherwise; informational.
    std::string platform = "desktop";

private:
    Time& _time;
    bool _quitRequested = false;
    float _logoSeconds = 0;
};

/// The quality level, 0 (lowest) to 5.
class Quality
{
public:
    static constexpr int levelCount = 6;

    int GetQualityLevel() const { return _level; }

    /// Sets the level, clamped to 0..5.
    void SetQualityLevel(int level);

    /// Sets the level; `applyExpensiveChanges` is remembered for the renderer (anti-aliasing and shadow maps are
    /// rebuilt only when it is true).
    void SetQualityLevel(int level, bool applyExpensiveChanges)
    {
        SetQualityLevel(level);
        _lastChangeWasExpensive = applyExpensiveChanges;
    }

    bool lastChangeWasExpensive() const { return _lastChangeWasExpensive; }

    /// "Very Low", "Low", "Medium", "High", "Very High", "Ultra".
    static const char* LevelName(int level);

    /// Whether the directional light casts shadows at this level.
    bool shadows() const { return _level >= 2; }

private:
    int _level = 3;
    bool _lastChangeWasExpensive = true;
};

} // namespace Wistmoor::Platform

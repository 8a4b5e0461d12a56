#pragma once

#include "platform/core/json.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Wistmoor::App
{

/// Gathers the trace of a run into what a tester reads: scene by scene, the checkpoints, deaths, enemies that
/// noticed the player, level events and orbs, and whether the game reached the end of its credits.
class TraceSummary
{
public:
    /// Takes one trace event at `seconds` of game time; events it does not summarise are counted and ignored.
    void Add(double seconds, const std::string& event, const Platform::Json& members);

    /// The run ended at `seconds` of game time.
    void RunEnded(double seconds) { _lastSeconds = seconds; }

    /// True once the credits have reached their end.
    bool creditsEnded() const { return _creditsEnded; }

    int deaths() const { return _deaths; }

    int checkpoints() const { return _checkpoints; }

    /// Scene loads, the first one included.
    int sceneLoads() const { return static_cast<int>(_scenes.size()); }

    /// Errors and warnings logged during the run.
    int errors() const { return _errors; }

    int warnings() const { return _warnings; }

    /// Writes the summary: one heading a scene load, one indented line an event, a closing verdict.
    void Print(std::ostream& out) const;

private:
    struct Line
    {
        double seconds;
        std::string text;
    };

    struct SceneRun
    {
        double seconds;
        int index;
        std::string name;
        std::vector<Line> lines;
    };

    void Note(double seconds, std::string text);

    std::vector<SceneRun> _scenes;
    /// The state last reported by each enemy, so that repeats of it are not listed again.
    std::map<std::string, std::string> _enemyStates;
    int _deaths = 0;
    int _checkpoints = 0;
    int _errors = 0;
    int _warnings = 0;
    bool _creditsEnded = false;
    double _creditsEndedAt = 0;
    double _lastSeconds = 0;
};

} // namespace Wistmoor::App

/*
 * Turns a stream of trace events into a report grouped by scene load. Add picks a branch by the
 * event's name, updates the matching counters and hands any readable sentence to Note, which
 * appends it to the latest entry in _scenes. Events have to arrive in the order they happened,
 * since nothing is sorted later. Print only reads what was gathered.
 */
#include "trace_summary.h"

#include <cstdio>
#include <utility>

namespace Wistmoor::App
{

using Platform::Json;

namespace
{

// A missing key gives an empty string, so an incomplete event still yields a line. A string comes
// back without its JSON quotes; a number or other value is written out as JSON.
std::string Text(const Json& members, const char* key)
{
    auto it = members.find(key);
    if (it == members.end())
    {
        return {};
    }
    return it->is_string() ? it->get<std::string>() : Platform::DumpJson(*it);
}

// Right-aligns the time in seven characters so that the columns of Print line up: 12.5 becomes "
// 12.50 s".
std::string Seconds(double seconds)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%7.2f s", seconds);
    return buffer;
}

// What an enemy's state says about the player, or empty for the states a tester need not read (patrolling,
// dormant, watching, getting up).
std::string EnemyStateText(const std::string& state)
{
    static const std::pair<const char*, const char*> told[] = {
        {"heard", "heard the player"},     {"aggro", "noticed the player and gives chase"},
        {"spotted", "spotted the player"}, {"appearing", "shows itself: the player came near"},
        {"embrace", "caught the player"},  {"pushedDown", "was pushed down"},
    };
    for (const auto& [name, text] : told)
    {
        if (state == name)
        {
            return text;
        }
    }
    return {};
}

} // namespace

void TraceSummary::Note(double seconds, std::string text)
{
    // An event can come before any scene has loaded. The placeholder heading, with index -1, keeps
    // back() below from being called on an empty vector.
    if (_scenes.empty())
    {
        _scenes.push_back(SceneRun{0, -1, "(before the first scene)", {}});
    }
    _scenes.back().lines.push_back(Line{seconds, std::move(text)});
}

void TraceSummary::Add(double seconds, const std::string& event, const Json& members)
{
    _lastSeconds = seconds;
    if (event == "scene")
    {
        const auto index = members.find("index");
        // A missing or non-numeric index is stored as -1 instead of failing. From here on Note
        // adds its lines to this new entry.
        _scenes.push_back(SceneRun{
            seconds, index != members.end() && index->is_number() ? index->get<int>() : -1, Text(members, "name"), {}});
        // Forgetting the states lets an enemy with the same name in the next scene be announced
        // again.
        _enemyStates.clear();
    }
    else if (event == "checkpoint")
    {
        ++_checkpoints;
        Note(seconds, "checkpoint: save point " + Text(members, "id") + " saved the game");
    }
    else if (event == "death")
    {
        ++_deaths;
        Note(seconds, "death: the screen fades to black");
    }
    else if (event == "respawn")
    {
        Note(seconds, "back at the last save point");
    }
    else if (event == "enemy")
    {
        const std::string name = Text(members, "name");
        const std::string state = Text(members, "state");
        // An enemy not seen before gets an empty entry here, so its first non-empty state counts
        // as a change.
        std::string& last = _enemyStates[name];
        if (state != last)
        {
            // Remembered even when the state has no text: heard, heard gives one line, but heard,
            // patrolling, heard gives two, because the silent state in between replaces the old
            // one.
            last = state;
            const std::string what = EnemyStateText(state);
            if (!what.empty())
            {
                Note(seconds, "enemy " + name + " " + what);
            }
        }
    }
    else if (event == "levelEvent")
    {
        Note(seconds, "level event \"" + Text(members, "name") + "\"");
    }
    else if (event == "orb")
    {
        const std::string state = Text(members, "state");
        if (state == "walkIn")
        {
            Note(seconds, "memory orb reached: the player walks in");
        }
        else if (state == "next")
        {
            Note(seconds, "the orb moves the game on to the next scene");
        }
    }
    else if (event == "credits")
    {
        if (Text(members, "state") == "end")
        {
            _creditsEnded = true;
            _creditsEndedAt = seconds;
            Note(seconds, "the credits ended; the saved game is cleared");
        }
    }
    else if (event == "log")
    {
        const std::string level = Text(members, "level");
        if (level == "Error" || level == "Exception" || level == "Assert")
        {
            ++_errors;
            Note(seconds, "ERROR: " + Text(members, "msg"));
        }
        else if (level == "Warning")
        {
            ++_warnings;
            Note(seconds, "warning: " + Text(members, "msg"));
        }
    }
}

void TraceSummary::Print(std::ostream& out) const
{
    for (const SceneRun& scene : _scenes)
    {
        out << Seconds(scene.seconds) << "  scene " << scene.index << " \"" << scene.name << "\"\n";
        for (const Line& line : scene.lines)
        {
            out << Seconds(line.seconds) << "      " << line.text << "\n";
        }
    }
    // The singular is chosen for exactly 1, so zero reads "0 deaths".
    out << "\n"
        << sceneLoads() << (sceneLoads() == 1 ? " scene load, " : " scene loads, ") << _checkpoints
        << (_checkpoints == 1 ? " checkpoint, " : " checkpoints, ") << _deaths << (_deaths == 1 ? " death" : " deaths")
        << ", " << _errors << (_errors == 1 ? " error, " : " errors, ") << _warnings
        << (_warnings == 1 ? " warning\n" : " warnings\n");
    if (_creditsEnded)
    {
        out << "The end: the credits were reached at" << Seconds(_creditsEndedAt) << " of game time.\n";
    }
    else
    {
        out << "The credits were not reached (the run stopped at" << Seconds(_lastSeconds) << " of game time).\n";
    }
}

} // namespace Wistmoor::App

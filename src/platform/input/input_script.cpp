/*
 * Turns text input scripts into timed commands and replays them as touches, keys and presses on an
 * Input. The parsing half splits the text into lines and tokens, follows includes depth first into
 * one shared result, sorts the commands by section and time, and stops at the first error. The
 * player half walks that sorted list once, and Advance queues whatever has come due on the clock
 * it is given. Gestures that need several frames stay in a running list between calls. A `scene`
 * line opens a section whose commands are held until SceneLoaded reports a matching scene and the
 * next Advance fixes the section's start time.
 */
#include "platform/input/input_script.h"

#include "platform/input/input.h"
#include "platform/math/trig.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace Wistmoor::Platform
{

namespace
{

// Times are compared with this slack so that a command at 1 s lands in the frame whose clock reads 1 s, whatever
// the rounding of the frame lengths that added up to it.
constexpr double timeSlack = 1e-6;

// Far beyond any screen in pixels, any turn in degrees and any run in seconds.
constexpr double maximumValue = 1e6;

// Splits at spaces, tabs and carriage returns, so files with CRLF line ends read like the others.
// A '#' starts a comment only where a token would begin: "tap 1 #x" gives two tokens, while "a#b"
// stays one. A blank or comment line gives an empty list.
std::vector<std::string> Tokens(std::string_view line)
{
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
        {
            ++i;
        }
        if (i >= line.size() || line[i] == '#')
        {
            break;
        }
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        {
            ++i;
        }
        tokens.emplace_back(line.substr(start, i - start));
    }
    return tokens;
}

// Accepts the text only if strtod consumes it to the end, so "1.5s" fails. Infinities and NaN are
// refused too, which also covers numbers too large for a double, since strtod returns infinity for
// them.
bool ReadNumber(const std::string& text, double& out)
{
    if (text.empty())
    {
        return false;
    }
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(out);
}

// One line's tokens with checked access to its values. Token 0 is the command, so values count
// from index 1. The list must hold at least one token, because command() and values() do not test
// for an empty one.
class LineReader
{
public:
    LineReader(const std::string& source, int line, std::vector<std::string> tokens)
        : _prefix(source + ":" + std::to_string(line) + ": ")
        , _tokens(std::move(tokens))
    {
    }

    const std::string& command() const { return _tokens[0]; }

    std::size_t values() const { return _tokens.size() - 1; }

    // Call this before Number, Time or Token: those index the tokens without a bounds check.
    bool Count(std::size_t wanted, const char* shape)
    {
        if (values() != wanted)
        {
            return Fail("'" + command() + "' takes " + shape + ", found " + std::to_string(values()) +
                        (values() == 1 ? " value" : " values"));
        }
        return true;
    }

    // Reads a signed value; `what` names it in the message. On failure `out` may already hold the
    // rejected number, so callers must go by the result.
    bool Number(std::size_t index, const char* what, double& out)
    {
        if (!ReadNumber(_tokens[index], out))
        {
            return Fail(std::string("expected ") + what + ", found '" + _tokens[index] + "'");
        }
        // Pixels and degrees become floats: a value that overflows one leaves the player unable to move again.
        if (std::fabs(out) > maximumValue)
        {
            return Fail(std::string(what) + " must be from -1000000 to 1000000, not " + _tokens[index]);
        }
        return true;
    }

    // Like Number, but negative values are refused, since times count forward from the start of
    // their section.
    bool Time(std::size_t index, const char* what, double& out)
    {
        if (!ReadNumber(_tokens[index], out))
        {
            return Fail(std::string("expected ") + what + ", found '" + _tokens[index] + "'");
        }
        if (out < 0)
        {
            return Fail(std::string(what) + " must be 0 or more, not " + _tokens[index]);
        }
        if (out > maximumValue)
        {
            return Fail(std::string(what) + " must be 1000000 or less, not " + _tokens[index]);
        }
        return true;
    }

    // The rest of the line from `index`, for object and key names that contain spaces.
    std::string Rest(std::size_t index) const
    {
        // Joins the tokens with single spaces, so a run of spaces or tabs inside a name shrinks to
        // one space. The name must be matched in that form.
        std::string rest;
        for (std::size_t i = index; i < _tokens.size(); ++i)
        {
            rest += (rest.empty() ? "" : " ") + _tokens[i];
        }
        return rest;
    }

    const std::string& Token(std::size_t index) const { return _tokens[index]; }

    // Keeps the first message and ignores later ones, so a precise error from Number survives a
    // more general one added by the caller. Returning false lets callers write `return
    // r.Fail(...)`.
    bool Fail(const std::string& what)
    {
        if (_error.empty())
        {
            _error = _prefix + what;
        }
        return false;
    }

    const std::string& error() const { return _error; }

private:
    std::string _prefix;
    std::vector<std::string> _tokens;
    std::string _error;
};

// Fills `c` from one line, leaving its line and section to the caller. On false `c` may be half
// filled and must be dropped; the reason is in r.error().
bool ParseLine(LineReader& r, InputScriptCommand& c)
{
    using Kind = InputScriptCommand::Kind;
    const std::string& name = r.command();
    double a = 0;
    double b = 0;
    if (name == "stick")
    {
        c.kind = Kind::Stick;
        if (!r.Count(4, "T0 T1 ANGLE STRENGTH") || !r.Time(1, "a start time T0 in seconds", c.time) ||
            !r.Time(2, "an end time T1 in seconds", c.endTime) || !r.Number(3, "an ANGLE in degrees", a) ||
            !r.Number(4, "a STRENGTH from 0 to 1", b))
        {
            return false;
        }
        // Equal times are refused as well, so a stick has a positive length. Both times count from
        // the start of the section.
        if (c.endTime <= c.time)
        {
            return r.Fail("'stick': the end time T1 (" + r.Token(2) + ") must be after the start time T0 (" +
                          r.Token(1) + ")");
        }
        if (b < 0 || b > 1)
        {
            return r.Fail("'stick': STRENGTH must be from 0 to 1, not " + r.Token(4));
        }
        c.angle = static_cast<float>(a);
        c.strength = static_cast<float>(b);
        return true;
    }
    if (name == "tap")
    {
        c.kind = Kind::Tap;
        return r.Count(1, "T") && r.Time(1, "a time T in seconds", c.time);
    }
    if (name == "swipe")
    {
        c.kind = Kind::Swipe;
        if (!r.Count(3, "T DX DY") || !r.Time(1, "a time T in seconds", c.time) || !r.Number(2, "DX in pixels", a) ||
            !r.Number(3, "DY in pixels", b))
        {
            return false;
        }
        c.delta = Vector2(static_cast<float>(a), static_cast<float>(b));
        return true;
    }
    if (name == "touch")
    {
        c.kind = Kind::Touch;
        double finger = 0;
        if (!r.Count(5, "T down|move|up FINGER X Y") || !r.Time(1, "a time T in seconds", c.time))
        {
            return false;
        }
        // The phase is stored as 0, 1 or 2 for down, move and up; Advance turns these numbers back
        // into a TouchPhase, so both places must change together.
        const std::string& phase = r.Token(2);
        if (phase == "down")
        {
            c.phase = 0;
        }
        else if (phase == "move")
        {
            c.phase = 1;
        }
        else if (phase == "up")
        {
            c.phase = 2;
        }
        else
        {
            return r.Fail("expected down, move or up, found '" + phase + "'");
        }
        // If Number fails, its own message is already stored and the one below is ignored; the one
        // below is for numbers outside 0 to 999 or with a fraction, such as 1.5. The bound also
        // keeps the table in FreeFingers small, as it is sized by the highest id.
        if (!r.Number(3, "a FINGER id", finger) || finger < 0 || finger > 999 || std::floor(finger) != finger)
        {
            return r.Fail("expected a FINGER id from 0 to 999, found '" + r.Token(3) + "'");
        }
        if (!r.Number(4, "X in pixels", a) || !r.Number(5, "Y in pixels", b))
        {
            return false;
        }
        c.finger = static_cast<int>(finger);
        c.position = Vector2(static_cast<float>(a), static_cast<float>(b));
        return true;
    }
    if (name == "press" || name == "key")
    {
        c.kind = name == "press" ? Kind::Press : Kind::Key;
        // Count does not fit here: a name may span several tokens, so there is a minimum of two
        // values and no maximum.
        if (r.values() < 2)
        {
            return r.Fail("'" + name + "' takes T " + (name == "press" ? "OBJECT_NAME" : "NAME") + ", found " +
                          std::to_string(r.values()) + (r.values() == 1 ? " value" : " values"));
        }
        if (!r.Time(1, "a time T in seconds", c.time))
        {
            return false;
        }
        c.name = r.Rest(2);
        return true;
    }
    return r.Fail("unknown command '" + name + "'; expected stick, tap, swipe, touch, press, key, scene or include");
}

} // namespace

namespace
{

// Included scripts may include others, up to this depth; a deeper chain is taken for a loop.
constexpr int maxIncludeDepth = 8;

// What one script may expand to with all its includes: far beyond any walkthrough, small enough that a script that
// fans out (ten includes a file, eight deep) or a huge file fails at once instead of filling memory for minutes.
constexpr std::uintmax_t maxScriptBytes = 4u << 20;
constexpr int maxScriptLines = 100000;
constexpr int maxIncludedFiles = 256;
constexpr std::size_t maxCommandsAtOnce = 256;

// Running totals for a script and its whole include tree, passed by reference through the
// recursion. A file included twice is counted twice, and `files` counts includes, not the top
// script.
struct ScriptBudget
{
    std::uintmax_t bytes = 0;
    int lines = 0;
    int files = 0;
};

// Reads a whole script file; an empty result on success, else what is wrong with it, naming the file as `what`.
std::string ReadScriptFile(const std::string& path, const std::string& what, ScriptBudget& budget, std::string& text)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
    {
        return "cannot read " + what;
    }
    if (std::filesystem::is_directory(status))
    {
        return what + " is a folder";
    }
    // A device or a pipe may never end (/dev/zero); scripts are plain files.
    if (!std::filesystem::is_regular_file(status))
    {
        return what + " is not a plain file";
    }
    // The size is checked before the file is opened, so one that would pass the limit is never
    // loaded into memory.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || budget.bytes + size > maxScriptBytes)
    {
        return what + " takes the script and its includes over " + std::to_string(maxScriptBytes >> 20) + " MiB";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return "cannot read " + what;
    }
    std::stringstream all;
    // Streaming an empty file sets the fail bit on `all`, but str() still gives an empty text, so
    // an empty script file counts as read.
    all << in.rdbuf();
    text = all.str();
    budget.bytes += text.size();
    return {};
}

// Reads the lines of one script into `result`, in file order; `folder` is where its includes are found (empty: the
// text is not a file and may not include). False with result.error set at the first bad line.
bool ParseLines(std::string_view text, const std::string& source, const std::string& folder, int depth,
                ScriptBudget& budget, InputScriptParseResult& result)
{
    int lineNumber = 0;
    std::size_t pos = 0;
    // The `<=` gives the text after the last newline a turn of its own, even when it is empty:
    // "a\nb\n" counts as three lines, and an empty text as one. The loop ends because `pos` then
    // becomes size() + 1.
    while (pos <= text.size())
    {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
        {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        ++lineNumber;
        pos = end + 1;
        const std::string where = source + ":" + std::to_string(lineNumber) + ": ";
        // Blank and comment lines count too, so the limit bounds the work done and not just the
        // commands found.
        if (++budget.lines > maxScriptLines)
        {
            result.error = where + "the script and its includes run over " + std::to_string(maxScriptLines) + " lines";
            return false;
        }
        // strtod stops at a NUL, so ReadNumber would take a token with one after its digits for a
        // complete number. Refusing the line here keeps such text out of numbers, names and paths.
        if (line.find('\0') != std::string_view::npos)
        {
            result.error = where + "the line holds a NUL character";
            return false;
        }
        std::vector<std::string> tokens = Tokens(line);
        // LineReader needs a first token, so empty lines must be skipped before it is built.
        if (tokens.empty())
        {
            continue;
        }
        LineReader reader(source, lineNumber, std::move(tokens));
        if (reader.command() == "scene" || reader.command() == "include")
        {
            if (reader.values() < 1)
            {
                result.error = where + "'" + reader.command() + "' takes " +
                               (reader.command() == "scene" ? "NAME" : "FILE") + ", found 0 values";
                return false;
            }
            if (reader.command() == "scene")
            {
                // Sections are numbered in the order their lines are read, across includes: a
                // `scene` inside an included file also governs the lines that follow the `include`
                // in the outer file.
                result.script.sections.push_back(InputScriptSection{reader.Rest(1), lineNumber});
                continue;
            }
            const std::string name = reader.Rest(1);
            if (folder.empty())
            {
                result.error = where + "'include' works in script files only";
                return false;
            }
            // The top script has depth 0, so files down to depth 8 can be read, and an `include`
            // inside one at depth 8 fails. This is what ends a script that includes itself.
            if (depth >= maxIncludeDepth)
            {
                result.error = where + "includes nest more than " + std::to_string(maxIncludeDepth) +
                               " deep; does a script include itself?";
                return false;
            }
            // Relative to the including script, so that a walkthrough and its parts move together.
            const std::string path = !name.empty() && name[0] == '/' ? name : folder + "/" + name;
            if (++budget.files > maxIncludedFiles)
            {
                result.error =
                    where + "the script includes more than " + std::to_string(maxIncludedFiles) + " files in all";
                return false;
            }
            std::string included;
            if (std::string problem = ReadScriptFile(path, "the included script " + path, budget, included);
                !problem.empty())
            {
                result.error = where + problem;
                return false;
            }
            // The included file's own folder becomes the base for its includes: "walks/b.txt"
            // passes "walks". A path without a slash passes ".", because an empty folder would
            // forbid includes.
            const std::size_t slash = path.find_last_of('/');
            if (!ParseLines(included, path, slash == std::string::npos ? "." : path.substr(0, slash), depth + 1, budget,
                            result))
            {
                // The nested call has set an error that already names the included file and its
                // line, so it goes up unchanged.
                return false;
            }
            continue;
        }
        InputScriptCommand command;
        command.line = lineNumber;
        // The command belongs to the section opened last, whichever file opened it.
        command.section = static_cast<int>(result.script.sections.size()) - 1;
        if (!ParseLine(reader, command))
        {
            result.error = reader.error();
            return false;
        }
        result.script.commands.push_back(std::move(command));
    }
    return true;
}

// Many commands at one moment of a section would all land in one frame; past a bound that is a broken script.
bool CheckCommandsAtOnce(const std::string& source, InputScriptParseResult& result)
{
    // Expects the commands sorted by section and time, so that those of one moment are neighbours.
    // `first` marks the start of the current group, and the time window is measured from it, not
    // from the previous command, so a slow drift of times cannot stretch a group.
    const std::vector<InputScriptCommand>& commands = result.script.commands;
    std::size_t first = 0;
    for (std::size_t i = 1; i < commands.size(); ++i)
    {
        if (commands[i].section != commands[first].section || commands[i].time > commands[first].time + timeSlack)
        {
            first = i;
        }
        else if (i - first >= maxCommandsAtOnce)
        {
            std::ostringstream at;
            at << commands[first].time;
            result.error = source + ":" + std::to_string(commands[i].line) + ": more than " +
                           std::to_string(maxCommandsAtOnce) + " commands at " + at.str() + " s; spread them over time";
            return false;
        }
    }
    return true;
}

// Reads, sorts, then checks for crowding, which relies on the sorted order. When `error` is set
// the script may still hold commands, so callers must look at `error` before using it.
InputScriptParseResult Parse(std::string_view text, const std::string& source, const std::string& folder,
                             ScriptBudget& budget)
{
    InputScriptParseResult result;
    result.script.source = source;
    if (!ParseLines(text, source, folder, 0, budget, result))
    {
        return result;
    }
    // Lines may come in any order within a section; equal times keep the order of the file.
    std::stable_sort(result.script.commands.begin(), result.script.commands.end(),
                     [](const InputScriptCommand& a, const InputScriptCommand& b)
                     { return a.section != b.section ? a.section < b.section : a.time < b.time; });
    // The result can be ignored here because a failure is recorded in result.error.
    CheckCommandsAtOnce(source, result);
    return result;
}

} // namespace

// Parses text held in memory. The empty folder passed on makes any `include` line an error, so the
// text's own size is all the byte limit has to cover.
InputScriptParseResult ParseInputScript(std::string_view text, const std::string& source)
{
    ScriptBudget budget;
    budget.bytes = text.size();
    if (budget.bytes > maxScriptBytes)
    {
        InputScriptParseResult failed;
        failed.error = source + ": the script holds over " + std::to_string(maxScriptBytes >> 20) + " MiB";
        return failed;
    }
    return Parse(text, source, "", budget);
}

// Reads the script from a file, so includes work relative to its folder. The same budget goes on
// into Parse, which makes the top file's bytes count against what its includes may add.
InputScriptParseResult LoadInputScript(const std::string& path)
{
    ScriptBudget budget;
    std::string text;
    if (std::string problem = ReadScriptFile(path, "the input script", budget, text); !problem.empty())
    {
        InputScriptParseResult failed;
        failed.error = path + ": " + problem;
        return failed;
    }
    const std::size_t slash = path.find_last_of('/');
    return Parse(text, path, slash == std::string::npos ? "." : path.substr(0, slash), budget);
}

// The commands must be in the order Parse leaves them, because Advance stops at the first one not
// yet due. They must also stay unchanged during the replay, as running gestures refer to them by
// index.
InputScriptPlayer::InputScriptPlayer(InputScript script)
    : _script(std::move(script))
{
}

// Both parts are needed: after the last command has started, its finger or key may still be down.
// Raw touches are not tracked as running, so a `touch` left down does not delay the end, nor does
// a trailing `scene` without commands.
bool InputScriptPlayer::finished() const
{
    return _next >= _script.commands.size() && _running.empty();
}

// _sectionStart has one entry for each section already started, so its size is the index of the
// next one. Empty when no section is left, or when the scene has loaded but Advance has not
// started the section yet.
std::string InputScriptPlayer::awaitedScene() const
{
    if (_sectionStart.size() >= _script.sections.size() || _sectionLoaded)
    {
        return {};
    }
    return _script.sections[_sectionStart.size()].scene;
}

// Only sets a flag, since the clock is known in Advance. A second load before that is ignored
// because awaitedScene() is then empty, so two sections naming the same scene need two loads with
// an Advance between them. An empty awaited name matches nothing.
void InputScriptPlayer::SceneLoaded(const std::string& fileName, const std::string& sceneName)
{
    const std::string awaited = awaitedScene();
    if (!awaited.empty() && (awaited == fileName || awaited == sceneName))
    {
        _sectionLoaded = true;
    }
}

namespace
{

// Hands out the lowest finger ids that no gesture, raw touch or finger lifted this frame holds. Within one frame ids
// are only taken, never given back, so the search moves forward only: many gestures at one moment cost linear time.
class FreeFingers
{
public:
    FreeFingers(const std::vector<int>& raw, const std::vector<int>& lifted, const std::vector<int>& gestures)
    {
        const std::vector<int>* held[] = {&raw, &lifted, &gestures};
        int highest = -1;
        for (const std::vector<int>* ids : held)
        {
            for (int id : *ids)
            {
                highest = std::max(highest, id);
            }
        }
        // Sized once from the highest id in use; with no ids, `highest` stays -1 and the table is
        // empty.
        _taken.assign(static_cast<std::size_t>(highest + 1), 0);
        for (const std::vector<int>* ids : held)
        {
            for (int id : *ids)
            {
                Mark(id);
            }
        }
    }

    // Ids past the end of the table are free: the table grows as they are taken.
    void Mark(int id)
    {
        // A running key press has finger -1 and comes in with the gestures; it holds no finger.
        if (id < 0)
        {
            return;
        }
        if (static_cast<std::size_t>(id) >= _taken.size())
        {
            _taken.resize(static_cast<std::size_t>(id) + 1, 0);
        }
        _taken[static_cast<std::size_t>(id)] = 1;
    }

    // With 0 and 2 held, the first call gives 1. The next steps over 1 and 2, reaches the end of
    // the table, grows it and gives 3.
    int Take()
    {
        while (_next < _taken.size() && _taken[_next] != 0)
        {
            ++_next;
        }
        if (_next == _taken.size())
        {
            _taken.push_back(0);
        }
        _taken[_next] = 1;
        return static_cast<int>(_next);
    }

private:
    std::vector<char> _taken;
    std::size_t _next = 0;
};

} // namespace

// Expected once per frame with a clock that does not run backwards. The order matters: running
// gestures step, a loaded section starts, then due commands begin.
void InputScriptPlayer::Advance(Input& input, double now)
{
    using Kind = InputScriptCommand::Kind;
    _liftedNow.clear();
    // The script stores these points as fractions of the screen; they are scaled anew on each
    // call, so they follow a change of screen size.
    const Vector2 screen(static_cast<float>(input.screenWidth()), static_cast<float>(input.screenHeight()));
    const Vector2 base(_script.stickBase.x * screen.x, _script.stickBase.y * screen.y);
    const Vector2 right(_script.rightTouch.x * screen.x, _script.rightTouch.y * screen.y);

    // Gestures started in earlier frames take their next step first, so that a new gesture never moves in the frame
    // it lands in.
    std::vector<Running> still;
    for (Running& r : _running)
    {
        const InputScriptCommand& c = _script.commands[r.command];
        bool done = false;
        switch (c.kind)
        {
            case Kind::Stick:
                // Tested before the move, so a stick whose end has passed by its second frame
                // lifts without ever moving.
                if (now + timeSlack >= _sectionStart[static_cast<std::size_t>(c.section)] + c.endTime)
                {
                    input.QueueTouch(r.finger, TouchPhase::Ended, r.position);
                    done = true;
                }
                else if (r.step == 1)
                {
                    // Sine goes to x and cosine to y, so 0 degrees points up and 90 points right.
                    // Strength scales the reach: 0.5 moves the finger half of stickRadius from the
                    // base. After this step the finger is held with no further events until the
                    // end time.
                    float radians = c.angle * Mathf::Deg2Rad;
                    float reach = c.strength * _script.stickRadius;
                    r.position = base + Vector2(Trig::Sin(radians), Trig::Cos(radians)) * reach;
                    input.QueueTouch(r.finger, TouchPhase::Moved, r.position);
                    r.step = 2;
                }
                break;
            case Kind::Tap:
                input.QueueTouch(r.finger, TouchPhase::Ended, r.position);
                done = true;
                break;
            case Kind::Swipe:
                // A swipe takes three frames: down at the right-hand point, half the way, then
                // lifted at the full distance. With DX 200 the finger goes to +100 and ends at
                // +200.
                if (r.step == 1)
                {
                    r.position = right + c.delta * 0.5f;
                    input.QueueTouch(r.finger, TouchPhase::Moved, r.position);
                    r.step = 2;
                }
                else
                {
                    r.position = right + c.delta;
                    input.QueueTouch(r.finger, TouchPhase::Ended, r.position);
                    done = true;
                }
                break;
            case Kind::Key:
                // Releases the key one frame after it went down.
                input.QueueKey(c.name, false);
                done = true;
                break;
            default:
                done = true;
                break;
        }
        if (!done)
        {
            still.push_back(r);
        }
        else if (r.finger >= 0)
        {
            // An id lifted here stays reserved for the rest of this call; reusing it would queue
            // Ended and Began for the same finger in one frame.
            _liftedNow.push_back(r.finger);
        }
    }
    // Must come before new commands are started, since those append to _running.
    _running = std::move(still);

    // A section starts in the first frame after its scene loaded: its times count from this frame's clock, as they
    // would in a run that started with that scene.
    if (_sectionLoaded)
    {
        // If the first Advance after the load reads 12 s, a command at 1 s in this section is due
        // at 13 s. The section's clock runs from here even if commands of earlier sections are
        // still waiting.
        _sectionStart.push_back(now);
        _sectionLoaded = false;
    }
    // A section's commands wait for every command of the sections before it, then for its own start.
    auto due = [&](const InputScriptCommand& c)
    {
        const auto section = static_cast<std::size_t>(c.section);
        return section < _sectionStart.size() && _sectionStart[section] + c.time <= now + timeSlack;
    };
    // Built at the first gesture of the frame and then shared, so frames without a new gesture pay
    // nothing for it.
    std::optional<FreeFingers> freeFingers;
    // Starts everything that is due, so a long frame catches up: if the clock jumps from 0 to 0.3
    // s, commands at 0.1 and 0.2 both start now, in that order.
    while (_next < _script.commands.size() && due(_script.commands[_next]))
    {
        const InputScriptCommand& c = _script.commands[_next];
        // Starts with no finger and at step 1, the step Advance looks for in the next frame.
        Running r{_next, -1, 1, Vector2::zero()};
        ++_next;
        switch (c.kind)
        {
            case Kind::Stick:
            case Kind::Tap:
            case Kind::Swipe:
                if (!freeFingers)
                {
                    std::vector<int> gestures;
                    for (const Running& held : _running)
                    {
                        gestures.push_back(held.finger);
                    }
                    freeFingers.emplace(_rawFingers, _liftedNow, gestures);
                }
                r.finger = freeFingers->Take();
                r.position = c.kind == Kind::Stick ? base : right;
                input.QueueTouch(r.finger, TouchPhase::Began, r.position);
                _running.push_back(r);
                break;
            case Kind::Touch:
            {
                TouchPhase phase = c.phase == 0   ? TouchPhase::Began
                                   : c.phase == 1 ? TouchPhase::Moved
                                                  : TouchPhase::Ended;
                input.QueueTouch(c.finger, phase, c.position);
                auto held = std::find(_rawFingers.begin(), _rawFingers.end(), c.finger);
                // A repeated `down` of a held finger is queued but not listed twice, so a single
                // `up` clears it.
                if (c.phase == 0 && held == _rawFingers.end())
                {
                    _rawFingers.push_back(c.finger);
                    // A table built earlier in this frame does not know the new finger; one built
                    // later reads it from _rawFingers.
                    if (freeFingers)
                    {
                        freeFingers->Mark(c.finger);
                    }
                }
                else if (c.phase == 2 && held != _rawFingers.end())
                {
                    _rawFingers.erase(held);
                    // Keeps the id from a gesture that starts later in this frame, for a table not
                    // built yet; an existing table still has it marked.
                    _liftedNow.push_back(c.finger);
                }
                break;
            }
            case Kind::Press:
                // A press is complete in one event, so it never enters _running.
                input.QueuePress(c.name);
                break;
            case Kind::Key:
                input.QueueKey(c.name, true);
                // Kept running so that the next Advance releases the key.
                _running.push_back(r);
                break;
        }
    }
}

} // namespace Wistmoor::Platform

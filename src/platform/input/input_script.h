#pragma once

#include "platform/math/math.h"

#include <string>
#include <string_view>
#include <vector>

namespace Wistmoor::Platform
{

class Input;

/// One line of an input script; times in seconds of the engine's clock from the start of the run.
struct InputScriptCommand
{
    enum class Kind
    {
        /// The left joystick held from `time` to `endTime`, `angle` degrees clockwise from screen up, `strength` 0..1.
        Stick,
        /// A short touch on the right half.
        Tap,
        /// A touch on the right half dragged by `delta` pixels.
        Swipe,
        /// One raw finger event: `phase` of `finger` at `position` (pixels, y up).
        Touch,
        /// A click on the interface element of the object `name`.
        Press,
        /// The key `name` pressed for one frame.
        Key,
    };

    Kind kind = Kind::Tap;
    double time = 0;
    double endTime = 0;
    float angle = 0;
    float strength = 1;
    Vector2 delta;
    /// 0 down, 1 move, 2 up (Touch only).
    int phase = 0;
    int finger = 0;
    Vector2 position;
    std::string name;
    /// The line in the file, from 1.
    int line = 0;
    /// The part of the script the command belongs to: 0 before the first `scene` line, then one more per `scene` line.
    int section = 0;
};

/// A `scene NAME` line: the commands after it are timed from the first frame after the scene NAME loaded.
struct InputScriptSection
{
    std::string scene;
    int line = 0;
};

/// A parsed input script: text, one command a line, `#` starts a comment.
///
///     stick T0 T1 ANGLE STRENGTH | tap T | swipe T DX DY | touch T down|move|up FINGER X Y | press T OBJECT | key T
///     NAME | scene NAME | include FILE
///
/// Times before the first `scene` line count from the start of the run. A `scene NAME` line waits for the scene NAME
/// (its file name in the build list or the name inside the file) to load, after the previous `scene` line's scene
/// did; the times after it count from the first frame of that load. So a script can follow the game from scene to
/// scene without knowing how long each one took. `include FILE` reads another script's lines in its place (FILE
/// relative to the including script; only scripts read from files include).
struct InputScript
{
    std::string source;
    /// Sorted by section, then time (equal times in the order of the file).
    std::vector<InputScriptCommand> commands;
    /// Section 0 is the start of the run (no scene); each `scene` line adds one.
    std::vector<InputScriptSection> sections{InputScriptSection{}};

    /// Joystick radius in pixels that strength 1 reaches.
    float stickRadius = 100;
    /// Where the joystick finger lands and where taps and swipes start, as fractions of the screen size.
    Vector2 stickBase{0.25f, 0.35f};
    Vector2 rightTouch{0.75f, 0.5f};
};

/// The result of reading a script: the script, or one error "FILE:LINE: what is wrong".
struct InputScriptParseResult
{
    InputScript script;
    std::string error;

    bool ok() const { return error.empty(); }
};

/// Parses script text; `source` names the file in errors. Never throws.
InputScriptParseResult ParseInputScript(std::string_view text, const std::string& source);

/// Reads and parses a script file; a missing file is an error naming it.
InputScriptParseResult LoadInputScript(const std::string& path);

/// Turns a script into finger, key and press events, frame by frame, as the engine's clock reaches their times.
///
/// Gestures get the lowest finger id not held by another gesture or raw touch. A finger's move comes at the earliest in
/// the frame after it went down, so that its Began position is where it landed.
class InputScriptPlayer
{
public:
    explicit InputScriptPlayer(InputScript script);

    /// Queues on `input` everything due at `now` seconds; call once a frame before the input applies its queue.
    void Advance(Input& input, double now);

    /// True once every command has been delivered and every finger lifted.
    bool finished() const;

    /// Tells the player that a scene loaded; `fileName` is its build-list name, `sceneName` the name in its file.
    /// The section waiting for it starts at the next Advance.
    void SceneLoaded(const std::string& fileName, const std::string& sceneName);

    /// The scene the next section waits for, or empty when no section waits.
    std::string awaitedScene() const;

    const InputScript& script() const { return _script; }

private:
    struct Running
    {
        std::size_t command;
        int finger;
        int step;
        Vector2 position;
    };

    InputScript _script;
    std::size_t _next = 0;
    /// The start of each section on the engine's clock, for the sections that have started.
    std::vector<double> _sectionStart{0.0};
    bool _sectionLoaded = false;
    std::vector<Running> _running;
    std::vector<int> _rawFingers;
    /// Fingers lifted in this frame: not handed out again until the next one, when their Ended is over.
    std::vector<int> _liftedNow;
};

} // namespace Wistmoor::Platform

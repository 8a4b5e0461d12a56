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
};

/// A parsed input script: text, one command a line, `#` starts a comment.
///
///     stick T0 T1 ANGLE STRENGTH | tap T | swipe T DX DY | touch T down|move|up FINGER X Y | press T OBJECT | key T
///     NAME
struct InputScript
{
    std::string source;
    std::vector<InputScriptCommand> commands;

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

    const InputScript& script() const { return _script; }

private:
    struct Running
    {
        std::size_t command;
        int finger;
        int step;
        Vector2 position;
    };

    int FreeFinger() const;

    InputScript _script;
    std::size_t _next = 0;
    std::vector<Running> _running;
    std::vector<int> _rawFingers;
    /// Fingers lifted in this frame: not handed out again until the next one, when their Ended is over.
    std::vector<int> _liftedNow;
};

} // namespace Wistmoor::Platform

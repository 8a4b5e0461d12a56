#pragma once

#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "support/test_world.h"

#include <string>

namespace Wistmoor::Testing
{

/// Scripted fingers and keys for tests: queue raw touches or replay an input script text on the world's clock.
class InputDriver
{
public:
    explicit InputDriver(TestWorld& world);

    Platform::Input& input() const { return *_input; }

    void Down(int finger, float x, float y) { _input->QueueTouch(finger, Platform::TouchPhase::Began, {x, y}); }

    void Move(int finger, float x, float y) { _input->QueueTouch(finger, Platform::TouchPhase::Moved, {x, y}); }

    void Up(int finger, float x, float y) { _input->QueueTouch(finger, Platform::TouchPhase::Ended, {x, y}); }

    /// Replays script text from the world's current time on; a malformed line fails the test and plays nothing.
    void Play(const std::string& scriptText);

    /// Replays a script file (with its includes) as Play does: the times before its first `scene` line count from
    /// now, as when its scene runs alone; the later parts wait for their scenes.
    void PlayFile(const std::string& path);

    /// The touch of a finger this frame, or null.
    const Platform::Touch* Find(int finger) const;

private:
    void PlayFromNow(Platform::InputScriptParseResult parsed);

    Platform::Input* _input;
    TestWorld& _world;
};

} // namespace Wistmoor::Testing

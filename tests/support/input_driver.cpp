#include "support/input_driver.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

InputDriver::InputDriver(TestWorld& world)
    : _input(world.engine().GetSystem<Input>())
    , _world(world)
{
}

void InputDriver::Play(const std::string& scriptText)
{
    PlayFromNow(ParseInputScript(scriptText, "test-script.txt"));
}

void InputDriver::PlayFile(const std::string& path)
{
    PlayFromNow(LoadInputScript(path));
}

void InputDriver::PlayFromNow(InputScriptParseResult parsed)
{
    if (!parsed.ok())
    {
        ADD_FAILURE() << parsed.error;
        return;
    }
    // Script times count from the start of the run; shift them so that they count from now. The parts after a
    // `scene` line count from their scene's load already.
    const double now = _world.time().unscaledTimeAsDouble();
    for (InputScriptCommand& c : parsed.script.commands)
    {
        if (c.section == 0)
        {
            c.time += now;
            c.endTime += now;
        }
    }
    _input->PlayScript(std::move(parsed.script));
}

const Touch* InputDriver::Find(int finger) const
{
    for (const Touch& t : _input->touches())
    {
        if (t.fingerId == finger)
        {
            return &t;
        }
    }
    return nullptr;
}

} // namespace Wistmoor::Testing

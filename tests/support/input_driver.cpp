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
    InputScriptParseResult parsed = ParseInputScript(scriptText, "test-script.txt");
    if (!parsed.ok())
    {
        ADD_FAILURE() << parsed.error;
        return;
    }
    // Script times count from the start of the run; shift them so that they count from now.
    double now = _world.time().unscaledTimeAsDouble();
    for (InputScriptCommand& c : parsed.script.commands)
    {
        c.time += now;
        c.endTime += now;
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

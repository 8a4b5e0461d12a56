#include "platform/input/input_script.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any bytes must parse to a script or to one error naming a line; neither may crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Wistmoor::Platform::InputScriptParseResult result = Wistmoor::Platform::ParseInputScript(text, "fuzz.txt");
    if (!result.ok() && result.error.rfind("fuzz.txt:", 0) != 0)
    {
        __builtin_trap();
    }
    return 0;
}

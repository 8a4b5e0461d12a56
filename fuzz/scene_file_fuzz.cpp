// Feeds arbitrary bytes to the scene-file loader: it must report an error or load, never crash or leak.
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Wistmoor::Platform;
    static bool quiet = []
    {
        Log::SetStderrEnabled(false);
        return true;
    }();
    (void)quiet;
    EngineOptions options;
    options.loadAssets = false;
    options.loadBuildList = false;
    Engine engine(options);
    std::string text(reinterpret_cast<const char*>(data), size);
    engine.sceneManager().LoadSceneFromText(text, "fuzz");
    engine.Frame(0.02f);
    return 0;
}

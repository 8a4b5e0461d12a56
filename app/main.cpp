#include "runner.h"
#include "window.h"

#include "platform/services/resources.h"

#include <iostream>

int main(int argc, char** argv)
{
    Wistmoor::App::RunOptions options;
    std::string error;
    if (!Wistmoor::App::ParseArguments(argc, argv, options, error))
    {
        std::cerr << "wistmoor: " << error << "\n" << Wistmoor::App::Usage();
        return 1;
    }
    if (!options.headless)
    {
        const int status = Wistmoor::App::RunWindow(options);
        if (status != Wistmoor::App::noWindow)
        {
            return status;
        }
        // Without a display the game still runs, headless, and prints what happens.
        std::cerr << "wistmoor: running headless instead\n";
        options.headless = true;
    }
    if (options.demo)
    {
        // Until the game's levels are in the build list, the demo is the playground walk with its input script.
        if (options.scene.empty())
        {
            options.scene = "playground";
        }
        if (options.inputScript.empty() && options.scene == "playground")
        {
            options.inputScript = Wistmoor::Platform::Resources::Root() + "/demo/playground.txt";
            options.seconds = 22;
        }
        if (options.tracePath.empty())
        {
            options.tracePath = "-";
        }
    }
    return Wistmoor::App::RunHeadless(options);
}

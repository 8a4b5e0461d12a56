#include "runner.h"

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
        // The window arrives with the renderer; until then the game runs headless and prints what happens.
        std::cerr << "wistmoor: no window yet; running headless\n";
        options.headless = true;
    }
    if (options.demo && options.tracePath.empty())
    {
        options.tracePath = "-";
    }
    return Wistmoor::App::RunHeadless(options);
}

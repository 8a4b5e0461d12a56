#include "runner.h"
#include "window.h"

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
    if (options.help)
    {
        std::cout << Wistmoor::App::Help();
        return 0;
    }
    if (options.demo)
    {
        // In a window the demo plays the walkthrough for a viewer; headless it also checks that it ends the game.
        Wistmoor::App::ApplyDemo(options);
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
    return Wistmoor::App::RunHeadless(options);
}

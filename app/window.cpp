/*
 * Plays the game in real time in a window and turns each way of ending into a process status.
 * Setup goes from the input script through window, renderer, engine, input and audio to the first
 * scene, and returns early when a required step fails. The loop then polls events, advances the
 * game by the measured time, draws, presents and sleeps off the rest of the frame. A quit or the
 * time limit leads out of the loop to one shared shutdown.
 */
#include "window.h"

#include "frame_clock.h"
#include "platform/audio/audio_engine.h"
#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/input/device_input.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/preferences.h"
#include "render/renderer.h"
#include "render/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace Wistmoor::App
{

using namespace Wistmoor::Platform;

int RunWindow(const RunOptions& options)
{
    InputScriptParseResult script;
    if (!options.inputScript.empty())
    {
        // Parsed before anything is opened, so a script that cannot be used ends the run with
        // status 2 and no window appears.
        script = LoadInputScript(options.inputScript);
        if (!script.ok())
        {
            std::cerr << "wistmoor: " << script.error << "\n";
            return 2;
        }
    }

    Render::WindowSettings settings;
    settings.width = options.windowWidth;
    settings.height = options.windowHeight;
    std::string error;
    std::unique_ptr<Render::Window> window = Render::Window::Open(settings, error);
    if (window == nullptr)
    {
        std::cerr << "wistmoor: " << error << "\n";
        return noWindow;
    }
    if (!options.screenshotFolder.empty())
    {
        std::cerr << "wistmoor: --screenshots is for headless runs (add --headless); the window ignores it\n";
    }
    Render::Renderer renderer;
    if (!renderer.Initialize(error))
    {
        std::cerr << "wistmoor: the renderer cannot start: " << error << "\n";
        return noWindow;
    }

    // Preferences live in the user's data folder unless --prefs names another place.
    EngineOptions engineOptions;
    engineOptions.preferencesPath =
        options.preferencesPath.empty() ? Preferences::DefaultPath() : options.preferencesPath;
    Engine engine(engineOptions);
    std::string traceError;
    // Failure is judged by traceError, not by the pointer. Being declared after the engine, the
    // trace is destroyed before it.
    std::unique_ptr<RunTrace> trace = RunTrace::Open(engine, options, traceError);
    if (!traceError.empty())
    {
        std::cerr << "wistmoor: " << traceError << "\n";
        return 1;
    }
    Input& input = *engine.GetSystem<Input>();
    DeviceInputSource device(input);
    if (!device.EnableControllers(error))
    {
        std::cerr << "wistmoor: " << error << "; the keyboard, mouse and touch still play\n";
    }
    input.SetScreenSize(window->width(), window->height());
    if (!options.inputScript.empty())
    {
        input.PlayScript(std::move(script.script));
    }
    if (AudioEngine* audio = engine.GetSystem<AudioEngine>())
    {
        audio->OpenOutputDevice();
    }

    SceneManager& scenes = engine.sceneManager();
    const int index = StartSceneIndex(scenes, options.scene);
    if (index < 0)
    {
        return 2;
    }
    TraceSceneLoads(scenes);
    SceneLoadResult loaded = scenes.LoadSceneNow(index);
    if (!loaded.ok)
    {
        std::cerr << "wistmoor: " << loaded.error << "\n";
        return 2;
    }

    using Clock = std::chrono::steady_clock;
    const int fps = options.fpsGiven ? options.fps : 60;
    const auto frameBudget = std::chrono::duration<double>(1.0 / fps);
    // Taken after the scene has loaded, so loading time counts neither towards --seconds nor as
    // part of the first step.
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    Render::FrameOptions frame;
    frame.debugDraw = options.debugDraw;
    long long drawn = 0;
    // The game steps in whole physics steps of the display's time, so that it plays the same at any refresh rate.
    SteadyFrames steady;
    while (true)
    {
        const Clock::time_point frameStart = Clock::now();
        const Render::WindowEvents events = window->PollEvents(device);
        if (events.quit)
        {
            break;
        }
        if (events.toggleDebugDraw)
        {
            frame.debugDraw = !frame.debugDraw;
        }
        input.SetScreenSize(window->width(), window->height());
        device.EndOfEvents();
        // A long stall (a dragged window, a breakpoint) counts as one slow frame, not as a jump through the level.
        const double seconds = std::min(0.1, std::chrono::duration<double>(frameStart - last).count());
        // The real frame start is kept, not the capped time, so the excess is dropped for good:
        // after a 2 s stall the game advances by 0.1 s and the other 1.9 s are not made up.
        last = frameStart;
        steady.Advance(engine, std::llround(seconds * 1e6), [&] { return engine.application().quitRequested(); });
        // The game may ask to quit while it advances; checking again here leaves before another
        // frame is drawn.
        if (engine.application().quitRequested())
        {
            break;
        }
        // Input is scaled by the window size, but drawing uses the drawable size, which can be
        // larger on high-density displays. Framebuffer 0 is the window's own.
        renderer.Draw(engine, 0, window->drawableWidth(), window->drawableHeight(), frame);
        window->Present();
        ++drawn;
        if (options.secondsGiven && std::chrono::duration<double>(Clock::now() - start).count() >= options.seconds)
        {
            break;
        }
        const auto spent = Clock::now() - frameStart;
        // At 60 frames a second the budget is about 16.7 ms, so a frame that took 6 ms, presenting
        // included, sleeps for about 10.7 ms; one over the budget goes straight on.
        if (spent < frameBudget)
        {
            std::this_thread::sleep_for(frameBudget - spent);
        }
    }
    // The window still exists here because its unique_ptr is released only on return, which also
    // keeps its size and driver name readable for the closing message.
    renderer.Shutdown();
    if (AudioEngine* audio = engine.GetSystem<AudioEngine>())
    {
        audio->CloseOutputDevice();
    }
    std::cerr << "wistmoor: drew " << drawn << " frames in a " << window->width() << "x" << window->height()
              << " window (video driver " << window->driverName() << ")\n";
    return 0;
}

} // namespace Wistmoor::App

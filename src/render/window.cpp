#include "render/window.h"

#include "platform/input/device_input.h"

#include <SDL.h>

namespace Wistmoor::Render
{

namespace
{

SDL_Window* AsWindow(void* w)
{
    return static_cast<SDL_Window*>(w);
}

} // namespace

Window::~Window()
{
    if (_context != nullptr)
    {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_window != nullptr)
    {
        SDL_DestroyWindow(AsWindow(_window));
    }
    // The video subsystem stays up until the process ends: unloading the GL driver here would leave its own
    // allocations without an owner (and leak checkers reporting them as the game's).
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error)
{
    // Touch screens report fingers and, by default, a made-up mouse for the first one; fingers are taken as they are.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        error = std::string("no display for a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    // Without a display SDL falls back to drawing nowhere; a window nobody sees is no window, unless a driver was
    // asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string driverName = driver != nullptr ? driver : "";
    if ((driverName == "offscreen" || driverName == "dummy") && SDL_getenv("SDL_VIDEODRIVER") == nullptr)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display for a window (DISPLAY and WAYLAND_DISPLAY are not set)";
        return nullptr;
    }
    std::unique_ptr<Window> self(new Window());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullScreen)
    {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          settings.width, settings.height, flags);
    if (window == nullptr)
    {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        return nullptr;
    }
    self->_window = window;
    self->_fullScreen = settings.fullScreen;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
    {
        error = std::string("no OpenGL 3.3 core context for the window (") + SDL_GetError() + ")";
        return nullptr;
    }
    self->_context = context;
    SDL_GL_MakeCurrent(window, context);
    // Wait for the display's refresh where the driver can; the loop caps the frame rate itself otherwise.
    SDL_GL_SetSwapInterval(1);
    return self;
}

WindowEvents Window::PollEvents(Platform::DeviceInputSource& input)
{
    WindowEvents events;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
    {
        if (event.type == SDL_QUIT)
        {
            events.quit = true;
        }
        else if (event.type == SDL_KEYDOWN && event.key.repeat == 0)
        {
            if (event.key.keysym.sym == SDLK_F11)
            {
                SetFullScreen(!_fullScreen);
            }
            else if (event.key.keysym.sym == SDLK_F1)
            {
                events.toggleDebugDraw = true;
            }
        }
        input.HandleSdlEvent(event);
    }
    return events;
}

void Window::Present()
{
    SDL_GL_SwapWindow(AsWindow(_window));
}

int Window::width() const
{
    int w = 0;
    SDL_GetWindowSize(AsWindow(_window), &w, nullptr);
    return w;
}

int Window::height() const
{
    int h = 0;
    SDL_GetWindowSize(AsWindow(_window), nullptr, &h);
    return h;
}

int Window::drawableWidth() const
{
    int w = 0;
    SDL_GL_GetDrawableSize(AsWindow(_window), &w, nullptr);
    return w;
}

int Window::drawableHeight() const
{
    int h = 0;
    SDL_GL_GetDrawableSize(AsWindow(_window), nullptr, &h);
    return h;
}

void Window::SetFullScreen(bool fullScreen)
{
    if (SDL_SetWindowFullscreen(AsWindow(_window), fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0)
    {
        _fullScreen = fullScreen;
    }
}

std::string Window::driverName() const
{
    const char* name = SDL_GetCurrentVideoDriver();
    return name != nullptr ? name : "none";
}

} // namespace Wistmoor::Render

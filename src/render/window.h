#pragma once

#include <memory>
#include <string>

namespace Wistmoor::Platform
{
class DeviceInputSource;
}

namespace Wistmoor::Render
{

/// How the game's window opens.
struct WindowSettings
{
    std::string title = "Wistmoor";
    /// Window size in screen units (the drawable may have more pixels on a high-density screen).
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
};

/// What the window's events asked for since the last poll.
struct WindowEvents
{
    /// The window was closed (or the system asked the game to quit).
    bool quit = false;
    /// F1 was pressed: show or hide the debug overlay.
    bool toggleDebugDraw = false;
};

/// The game's resizable SDL window with an OpenGL 3.3 core context; F11 switches full screen.
class Window
{
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Opens the window and makes its context current; null with `error` saying why (no display, no OpenGL 3.3).
    static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string& error);

    /// Takes every pending event: each goes to `input`, and the window's own keys and close are reported.
    WindowEvents PollEvents(Platform::DeviceInputSource& input);

    /// Shows what was drawn into framebuffer 0.
    void Present();

    /// The window's size in screen units: what touch and mouse positions are measured in.
    int width() const;

    int height() const;

    /// The framebuffer's size in pixels.
    int drawableWidth() const;

    int drawableHeight() const;

    bool fullScreen() const { return _fullScreen; }

    void SetFullScreen(bool fullScreen);

    /// The SDL video driver in use ("x11", "wayland", "offscreen", ...).
    std::string driverName() const;

private:
    Window() = default;

    void* _window = nullptr;
    void* _context = nullptr;
    bool _fullScreen = false;
};

} // namespace Wistmoor::Render

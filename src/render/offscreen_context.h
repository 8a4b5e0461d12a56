#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Render
{

/// An OpenGL context without a window (EGL, surfaceless, on Mesa's software renderer here) drawing into its own
/// framebuffer of a fixed size; the path of headless screenshots and of the renderer's tests.
class OffscreenContext
{
public:
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    /// Makes a context and a width x height framebuffer (pixels, 1..8192) and leaves them current; null with
    /// `error` saying why (no EGL, no surfaceless platform, no OpenGL 3.3 core).
    static std::unique_ptr<OffscreenContext> Create(int width, int height, std::string& error);

    /// The framebuffer object to draw into.
    unsigned framebuffer() const { return _framebuffer; }

    int width() const { return _width; }

    int height() const { return _height; }

    /// Makes this context current on the calling thread.
    void MakeCurrent();

    /// The framebuffer's pixels as RGBA bytes, top row first.
    std::vector<std::uint8_t> ReadPixels() const;

    /// The GL renderer's name ("llvmpipe ..."), for messages and benchmarks.
    std::string rendererName() const;

private:
    OffscreenContext() = default;

    void* _display = nullptr;
    void* _context = nullptr;
    unsigned _framebuffer = 0;
    unsigned _color = 0;
    unsigned _depth = 0;
    int _width = 0;
    int _height = 0;
};

/// Writes RGBA bytes (top row first) as a PNG file; false with `error` naming the file when it cannot.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);

} // namespace Wistmoor::Render

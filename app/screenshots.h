#pragma once

#include "runner.h"

#include <memory>
#include <string>

namespace Wistmoor::Platform
{
class Engine;
}

namespace Wistmoor::Render
{
class OffscreenContext;
class Renderer;
} // namespace Wistmoor::Render

namespace Wistmoor::App
{

/// Writes PNG frames of a headless run through the offscreen renderer, one every `--every` game seconds.
class ScreenshotWriter
{
public:
    ~ScreenshotWriter();
    ScreenshotWriter(const ScreenshotWriter&) = delete;
    ScreenshotWriter& operator=(const ScreenshotWriter&) = delete;

    /// Makes the folder and the offscreen context; null, with one line on stderr saying why, when either cannot be
    /// made (the run then carries on without pictures).
    static std::unique_ptr<ScreenshotWriter> Start(const RunOptions& options);

    /// After each frame: draws and writes `frame_NNNN.png` once another interval of game time has begun.
    void AfterFrame(Platform::Engine& engine);

    int written() const { return _written; }

private:
    ScreenshotWriter() = default;

    std::unique_ptr<Render::OffscreenContext> _context;
    std::unique_ptr<Render::Renderer> _renderer;
    std::string _folder;
    float _every = 1;
    bool _debugDraw = false;
    long long _nextInterval = 0;
    int _written = 0;
    bool _failed = false;
};

} // namespace Wistmoor::App

/*
 * Writes numbered PNG pictures of a headless run at fixed steps of game time. Start makes the
 * folder, the offscreen context and the renderer, in that order, and returns null with a message
 * if one fails. The run then calls AfterFrame after each display frame, and destruction shuts the
 * renderer down and reports the count.
 */
#include "screenshots.h"

#include "platform/engine/engine.h"
#include "render/offscreen_context.h"
#include "render/renderer.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace Wistmoor::App
{

ScreenshotWriter::~ScreenshotWriter()
{
    if (_renderer != nullptr)
    {
        // The renderer is shut down with its own context current, as it was drawn with.
        _context->MakeCurrent();
        _renderer->Shutdown();
        std::cerr << "wistmoor: wrote " << _written << " screenshot" << (_written == 1 ? "" : "s") << " to " << _folder
                  << "\n";
    }
}

std::unique_ptr<ScreenshotWriter> ScreenshotWriter::Start(const RunOptions& options)
{
    std::unique_ptr<ScreenshotWriter> self(new ScreenshotWriter());
    std::error_code ec;
    std::filesystem::create_directories(options.screenshotFolder, ec);
    // An existing folder is no error for create_directories, so ec stays clear.
    if (ec || !std::filesystem::is_directory(options.screenshotFolder, ec))
    {
        std::cerr << "wistmoor: cannot make the screenshot folder " << options.screenshotFolder
                  << "; running without screenshots\n";
        return nullptr;
    }
    std::string error;
    self->_context = Render::OffscreenContext::Create(options.windowWidth, options.windowHeight, error);
    if (self->_context == nullptr)
    {
        std::cerr << "wistmoor: no screenshots: " << error << "; running without them\n";
        return nullptr;
    }
    self->_renderer = std::make_unique<Render::Renderer>();
    if (!self->_renderer->Initialize(error))
    {
        std::cerr << "wistmoor: no screenshots: " << error << "; running without them\n";
        // The destructor takes a non-null renderer as a sign of a started writer, so a failed one
        // is dropped here.
        self->_renderer.reset();
        return nullptr;
    }
    self->_folder = options.screenshotFolder;
    self->_every = options.screenshotEvery;
    self->_debugDraw = options.debugDraw;
    return self;
}

void ScreenshotWriter::AfterFrame(Platform::Engine& engine)
{
    if (_failed)
    {
        return;
    }
    // Intervals are counted in game time from the start, so a run at any --fps shoots at the same moments; the
    // small slack keeps a frame that ends exactly on an interval from waiting for the next one.
    const double t = engine.time().time();
    // With a step of 1 s, t = 0.99995 gives 1.00005 and counts as interval 1.
    const auto interval = static_cast<long long>(std::floor(t / _every + 1e-4));
    if (interval < _nextInterval)
    {
        return;
    }
    // Jumps past skipped intervals: going from 2 to 5 gives one picture, and 6 is next.
    _nextInterval = interval + 1;
    _context->MakeCurrent();
    Render::FrameOptions frame;
    frame.debugDraw = _debugDraw;
    _renderer->Draw(engine, _context->framebuffer(), _context->width(), _context->height(), frame);
    char name[32];
    // Numbered by pictures written, not by interval, so the names have no gaps.
    std::snprintf(name, sizeof name, "frame_%04d.png", _written);
    const std::string path = (std::filesystem::path(_folder) / name).string();
    std::string error;
    if (!Render::WritePng(path, _context->width(), _context->height(), _context->ReadPixels(), error))
    {
        std::cerr << "wistmoor: " << error << "; no further screenshots\n";
        _failed = true;
        return;
    }
    ++_written;
}

} // namespace Wistmoor::App

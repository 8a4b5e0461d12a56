#pragma once

#include "platform/engine/engine.h"
#include "render/offscreen_context.h"
#include "render/renderer.h"
#include "support/test_world.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// An RGBA image, top row first, with the pixel tests the renderer's tests share.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* At(int x, int y) const
    {
        return rgba.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }

    /// Pixels in the rectangle [x0, x1) x [y0, y1) (image pixels, y down; the whole image by default) for which
    /// `test(r, g, b)` holds.
    template <class Test>
    int Count(Test test, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const
    {
        x1 = x1 < 0 ? width : x1;
        y1 = y1 < 0 ? height : y1;
        int n = 0;
        for (int y = y0; y < y1; ++y)
        {
            for (int x = x0; x < x1; ++x)
            {
                const std::uint8_t* p = At(x, y);
                n += test(int{p[0]}, int{p[1]}, int{p[2]}) ? 1 : 0;
            }
        }
        return n;
    }
};

/// An offscreen context and a renderer over a test world; skips the test where EGL cannot give a context.
class RenderTest : public ::testing::Test
{
protected:
    RenderTest() = default;

    explicit RenderTest(TestWorld::Options options)
        : world(options)
    {
    }

    static constexpr int width = 320;
    static constexpr int height = 180;

    void SetUp() override
    {
        std::string error;
        _context = Render::OffscreenContext::Create(width, height, error);
        if (_context == nullptr)
        {
            GTEST_SKIP() << "no offscreen OpenGL here (" << error << "); the renderer's image tests are skipped";
        }
        ASSERT_TRUE(_renderer.Initialize(error)) << error;
    }

    void TearDown() override
    {
        if (_context != nullptr)
        {
            _renderer.Shutdown();
        }
    }

    /// Loads a scene of these objects (a JSON array's members) with a camera at (0, 2, -8) looking along +z over
    /// a dark flat background, without fog unless `atmosphere` (the scene's "atmosphere" settings) says otherwise.
    void LoadObjects(const std::string& objects,
                     const std::string& atmosphere = R"({"sky": false, "fogDensity": 0, "heightFogDensity": 0})")
    {
        const std::string scene = R"({"name": "RenderTest", "settings": {"atmosphere": )" + atmosphere +
                                  R"(}, "objects": [
            {"id": "camera", "name": "Camera", "tag": "MainCamera", "position": [0, 2, -8], "rotation": [8, 0, 0],
             "components": [{"type": "Camera", "backgroundColor": [0.05, 0.05, 0.1]}]})" +
                                  std::string(objects.empty() ? "" : ", ") + objects + "]}";
        auto loaded = world.LoadScene(scene);
        ASSERT_TRUE(loaded.ok) << loaded.error;
    }

    /// Draws a frame; `passes` (bits of Render::RenderPass) leaves out the passes it does not name.
    Picture Render(bool debugDraw = false, unsigned passes = Render::RenderPassAll)
    {
        Render::FrameOptions options;
        options.debugDraw = debugDraw;
        options.passes = passes;
        _renderer.Draw(world.engine(), _context->framebuffer(), width, height, options);
        Picture picture{width, height, _context->ReadPixels()};
        // WISTMOOR_TEST_IMAGES=DIR keeps every image a test draws, to look at when one fails.
        if (const char* folder = std::getenv("WISTMOOR_TEST_IMAGES"))
        {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string path = std::string(folder) + "/" + info->name() + "_" + std::to_string(_drawn++) + ".png";
            std::string error;
            Render::WritePng(path, width, height, picture.rgba, error);
        }
        return picture;
    }

    TestWorld world;

private:
    std::unique_ptr<Render::OffscreenContext> _context;
    int _drawn = 0;
    Render::Renderer _renderer;
};

/// Near the camera background of LoadObjects.
inline bool IsBackground(int r, int g, int b)
{
    return r < 25 && g < 25 && b < 40;
}

} // namespace Wistmoor::Testing

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/services/resources.h"
#include "render_fixture.h"
#include "support/input_driver.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

class GameSceneRender : public RenderTest
{
protected:
    GameSceneRender()
        : RenderTest(TestWorld::Options{.loadGameAssets = true})
    {
    }

    /// The camera drawn last, which covers the whole picture; every camera clears to magenta, a colour nothing in
    /// the game is painted, so that what shows the background is told apart from a blue stream.
    Camera* TopCamera()
    {
        std::vector<Camera*> cameras = world.scene().FindObjectsOfType<Camera>();
        std::stable_sort(cameras.begin(), cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
        for (Camera* camera : cameras)
        {
            camera->backgroundColor = Color(1, 0, 1, 1);
        }
        return cameras.empty() ? nullptr : cameras.back();
    }

    /// Pixels that look downward, more than 3 degrees below the horizon, and show nothing but the background: the
    /// void under the level.
    int VoidBelowHorizon(const Picture& picture, const Camera& camera, int& firstX, int& firstY)
    {
        const float slope = std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
        const float aspect = static_cast<float>(picture.width) / static_cast<float>(picture.height);
        const Quaternion rotation = camera.transform().rotation();
        int count = 0;
        for (int y = 0; y < picture.height; ++y)
        {
            for (int x = 0; x < picture.width; ++x)
            {
                const float nx = (2.0f * (static_cast<float>(x) + 0.5f) / static_cast<float>(picture.width)) - 1;
                const float ny = 1 - (2.0f * (static_cast<float>(y) + 0.5f) / static_cast<float>(picture.height));
                const Vector3 ray = (rotation * Vector3(nx * slope * aspect, ny * slope, 1)).normalized();
                const std::uint8_t* p = picture.At(x, y);
                const bool background = p[0] > 250 && p[1] < 5 && p[2] > 250;
                if (ray.y < -0.05f && background && count++ == 0)
                {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        return count;
    }
};

// Each level played along its walkthrough, looked at every second and a half through the camera the rail carries:
// wherever the camera goes, what lies below the horizon is the level or the land around it, never the empty
// background under it.
TEST_F(GameSceneRender, NoCameraAlongTheWalkthroughSeesTheVoidBelowALevel)
{
    world.input().SetScreenSize(1280, 720);
    const std::string resources = Resources::Root();
    InputDriver driver(world);
    for (const char* name : {"prologue", "forest", "memory", "credits"})
    {
        SCOPED_TRACE(name);
        world.engine().sceneManager().LoadScene(name);
        world.StepFrames(1);
        ASSERT_EQ(world.scene().name(), name);
        driver.PlayFile(resources + "/demo/walkthrough/" + name + ".input");
        const float start = world.engine().time().time();
        int worst = 0;
        float worstAt = 0;
        int worstX = 0;
        int worstY = 0;
        for (int look = 0; look < 60 && world.scene().name() == name; ++look)
        {
            world.StepSeconds(1.5f);
            Camera* camera = TopCamera();
            if (camera == nullptr || world.scene().name() != name)
            {
                continue;
            }
            int x = 0;
            int y = 0;
            const int found = VoidBelowHorizon(Render(), *camera, x, y);
            if (found > worst)
            {
                worstX = x;
                worstY = y;
                worst = found;
                worstAt = world.engine().time().time() - start;
            }
        }
        EXPECT_EQ(worst, 0) << "background pixels below the horizon, most at " << worstAt << " s, the first at ("
                            << worstX << ", " << worstY << ") of " << width << " x " << height;
    }
}

} // namespace
} // namespace Wistmoor::Testing

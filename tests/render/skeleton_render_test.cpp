/*
 * Checks that a character's drawn figure follows its animator, by measuring the box around the
 * figure's pixels. Two clips hold the hips at different angles; for each, the test plays the
 * state, steps the world so the pose is sampled, and draws. The shape of the box then tells
 * standing from lying.
 */
#include "platform/animation/animator.h"
#include "platform/assets/asset_store.h"
#include "render_fixture.h"

#include <algorithm>

namespace Wistmoor::Testing
{

// The player's figure is drawn from the pose its animator sampled, through the skeleton beside the player's clips:
// turning the hips a quarter turn about the view axis lays the whole figure on its side.
TEST_F(RenderTest, ACharactersFigureFollowsTheSampledPose)
{
    // Loaded before the scenes, which name the controller as asset:Poses. Each clip has a single
    // key at time 0, so the pose does not depend on how many frames are stepped.
    ASSERT_TRUE(world.LoadAssets(R"({"assets": [
        {"type": "AnimationClip", "name": "Stand", "curves": [{"joint": "Hips", "keys": [[0, 0, 0, 0]]}]},
        {"type": "AnimationClip", "name": "Lie", "curves": [{"joint": "Hips", "keys": [[0, 0, 0, 90]]}]},
        {"type": "AnimatorController", "name": "Poses",
         "layers": [{"defaultState": "Stand", "states": [{"name": "Stand", "clip": "Stand"},
                                                         {"name": "Lie", "clip": "Lie"}]}]}]})"));

    struct Case
    {
        const char* state;
        bool upright;
    };

    for (const Case c : {Case{"Stand", true}, Case{"Lie", false}})
    {
        SCOPED_TRACE(c.state);
        LoadObjects(R"({"id": "sun", "name": "Sun", "rotation": [30, 20, 0],
                        "components": [{"type": "Light", "lightType": "Directional"}]},
                       {"id": "player", "name": "Player", "tag": "Player", "position": [0, 1, -4],
                        "components": [{"type": "Animator", "controller": "asset:Poses"}]})");
        auto* animator = world.scene().FindObjectsOfType<Platform::Animator>().front();
        animator->Play(c.state);
        world.StepFrames(2);
        // Without sampled joints the picture would say nothing about the pose.
        ASSERT_FALSE(animator->pose().joints.empty());
        const Picture image = Render();
        // The box starts inside out, so the first figure pixel sets all four sides; `right` stays
        // -1 if there is none.
        int left = width;
        int right = -1;
        int top = height;
        int bottom = -1;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const std::uint8_t* p = image.At(x, y);
                if (!IsBackground(p[0], p[1], p[2]))
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        ASSERT_GE(right, 0) << "no figure is drawn";
        const int w = right - left;
        const int h = bottom - top;
        // A box 30 wide and 100 high is upright, as 100 is more than 60. One of 60 by 50 fails in
        // both cases, because neither side is twice the other.
        EXPECT_EQ(h > 2 * w, c.upright) << w << " x " << h;
        EXPECT_EQ(w > 2 * h, !c.upright) << w << " x " << h;
    }
}

} // namespace Wistmoor::Testing

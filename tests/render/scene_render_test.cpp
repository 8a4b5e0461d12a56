/*
 * Draws small JSON scenes into an offscreen image and judges each frame by how many pixels pass a
 * colour test, so no stored reference images are needed. A test loads its objects with
 * LoadObjects, steps world frames where particles, animators or input need time to act, then calls
 * Render and counts over the whole image or a rectangle of it. Colours and rectangles are picked
 * so that one source in the scene accounts for a count. Comparisons such as shadow levels or the
 * debug overlay keep the scene loaded and change one setting between draws.
 */
#include "platform/engine/application.h"
#include "platform/input/input.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/render/mesh_renderer.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "render_fixture.h"

#include <cstdlib>

namespace Wistmoor::Testing
{

namespace
{

// Compares ratios as well as a level, because a translucent cone mixes with what lies behind it.
// (100, 40, 40) counts, since 100 is more than 80; a lit grey of (100, 100, 100) and a magenta of
// (230, 25, 230) do not. The minimum of 45 keeps out the dark background, whose red stays under
// 25.
bool Reddish(int r, int g, int b)
{
    return r > 45 && r > 2 * g && r > 2 * b;
}

} // namespace

// An enemy's view: a spot light shining across the view from the left with nothing to light, so any red can only
// come from its translucent cone; a grey cube lit from above stands in the middle.
TEST_F(RenderTest, AnEnemysSpotLightShowsItsConeOverLitGeometry)
{
    // The light stands at x = -6 and is turned 90 degrees to shine along +x. With a range of 5 the
    // cone ends at x = -1, short of the middle of the view, and the checks on the left and right
    // halves below depend on that. Moving the light or raising its range past 6 breaks them.
    LoadObjects(R"(
        {"id": "sun", "name": "Sun", "rotation": [50, 30, 0],
         "components": [{"type": "Light", "lightType": "Directional", "intensity": 1}]},
        {"id": "cube", "name": "Cube", "position": [0, 1, 0],
         "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": {"color": [0.6, 0.6, 0.6]}}]},
        {"id": "eye", "name": "EnemyEye", "position": [-6, 3.5, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Light", "lightType": "Spot", "color": [1, 0.1, 0.1], "intensity": 4,
                         "range": 5, "spotAngle": 50}]})");
    const Picture image = Render();

    // Counts what is not background, to tell a blank frame from a wrong one. The limit is 320 *
    // 180 / 50 = 1152 pixels.
    const int lit = image.Count([](int r, int g, int b) { return !IsBackground(r, g, b); });
    EXPECT_GT(lit, width * height / 50) << "the image is blank";
    // Channels may differ by up to 7, which leaves room for rounding and a slight tint but shuts
    // out the red cone.
    const auto litGrey = [](int r, int g, int b) { return r > 60 && std::abs(r - g) < 8 && std::abs(r - b) < 8; };
    // Looks only at the middle third, columns 106 to 212, over the full height.
    EXPECT_GT(image.Count(litGrey, width / 3, 0, width * 2 / 3, height), 200) << "the cube in the middle is not lit";
    // The cone lies in the upper left quarter.
    EXPECT_GT(image.Count(Reddish, 0, 0, width / 2, height / 2), 100) << "the cone's colour does not appear";
    // Exactly zero over the full height: a red pixel here would mean that the cone reaches past
    // its range or that red light tints other geometry.
    EXPECT_EQ(image.Count(Reddish, width / 2, 0, width, height), 0);
}

// One scene holds something for each of the three passes, told apart by colour and place. It is
// drawn once with all passes to prove that the three are visible, then once per pass with that
// pass switched off. The thing drawn by the missing pass must vanish and the other two must stay.
TEST_F(RenderTest, EachPassSwitchedOffLeavesOutOnlyWhatItDraws)
{
    // A lit cube (opaque), an enemy's cone (transparent) and a magenta panel in the corner (interface).
    LoadObjects(R"(
        {"id": "sun", "name": "Sun", "rotation": [50, 30, 0],
         "components": [{"type": "Light", "lightType": "Directional", "intensity": 1}]},
        {"id": "cube", "name": "Cube", "position": [0, 1, 0],
         "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": {"color": [0.6, 0.6, 0.6]}}]},
        {"id": "eye", "name": "EnemyEye", "position": [-6, 3.5, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Light", "lightType": "Spot", "color": [1, 0.1, 0.1], "intensity": 4,
                         "range": 5, "spotAngle": 50}]},
        {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}],
         "children": [{"id": "panel", "name": "Panel", "components": [{"type": "RectTransform",
          "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0], "sizeDelta": [200, 150]},
          {"type": "Image", "color": [0.9, 0.1, 0.9]}]}]})");
    const auto litGrey = [](int r, int g, int b) { return r > 60 && std::abs(r - g) < 8 && std::abs(r - b) < 8; };
    // Needs strong blue beside strong red, so the red cone cannot count as the panel; Reddish in
    // turn rejects magenta, because its red is not twice its blue.
    const auto magenta = [](int r, int g, int b) { return r > 200 && b > 200 && g < 40; };

    // Pixel counts of one frame, one for each of the three things in the scene.
    struct Shows
    {
        int cube;
        int cone;
        int panel;
    };

    // Draws the loaded scene again with the given pass bits and measures the three things in the
    // same rectangles each time, so counts from different masks can be compared.
    const auto shows = [&](unsigned passes)
    {
        const Picture image = Render(false, passes);
        return Shows{image.Count(litGrey, width / 3, 0, width * 2 / 3, height),
                     image.Count(Reddish, 0, 0, width / 2, height / 2), image.Count(magenta)};
    };
    // The baseline stops the test if something is missing from the full frame. Without it, a count
    // of zero with a pass switched off would prove nothing.
    const Shows all = shows(Render::RenderPassAll);
    ASSERT_GT(all.cube, 200);
    ASSERT_GT(all.cone, 100);
    ASSERT_GT(all.panel, 100);

    // `off` is the pass to leave out; the three flags say what must still be visible without it.
    struct Case
    {
        const char* name;
        unsigned off;
        bool cube;
        bool cone;
        bool panel;
    };

    const Case cases[] = {
        {"opaque", Render::RenderPassOpaque, false, true, true},
        {"transparent", Render::RenderPassTransparent, true, false, true},
        {"interface", Render::RenderPassInterface, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the bits of one pass and keeps the others. The checks ask only for more than
        // zero, since the baseline has already shown that the counts are well above noise.
        const Shows s = shows(Render::RenderPassAll & ~c.off);
        EXPECT_EQ(s.cube > 0, c.cube);
        EXPECT_EQ(s.cone > 0, c.cone);
        EXPECT_EQ(s.panel > 0, c.panel);
    }
}

TEST_F(RenderTest, ShadowsOfTheSunAppearOnlyWhereTheQualityLevelAllowsThem)
{
    // A tall box between the sun (straight above, a little tilted) and the floor under it.
    LoadObjects(R"(
        {"id": "sun", "name": "Sun", "rotation": [80, 0, 0],
         "components": [{"type": "Light", "lightType": "Directional", "intensity": 1, "shadows": "Soft"}]},
        {"id": "floor", "name": "Floor", "position": [0, 0, 0], "scale": [3, 1, 3],
         "components": [{"type": "MeshRenderer", "mesh": "Plane", "material": {"color": [0.8, 0.8, 0.8]}}]},
        {"id": "roof", "name": "Roof", "position": [0, 3, 0], "scale": [4, 0.2, 4],
         "components": [{"type": "MeshRenderer", "mesh": "Cube"}]})");
    // The floor under the roof, seen below it.
    const auto floorBrightness = [&](int level)
    {
        // Only the quality level changes between the two draws; scene, sun and camera stay as
        // loaded, so a difference in brightness comes from the level.
        world.engine().quality().SetQualityLevel(level);
        const Picture image = Render();
        // Samples one pixel in the middle column, 15 rows below the centre row 90. Red alone is
        // enough, as the floor's material is grey. Moving the camera, roof or floor may put
        // something else under this pixel.
        return static_cast<int>(image.At(width / 2, 105)[0]);
    };
    const int unshadowed = floorBrightness(0);
    const int shadowed = floorBrightness(3);
    // Shows that sunlight reaches the floor at level 0, so that the drop asked for next is a real
    // shadow. With 120 unshadowed, the shadowed value must be below 90.
    EXPECT_GT(unshadowed, 80);
    EXPECT_LT(shadowed, unshadowed - 30) << "the roof casts no shadow at level 3";
}

// The floor's top face lies at y = 0 with corners at 15 units along x and z, about 21 units from
// the lamp, whose range is 4. Lighting worked out at the corners and spread over the face
// therefore stays dark, while lighting worked out per pixel gives a bright spot under the lamp.
TEST_F(RenderTest, LightsPastTheQualityLevelsPerPixelCountAreLitPerVertex)
{
    // A lamp just above the middle of one big face: its four corners are out of the lamp's reach, so only per-pixel
    // lighting shows the pool of light.
    LoadObjects(R"(
        {"id": "floor", "name": "Floor", "position": [0, -0.5, 0], "scale": [30, 1, 30],
         "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": {"color": [0.8, 0.8, 0.8]}}]},
        {"id": "lamp", "name": "Lamp", "position": [0, 0.6, 0],
         "components": [{"type": "Light", "lightType": "Point", "intensity": 2, "range": 4}]})");
    // Counts bright pixels at a quality level. The lamp is the scene's only light, so red above
    // 150 marks its pool. The wide gap between the limits, over 500 against under 50, leaves room
    // for differences in rasterisation.
    const auto pool = [&](int level)
    {
        world.engine().quality().SetQualityLevel(level);
        return Render().Count([](int r, int, int) { return r > 150; });
    };
    EXPECT_GT(pool(2), 500) << "one light per pixel at Medium";
    EXPECT_LT(pool(0), 50) << "no per-pixel lights at Very Low";
}

// Runs one scene per kind of drawable and looks for a colour that its data should give. A new kind
// needs a row with its objects and a colour test that the dark background cannot pass.
TEST_F(RenderTest, EachKindOfRenderDataShowsInItsColour)
{
    struct Case
    {
        const char* name;
        const char* objects;
        // A plain function pointer, so the tests in the table must be lambdas without captures.
        bool (*colour)(int r, int g, int b);
    };

    // The colour tests follow the scene data but allow for shading. Yellow particles need blue
    // below half of red: (180, 160, 40) passes, as 40 is less than 90. Terrain needs green more
    // than 15 above the other channels, so an untextured grey surface fails. The figure needs red
    // more than 25 above the others, and the interface test further down reuses that rule.
    const Case cases[] = {
        {"emission", R"({"id": "glow", "name": "Glow", "position": [0, 2, 0], "components": [{"type": "MeshRenderer",
            "mesh": "Sphere", "material": {"color": [0, 0, 0], "colors": {"_Emission": [0.1, 0.9, 0.1]}}}]})",
         [](int r, int g, int b) { return g > 150 && r < 60 && b < 60; }},
        {"particles", R"({"id": "fx", "name": "Fireflies", "position": [0, 1, 0], "rotation": [-90, 0, 0],
            "components": [{"type": "ParticleSystem", "startColor": [1, 0.9, 0.1], "startSpeed": 1, "startSize": 0.6,
            "rateOverTime": 60, "startLifetime": 4}]})",
         [](int r, int g, int b) { return r > 90 && g > 80 && b < r / 2; }},
        {"terrain", R"({"id": "ground", "name": "Ground", "position": [-10, 0, -2], "components": [{"type": "Terrain",
            "size": [20, 2, 20], "resolution": 3, "heights": [0, 0, 0, 0, 0.5, 0, 0, 0, 0],
            "layers": [{"diffuseTexture": "Textures/Grass_01"}], "drawTreesAndFoliage": false}]},
           {"id": "sun", "name": "Sun", "rotation": [60, 0, 0], "components": [{"type": "Light",
            "lightType": "Directional"}]})",
         [](int r, int g, int b) { return g > 60 && g > r + 15 && g > b + 15; }},
        {"standing figure of an animator without a mesh", R"({"id": "guard", "name": "Guard", "position": [0, 0, 0],
            "components": [{"type": "Animator"}]}, {"id": "sun", "name": "Sun", "rotation": [30, 20, 0],
            "components": [{"type": "Light", "lightType": "Directional"}]})",
         [](int r, int g, int b) { return r > 50 && r > g + 25 && r > b + 25; }},
        {"interface image", R"({"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}],
            "children": [{"id": "panel", "name": "Panel", "components": [{"type": "RectTransform",
            "sizeDelta": [300, 200]}, {"type": "Image", "color": [0.9, 0.1, 0.9]}]}]})",
         [](int r, int g, int b) { return r > 200 && b > 200 && g < 40; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadObjects(c.objects);
        // Particles are emitted over time, so a frame drawn straight after loading could hold
        // none. The other kinds are stepped the same way.
        world.StepFrames(30);
        const Picture image = Render();
        EXPECT_GT(image.Count(c.colour), 40);
    }
}

// A fade overlay animates its image; it is part of the interface, not a character standing in the world.
TEST_F(RenderTest, AnAnimatedInterfaceElementDrawsNoFigure)
{
    // The animator again has no mesh, but here it sits on a RectTransform under a Canvas. The sun
    // is present so that a figure drawn by mistake would be lit and therefore counted.
    LoadObjects(R"({"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"id": "fade", "name": "FadeBlack", "components": [{"type": "RectTransform"},
        {"type": "Animator"}]}]}, {"id": "sun", "name": "Sun", "rotation": [30, 20, 0],
        "components": [{"type": "Light", "lightType": "Directional"}]})");
    world.StepFrames(30);
    // Uses the same colour test as the standing figure in the test above, so zero means that this
    // figure is absent and not merely dimmer than a different limit.
    EXPECT_EQ(Render().Count([](int r, int g, int b) { return r > 50 && r > g + 25 && r > b + 25; }), 0);
}

// The base colour is black and the scene has no light, so what shows on the cube is its emission.
// Shifting the emission map must therefore change the picture.
TEST_F(RenderTest, AScrollingEmissionOffsetMovesTheGlow)
{
    LoadObjects(R"({"id": "glow", "name": "Glow", "position": [0, 2, 0], "components": [{"type": "MeshRenderer",
        "mesh": "Cube", "material": {"color": [0, 0, 0], "colors": {"_Emission": [1, 0.8, 0.2]},
        "textures": {"_EmissionMap": "glow"}, "scales": {"_EmissionMap": [2, 2]}}}]})");
    const Picture before = Render();
    auto* renderer = world.scene().FindObjectsOfType<Platform::MeshRenderer>().front();
    // Changes the material of the live component without reloading or stepping a frame, which
    // leaves the offset as the only difference between the two images.
    renderer->material().SetTextureOffset("_EmissionMap", {0.25f, 0});
    const Picture after = Render();
    int changed = 0;
    // Steps four bytes at a time and compares red only. A change from 200 to 170 counts; one of 20
    // or less does not, so small rounding differences are ignored.
    for (std::size_t i = 0; i < before.rgba.size(); i += 4)
    {
        changed += std::abs(int{before.rgba[i]} - int{after.rgba[i]}) > 20 ? 1 : 0;
    }
    EXPECT_GT(changed, 200);
}

TEST_F(RenderTest, TextIsDrawnAndCanvasGroupAlphaFadesIt)
{
    struct Case
    {
        float alpha;
        bool visible;
    };

    // Both alphas use the same text and layout. The first case proves that the text is drawn at
    // all, which gives the exact zero of the second its meaning.
    for (const Case c : {Case{1, true}, Case{0, false}})
    {
        SCOPED_TRACE(c.alpha);
        // The alpha is spliced into the JSON as a number, such as 1.000000.
        LoadObjects(R"({"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"},
            {"type": "CanvasGroup", "alpha": )" +
                    std::to_string(c.alpha) + R"(}], "children": [{"id": "title", "name": "Title",
            "components": [{"type": "RectTransform", "sizeDelta": [1000, 300]},
            {"type": "Text", "text": "New game", "fontSize": 160, "alignment": "MiddleCenter"}]}]})");
        const Picture image = Render();
        const int white = image.Count([](int r, int g, int b) { return r > 200 && g > 200 && b > 200; });
        if (c.visible)
        {
            EXPECT_GT(white, 300);
        }
        else
        {
            EXPECT_EQ(white, 0);
        }
    }
}

TEST_F(RenderTest, TheFocusedButtonIsFramedWhileAPadDrivesTheMenu)
{
    // The layout in the image's own pixels: a 100 × 50 button in the middle, framed 4 px out by a 3 px line.
    Platform::Input& input = *world.engine().GetSystem<Platform::Input>();
    // Set to the image's size before the scene is loaded, because the pixel rectangles below hold
    // only if the layout uses a 320 x 180 screen.
    input.SetScreenSize(width, height);
    LoadObjects(R"({"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [0, 0]}],
        "children": [{"id": "play", "name": "Play", "components": [{"type": "RectTransform", "sizeDelta": [100, 50]},
        {"type": "Image", "color": [0.1, 0.1, 0.3]}, {"type": "Button"}]}]})");
    const auto gold = [](int r, int g, int b) { return r > 200 && g > 150 && g < 230 && b < 120; };
    world.StepFrames(1);
    EXPECT_EQ(Render().Count(gold), 0) << "no frame for a touch player";

    // The device is only queued here; the step that follows lets the engine take it in before the
    // next draw.
    input.QueueDevice(Platform::InputDevice::Gamepad);
    world.StepFrames(1);
    const Picture image = Render();
    // Image rows run down; the button spans x 110..210 and rows 65..115.
    const int inside = image.Count(gold, 110, 65, 210, 115);
    // The button's rectangle grown by 10 px on each side. A line of 3 px placed 4 px out ends 7 px
    // from the button, inside that margin.
    const int ring = image.Count(gold, 100, 55, 220, 125);
    EXPECT_EQ(inside, 0) << "the frame leaves the button itself as it is";
    // 2 * (120 + 70) is the outline of the searched rectangle, 380 px; times 2 px of thickness
    // this asks for more than 760 gold pixels.
    EXPECT_GT(ring, 2 * (120 + 70) * 2) << "a closed frame, at least 2 px thick all round";
    EXPECT_EQ(image.Count(gold), ring) << "nothing gold outside the frame";
}

TEST_F(RenderTest, TheDebugOverlayDrawsTheNavigationMeshWayPointsAndAgentPaths)
{
    // The floor's top is at y = 0 and spans x from -6 to 6 and z from -2 to 10, so the agent's
    // start and its destination both lie on it. None of these objects has a renderer, which keeps
    // the plain frame free of the overlay's colours.
    LoadObjects(R"({"id": "floor", "name": "Floor", "position": [0, -0.5, 4],
        "components": [{"type": "BoxCollider", "size": [12, 1, 12], "walkable": true}]},
        {"id": "rail", "name": "Rail", "position": [-3, 1, 0],
         "components": [{"type": "Track", "wayPoints": [[0, 0, 0], [3, 1, 0], [6, 0, 0]]}]},
        {"id": "guard", "name": "Guard", "position": [-4, 0, 6], "components": [{"type": "NavMeshAgent"}]})");
    auto* agent = world.scene().FindObjectsOfType<Platform::NavMeshAgent>().front();
    // Must succeed before drawing, since an agent without a route has no path to show.
    ASSERT_TRUE(agent->SetDestination({4, 0, 1}));
    world.StepFrames(2);

    struct Case
    {
        const char* name;
        bool (*colour)(int r, int g, int b);
    };

    // The three colour tests exclude one another: the mesh needs red below 90, the others red
    // above 150, and these two are split by blue below 80 or above 130.
    const Case cases[] = {
        {"mesh", [](int r, int g, int b) { return b > 120 && g > 100 && r < 90; }},
        {"way points", [](int r, int g, int b) { return r > 150 && g > 120 && b < 80; }},
        {"agent path", [](int r, int g, int b) { return r > 150 && b > 130 && g < 110; }},
    };
    // Both frames show the same moment, as no step lies between them. A colour missing from the
    // first and present in the second can only come from the overlay.
    const Picture plain = Render(false);
    const Picture overlay = Render(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plain.Count(c.colour), 0);
        EXPECT_GT(overlay.Count(c.colour), 30);
    }
}

} // namespace Wistmoor::Testing

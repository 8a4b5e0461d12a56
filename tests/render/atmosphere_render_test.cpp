/*
 * Renders small scenes written as JSON strings and judges the pictures by colour sums and pixel
 * counts instead of comparing them with stored images. Each test passes objects, and sometimes an
 * atmosphere object, to LoadObjects, calls Render for a Picture and then reads pixels from it.
 * Thresholds are mostly relative, one render against another or one row against another, so exact
 * shades may change without failing a test. A reference picture therefore has to be taken under
 * the same settings as the picture it is compared with.
 */
#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "render_fixture.h"

#include <string>
#include <vector>

namespace Wistmoor::Testing
{

namespace
{

// The sum of red, green and blue, from 0 for black to 765 for white; a fourth byte, if the pixel
// has one, is not read. All thresholds on brightness below are on this scale, not 0 to 255.
int Brightness(const std::uint8_t* p)
{
    return int{p[0]} + int{p[1]} + int{p[2]};
}

// A long pale floor under a moon high in the sky, far beyond the camera's fog range.
const char* const longFloor = R"(
    {"id": "moon", "name": "Moon", "rotation": [70, 20, 0],
     "components": [{"type": "Light", "lightType": "Directional", "intensity": 1.2}]},
    {"id": "floor", "name": "Floor", "position": [0, -0.5, 60], "scale": [60, 1, 140],
     "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": {"color": [0.8, 0.8, 0.8]}}]})";

} // namespace

TEST_F(RenderTest, TheSkyIsAGradientWithTheMoonInIt)
{
    // The moon behind the camera, then a little above the horizon ahead of it.
    LoadObjects(R"({"id": "moon", "name": "Moon", "rotation": [30, 0, 0],
                    "components": [{"type": "Light", "lightType": "Directional", "intensity": 1}]})",
                "{}");
    const Picture sky = Render();
    // Row 0 is the top of the picture, so the two samples lie in the same middle column, one at
    // the upper edge and one a third of the way down.
    const int zenith = Brightness(sky.At(width / 2, 0));
    const int horizon = Brightness(sky.At(width / 2, height / 3));
    EXPECT_GT(horizon, zenith + 30) << "the sky is one flat colour";
    EXPECT_GT(sky.At(width / 2, 0)[2], sky.At(width / 2, 0)[0]) << "the night sky is blue above";
    // A sum above 600 means the channels average over 200, which the moon reaches and the plain
    // sky must not.
    EXPECT_EQ(sky.Count([](int r, int g, int b) { return r + g + b > 600; }), 0) << "a moon behind the camera";

    LoadObjects(R"({"id": "moon", "name": "Moon", "rotation": [10, 180, 0],
                    "components": [{"type": "Light", "lightType": "Directional", "intensity": 1}]})",
                "{}");
    EXPECT_GT(Render().Count([](int r, int g, int b) { return r + g + b > 600; }), 10) << "no moon in the sky";
}

TEST_F(RenderTest, FogDarkensTheFarFloorAndLeavesTheNearOne)
{
    struct Case
    {
        const char* name;
        const char* atmosphere;
    };

    // Each case sets the other fog's density to 0, so a failure belongs to one kind of fog, and
    // both turn the sky off.
    const Case cases[] = {
        {"distance fog", R"({"sky": false, "fogDensity": 0.05, "heightFogDensity": 0})"},
        {"height fog", R"({"sky": false, "fogDensity": 0, "heightFogDensity": 0.3, "heightFogBase": 0})"},
    };
    LoadObjects(longFloor);
    const Picture clear = Render();
    // The floor a little under the horizon (tens of units away), and the floor right in front of the camera.
    int horizonRow = 0;
    // Scans down the middle column for the first pixel with a sum of 300 or more. The bound is
    // tested first, so At is never asked for row `height`; if no floor is found, farRow becomes
    // height + 3 and the assertion below stops the test before that row is read.
    while (horizonRow < height && Brightness(clear.At(width / 2, horizonRow)) < 300)
    {
        ++horizonRow;
    }
    const int farRow = horizonRow + 3;
    const int nearRow = height - 3;
    ASSERT_LT(farRow, nearRow) << "no floor in view";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoadObjects(longFloor, c.atmosphere);
        const Picture foggy = Render();
        // With a clear sum of 480, for example, the fogged far pixel must be below 420, while a
        // near pixel of 480 must stay above 360.
        EXPECT_LT(Brightness(foggy.At(width / 2, farRow)), Brightness(clear.At(width / 2, farRow)) - 60);
        EXPECT_GT(Brightness(foggy.At(width / 2, nearRow)), Brightness(clear.At(width / 2, nearRow)) * 3 / 4);
    }
}

TEST_F(RenderTest, TheChildCastsAShadowMapShadowAtHighAndABlobAtLow)
{
    // The moon low on the right: the shadow map throws the child's shadow to the left of her feet, the blob lies
    // right under them.
    const std::string moon = R"({"id": "moon", "name": "Moon", "rotation": [40, -90, 0],
        "components": [{"type": "Light", "lightType": "Directional", "intensity": 1.2, "shadows": "Soft"}]},
        {"id": "floor", "name": "Floor", "position": [0, -0.5, 0], "scale": [20, 1, 20],
         "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": {"color": [0.35, 0.35, 0.35]}}]})";
    const std::string child = R"(, {"id": "child", "name": "Child", "tag": "Player", "position": [0, 0, -3],
        "components": [{"type": "Animator"}]})";

    struct Case
    {
        const char* name;
        int level;
        bool leftOfFeet;
    };

    for (const Case c : {Case{"shadow map at High", 3, true}, Case{"blob at Low", 1, false}})
    {
        SCOPED_TRACE(c.name);
        // Set before both renders, so the empty and the populated picture share one quality level
        // and differ only by the child.
        world.engine().quality().SetQualityLevel(c.level);
        LoadObjects(moon);
        const Picture empty = Render();
        LoadObjects(moon + child);
        const Picture withChild = Render();
        // Pixels the child darkens on the grey floor (her pale figure only brightens it), left of her and around her.
        int left = 0;
        int around = 0;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                // Comparing the same pixel in both pictures cancels the floor's own shading. A
                // drop of 40 or less is ignored; darker pixels more than 12 columns left of the
                // centre count as `left`, all others as `around`.
                if (Brightness(withChild.At(x, y)) < Brightness(empty.At(x, y)) - 40)
                {
                    (x < width / 2 - 12 ? left : around) += 1;
                }
            }
        }
        EXPECT_GT(left + around, 30) << "no shadow under the child";
        // Checks both directions: the shadow map needs at least 21 pixels on the left, and the
        // blob may have at most 20 there.
        EXPECT_EQ(left > 20, c.leftOfFeet) << left << " left of her, " << around << " around her";
    }
}

TEST_F(RenderTest, AnAtmosphereValueOfTheWrongKindIsNamedAndTheDefaultNightIsDrawn)
{
    struct Case
    {
        const char* atmosphere;
        const char* named;
    };

    // The first three break a single key, by type, by sign and by having two components, and the
    // message must name that key; the last is an array in place of the whole object.
    const Case cases[] = {
        {R"({"fogDensity": "thick"})", "\"atmosphere\".fogDensity"},
        {R"({"heightFogDensity": -1})", "\"atmosphere\".heightFogDensity"},
        {R"({"zenith": [0.1, 0.2]})", "\"atmosphere\".zenith"},
        {R"([1, 2])", "\"atmosphere\" must be an object"},
    };
    std::vector<std::string> warnings;
    Platform::Log::SetStderrEnabled(false);
    const int hook = Platform::Log::AddHook(
        [&](const std::string& message, const std::string&, Platform::LogType type)
        {
            if (type == Platform::LogType::Warning)
            {
                warnings.push_back(message);
            }
        });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.atmosphere);
        // Drops what the previous case logged, so the count of exactly one below covers this
        // case's load and render alone.
        warnings.clear();
        LoadObjects("", c.atmosphere);
        const Picture sky = Render();
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.named), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("scene \"TestScene\""), std::string::npos)
            << "the scene is not named: " << warnings[0];
        // The default sky is drawn: not the fixture's flat background.
        EXPECT_GT(sky.Count([](int r, int g, int b) { return !IsBackground(r, g, b); }), width * height / 2);
    }
    Platform::Log::RemoveHook(hook);
    Platform::Log::SetStderrEnabled(true);
}

} // namespace Wistmoor::Testing

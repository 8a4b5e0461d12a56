#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "render_fixture.h"
#include "ui/ui_menu.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// The main menu drawn offscreen at a screen size, page by page.
class MenuPictures
{
public:
    MenuPictures(int width, int height)
        : _width(width)
        , _height(height)
    {
        std::string error;
        _context = Render::OffscreenContext::Create(width, height, error);
        if (_context == nullptr)
        {
            skipped = "no offscreen OpenGL here (" + error + ")";
            return;
        }
        EXPECT_TRUE(_renderer.Initialize(error)) << error;
        world.input().SetScreenSize(width, height);
        const SceneLoadResult loaded = world.engine().sceneManager().LoadSceneNow(0);
        EXPECT_TRUE(loaded.ok) << loaded.error;
        world.StepSeconds(4); // the splash has faded and the main page shows
    }

    ~MenuPictures()
    {
        if (_context != nullptr)
        {
            _renderer.Shutdown();
        }
    }

    MenuPictures(const MenuPictures&) = delete;
    MenuPictures& operator=(const MenuPictures&) = delete;

    void ShowPage(int page)
    {
        world.scene().Find("MenuCanvas")->GetComponent<UIMenu>()->ChangeMenu(page);
        world.StepSeconds(3);
    }

    Picture Draw(const std::string& name)
    {
        _renderer.Draw(world.engine(), _context->framebuffer(), _width, _height, Render::FrameOptions{});
        Picture picture{_width, _height, _context->ReadPixels()};
        // WISTMOOR_TEST_IMAGES=DIR keeps the pictures, to look at.
        if (const char* folder = std::getenv("WISTMOOR_TEST_IMAGES"))
        {
            std::string error;
            Render::WritePng(std::string(folder) + "/menu_" + std::to_string(_width) + "x" + std::to_string(_height) +
                                 "_" + name + ".png",
                             _width, _height, picture.rgba, error);
        }
        return picture;
    }

    /// Image pixels (y down) of a screen rectangle (y up), shrunk by `inset` on every side.
    struct Box
    {
        int x0, y0, x1, y1;
    };

    Box ImageBox(const ScreenRect& r, int inset = 0) const
    {
        return Box{static_cast<int>(r.x) + inset, _height - static_cast<int>(r.y + r.height) + inset,
                   static_cast<int>(r.x + r.width) - inset, _height - static_cast<int>(r.y) - inset};
    }

    bool OnScreen(const ScreenRect& r) const
    {
        return r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= _width + 0.5f && r.y + r.height <= _height + 0.5f;
    }

    TestWorld world{TestWorld::Options{.loadGameAssets = true}};
    std::string skipped;

private:
    int _width;
    int _height;
    std::unique_ptr<Render::OffscreenContext> _context;
    Render::Renderer _renderer;
};

bool ButtonFill(int r, int g, int b)
{
    return r < 70 && g < 80 && b < 100 && b > r + 10;
}

/// A button that takes no press: greyed.
bool GreyedFill(int r, int g, int b)
{
    return r < 90 && g < 90 && b < 90 && std::abs(r - b) < 20;
}

/// Letters: white, or grey on a button that takes no press.
bool Label(int r, int g, int b)
{
    return r > 90 && g > 90 && b > 90;
}

bool SliderFill(int r, int g, int b)
{
    return r > 180 && g > 140 && g < 200 && b < 120;
}

bool SliderHandle(int r, int g, int b)
{
    return r > 230 && g > 225 && b > 200 && b < 235;
}

} // namespace

// Every page of the main menu at a phone's 16:9 and 21:9, a tablet's 4:3 and a short window: each button of the page
// lies on the screen and shows its fill and its label, the title sits in the middle, the options' sliders show their
// track, fill and handle, and the chosen language and quality are marked.
TEST(MenuScreenshots, EveryPageShowsWholeAtPhoneAndTabletSizes)
{
    struct Size
    {
        int width, height;
    };

    const char* const pages[] = {"MainPanel", "OptionsPanel", "CreditsPanel"};
    for (const Size size : {Size{1280, 720}, Size{2400, 1080}, Size{1024, 768}, Size{1280, 400}})
    {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        MenuPictures menu(size.width, size.height);
        if (!menu.skipped.empty())
        {
            GTEST_SKIP() << menu.skipped;
        }
        for (int page = 0; page < 3; ++page)
        {
            SCOPED_TRACE(pages[page]);
            if (page > 0)
            {
                // Pages are reached from the main one, as the buttons go.
                menu.ShowPage(0);
                menu.ShowPage(page);
            }
            if (GameObject* music = menu.world.scene().Find("MusicSlider"))
            {
                Slider& slider = *music->GetComponent<Slider>();
                slider.SetValueWithoutNotify((slider.minValue + slider.maxValue) / 2);
            }
            const Picture picture = menu.Draw(pages[page]);
            GameObject* panel = menu.world.scene().Find(pages[page]);
            ASSERT_NE(panel, nullptr);
            ASSERT_GE(CanvasGroup::EffectiveAlpha(*panel), 0.99f);
            for (Button* button : panel->GetComponentsInChildren<Button>())
            {
                SCOPED_TRACE(button->name());
                const ScreenRect r = button->rectTransform()->screenRect();
                EXPECT_TRUE(menu.OnScreen(r)) << r.x << ", " << r.y << " " << r.width << " x " << r.height;
                const MenuPictures::Box box = menu.ImageBox(r, 5);
                const int area = (box.x1 - box.x0) * (box.y1 - box.y0);
                const bool greyed = !button->IsInteractable() && !button->chosen;
                EXPECT_GT(picture.Count(greyed ? GreyedFill : ButtonFill, box.x0, box.y0, box.x1, box.y1), area / 2)
                    << "its fill";
                EXPECT_GT(picture.Count(Label, box.x0, box.y0, box.x1, box.y1), 20) << "its label";
            }
            for (Slider* slider : panel->GetComponentsInChildren<Slider>())
            {
                SCOPED_TRACE(slider->name());
                const ScreenRect r = slider->rectTransform()->screenRect();
                EXPECT_TRUE(menu.OnScreen(r));
                const MenuPictures::Box box = menu.ImageBox(r);
                const int fill = picture.Count(SliderFill, box.x0, box.y0, box.x1, box.y1);
                EXPECT_GT(fill, 0) << "its fill";
                EXPECT_GT(picture.Count(SliderHandle, box.x0, box.y0, box.x1, box.y1), 0) << "its handle";
                if (slider->name() == "MusicSlider")
                {
                    // Half way: the fill reaches the middle of the track and no further.
                    const int middle = (box.x0 + box.x1) / 2;
                    EXPECT_GT(picture.Count(SliderFill, box.x0, box.y0, middle - 2, box.y1), 0);
                    EXPECT_EQ(picture.Count(SliderFill, middle + 2, box.y0, box.x1, box.y1), 0);
                }
            }
            for (Selectable* option : panel->GetComponentsInChildren<Selectable>())
            {
                if (option->chosen)
                {
                    SCOPED_TRACE(option->name());
                    const MenuPictures::Box box = menu.ImageBox(option->rectTransform()->screenRect());
                    EXPECT_GT(picture.Count(SliderFill, box.x0, box.y0, box.x0 + 2, box.y1), 0) << "its mark";
                }
            }
        }
        // The title's letters are centred on the screen.
        const Picture main = [&]
        {
            menu.ShowPage(0);
            return menu.Draw("title");
        }();
        const MenuPictures::Box title =
            menu.ImageBox(menu.world.scene().Find("Title")->GetComponent<RectTransform>()->screenRect());
        long sum = 0;
        long count = 0;
        for (int y = title.y0; y < title.y1; ++y)
        {
            for (int x = title.x0; x < title.x1; ++x)
            {
                const std::uint8_t* p = main.At(x, y);
                if (p[0] > 200 && p[1] > 200 && p[2] > 200)
                {
                    sum += x;
                    ++count;
                }
            }
        }
        ASSERT_GT(count, 100);
        EXPECT_NEAR(static_cast<double>(sum) / static_cast<double>(count), size.width / 2.0, size.width * 0.02);
    }
}

} // namespace Wistmoor::Testing

/*
 * Drives the interface through queued touches, presses by name and direct calls, and checks which
 * element reacts, what it reports and where layout puts it. The Interface fixture loads one scene
 * whose response lists call a UiProbe, so a test acts, steps frames and then counts what the probe
 * received. Queued input takes effect when a frame is stepped, while ElementAt and PressByName
 * answer at once. The later tests build bare canvases instead and compare computed rectangles.
 * Screen coordinates grow to the right and upward from the bottom left corner.
 */
#include "platform/input/input.h"
#include "platform/reflection/type_registry.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace Wistmoor;
using namespace Wistmoor::Platform;

namespace
{

/// Records the calls the interface makes through response lists.
class UiProbe : public Component
{
public:
    int clicks = 0;
    // One entry for each notification, so the size counts how often the list fired and the entries
    // show with what.
    std::vector<float> values;

    void Clicked() { ++clicks; }

    void ValueChanged(float v) { values.push_back(v); }

    static void Reflect(Reflector& r)
    {
        // The scene's "call" entries name these methods, so the strings here and in the JSON must
        // agree.
        r.Method("Clicked", &UiProbe::Clicked);
        r.Method("ValueChanged", &UiProbe::ValueChanged);
    }
};

WISTMOOR_REGISTER_COMPONENT(UiProbe);

/// A 1280x720 screen with one canvas; elements are 200x100 pixels centred on the screen unless placed otherwise.
class Interface : public ::testing::Test
{
protected:
    // The second load, in the message, runs only when the first has failed, and is there to fetch
    // the error text.
    void SetUp() override { ASSERT_TRUE(w.LoadScene(sceneText).ok) << w.LoadScene(sceneText).error; }

    Input& input() { return *w.engine().GetSystem<Input>(); }

    // Press and lift are given a frame each, so the interface sees the finger down before it sees
    // it go up. The lift is at the same point, which makes it a complete press.
    void Tap(Vector2 at, int finger = 0)
    {
        input().QueueTouch(finger, TouchPhase::Began, at);
        w.StepFrames(1);
        input().QueueTouch(finger, TouchPhase::Ended, at);
        w.StepFrames(1);
    }

    template <class T>
    T& Get(const char* name)
    {
        // Both pointers are dereferenced unchecked: the name must exist in the scene and the
        // object must carry a T.
        return *w.scene().Find(name)->GetComponent<T>();
    }

    UiProbe& probe() { return Get<UiProbe>("Probe"); }

    Testing::TestWorld w;
    // With the centre at (640, 360), "Low" covers x 540 to 740 and y 310 to 410, "High" x 690 to
    // 890, and the slider y 150 to 170. "Skip" hangs in the top right corner of a canvas with a
    // higher sorting order. All three buttons call the same Clicked, so a test that must tell them
    // apart adds a listener of its own.
    const char* sceneText = R"({ "objects": [
        { "id": "probe", "name": "Probe", "components": [ { "type": "UiProbe" } ] },
        { "id": "canvas", "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
            { "id": "low", "name": "Low", "components": [
                { "type": "RectTransform", "sizeDelta": [200, 100] },
                { "type": "Button", "onClick": [ { "target": "obj:probe/UiProbe", "call": "Clicked" } ] } ] },
            { "id": "high", "name": "High", "components": [
                { "type": "RectTransform", "sizeDelta": [200, 100], "anchoredPosition": [150, 0] },
                { "type": "Button", "interactable": false,
                  "onClick": [ { "target": "obj:probe/UiProbe", "call": "Clicked" } ] } ] },
            { "id": "slider", "name": "Volume", "components": [
                { "type": "RectTransform", "sizeDelta": [200, 20], "anchoredPosition": [0, -200] },
                { "type": "Slider", "minValue": 0, "maxValue": 10, "value": 5,
                  "onValueChanged": [ { "target": "obj:probe/UiProbe", "call": "ValueChanged" } ] } ] } ] },
        { "id": "overlay", "name": "Overlay", "components": [
            { "type": "Canvas", "sortingOrder": 5 }, { "type": "CanvasGroup", "alpha": 0.5 } ], "children": [
            { "id": "skip", "name": "Skip", "components": [
                { "type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                  "sizeDelta": [100, 50] },
                { "type": "Button", "onClick": [ { "target": "obj:probe/UiProbe", "call": "Clicked" } ] } ],
              "children": [ { "id": "label", "name": "Label", "components": [
                { "type": "Text", "text": "Skip", "color": [1, 1, 1, 0.8] } ] } ] } ] } ] })";
};

TEST_F(Interface, PressOnAnInteractableButtonRunsItsClickListOnce)
{
    Tap({540, 360}); // left part of "Low", clear of "High"
    EXPECT_EQ(probe().clicks, 1);
    // Idle frames after the lift must not repeat the click.
    w.StepFrames(5);
    EXPECT_EQ(probe().clicks, 1);
}

TEST_F(Interface, PressOnANonInteractableButtonDoesNothingAndBlocksTheOneBeneath)
{
    // "High" overlaps "Low" from x 690 to 740 and draws over it, being the later sibling.
    Tap({720, 360});
    EXPECT_EQ(probe().clicks, 0);
    // The same point now reaches "High", which shows that it was the switched-off button, not a
    // miss, that held back the first press.
    Get<Button>("High").SetInteractable(true);
    Tap({720, 360});
    EXPECT_EQ(probe().clicks, 1);
}

TEST_F(Interface, TopmostElementWinsByCanvasOrderThenHierarchy)
{
    auto& skip = Get<Button>("Skip");
    int skipClicks = 0;
    skip.AddListener([&] { ++skipClicks; });
    // Move "Skip" over "Low": the overlay canvas sorts above, so it takes the press.
    Get<RectTransform>("Skip").SetScreenPosition({700, 400});
    // The position set above is that of the pivot, the top right corner, so "Skip" covers x 600 to
    // 700 and y 350 to 400. This point lies on both buttons.
    Tap({650, 370});
    EXPECT_EQ(skipClicks, 1);
    EXPECT_EQ(probe().clicks, 1); // Skip's own list
    EXPECT_EQ(w.engine().GetSystem<UISystem>()->ElementAt({650, 370}), &skip);
    // Inside "Low" but left of and below "Skip", so the higher canvas takes only the points its
    // elements cover.
    EXPECT_EQ(w.engine().GetSystem<UISystem>()->ElementAt({560, 330}), &Get<Button>("Low"));
}

TEST_F(Interface, PressCompletesOnlyWhenLiftedOverTheSameElement)
{
    input().QueueTouch(3, TouchPhase::Began, {540, 360});
    w.StepFrames(1);
    input().QueueTouch(3, TouchPhase::Moved, {100, 100});
    w.StepFrames(1);
    // The finger went down on "Low" but lifts over empty screen, so the press is dropped.
    input().QueueTouch(3, TouchPhase::Ended, {100, 100});
    w.StepFrames(1);
    EXPECT_EQ(probe().clicks, 0);

    // Down and up queued together still make a whole press.
    input().QueueTouch(4, TouchPhase::Began, {540, 360});
    input().QueueTouch(4, TouchPhase::Ended, {540, 360});
    w.StepFrames(2);
    EXPECT_EQ(probe().clicks, 1);
}

TEST_F(Interface, TouchesOverElementsStayVisibleToTheGame)
{
    input().QueueTouch(0, TouchPhase::Began, {540, 360});
    w.StepFrames(1);
    ASSERT_EQ(input().touchCount(), 1);
    // The interface reacts to the touch without removing it from the input that game code reads.
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(input().primaryPressedThisFrame());
}

TEST_F(Interface, SliderPressSetsTheValueUnderThePointerAndFiresOnce)
{
    // The slider spans x 540..740; 75% along is 690.
    Tap({690, 160});
    auto& slider = Get<Slider>("Volume");
    // (690 - 540) / 200 is 0.75 of a range from 0 to 10.
    EXPECT_FLOAT_EQ(slider.value(), 7.5f);
    // Press and lift together notify once; the lift does not report the unchanged value again.
    ASSERT_EQ(probe().values.size(), 1u);
    EXPECT_FLOAT_EQ(probe().values[0], 7.5f);

    // Dragging follows the finger; setting the same value again fires nothing.
    input().QueueTouch(1, TouchPhase::Began, {740, 160});
    w.StepFrames(1);
    // 900 lies far outside the slider, but the drag keeps hold of it and the value stays at the
    // maximum, so nothing fires.
    input().QueueTouch(1, TouchPhase::Moved, {900, 160});
    w.StepFrames(1);
    EXPECT_FLOAT_EQ(slider.value(), 10.0f);
    slider.SetValue(10);
    EXPECT_EQ(probe().values.size(), 2u);
    slider.SetValueWithoutNotify(2);
    // The value does change to 2 here, but the list is not run.
    EXPECT_EQ(probe().values.size(), 2u);
}

TEST_F(Interface, SliderValuesStayInRange)
{
    auto& slider = Get<Slider>("Volume");

    struct Case
    {
        float set;
        bool whole;
        float expected;
        const char* name;
    };

    const Case cases[] = {
        {-3, false, 0, "below the range"},
        {12, false, 10, "above the range"},
        {std::numeric_limits<float>::quiet_NaN(), false, 0, "not a number"},
        {3.6f, true, 4, "whole numbers round"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before SetValue, because the rounding is applied to the value as it is written.
        slider.wholeNumbers = c.whole;
        slider.SetValue(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.expected);
    }
}

TEST_F(Interface, CanvasGroupAlphaIsClampedOnEveryWriteAndInheritedByChildren)
{
    auto& group = Get<CanvasGroup>("Overlay");

    struct Case
    {
        float set;
        float expected;
        const char* name;
    };

    const Case cases[] = {
        {0.25f, 0.25f, "inside"},
        {-0.05f, 0, "below zero"},
        {1.05f, 1, "above one"},
        {std::numeric_limits<float>::quiet_NaN(), 0, "not a number"},
    };
    const FloatPropertyInfo* property = TypeRegistry::Instance().Of(group)->FindFloatProperty("alpha");
    // Stops the test before the pointer is used if the property is not registered under this name.
    ASSERT_NE(property, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        group.SetAlpha(c.set);
        EXPECT_FLOAT_EQ(group.alpha(), c.expected);
        property->set(group, c.set); // an animation clip writes through the same clamp
        EXPECT_FLOAT_EQ(property->get(group), c.expected);
    }

    // A nested group multiplies; the label's own alpha multiplies too.
    group.SetAlpha(0.5f);
    auto& inner = w.scene().Find("Skip")->AddComponent<CanvasGroup>();
    inner.SetAlpha(0.5f);
    // The groups on "Overlay" and "Skip" give 0.5 * 0.5 = 0.25, and the label's own 0.8 brings the
    // drawn alpha to 0.2.
    EXPECT_FLOAT_EQ(Get<Text>("Label").drawColor().a, 0.8f * 0.25f);
}

TEST_F(Interface, CanvasGroupAlphaFromTheSceneFileIsClamped)
{
    ASSERT_TRUE(w.LoadScene(R"({ "objects": [ { "name": "Panel", "components": [
        { "type": "CanvasGroup", "alpha": 3 } ] } ] })")
                    .ok);
    // Loading counts as a write too: the 3 in the file arrives as 1.
    EXPECT_FLOAT_EQ(Get<CanvasGroup>("Panel").alpha(), 1);
}

TEST_F(Interface, NonInteractableOrNonBlockingGroupsChangeWhatPressesReach)
{
    auto& overlay = Get<CanvasGroup>("Overlay");
    Get<RectTransform>("Skip").SetScreenPosition({700, 400});
    auto* ui = w.engine().GetSystem<UISystem>();

    // Switching off interaction leaves the group in the way of presses; only the blocksRaycasts
    // flag further down opens the path to "Low".
    overlay.interactable = false;
    Tap({650, 370});
    EXPECT_EQ(probe().clicks, 0) << "a button in a non-interactable group still covers the one beneath";

    overlay.blocksRaycasts = false;
    // "Skip" still lies over this point, but its group no longer takes part in the search.
    EXPECT_EQ(ui->ElementAt({650, 370}), &Get<Button>("Low"));
    Tap({650, 370});
    EXPECT_EQ(probe().clicks, 1);
}

// A panel faded out stays active until its fade ends, and a hidden page may stay active for good: neither may take a
// press meant for what is shown beneath it, nor be pressed by name.
TEST_F(Interface, AGroupFadedAllTheWayOutTakesNoPressAndLetsItThrough)
{
    auto& overlay = Get<CanvasGroup>("Overlay");
    Get<RectTransform>("Skip").SetScreenPosition({700, 400});
    auto* ui = w.engine().GetSystem<UISystem>();
    int skipClicks = 0;
    Get<Button>("Skip").AddListener([&] { ++skipClicks; });

    // Only an alpha of zero lets presses through; there is no threshold for faint elements, as
    // 0.05 shows.
    overlay.SetAlpha(0.05f);
    EXPECT_EQ(ui->ElementAt({650, 370}), &Get<Button>("Skip")) << "still showing, however faintly";

    overlay.SetAlpha(0);
    EXPECT_EQ(ui->ElementAt({650, 370}), &Get<Button>("Low"));
    Tap({650, 370});
    // Pressing by name obeys the same rule as a finger, so the faded button cannot be reached that
    // way either.
    EXPECT_FALSE(ui->PressByName("Skip"));
    EXPECT_EQ(skipClicks, 0);
    // This one click comes from the tap, through the list of "Low"; had "Skip" been pressed, its
    // listener would have counted too.
    EXPECT_EQ(probe().clicks, 1) << "the press went to the button beneath";
}

// A finger that goes down on a button belongs to the interface for as long as it is down; one that misses every
// element is the game's.
TEST_F(Interface, ATouchThatLandsOnAnElementIsMarkedAsTheInterfacesUntilItLifts)
{
    input().QueueTouch(0, TouchPhase::Began, {540, 360});
    // This point lies clear of all elements, so the second finger stays with the game while the
    // first is held by "Low". The mark belongs to each touch, not to the frame.
    input().QueueTouch(1, TouchPhase::Began, {100, 600});
    w.StepFrames(1);
    ASSERT_EQ(input().touchCount(), 2);
    EXPECT_TRUE(input().GetTouch(0).onInterface);
    EXPECT_FALSE(input().GetTouch(1).onInterface);
    input().QueueTouch(0, TouchPhase::Moved, {100, 100});
    w.StepFrames(1);
    EXPECT_TRUE(input().GetTouch(0).onInterface) << "dragged off the button, still the interface's";
    input().QueueTouch(0, TouchPhase::Ended, {100, 100});
    w.StepFrames(1);
    // A lifted touch can still be read in the frame of its end, and keeps its mark there, so game
    // code can tell whose lift it was.
    EXPECT_TRUE(input().GetTouch(0).onInterface);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
}

TEST_F(Interface, PressByNameClicksLikeAFingerAndNamesWhatIsMissing)
{
    auto* ui = w.engine().GetSystem<UISystem>();
    EXPECT_TRUE(ui->PressByName("Low"));
    EXPECT_EQ(probe().clicks, 1);
    // Refused like a finger's press would be, although the object exists and is active.
    EXPECT_FALSE(ui->PressByName("High")); // not interactable
    EXPECT_EQ(probe().clicks, 1);
    EXPECT_FALSE(ui->PressByName("Nowhere"));
    // The object is found but has nothing to press, which gives a different warning from a missing
    // name.
    EXPECT_FALSE(ui->PressByName("Probe"));
    EXPECT_EQ(w.CountLog(LogType::Warning, "Cannot press 'Nowhere': no active object has that name"), 1);
    EXPECT_EQ(w.CountLog(LogType::Warning, "Cannot press 'Probe': it has no Button, Slider or InputField"), 1);

    // An input script's press reaches the interface in the next frame.
    input().QueuePress("Low");
    w.StepFrames(1);
    EXPECT_EQ(probe().clicks, 2);
}

TEST(RectTransformLayout, PlacesElementsByAnchorsPivotAndOffset)
{
    Testing::TestWorld w;
    w.engine().GetSystem<Input>()->SetScreenSize(1000, 500);
    auto& canvas = w.CreateWith<Canvas>("Canvas");
    canvas.referenceResolution = {0, 0}; // sizes in screen pixels
    auto& panelObject = w.Create("Panel", &canvas.transform());
    auto& panel = panelObject.AddComponent<RectTransform>();
    panel.anchorMin = {0, 0};
    panel.anchorMax = {1, 1};
    // With the anchors at opposite corners the size is the parent's plus this delta: 1000 - 100 by
    // 500 - 100, which puts the panel at (50, 50) with 900 by 400.
    panel.sizeDelta = {-100, -100}; // stretched with 50-pixel margins
    auto& item = w.Create("Item", &panel.transform()).AddComponent<RectTransform>();

    struct Case
    {
        Vector2 anchor;
        Vector2 pivot;
        Vector2 offset;
        ScreenRect expected;
        const char* name;
    };

    const Case cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {450, 200, 100, 100}, "centred"},
        {{0, 0}, {0, 0}, {10, 20}, {60, 70, 100, 100}, "bottom left corner, offset"},
        {{1, 1}, {1, 1}, {0, 0}, {850, 350, 100, 100}, "top right corner"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Equal anchors fix the item to one point, so its size does not depend on the panel's.
        item.anchorMin = item.anchorMax = c.anchor;
        item.pivot = c.pivot;
        item.SetAnchoredPosition(c.offset);
        const ScreenRect r = item.screenRect();
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }

    // The joystick places its knob by screen pixels, whatever the anchors.
    item.SetScreenPosition({123, 321});
    EXPECT_FLOAT_EQ(item.screenPosition().x, 123);
    EXPECT_FLOAT_EQ(item.screenPosition().y, 321);
    canvas.scaleFactor = 2;
    // At a scale of 2 one layout unit covers two pixels, so the setter has to allow for the scale
    // for the same pixels to be read back.
    item.SetScreenPosition({300, 100});
    EXPECT_FLOAT_EQ(item.screenPosition().x, 300);
    EXPECT_FLOAT_EQ(item.screenPosition().y, 100);
}

// A layout made for 1280x720 on the screens of landscape phones and tablets: the scale follows the width, the
// height or a blend, and a corner element stays in its corner inside the safe area.
TEST(CanvasScaling, ScalesFromTheReferenceResolutionInsideTheSafeArea)
{
    struct Case
    {
        int width, height;
        // 0 takes the scale from the width, 1 from the height, and values between blend the two.
        float match;
        Input::SafeAreaInsets insets;
        float scale;
        ScreenRect corner; // a 100x50 element anchored top right, 10 px in from the corner
        const char* name;
    };

    // clang-format off
    const Case cases[] = {
        {1280, 720, 1, {}, 1, {1170, 660, 100, 50}, "the reference itself"},
        {2400, 1080, 1, {}, 1.5f, {2235, 990, 150, 75}, "21:9 by its height"},
        {2400, 1080, 0, {}, 1.875f, {2193.75f, 967.5f, 187.5f, 93.75f}, "21:9 by its width"},
        {1024, 768, 0.5f, {}, 0.92376f, {922.39f, 712.57f, 92.376f, 46.188f}, "4:3 halfway"},
        {2400, 1080, 1, {120, 0, 60, 30}, 1.45833f, {2179.58f, 962.5f, 145.83f, 72.92f}, "a notch and a bar"},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new world for each case, so no screen size or insets carry over from the one before.
        Testing::TestWorld w;
        w.engine().GetSystem<Input>()->SetScreenSize(c.width, c.height);
        w.engine().GetSystem<Input>()->SetSafeAreaInsets(c.insets);
        auto& canvas = w.CreateWith<Canvas>("Canvas");
        canvas.matchWidthOrHeight = c.match;
        auto& item = w.Create("Corner", &canvas.transform()).AddComponent<RectTransform>();
        item.anchorMin = item.anchorMax = item.pivot = {1, 1};
        item.sizeDelta = {100, 50};
        item.SetAnchoredPosition({-10, -10});
        EXPECT_NEAR(canvas.scale(), c.scale, 1e-3f);
        const ScreenRect r = item.screenRect();
        EXPECT_NEAR(r.x, c.corner.x, 0.05f);
        EXPECT_NEAR(r.y, c.corner.y, 0.05f);
        EXPECT_NEAR(r.width, c.corner.width, 0.05f);
        EXPECT_NEAR(r.height, c.corner.height, 0.05f);
    }

    // A full-screen fade ignores the insets; insets that leave no room are ignored.
    Testing::TestWorld w;
    w.engine().GetSystem<Input>()->SetSafeAreaInsets({100, 0, 0, 0});
    auto& fade = w.CreateWith<Canvas>("Fade");
    fade.useSafeArea = false;
    // The left inset of 100 would otherwise move the root rectangle to x = 100 and leave a strip
    // uncovered.
    EXPECT_FLOAT_EQ(fade.rootRect().x, 0);
    EXPECT_FLOAT_EQ(fade.rootRect().width, 1280);
    // The two sides ask for 1400 of the 1280 pixels, so the canvas falls back to the full width
    // and not to a negative one.
    w.engine().GetSystem<Input>()->SetSafeAreaInsets({700, 0, 700, 0});
    auto& safe = w.CreateWith<Canvas>("Safe");
    EXPECT_FLOAT_EQ(safe.rootRect().width, 1280);
}

TEST(InputFieldNumber, ReadsWholeNumbersOnly)
{
    Testing::TestWorld w;
    auto& field = w.CreateWith<InputField>("Field");

    struct Case
    {
        const char* text;
        // An empty optional means the text is no whole number, which keeps a typed 0 apart from
        // unusable input.
        std::optional<int> expected;
    };

    // Spaces around the number and one leading sign are accepted. The whole text must be used up,
    // so "2.5" and "4a" are refused and not cut short to 2 and 4. The last case has more digits
    // than a 32-bit int can hold and is refused as well, not wrapped or clamped.
    const Case cases[] = {{"3", 3},
                          {" -12 ", -12},
                          {"+7", 7},
                          {"", std::nullopt},
                          {"2.5", std::nullopt},
                          {"4a", std::nullopt},
                          {"+-1", std::nullopt},
                          {"99999999999", std::nullopt}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        field.SetText(c.text);
        EXPECT_EQ(field.ReadInt(), c.expected);
    }
}

} // namespace

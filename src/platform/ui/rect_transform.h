#pragma once

#include "platform/math/math.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{

class Reflector;

/// A screen rectangle in pixels, y up from the bottom of the screen.
struct ScreenRect
{
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    Vector2 min() const { return {x, y}; }

    Vector2 max() const { return {x + width, y + height}; }

    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    /// True when the point lies inside or on the edge.
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

/// The root of an interface: its rectangle is the screen (less the safe-area insets) and its elements draw over the
/// 3D view.
///
/// Sizes, offsets and font sizes below it are in the pixels of `referenceResolution`: on a screen of another size
/// they scale by the screen's width over the reference width, by its height over the reference height, or by a
/// blend of the two (geometric, by `matchWidthOrHeight`). Landscape phones range from 4:3 to 21:9, so matching the
/// height (the default) keeps a layout made for 1280x720 whole on every one of them: what sits in the middle 960
/// reference pixels is on screen at 4:3, and rows that are wider anchor to the sides.
class Canvas : public Component
{
public:
    /// Canvases with a higher order draw over (and take presses before) those with a lower one.
    int sortingOrder = 0;
    /// Multiplies the scale from the reference resolution, for screens of other densities. Usually 1.
    float scaleFactor = 1;
    /// The screen size the layout is made for; a zero size keeps sizes in screen pixels.
    Vector2 referenceResolution{1280, 720};
    /// 0 scales with the width, 1 with the height, values between blend the two.
    float matchWidthOrHeight = 1;
    /// Lays out inside the safe area; false for what must cover the whole screen (fades, backdrops).
    bool useSafeArea = true;

    /// The rectangle its elements lay out in, in screen pixels.
    ScreenRect rootRect() const;

    /// Screen pixels per reference pixel on the current screen.
    float scale() const;

    static void Reflect(Reflector& r);
};

/// The layout rectangle of an interface element, placed relative to its parent's rectangle (or the screen).
///
/// Anchors are fractions (0..1) of the parent rectangle; with both anchors equal the element has a fixed `sizeDelta`
/// and sits `anchoredPosition` pixels from that anchor point. The pivot (fractions of the element's own size) is the
/// point that the anchored position places.
class RectTransform : public Component
{
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    /// Pixels added to the anchors' span; the size itself when both anchors are equal.
    Vector2 sizeDelta{100, 100};

    /// Pixels from the anchor reference point to the pivot.
    Vector2 anchoredPosition() const { return _anchoredPosition; }

    void SetAnchoredPosition(Vector2 position) { _anchoredPosition = position; }

    /// The element's rectangle on the screen, in pixels.
    ScreenRect screenRect() const;

    /// Where the pivot is on the screen, in pixels.
    Vector2 screenPosition() const;

    /// Moves the element so that its pivot is at a screen point in pixels (the joystick knob and base).
    void SetScreenPosition(Vector2 pixels);

    /// The nearest canvas on this object or above it, or null.
    Canvas* canvas() const;

    /// Screen pixels per layout pixel: the canvas's scale, 1 without a canvas.
    float Scale() const;

    static void Reflect(Reflector& r);

private:
    /// The parent's rectangle, or the screen's for an element with no laid-out parent.
    ScreenRect ParentRect() const;

    Vector2 _anchoredPosition;
};

} // namespace Wistmoor::Platform

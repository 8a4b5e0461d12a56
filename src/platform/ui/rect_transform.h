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

/// The root of an interface: its rectangle is the whole screen and its elements draw over the 3D view.
class Canvas : public Component
{
public:
    /// Canvases with a higher order draw over (and take presses before) those with a lower one.
    int sortingOrder = 0;
    /// Multiplies every size and offset of the elements below, for screens of other densities. Usually 1.
    float scaleFactor = 1;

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

    static void Reflect(Reflector& r);

private:
    /// The parent's rectangle, or the screen's for an element with no laid-out parent.
    ScreenRect ParentRect() const;
    float Scale() const;

    Vector2 _anchoredPosition;
};

} // namespace Wistmoor::Platform

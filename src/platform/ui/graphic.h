#pragma once

#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <string>

namespace Wistmoor::Platform
{

class Reflector;

/// A drawn interface element with a colour; the renderer multiplies its alpha by the groups above it.
class Graphic : public Component
{
public:
    Color color = Color::white();
    /// Whether presses on this element stop here instead of reaching the elements beneath it.
    bool raycastTarget = false;

    /// The colour to draw: `color` with its alpha multiplied by every canvas group above.
    Color drawColor() const;

    void SetColor(Color c) { color = c; }

    float GetColorR() const { return color.r; }

    float GetColorG() const { return color.g; }

    float GetColorB() const { return color.b; }

    float GetColorA() const { return color.a; }

    void SetColorR(float v) { color.r = v; }

    void SetColorG(float v) { color.g = v; }

    void SetColorB(float v) { color.b = v; }

    void SetColorA(float v) { color.a = v; }

    static void Reflect(Reflector& r);
};

enum class TextAnchor
{
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// A text element.
class Text : public Graphic
{
public:
    std::string text;
    /// Glyph height in layout pixels (of the canvas's reference resolution); 24 is readable on a phone.
    int fontSize = 24;
    TextAnchor alignment = TextAnchor::UpperLeft;

    void SetText(const std::string& value) { text = value; }

    static void Reflect(Reflector& r);
};

/// A flat or textured rectangle.
class Image : public Graphic
{
public:
    /// The texture's resource name; empty draws a plain rectangle of `color`.
    std::string sprite;

    static void Reflect(Reflector& r);
};

} // namespace Wistmoor::Platform

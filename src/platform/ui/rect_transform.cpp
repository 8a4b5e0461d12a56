/*
 * Turns anchors, pivots and offsets into pixel rectangles on the screen. A rectangle asks for its
 * parent's rectangle, which asks in turn for the next one up, until a canvas or the bare screen
 * ends the recursion. Anchors are fractions of the parent in pixels, while sizes and offsets are
 * multiplied by the canvas scale. Nothing is stored between calls, so a changed screen size or
 * parent takes effect at once, at the cost of a walk up the hierarchy per query.
 */
#include "platform/ui/rect_transform.h"

#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/transform.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

void Canvas::Reflect(Reflector& r)
{
    r.Field("sortingOrder", &Canvas::sortingOrder);
    r.Field("scaleFactor", &Canvas::scaleFactor);
    r.Field("referenceResolution", &Canvas::referenceResolution);
    r.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    r.Field("useSafeArea", &Canvas::useSafeArea);
}

ScreenRect Canvas::rootRect() const
{
    // Stands in for the screen size when the engine has no Input system.
    int width = 1280;
    int height = 720;
    Input::SafeAreaInsets insets;
    if (auto* input = engine().GetSystem<Input>())
    {
        width = input->screenWidth();
        height = input->screenHeight();
        insets = input->safeAreaInsets();
    }
    ScreenRect r{0, 0, static_cast<float>(width), static_cast<float>(height)};
    if (useSafeArea)
    {
        // Insets that leave nothing are ignored rather than collapsing the interface to a point.
        const float w = r.width - static_cast<float>(insets.left + insets.right);
        const float h = r.height - static_cast<float>(insets.bottom + insets.top);
        if (w >= 1 && h >= 1)
        {
            r = ScreenRect{static_cast<float>(insets.left), static_cast<float>(insets.bottom), w, h};
        }
    }
    return r;
}

// Blends the two ratios in log space, so that doubling and halving cancel out. A 1920x1440 screen
// against 1280x720 has ratios 1.5 and 2: match 0 gives 1.5, match 1 gives 2 and match 0.5 gives
// about 1.73, the square root of 3.
float Canvas::scale() const
{
    const float factor = scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
    // Written as a negated test so that NaN also lands here, along with zero and negative sizes.
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0))
    {
        return factor;
    }
    const ScreenRect r = rootRect();
    const float match = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 1.0f;
    const float byWidth = std::log2(r.width / referenceResolution.x);
    const float byHeight = std::log2(r.height / referenceResolution.y);
    return factor * std::exp2(byWidth + (byHeight - byWidth) * match);
}

WISTMOOR_REGISTER_COMPONENT(Canvas);

void RectTransform::Reflect(Reflector& r)
{
    r.Field("anchorMin", &RectTransform::anchorMin);
    r.Field("anchorMax", &RectTransform::anchorMax);
    r.Field("pivot", &RectTransform::pivot);
    r.Field("sizeDelta", &RectTransform::sizeDelta);
    r.Field("anchoredPosition", &RectTransform::_anchoredPosition);
}

WISTMOOR_REGISTER_COMPONENT(RectTransform);

Canvas* RectTransform::canvas() const
{
    return GetComponentInParent<Canvas>();
}

float RectTransform::Scale() const
{
    Canvas* c = canvas();
    return c != nullptr ? c->scale() : 1.0f;
}

ScreenRect RectTransform::ParentRect() const
{
    // A canvas fills the screen whatever its own rectangle says, so elements anchor to the screen edges.
    if (GetComponent<Canvas>() == nullptr)
    {
        for (Transform* p = transform().parent(); p != nullptr; p = p->parent())
        {
            // Parents without a RectTransform are passed over. The rectangle is tested before the
            // canvas because screenRect already returns the root rectangle for an object that has
            // both.
            if (auto* rect = p->GetComponent<RectTransform>())
            {
                return rect->screenRect();
            }
            if (p->GetComponent<Canvas>() != nullptr)
            {
                break;
            }
        }
    }
    if (const Canvas* c = canvas())
    {
        return c->rootRect();
    }
    int width = 1280;
    int height = 720;
    if (auto* input = engine().GetSystem<Input>())
    {
        width = input->screenWidth();
        height = input->screenHeight();
    }
    return ScreenRect{0, 0, static_cast<float>(width), static_cast<float>(height)};
}

ScreenRect RectTransform::screenRect() const
{
    // The canvas object ignores its own anchors and size; this also ends the recursion, since
    // ParentRect does not climb past a canvas on the same object.
    if (GetComponent<Canvas>() != nullptr)
    {
        return ParentRect();
    }
    const ScreenRect parent = ParentRect();
    const float scale = Scale();
    const float x0 = parent.x + anchorMin.x * parent.width;
    const float x1 = parent.x + anchorMax.x * parent.width;
    const float y0 = parent.y + anchorMin.y * parent.height;
    const float y1 = parent.y + anchorMax.y * parent.height;
    // With anchors 0 and 1 on a 1280 pixel wide parent, a sizeDelta of -40 at scale 1 gives a
    // width of 1240.
    const float width = (x1 - x0) + sizeDelta.x * scale;
    const float height = (y1 - y0) + sizeDelta.y * scale;
    // The pivot is placed first and the corner derived from it. With centred anchors and pivot,
    // size 100, offset 10 and scale 1 on a 1280 wide parent, the pivot lands at 650 and the left
    // edge at 600.
    const float pivotX = x0 + (x1 - x0) * pivot.x + _anchoredPosition.x * scale;
    const float pivotY = y0 + (y1 - y0) * pivot.y + _anchoredPosition.y * scale;
    return ScreenRect{pivotX - width * pivot.x, pivotY - height * pivot.y, width, height};
}

Vector2 RectTransform::screenPosition() const
{
    const ScreenRect r = screenRect();
    return {r.x + r.width * pivot.x, r.y + r.height * pivot.y};
}

void RectTransform::SetScreenPosition(Vector2 pixels)
{
    const Vector2 now = screenPosition();
    const float scale = Scale();
    // Only the offset changes, by the missing distance converted to layout pixels: 30 screen
    // pixels at scale 2 add 15. Anchors and size stay as they are.
    _anchoredPosition = _anchoredPosition + (pixels - now) / scale;
}

} // namespace Wistmoor::Platform

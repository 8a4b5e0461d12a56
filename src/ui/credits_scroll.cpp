/*
 * Moves a text rectangle by a fixed step per physics step while startScroll is set, and clears
 * that flag at the end position. Awake has to record the start position before OnEnable can
 * restore it. A second component resets the stored previousGame value and traces the end of the
 * credits.
 */
#include "ui/credits_scroll.h"

#include "platform/core/trace.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/services/preferences.h"
#include "platform/ui/rect_transform.h"

namespace Wistmoor
{

void CreditsScroll::Awake()
{
    rectTransform = Platform::Ref<Platform::RectTransform>(GetComponent<Platform::RectTransform>());
    if (Platform::RectTransform* rect = rectTransform.get())
    {
        // An anchored y of -300 and a world y of 100 give a start of -200; x is unchanged.
        startPos = rect->anchoredPosition() + Platform::Vector2(0, transform().position().y);
    }
}

void CreditsScroll::OnEnable()
{
    if (Platform::RectTransform* rect = rectTransform.get())
    {
        // Only the position is restored; startScroll keeps its value.
        rect->SetAnchoredPosition(startPos);
    }
}

void CreditsScroll::TextScroll()
{
    Platform::RectTransform* rect = rectTransform.get();
    if (rect == nullptr)
    {
        return;
    }
    if (startScroll)
    {
        // The layout lives in the anchored position, so the step along the own up axis moves that.
        const Platform::Vector3 up = transform().up();
        // With up at (0, 1) and a speed of 0.1, y grows by 0.1 per call. No frame time enters, so
        // the pace follows the physics rate.
        rect->SetAnchoredPosition(rect->anchoredPosition() + Platform::Vector2(up.x, up.y) * scrollSpeed);
    }
    // Checked while stopped too, so a scroll switched on beyond the end makes one step and stops.
    if (rect->anchoredPosition().y >= endY)
    {
        startScroll = false;
    }
}

void CreditsScroll::Reflect(Platform::Reflector& r)
{
    r.Field("startScroll", &CreditsScroll::startScroll);
    r.Field("scrollSpeed", &CreditsScroll::scrollSpeed);
    r.Method("SetActiveScroll", &CreditsScroll::SetActiveScroll);
}

void EndCredit::ResetSaves()
{
    engine().preferences().SetInt("previousGame", 0);
    // The end of the game: a headless playthrough counts as complete once this line is traced.
    if (Platform::Trace::enabled())
    {
        Platform::Trace::Emit("credits", Platform::Json{{"state", "end"}});
    }
}

void EndCredit::Reflect(Platform::Reflector& r)
{
    r.Method("ResetSaves", &EndCredit::ResetSaves);
}

WISTMOOR_REGISTER_COMPONENT(CreditsScroll);
WISTMOOR_REGISTER_COMPONENT(EndCredit);

} // namespace Wistmoor

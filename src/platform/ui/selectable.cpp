/*
 * Turns pointer events into clicks, slider values and text focus, and tells listeners about them.
 * Buttons and sliders notify the reflected event first and then the handlers added in code, each
 * run through a guard that logs exceptions. Slider values pass through one constraining step
 * whether they come from code, a pointer or the loaded scene.
 */
#include "platform/ui/selectable.h"

#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform.h"

#include <charconv>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

// Catches per handler, so one that throws a std::exception is logged with its owner's name and the
// next ones still run.
template <class Fn>
void RunHandler(const Component& owner, const char* what, Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const std::exception& e)
    {
        Log::Exception(std::string(what) + " handler on '" + owner.name() + "' threw: " + e.what());
    }
}

} // namespace

//--- Selectable

bool Selectable::IsInteractable() const
{
    return interactable && isActiveAndEnabled() && CanvasGroup::GroupsAllowInteraction(gameObject());
}

RectTransform* Selectable::rectTransform() const
{
    return GetComponent<RectTransform>();
}

void Selectable::Reflect(Reflector& r)
{
    r.Field("interactable", &Selectable::interactable);
    r.Field("normalColor", &Selectable::normalColor);
    r.Field("disabledColor", &Selectable::disabledColor);
    r.Method("SetInteractable", &Selectable::SetInteractable);
}

//--- Button

void Button::Press()
{
    // Checked at the moment of the click, so a button disabled between pointer down and up does
    // not fire.
    if (!IsInteractable())
    {
        return;
    }
    onClick.Invoke();
    // A handler may add handlers; run the ones present at the click.
    const std::vector<std::function<void()>> handlers = _handlers;
    for (const auto& h : handlers)
    {
        RunHandler(*this, "Click", h);
    }
}

void Button::Awake()
{
    // An unknown shortcut only logs a warning; the text is left unchanged.
    if (!shortcut.empty() && shortcut != "back" && shortcut != "pause")
    {
        Log::Warning("Button '" + name() + "': shortcut '" + shortcut +
                     "' is not a command; use \"back\" or \"pause\", or leave it empty");
    }
}

void Button::OnPointerUp(Vector2, bool over)
{
    // Releasing away from the button cancels the click.
    if (over)
    {
        Press();
    }
}

void Button::Reflect(Reflector& r)
{
    Selectable::Reflect(r);
    r.Field("onClick", &Button::onClick);
    r.Field("shortcut", &Button::shortcut);
    r.Method("Press", &Button::Press);
}

//--- Slider

float Slider::Constrain(float v) const
{
    // Ordering the limits lets a range be given backwards: 10 to 0 still clamps to 0..10. fmin and
    // fmax also ignore a NaN limit when the other is a number.
    const float lo = std::fmin(minValue, maxValue);
    const float hi = std::fmax(minValue, maxValue);
    if (std::isnan(v))
    {
        v = lo;
    }
    v = v < lo ? lo : (v > hi ? hi : v);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValueWithoutNotify(float v)
{
    _value = Constrain(v);
}

void Slider::SetValue(float v)
{
    const float next = Constrain(v);
    // Compared after constraining, so dragging past the end or within one whole-number step does
    // not notify again. It also stops a listener that sets the same value from recursing.
    if (next == _value)
    {
        return;
    }
    // Stored before notifying, so listeners that read the slider see the new value.
    _value = next;
    onValueChanged.Invoke(MethodArg(_value));
    const std::vector<std::function<void(float)>> handlers = _handlers;
    // Read after the event, so if a listener there changed the value, the handlers receive the
    // latest one.
    const float now = _value;
    for (const auto& h : handlers)
    {
        RunHandler(*this, "Value-changed", [&] { h(now); });
    }
}

float Slider::normalizedValue() const
{
    // An empty range would divide by zero and reads as 0. A backwards range still runs from 0 at
    // minValue: for 10 to 0, value 7 gives 0.3.
    return maxValue != minValue ? (_value - minValue) / (maxValue - minValue) : 0.0f;
}

void Slider::Awake()
{
    // The scene may give the value before the range; settle it once both are known.
    SetValueWithoutNotify(_value);
}

void Slider::SetFromPointer(Vector2 position)
{
    RectTransform* rect = rectTransform();
    if (rect == nullptr)
    {
        return;
    }
    const ScreenRect r = rect->screenRect();
    // A pointer at x 250 on a slider starting at 100 and 200 wide gives 0.75, which on a range of
    // 0 to 10 sets 7.5, or 8 with whole numbers. A rectangle with no width counts as 0.
    const float t = r.width > 1e-6f ? (position.x - r.x) / r.width : 0.0f;
    SetValue(minValue + (maxValue - minValue) * (t < 0 ? 0.0f : (t > 1 ? 1.0f : t)));
}

void Slider::OnPointerDown(Vector2 position)
{
    SetFromPointer(position);
}

void Slider::OnPointerDrag(Vector2 position)
{
    SetFromPointer(position);
}

void Slider::Reflect(Reflector& r)
{
    Selectable::Reflect(r);
    r.Field("minValue", &Slider::minValue);
    r.Field("maxValue", &Slider::maxValue);
    r.Field("wholeNumbers", &Slider::wholeNumbers);
    r.Field("value", &Slider::_value);
    r.Field("onValueChanged", &Slider::onValueChanged);
    r.Method("SetValue", &Slider::SetValue);
    r.FloatProperty("value", &Slider::GetValue, &Slider::SetValue);
}

//--- InputField

std::optional<int> InputField::ReadInt() const
{
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
    {
        return std::nullopt;
    }
    std::size_t end = text.find_last_not_of(" \t\r\n") + 1;
    // from_chars accepts a minus sign but no plus, so a leading plus is skipped here. In "+-5" it
    // stays, and the parse fails.
    if (text[begin] == '+' && begin + 1 < end && text[begin + 1] != '-')
    {
        ++begin;
    }
    int value = 0;
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole trimmed text must be used up: " 42 " gives 42, while "12a" and numbers too large
    // for an int give no value.
    if (ec != std::errc() || ptr != last || first == last)
    {
        return std::nullopt;
    }
    return value;
}

void InputField::OnPointerUp(Vector2, bool over)
{
    // Releasing outside the field takes the focus away.
    _focused = over;
}

void InputField::Reflect(Reflector& r)
{
    Selectable::Reflect(r);
    r.Field("text", &InputField::text);
    r.Method("SetText", &InputField::SetText);
}

WISTMOOR_REGISTER_COMPONENT(Button);
WISTMOOR_REGISTER_COMPONENT(Slider);
WISTMOOR_REGISTER_COMPONENT(InputField);

} // namespace Wistmoor::Platform

#pragma once

#include "platform/math/math.h"
#include "platform/reflection/call_list.h"
#include "platform/scene/component.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class Reflector;
class RectTransform;

/// An interface element that takes presses: a button, a slider or a text input field.
///
/// It needs a `RectTransform` on its object to be hit by presses; the interface system routes presses to the topmost
/// element under the pointer.
class Selectable : public Component
{
public:
    /// Whether the element takes presses; a press on a non-interactable element does nothing.
    bool interactable = true;
    /// The tint of the element's graphic while it takes presses, and while it does not.
    Color normalColor = Color::white();
    Color disabledColor{0.78431374f, 0.78431374f, 0.78431374f, 0.5f};

    void SetInteractable(bool value) { interactable = value; }

    bool GetInteractable() const { return interactable; }

    /// Its own flag and every canvas group above it allow presses, and it is enabled on an active object.
    bool IsInteractable() const;

    /// The tint the renderer applies: `normalColor` or `disabledColor`.
    Color currentTint() const { return IsInteractable() ? normalColor : disabledColor; }

    /// The element's rectangle, or null when its object has none.
    RectTransform* rectTransform() const;

    //--- Called by the interface system; positions are screen pixels, y up.

    virtual void OnPointerDown(Vector2 /*position*/) {}

    virtual void OnPointerDrag(Vector2 /*position*/) {}

    /// The pointer lifted; `over` is true when it lifted over this element (a completed press).
    virtual void OnPointerUp(Vector2 /*position*/, bool /*over*/) {}

    static void Reflect(Reflector& r);
};

/// A button: a completed press (down and up over it) runs its click list.
class Button : public Selectable
{
public:
    /// The calls a click runs, set in the scene.
    CallList onClick{ArgKind::None};
    /// The interface command that clicks this button while it is shown: "back" (B, or Start where nothing pauses) or
    /// "pause" (Start, Escape). A pause button is reached only by its command, not by the menus' focus, so that the
    /// pad's A keeps jumping in play.
    std::string shortcut;

    /// Adds a code handler; handlers run after the scene's calls, in the order added.
    void AddListener(std::function<void()> handler) { _handlers.push_back(std::move(handler)); }

    /// Clicks the button as a completed press would; nothing when it is not interactable.
    void Press();

    /// Warns about a `shortcut` that is not "back" or "pause".
    void Awake() override;

    void OnPointerUp(Vector2 position, bool over) override;

    static void Reflect(Reflector& r);

private:
    std::vector<std::function<void()>> _handlers;
};

/// A horizontal slider from `minValue` (left) to `maxValue` (right).
class Slider : public Selectable
{
public:
    float minValue = 0;
    float maxValue = 1;
    /// Values snap to whole numbers.
    bool wholeNumbers = false;
    /// The calls a change of value runs, each given the new value.
    CallList onValueChanged{ArgKind::Float};

    float value() const { return _value; }

    float GetValue() const { return _value; }

    /// Sets the value, clamped to the range (and rounded with `wholeNumbers`); a change runs `onValueChanged`.
    void SetValue(float value);

    /// Sets the value without running `onValueChanged`.
    void SetValueWithoutNotify(float value);

    /// The value as a fraction 0..1 of the range.
    float normalizedValue() const;

    /// Adds a code handler given the new value; handlers run after the scene's calls, in the order added.
    void AddListener(std::function<void(float)> handler) { _handlers.push_back(std::move(handler)); }

    void Awake() override;

    void OnPointerDown(Vector2 position) override;

    void OnPointerDrag(Vector2 position) override;

    static void Reflect(Reflector& r);

private:
    float Constrain(float value) const;
    void SetFromPointer(Vector2 position);

    float _value = 0;
    std::vector<std::function<void(float)>> _handlers;
};

/// A one-line text entry; a press focuses it.
class InputField : public Selectable
{
public:
    std::string text;

    void SetText(const std::string& value) { text = value; }

    /// The text as a whole number (optional sign, surrounding spaces allowed); nullopt when it is not one.
    std::optional<int> ReadInt() const;

    /// True from a press on the field until a press elsewhere.
    bool isFocused() const { return _focused; }

    void SetFocused(bool focused) { _focused = focused; }

    void OnPointerUp(Vector2 position, bool over) override;

    static void Reflect(Reflector& r);

private:
    bool _focused = false;
};

} // namespace Wistmoor::Platform

#pragma once

#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/systems/engine_system.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class Button;
class Component;
class Engine;
class GameObject;
class Selectable;
enum class UICommand;

/// Routes this frame's touches to the interface: each finger that goes down over an element presses the topmost one
/// under it, drags it while held, and completes the press when it lifts. The touches stay in `Input` for the game.
/// Presses by object name that `Input` collected this frame (input scripts) are clicked first, then the frame's
/// interface commands (d-pad, A, B, Start; arrows, Enter, Escape) run.
///
/// While the last input came from a keyboard or a game controller, one shown element holds the focus: the first in
/// reading order until a command moves it. A touch or a mouse press ends the focus.
class UISystem : public EngineSystem
{
public:
    static constexpr int order = 50;

    explicit UISystem(Engine& engine);
    ~UISystem() override;

    /// The element a press at a screen point (pixels, y up) would reach: the topmost one under it that is hit, or null
    /// when nothing is there or the topmost thing there is not a button, slider or input field.
    Selectable* ElementAt(Vector2 position) const;

    /// True when a press at the point would land on an interface element (interactable or not, or a blocking image).
    bool IsPointerOverElement(Vector2 position) const;

    /// Presses and releases the element on the active object of that name, as a finger on its centre would; false
    /// (with a warning) when there is no such object or it has no button, slider or input field, and false when the
    /// element does not take presses now.
    bool PressByName(const std::string& objectName);

    /// The element the focus is on, or null.
    Selectable* focused() const { return _focus.get(); }

    /// True when `element` is shown and takes presses now, so that the focus can rest on it.
    bool IsNavigable(const Selectable& element) const;

    /// Runs one interface command: a direction moves the focus to the nearest shown element that way (or steps a
    /// focused slider by a tenth of its range, left and right), Submit clicks the focused element, Back and Pause click
    /// the shown button with that shortcut.
    void Navigate(UICommand command);

    void BeginFrame(float realSeconds) override;

    void OnSceneUnloading(Scene&) override
    {
        _held.clear();
        _focus = {};
    }

private:
    struct Held
    {
        int fingerId;
        Ref<Selectable> target;
    };

    struct Hit
    {
        Object* top = nullptr;
        Selectable* selectable = nullptr;
    };

    Hit HitAt(Vector2 position) const;
    /// Takes presses and is drawn: not faded out, its centre on the screen.
    bool IsShown(const Selectable& element) const;
    /// Presses and releases `element` at its centre, as a finger would.
    void PressElement(Selectable& element);
    std::vector<Selectable*> NavigableElements() const;
    Button* ShortcutButton(const std::string& shortcut) const;
    void MoveFocus(Vector2 direction);
    /// Keeps the focus on a shown element while keys or a pad drive the interface, and drops it otherwise; true when
    /// the focus appeared this frame.
    bool UpdateFocus();

    Engine& _engine;
    std::vector<Held> _held;
    Ref<Selectable> _focus;
};

/// The order interface elements are drawn and hit in: the canvas's sorting order, then the path of sibling indices
/// from the scene's root objects `roots`; a later key draws over an earlier one, and a child over its parent.
std::vector<int> UIDrawKey(const Component& element, const std::vector<GameObject*>& roots);

} // namespace Wistmoor::Platform

#include "platform/ui/ui_system.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Wistmoor::Platform
{

namespace
{

[[maybe_unused]] const bool registered =
    EngineSystemRegistry::Register(UISystem::order, [](Engine& e) { return std::make_unique<UISystem>(e); });

/// A group faded all the way out hides what it holds: nothing in it can be pressed, and presses pass through it.
bool Visible(const Component& c)
{
    return CanvasGroup::EffectiveAlpha(c.gameObject()) > 0;
}

bool Hits(const Component& c, Vector2 position)
{
    const RectTransform* rect = c.GetComponent<RectTransform>();
    return rect != nullptr && c.isActiveAndEnabled() && CanvasGroup::GroupsBlockRaycasts(c.gameObject()) &&
           Visible(c) && rect->screenRect().Contains(position);
}

} // namespace

// Draw order of an object: its canvas's sorting order, then its path of sibling indices from the root. Later paths
// draw over earlier ones, and a child over its parent.
std::vector<int> UIDrawKey(const Component& c, const std::vector<GameObject*>& roots)
{
    std::vector<int> path;
    const Transform* t = &c.transform();
    while (t->parent() != nullptr)
    {
        path.push_back(t->GetSiblingIndex());
        t = t->parent();
    }
    const auto it = std::find(roots.begin(), roots.end(), &t->gameObject());
    path.push_back(static_cast<int>(it - roots.begin()));
    const Canvas* canvas = c.GetComponentInParent<Canvas>();
    path.push_back(canvas != nullptr ? canvas->sortingOrder : 0);
    std::reverse(path.begin(), path.end());
    return path;
}

UISystem::UISystem(Engine& engine)
    : _engine(engine)
{
}

UISystem::~UISystem() = default;

UISystem::Hit UISystem::HitAt(Vector2 position) const
{
    Scene* scene = _engine.activeScene();
    if (scene == nullptr)
    {
        return {};
    }
    const std::vector<GameObject*> roots = scene->rootObjects();
    Hit best;
    std::vector<int> bestKey;
    auto consider = [&](Component& c, Selectable* selectable)
    {
        if (!Hits(c, position))
        {
            return;
        }
        std::vector<int> key = UIDrawKey(c, roots);
        // On equal keys (a graphic on the button's own object) the button wins: it is what the press is for.
        if (best.top == nullptr || key > bestKey || (key == bestKey && selectable != nullptr))
        {
            bestKey = std::move(key);
            best.top = &c;
            best.selectable = selectable;
        }
    };
    for (Selectable* s : scene->FindObjectsOfType<Selectable>())
    {
        consider(*s, s);
    }
    for (Graphic* g : scene->FindObjectsOfType<Graphic>())
    {
        if (g->raycastTarget)
        {
            // A press on a blocking graphic inside a button (its label, its icon) is a press on the button.
            consider(*g, g->GetComponentInParent<Selectable>());
        }
    }
    return best;
}

Selectable* UISystem::ElementAt(Vector2 position) const
{
    return HitAt(position).selectable;
}

bool UISystem::IsPointerOverElement(Vector2 position) const
{
    return HitAt(position).top != nullptr;
}

bool UISystem::PressByName(const std::string& objectName)
{
    Scene* scene = _engine.activeScene();
    GameObject* object = scene != nullptr ? scene->Find(objectName) : nullptr;
    Selectable* element = object != nullptr ? object->GetComponent<Selectable>() : nullptr;
    if (element == nullptr)
    {
        Log::Warning("Cannot press '" + objectName + "': " +
                     (object == nullptr ? "no active object has that name"
                                        : "it has no Button, Slider or InputField component"));
        return false;
    }
    if (!element->IsInteractable() || !Visible(*element))
    {
        return false;
    }
    Vector2 centre;
    if (RectTransform* rect = element->rectTransform())
    {
        centre = rect->screenRect().center();
    }
    PressElement(*element);
    return true;
}

void UISystem::PressElement(Selectable& element)
{
    Vector2 centre;
    if (RectTransform* rect = element.rectTransform())
    {
        centre = rect->screenRect().center();
    }
    Ref<Selectable> keep(&element);
    element.OnPointerDown(centre);
    if (keep)
    {
        keep->OnPointerUp(centre, true);
    }
}

bool UISystem::IsNavigable(const Selectable& element) const
{
    const auto* button = dynamic_cast<const Button*>(&element);
    return IsShown(element) && (button == nullptr || button->shortcut != "pause");
}

bool UISystem::IsShown(const Selectable& element) const
{
    const RectTransform* rect = element.rectTransform();
    if (rect == nullptr || !element.IsInteractable() || !CanvasGroup::GroupsBlockRaycasts(element.gameObject()))
    {
        return false;
    }
    // Shown: not faded out (its own image, or the groups above it when it has none), and its centre on the screen.
    constexpr float shown = 0.01f;
    const Graphic* graphic = element.GetComponent<Graphic>();
    const float alpha = graphic != nullptr ? graphic->drawColor().a : CanvasGroup::EffectiveAlpha(element.gameObject());
    const Input* input = _engine.GetSystem<Input>();
    const Vector2 centre = rect->screenRect().center();
    const bool onScreen =
        input == nullptr || (centre.x >= 0 && centre.y >= 0 && centre.x <= static_cast<float>(input->screenWidth()) &&
                             centre.y <= static_cast<float>(input->screenHeight()));
    return alpha > shown && onScreen;
}

std::vector<Selectable*> UISystem::NavigableElements() const
{
    std::vector<Selectable*> found;
    if (Scene* scene = _engine.activeScene())
    {
        for (Selectable* s : scene->FindObjectsOfType<Selectable>())
        {
            if (IsNavigable(*s))
            {
                found.push_back(s);
            }
        }
    }
    // Reading order: top row first, then left to right.
    std::stable_sort(found.begin(), found.end(),
                     [](Selectable* a, Selectable* b)
                     {
                         const Vector2 ca = a->rectTransform()->screenRect().center();
                         const Vector2 cb = b->rectTransform()->screenRect().center();
                         return ca.y != cb.y ? ca.y > cb.y : ca.x < cb.x;
                     });
    return found;
}

Button* UISystem::ShortcutButton(const std::string& shortcut) const
{
    Scene* scene = _engine.activeScene();
    if (scene == nullptr)
    {
        return nullptr;
    }
    const std::vector<GameObject*> roots = scene->rootObjects();
    Button* best = nullptr;
    std::vector<int> bestKey;
    for (Button* b : scene->FindObjectsOfType<Button>())
    {
        if (b->shortcut != shortcut || !IsShown(*b))
        {
            continue;
        }
        std::vector<int> key = UIDrawKey(*b, roots);
        if (best == nullptr || key > bestKey)
        {
            best = b;
            bestKey = std::move(key);
        }
    }
    return best;
}

void UISystem::MoveFocus(Vector2 direction)
{
    Selectable* from = _focus.get();
    if (from == nullptr)
    {
        return;
    }
    const Vector2 origin = from->rectTransform()->screenRect().center();
    Selectable* best = nullptr;
    float bestScore = 0;
    for (Selectable* s : NavigableElements())
    {
        const Vector2 offset = s->rectTransform()->screenRect().center() - origin;
        const float along = Vector2::Dot(offset, direction);
        // Elements level with the focus (a row's neighbours when moving up) are not that way.
        if (s == from || along <= 1)
        {
            continue;
        }
        // Straight ahead wins over nearer but far to the side, so that a column is walked in order.
        const float across = std::abs(offset.x * direction.y - offset.y * direction.x);
        const float score = along + 2 * across;
        if (best == nullptr || score < bestScore)
        {
            best = s;
            bestScore = score;
        }
    }
    if (best != nullptr)
    {
        _focus = Ref<Selectable>(best);
    }
}

void UISystem::Navigate(UICommand command)
{
    if (command == UICommand::Back || command == UICommand::Pause)
    {
        Button* button = ShortcutButton(command == UICommand::Back ? "back" : "pause");
        // Where nothing pauses (the game is paused already, or a menu is up) Start goes back, and so resumes.
        if (button == nullptr && command == UICommand::Pause)
        {
            button = ShortcutButton("back");
        }
        if (button != nullptr)
        {
            PressElement(*button);
        }
        return;
    }
    Selectable* focus = _focus.get();
    if (focus == nullptr)
    {
        return;
    }
    if (command == UICommand::Submit)
    {
        PressElement(*focus);
        return;
    }
    auto* slider = dynamic_cast<Slider*>(focus);
    if (slider != nullptr && (command == UICommand::Left || command == UICommand::Right))
    {
        float step = (slider->maxValue - slider->minValue) / 10;
        if (slider->wholeNumbers && std::abs(step) < 1)
        {
            step = step < 0 ? -1.0f : 1.0f;
        }
        slider->SetValue(slider->value() + (command == UICommand::Right ? step : -step));
        return;
    }
    const Vector2 direction = command == UICommand::Up     ? Vector2::up()
                              : command == UICommand::Down ? Vector2::down()
                              : command == UICommand::Left ? Vector2::left()
                                                           : Vector2::right();
    MoveFocus(direction);
}

bool UISystem::UpdateFocus()
{
    Input* input = _engine.GetSystem<Input>();
    const bool driven = input != nullptr &&
                        (input->lastDevice() == InputDevice::Keyboard || input->lastDevice() == InputDevice::Gamepad);
    bool appeared = false;
    if (!driven)
    {
        _focus = {};
    }
    else if (_focus.get() == nullptr || !IsNavigable(*_focus.get()))
    {
        // The focused element went away (its panel closed or faded): the new page's first element takes over.
        const bool had = _focus.get() != nullptr;
        const std::vector<Selectable*> shown = NavigableElements();
        _focus = shown.empty() ? Ref<Selectable>() : Ref<Selectable>(shown.front());
        appeared = !had && _focus.get() != nullptr;
    }
    if (input != nullptr)
    {
        input->SetInterfaceNavigable(_focus.get() != nullptr);
    }
    return appeared;
}

void UISystem::BeginFrame(float)
{
    Input* input = _engine.GetSystem<Input>();
    if (input == nullptr)
    {
        return;
    }
    // Presses by name (input scripts) come first, as they were queued before this frame's touches.
    const std::vector<std::string> named = input->pressesThisFrame();
    for (const std::string& name : named)
    {
        PressByName(name);
    }
    // The first command after the focus appears only shows where it is, so that no press lands unseen.
    const bool appeared = UpdateFocus();
    const std::vector<UICommand> commands = input->uiCommandsThisFrame();
    for (std::size_t i = 0; i < commands.size(); ++i)
    {
        const bool positional = commands[i] != UICommand::Back && commands[i] != UICommand::Pause;
        if (appeared && i == 0 && positional)
        {
            continue;
        }
        Navigate(commands[i]);
        UpdateFocus();
    }
    // Copy: a click may load a scene or change the touches' owners; the list itself stays as Input made it.
    const std::vector<Touch> touches = input->touches();
    for (const Touch& t : touches)
    {
        auto held = std::find_if(_held.begin(), _held.end(), [&](const Held& h) { return h.fingerId == t.fingerId; });
        switch (t.phase)
        {
            case TouchPhase::Began:
            {
                if (held != _held.end())
                {
                    break;
                }
                Selectable* target = ElementAt(t.position);
                if (target != nullptr)
                {
                    input->ClaimForInterface(t.fingerId);
                }
                // A press anywhere ends the focus of a text field; the one pressed takes it again on release.
                if (Scene* scene = _engine.activeScene())
                {
                    for (InputField* f : scene->FindObjectsOfType<InputField>())
                    {
                        if (f != target)
                        {
                            f->SetFocused(false);
                        }
                    }
                }
                if (target != nullptr && target->IsInteractable())
                {
                    _held.push_back(Held{t.fingerId, Ref<Selectable>(target)});
                    Scene::Call(*target, "OnPointerDown", [&] { target->OnPointerDown(t.position); });
                }
                break;
            }
            case TouchPhase::Moved:
                if (held != _held.end())
                {
                    if (Selectable* target = held->target.get())
                    {
                        Scene::Call(*target, "OnPointerDrag", [&] { target->OnPointerDrag(t.position); });
                    }
                }
                break;
            case TouchPhase::Stationary:
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                if (held != _held.end())
                {
                    Ref<Selectable> target = held->target;
                    _held.erase(held);
                    if (Selectable* s = target.get())
                    {
                        // A press completes only when the finger lifts over the element it went down on.
                        const bool over =
                            t.phase == TouchPhase::Ended && s->IsInteractable() && ElementAt(t.position) == s;
                        Scene::Call(*s, "OnPointerUp", [&] { s->OnPointerUp(t.position, over); });
                    }
                }
                break;
        }
    }
    // Fingers that vanished without an end (a scene change, a cleared input) release their element silently.
    std::erase_if(_held,
                  [&](const Held& h)
                  {
                      return !h.target || std::none_of(touches.begin(), touches.end(),
                                                       [&](const Touch& t) { return t.fingerId == h.fingerId; });
                  });
}

} // namespace Wistmoor::Platform

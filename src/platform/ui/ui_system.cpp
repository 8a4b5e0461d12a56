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
    Ref<Selectable> keep(element);
    element->OnPointerDown(centre);
    if (keep)
    {
        keep->OnPointerUp(centre, true);
    }
    return true;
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

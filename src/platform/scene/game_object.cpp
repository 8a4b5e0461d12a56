/*
 * Owns an object's components and tells the scene when they are added or when the object's active
 * state changes. The transform is made in the constructor and stays the first component; it enters
 * the scene's component list only when Scene::AddObject registers it. Hooks are not called from
 * here directly but through the scene, which tracks what each component has already received.
 */
#include "platform/scene/game_object.h"

#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"

namespace Wistmoor::Platform
{

GameObject::GameObject(Scene& scene, std::string name)
    : _scene(&scene)
    , _name(std::move(name))
{
    auto transform = std::make_unique<Transform>();
    transform->_gameObject = this;
    _transform = transform.get();
    _components.push_back(std::move(transform));
}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const
{
    for (const Transform* t = _transform; t != nullptr; t = t->parent())
    {
        if (!t->gameObject()._activeSelf)
        {
            return false;
        }
    }
    return true;
}

void GameObject::SetActive(bool active)
{
    if (_activeSelf == active)
    {
        return;
    }
    // Compared before and after, because the own flag may change nothing: under an inactive parent
    // both values are false and no hook runs.
    bool was = activeInHierarchy();
    _activeSelf = active;
    bool now = activeInHierarchy();
    if (was != now)
    {
        _scene->OnHierarchyActiveChanged(*this, now);
    }
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component)
{
    Component& ref = *component;
    ref._gameObject = this;
    _components.push_back(std::move(component));
    // Registered before activation, so the component is already in the scene's list when its Awake
    // runs and perhaps adds others behind it.
    _scene->RegisterComponent(ref);
    if (activeInHierarchy())
    {
        _scene->Activate(ref);
    }
    return ref;
}

bool GameObject::SendMessage(const std::string& method, const MethodArg& arg, bool requireReceiver)
{
    bool received = false;
    // Index loop: a receiver may add components.
    for (std::size_t i = 0; i < _components.size(); ++i)
    {
        Component& c = *_components[i];
        // Neither the enabled flag nor the object's active state is checked, so a disabled
        // component receives the message too.
        const TypeInfo* info = TypeRegistry::Instance().Of(c);
        const MethodInfo* m = info != nullptr ? info->FindMethod(method) : nullptr;
        if (m != nullptr)
        {
            received = true;
            Scene::Call(c, method.c_str(), [&] { m->invoke(c, arg); });
        }
    }
    if (!received && requireReceiver)
    {
        Log::Error("SendMessage " + method + " has no receiver on '" + _name +
                   "': add a component with that operation, or send it without requiring a receiver.");
    }
    return received;
}

// Response lists show and hide objects through the game object's own operations.
void GameObject::Reflect(Reflector& r)
{
    r.Method("SetActive", &GameObject::SetActive);
}

[[maybe_unused]] static const bool gameObjectRegistered =
    TypeRegistry::Instance().RegisterOther<GameObject>("GameObject");

} // namespace Wistmoor::Platform

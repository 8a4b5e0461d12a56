/*
 * Owns the game objects of one scene and drives their components through their lives. Objects and
 * components join two lists, and Activate and Deactivate decide from each component's flags which
 * hooks are due; the frame passes then walk the component list in order. Start comes before any
 * update, since the update passes skip a component that has not started. Destroy only marks and
 * queues, and ProcessDestroys does the freeing, so pointers held during a pass stay good until
 * then. On a scene change Unload hands over the objects to keep and Adopt puts them into the next
 * scene.
 */
#include "platform/scene/scene.h"

#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_manager.h"
#include "platform/timing/scheduler.h"

#include <algorithm>

namespace Wistmoor::Platform
{

// The destructor still uses the services taken from the manager here, so they must outlive the
// scene.
Scene::Scene(SceneManager& manager, std::string name, int buildIndex, std::string path)
    : _manager(manager)
    , _services(manager.services())
    , _name(std::move(name))
    , _buildIndex(buildIndex)
    , _path(std::move(path))
{
}

// Objects still here (a scene dropped without Unload, such as one that failed to load) go without engine calls.
Scene::~Scene()
{
    for (Component* c : _components)
    {
        if (c != nullptr)
        {
            _services.sequences.StopAll(*c);
            _services.timers.RemoveOwner(*c);
        }
    }
    // This list holds bare pointers to components the objects own, so it is emptied before they
    // are freed.
    _components.clear();
    _objects.clear();
}

GameObject& Scene::CreateGameObject(const std::string& name, Transform* parent)
{
    return AddObject(std::make_unique<GameObject>(*this, name), parent);
}

GameObject& Scene::AddObject(std::unique_ptr<GameObject> object, Transform* parent)
{
    GameObject& ref = *object;
    ref._scene = this;
    _objects.push_back(std::move(object));
    // The transform made in the GameObject constructor is registered here. No hook runs yet: Awake
    // comes with a later activation.
    for (const auto& c : ref._components)
    {
        c->_gameObject = &ref;
        RegisterComponent(*c);
    }
    if (parent != nullptr)
    {
        // Both directions must be set together: activeInHierarchy climbs the parent links, while
        // CollectSubtree goes down the child lists.
        ref.transform()._parent = parent;
        parent->_children.push_back(&ref.transform());
    }
    return ref;
}

void Scene::RegisterComponent(Component& component)
{
    _components.push_back(&component);
}

void Scene::SetFileId(GameObject& object, const std::string& id)
{
    object._fileId = id;
    // A repeated id replaces the earlier entry, so FindById returns the object that was given the
    // id last.
    _ids[id] = Ref<GameObject>(object);
}

GameObject* Scene::Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation, Transform* parent)
{
    if (!prefab.valid())
    {
        Log::Error("Instantiate: the prefab \"" + prefab.path + "\" is empty; set the prefab field in the scene.");
        return nullptr;
    }
    SceneLoader loader(*this, prefab.path);
    GameObject* made = loader.InstantiatePrefab(prefab, parent);
    if (made == nullptr)
    {
        Log::Error(loader.error());
        return nullptr;
    }
    // Placed before AwakeCreated, so that code run from there finds the object at its final
    // position.
    made->transform().SetPosition(position);
    made->transform().SetRotation(rotation);
    loader.AwakeCreated();
    return made;
}

void Scene::Destroy(GameObject& object, float delaySeconds)
{
    if (delaySeconds > 0)
    {
        Ref<GameObject> target(object);
        // The timer belongs to the transform because that component cannot be removed on its own,
        // so the timer lasts as long as the object. If the object is destroyed earlier, its timers
        // go with it.
        object.transform().After("Destroy", delaySeconds,
                                 [this, target]
                                 {
                                     if (target)
                                     {
                                         Destroy(*target.get());
                                     }
                                 });
        return;
    }
    if (object.destroyRequested())
    {
        return;
    }
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    // The whole subtree is marked at once, so the searches and frame passes skip it from now on
    // although it still exists. Only the root is queued, since DestroyNow collects the subtree
    // again.
    for (GameObject* g : subtree)
    {
        g->_destroyRequested = true;
        for (const auto& c : g->_components)
        {
            c->_destroyRequested = true;
        }
    }
    _pendingObjects.emplace_back(object);
}

void Scene::Destroy(Component& component)
{
    // The object keeps a bare pointer to its transform and returns it as a reference, so it cannot
    // exist without one.
    if (dynamic_cast<Transform*>(&component) != nullptr)
    {
        Log::Error("Destroy: a transform cannot be removed from '" + component.name() +
                   "'; destroy the game object instead.");
        return;
    }
    if (component.destroyRequested())
    {
        return;
    }
    component._destroyRequested = true;
    _pendingComponents.emplace_back(component);
}

GameObject* Scene::FindWithTag(const std::string& tag) const
{
    for (const auto& o : _objects)
    {
        // The first match in list order wins; objects adopted from an earlier scene stand ahead of
        // the scene's own.
        if (o->tag == tag && o->activeInHierarchy() && !o->destroyRequested())
        {
            return o.get();
        }
    }
    return nullptr;
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(const std::string& tag) const
{
    std::vector<GameObject*> found;
    for (const auto& o : _objects)
    {
        if (o->tag == tag && o->activeInHierarchy() && !o->destroyRequested())
        {
            found.push_back(o.get());
        }
    }
    return found;
}

GameObject* Scene::Find(const std::string& name) const
{
    // With a slash the first part must name a root object and the rest is searched below it:
    // "Door/Frame/Hinge" looks for "Frame/Hinge" under each active root named "Door" until one has
    // it.
    auto slash = name.find('/');
    for (const auto& o : _objects)
    {
        if (!o->activeInHierarchy() || o->destroyRequested())
        {
            continue;
        }
        if (slash == std::string::npos)
        {
            if (o->name() == name)
            {
                return o.get();
            }
        }
        else if (o->transform().parent() == nullptr && o->name() == name.substr(0, slash))
        {
            if (Transform* t = o->transform().Find(name.substr(slash + 1)))
            {
                return &t->gameObject();
            }
        }
    }
    return nullptr;
}

GameObject* Scene::FindById(const std::string& id) const
{
    // Unlike the searches by name and tag, this also returns inactive objects.
    auto it = _ids.find(id);
    return it == _ids.end() ? nullptr : it->second.get();
}

std::vector<GameObject*> Scene::objects() const
{
    std::vector<GameObject*> all;
    all.reserve(_objects.size());
    for (const auto& o : _objects)
    {
        all.push_back(o.get());
    }
    return all;
}

std::vector<GameObject*> Scene::rootObjects() const
{
    std::vector<GameObject*> roots;
    for (const auto& o : _objects)
    {
        if (o->transform().parent() == nullptr)
        {
            roots.push_back(o.get());
        }
    }
    return roots;
}

void Scene::LogHookException(Component& component, const char* hook, const char* what)
{
    const TypeInfo* info = TypeRegistry::Instance().Of(component);
    std::string type = info != nullptr ? info->name : "component";
    Log::Exception(type + " on '" + component.name() + "' threw in " + hook + ": " + what);
}

void Scene::Activate(Component& c)
{
    if (!c._awoken)
    {
        // Set before the call, so that an activation from inside Awake does not run Awake again. A
        // disabled component on an active object still gets its Awake; only OnEnable waits.
        c._awoken = true;
        Call(c, "Awake", [&] { c.Awake(); });
    }
    // Awake may have disabled the component or deactivated its object.
    if (c._enabled && !c._live && c._gameObject->activeInHierarchy() && !c.destroyRequested())
    {
        // Also set before its hook: if OnEnable disables the component, Deactivate sees it as live
        // and OnDisable follows.
        c._live = true;
        Call(c, "OnEnable", [&] { c.OnEnable(); });
    }
}

void Scene::Deactivate(Component& c)
{
    if (c._live)
    {
        c._live = false;
        Call(c, "OnDisable", [&] { c.OnDisable(); });
    }
}

void Scene::AwakeAll()
{
    // Index loop: Awake may create objects, which are appended and handled in turn.
    for (std::size_t i = 0; i < _components.size(); ++i)
    {
        Component* c = _components[i];
        if (c != nullptr && c->_gameObject->activeInHierarchy())
        {
            // Awake and OnEnable run together for each component, so in OnEnable the components
            // further down the list may not have had their Awake.
            Activate(*c);
        }
    }
}

bool Scene::StillActive(SceneManager& manager, const Scene* scene)
{
    // Compares addresses only and reads nothing from the scene, so it can be asked even when a
    // hook has replaced that scene.
    return manager.activeScene() == scene;
}

void Scene::RunStarts()
{
    // Components added during the pass start in the next frame; a scene loaded by a Start ends the pass.
    SceneManager& manager = _manager;
    std::size_t count = _components.size();
    for (std::size_t i = 0; i < count && i < _components.size(); ++i)
    {
        Component* c = _components[i];
        // A component that is disabled now keeps its flag unset and gets Start in a later pass,
        // once it is enabled.
        if (c == nullptr || c->_started || !c->_awoken || c->destroyRequested() || !c->isActiveAndEnabled())
        {
            continue;
        }
        c->_started = true;
        Call(*c, "Start", [&] { c->Start(); });
        if (!StillActive(manager, this))
        {
            return;
        }
    }
}

template <class Fn>
void Scene::ForEachRunning(const char* hook, Fn fn)
{
    // Components added during the pass wait for the next frame's Start.
    SceneManager& manager = _manager;
    std::size_t count = _components.size();
    // The count is fixed before the pass: with 10 components and 2 added by a hook, entries 10 and
    // 11 are not visited. The second test covers a list that became shorter meanwhile.
    for (std::size_t i = 0; i < count && i < _components.size(); ++i)
    {
        Component* c = _components[i];
        if (c == nullptr || !c->_started || c->destroyRequested() || !c->isActiveAndEnabled())
        {
            continue;
        }
        Call(*c, hook, [&] { fn(*c); });
        if (!StillActive(manager, this))
        {
            return;
        }
    }
}

void Scene::RunFixedUpdates()
{
    ForEachRunning("FixedUpdate", [](Component& c) { c.FixedUpdate(); });
}

void Scene::RunUpdates()
{
    ForEachRunning("Update", [](Component& c) { c.Update(); });
}

void Scene::RunLateUpdates()
{
    ForEachRunning("LateUpdate", [](Component& c) { c.LateUpdate(); });
}

void Scene::CollectSubtree(GameObject& object, std::vector<GameObject*>& out) const
{
    out.push_back(&object);
    for (Transform* child : object.transform()._children)
    {
        CollectSubtree(child->gameObject(), out);
    }
}

void Scene::OnHierarchyActiveChanged(GameObject& root, bool nowActive)
{
    std::vector<GameObject*> subtree;
    CollectSubtree(root, subtree);
    for (GameObject* g : subtree)
    {
        // A child whose own flag is off was inactive before and stays so.
        if (g != &root && !g->_activeSelf)
        {
            continue;
        }
        // Asked anew for each object, because a hook earlier in this walk may have switched things
        // back, and because an object below a switched-off child stays inactive when the root is
        // activated.
        if (g->activeInHierarchy() != nowActive)
        {
            continue;
        }
        for (std::size_t i = 0; i < g->_components.size(); ++i)
        {
            Component& c = *g->_components[i];
            if (nowActive)
            {
                Activate(c);
            }
            else
            {
                // Stopped even for a component that is not live, since a disabled component may
                // have sequences running.
                _services.sequences.StopAll(c);
                Deactivate(c);
            }
        }
    }
}

void Scene::ProcessDestroys()
{
    // A destroy may request more destroys (OnDestroy of a component); carry them out in the same pass.
    while (!_pendingObjects.empty() || !_pendingComponents.empty())
    {
        // The queues are moved out first, so requests made by the hooks land in empty queues and
        // are handled in the next round instead of changing the lists being walked.
        auto objects = std::move(_pendingObjects);
        auto components = std::move(_pendingComponents);
        _pendingObjects.clear();
        _pendingComponents.clear();
        for (auto& c : components)
        {
            if (c)
            {
                DestroyComponentNow(*c.get());
            }
        }
        for (auto& o : objects)
        {
            if (o)
            {
                DestroyNow(*o.get());
            }
        }
        // Destroyed components leave null entries, so positions in the list do not shift while
        // hooks run; the entries are dropped only here.
        Compact();
    }
}

void Scene::DestroyComponentNow(Component& c)
{
    Deactivate(c);
    // OnDestroy pairs with Awake: a component that never woke, as on an object that was never
    // active, ends without it.
    if (c._awoken)
    {
        Call(c, "OnDestroy", [&] { c.OnDestroy(); });
    }
    // After OnDestroy, so that a sequence or timer started in that hook is removed as well.
    _services.sequences.StopAll(c);
    _services.timers.RemoveOwner(c);
    std::replace(_components.begin(), _components.end(), &c, static_cast<Component*>(nullptr));
    auto& owned = c._gameObject->_components;
    auto it = std::find_if(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == &c; });
    if (it != owned.end())
    {
        // This frees the component; the reference c must not be used afterwards.
        owned.erase(it);
    }
}

void Scene::DestroyNow(GameObject& object)
{
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    // One full walk per step: every OnDisable in the subtree runs before the first OnDestroy, and
    // nothing is unhooked until all hooks are done, so a parent's OnDestroy can still reach its
    // children.
    for (GameObject* g : subtree)
    {
        for (std::size_t i = 0; i < g->_components.size(); ++i)
        {
            Deactivate(*g->_components[i]);
        }
    }
    for (GameObject* g : subtree)
    {
        for (std::size_t i = 0; i < g->_components.size(); ++i)
        {
            Component& c = *g->_components[i];
            if (c._awoken)
            {
                Call(c, "OnDestroy", [&] { c.OnDestroy(); });
            }
        }
    }
    for (GameObject* g : subtree)
    {
        for (const auto& c : g->_components)
        {
            _services.sequences.StopAll(*c);
            _services.timers.RemoveOwner(*c);
            std::replace(_components.begin(), _components.end(), c.get(), static_cast<Component*>(nullptr));
        }
    }
    Transform& t = object.transform();
    // Only the link to the surviving parent has to be cut; links inside the subtree disappear
    // together with it.
    if (t._parent != nullptr)
    {
        std::erase(t._parent->_children, &t);
        t._parent = nullptr;
    }
    // Free children before parents would leave dangling child lists; erase the whole subtree at once.
    std::erase_if(_objects, [&](const std::unique_ptr<GameObject>& o)
                  { return std::find(subtree.begin(), subtree.end(), o.get()) != subtree.end(); });
}

void Scene::Compact()
{
    std::erase(_components, static_cast<Component*>(nullptr));
}

std::vector<std::unique_ptr<GameObject>> Scene::Unload()
{
    _unloading = true;
    // Objects kept across loads leave first, with their children.
    std::vector<std::unique_ptr<GameObject>> kept;
    std::vector<GameObject*> keptObjects;
    for (const auto& o : _objects)
    {
        // The flag counts only on a root object, and its children go along whatever their own
        // flags say.
        if (o->_keepAcrossLoads && o->transform().parent() == nullptr && !o->destroyRequested())
        {
            CollectSubtree(*o, keptObjects);
        }
    }
    auto isKept = [&](const GameObject* g)
    { return std::find(keptObjects.begin(), keptObjects.end(), g) != keptObjects.end(); };
    // Copied to a separate list, because a hook may add components and so reallocate the one being
    // walked.
    std::vector<Component*> ending;
    for (Component* c : _components)
    {
        if (c != nullptr && !isKept(c->_gameObject))
        {
            ending.push_back(c);
        }
    }
    for (Component* c : ending)
    {
        Deactivate(*c);
    }
    for (Component* c : ending)
    {
        if (c->_awoken)
        {
            Call(*c, "OnDestroy", [&] { c->OnDestroy(); });
        }
        _services.sequences.StopAll(*c);
        _services.timers.RemoveOwner(*c);
    }
    for (auto& o : _objects)
    {
        if (isKept(o.get()))
        {
            kept.push_back(std::move(o));
        }
    }
    // Moving the kept objects out left null entries behind.
    std::erase(_objects, nullptr);
    _components.clear();
    _objects.clear();
    _pendingObjects.clear();
    _pendingComponents.clear();
    return kept;
}

void Scene::Adopt(std::vector<std::unique_ptr<GameObject>> kept)
{
    std::vector<Component*> keptComponents;
    std::vector<std::unique_ptr<GameObject>> objects;
    for (auto& o : kept)
    {
        // Components reach the scene through their object, so this one pointer redirects them too.
        o->_scene = this;
        for (const auto& c : o->_components)
        {
            keptComponents.push_back(c.get());
        }
        objects.push_back(std::move(o));
    }
    for (auto& o : _objects)
    {
        objects.push_back(std::move(o));
    }
    _objects = std::move(objects);
    // Kept components go ahead of the scene's own and so run first in each pass. Their flags are
    // untouched, so Awake and Start are not called a second time.
    keptComponents.insert(keptComponents.end(), _components.begin(), _components.end());
    _components = std::move(keptComponents);
}

} // namespace Wistmoor::Platform

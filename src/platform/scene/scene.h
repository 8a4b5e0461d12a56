#pragma once

#include "platform/core/json.h"
#include "platform/math/math.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene_services.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class Engine;
class SceneManager;
struct FieldReadContext;

/// A prefab file: an object description to instantiate at run time ("prefabs/footprint.json").
struct Prefab
{
    std::string path;
    Json description;

    bool valid() const { return description.is_object(); }

    static bool ReadField(const Json& j, Prefab& out, FieldReadContext& ctx);

    /// Reads a prefab file below resources/ ("prefabs/enemy.json"); false with `error` naming the file.
    static bool Load(const std::string& path, Prefab& out, std::string& error);
};

/// One loaded scene: it owns its objects in creation order (the order of searches and of engine calls).
class Scene
{
public:
    Scene(SceneManager& manager, std::string name, int buildIndex, std::string path);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }

    int buildIndex() const { return _buildIndex; }

    /// The scene file this scene came from, or empty for one built in code.
    const std::string& path() const { return _path; }

    Engine& engine() const { return _services.engine; }

    const SceneServices& services() const { return _services; }

    /// The file's "settings" object (navigation, physics and other per-scene options); null when absent.
    const Json& settings() const { return _settings; }

    Json& settings() { return _settings; }

    /// Creates an empty active object (at the root when `parent` is null).
    GameObject& CreateGameObject(const std::string& name, Transform* parent = nullptr);

    /// Instantiates a prefab; its components get Awake and OnEnable at once. Null (and an error logged) on failure.
    GameObject* Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation, Transform* parent = nullptr);

    /// Destroys the object and its children at the end of this frame, or after `delaySeconds` of game time.
    void Destroy(GameObject& object, float delaySeconds = 0);

    /// Removes one component at the end of this frame; a transform cannot be removed.
    void Destroy(Component& component);

    /// The first active object with the tag, in scene order.
    GameObject* FindWithTag(const std::string& tag) const;

    /// Every active object with the tag, in scene order.
    std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;

    /// The first active object with the name; a path "a/b" is looked up from a root object.
    GameObject* Find(const std::string& name) const;

    /// An object by its scene-file id, or null.
    GameObject* FindById(const std::string& id) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const
    {
        for (Component* c : _components)
        {
            if (c != nullptr && !c->destroyRequested() && (includeInactive || c->isActiveAndEnabled()))
            {
                if (auto* t = dynamic_cast<T*>(c))
                {
                    return t;
                }
            }
        }
        return nullptr;
    }

    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const
    {
        std::vector<T*> found;
        for (Component* c : _components)
        {
            if (c != nullptr && !c->destroyRequested() && (includeInactive || c->isActiveAndEnabled()))
            {
                if (auto* t = dynamic_cast<T*>(c))
                {
                    found.push_back(t);
                }
            }
        }
        return found;
    }

    /// Every object, in creation order.
    std::vector<GameObject*> objects() const;

    std::vector<GameObject*> rootObjects() const;

    /// Every component, in creation order; destroyed ones are null until the end of the frame.
    const std::vector<Component*>& components() const { return _components; }

    //--- Engine internals: lifecycle. The engine orders the phases of a frame; the scene makes every component call.

    /// Calls Awake then OnEnable, component by component in creation order, on every active object; loading uses it.
    void AwakeAll();

    /// Start of every enabled component that has not started yet, in creation order (frame step 2).
    void RunStarts();

    /// FixedUpdate of every started, enabled component (inside a physics step).
    void RunFixedUpdates();

    /// Update of every started, enabled component (frame step 4).
    void RunUpdates();

    /// LateUpdate of every started, enabled component (frame step 7).
    void RunLateUpdates();

    /// Carries out the destroys requested this frame (and those they request in turn).
    void ProcessDestroys();

    /// Ends every object with OnDisable and OnDestroy, except those kept across loads, which are handed back.
    std::vector<std::unique_ptr<GameObject>> Unload();

    /// Takes over objects kept from the previous scene, at the front of the scene order.
    void Adopt(std::vector<std::unique_ptr<GameObject>> kept);

    /// Registers a new object (loading and Instantiate build objects this way before their Awake).
    GameObject& AddObject(std::unique_ptr<GameObject> object, Transform* parent);

    void RegisterComponent(Component& component);

    void OnHierarchyActiveChanged(GameObject& root, bool nowActive);

    void SetFileId(GameObject& object, const std::string& id);

    /// Awake (if not yet) and OnEnable of one component, when its object is active.
    void Activate(Component& component);

    void Deactivate(Component& component);

    /// Runs an engine call on a component, catching and logging what it throws.
    template <class Fn>
    static void Call(Component& component, const char* hook, Fn&& fn);

    static void LogHookException(Component& component, const char* hook, const char* what);

private:
    template <class Fn>
    void ForEachRunning(const char* hook, Fn fn);
    /// False once a call made by the scene has replaced it as the active scene (it may be gone already).
    static bool StillActive(SceneManager& manager, const Scene* scene);
    void DestroyNow(GameObject& object);
    void DestroyComponentNow(Component& component);
    void CollectSubtree(GameObject& object, std::vector<GameObject*>& out) const;
    void Compact();

    SceneManager& _manager;
    const SceneServices& _services;
    std::string _name;
    int _buildIndex;
    std::string _path;
    Json _settings;
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<Component*> _components;
    std::map<std::string, Ref<GameObject>> _ids;
    std::vector<Ref<GameObject>> _pendingObjects;
    std::vector<Ref<Component>> _pendingComponents;
    bool _unloading = false;
};

template <class Fn>
void Scene::Call(Component& component, const char* hook, Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const std::exception& e)
    {
        LogHookException(component, hook, e.what());
    }
    catch (...)
    {
        LogHookException(component, hook, "an unknown exception");
    }
}

} // namespace Wistmoor::Platform

#pragma once

#include "platform/core/object.h"
#include "platform/reflection/method_arg.h"
#include "platform/scene/component.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Wistmoor::Platform
{

class Reflector;
class Scene;
class Transform;

/// A scene object: a name, tag, layer, active flag, a transform with parent and children, and components.
class GameObject final : public Object
{
public:
    /// Game objects are made by `Scene::CreateGameObject` or by loading a scene file.
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    std::string tag = "Untagged";
    /// The physics and ray-cast layer, 0..31 (see `Layers`).
    int layer = 0;

    const std::string& name() const { return _name; }

    void SetName(std::string name) { _name = std::move(name); }

    std::string LogName() const override { return "'" + _name + "'"; }

    Transform& transform() const { return *_transform; }

    Scene& scene() const { return *_scene; }

    bool CompareTag(const std::string& t) const { return tag == t; }

    /// The object's own active flag.
    bool activeSelf() const { return _activeSelf; }

    /// Active itself and every parent active.
    bool activeInHierarchy() const;

    /// Activates or deactivates the object; deactivation ends the sequences of the object and its children.
    void SetActive(bool active);

    /// The first component of type T (or derived), or null.
    template <class T>
    T* GetComponent() const;

    template <class T>
    std::vector<T*> GetComponents() const;

    /// Depth-first over this object and its children; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;

    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    /// This object, then its parents upward.
    template <class T>
    T* GetComponentInParent() const;

    /// Adds a component at run time; it gets Awake (and OnEnable) at once when the object is active.
    template <class T, class... Args>
    T& AddComponent(Args&&... args)
    {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        AddComponent(std::unique_ptr<Component>(std::move(component)));
        return ref;
    }

    Component& AddComponent(std::unique_ptr<Component> component);

    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    /// Calls the named operation on every component of the object that has it; false when none has it.
    /// With `requireReceiver` a missing receiver is logged as an error.
    bool SendMessage(const std::string& method, const MethodArg& arg = {}, bool requireReceiver = true);

    /// Kept across scene loads (moved into the next scene).
    bool keepAcrossLoads() const { return _keepAcrossLoads; }

    static void Reflect(Reflector& r);

    /// The id given in the scene file, or empty.
    const std::string& fileId() const { return _fileId; }

private:
    friend class Scene;
    friend class SceneManager;
    friend class SceneLoader;

    Scene* _scene;
    std::string _name;
    std::string _fileId;
    bool _activeSelf = true;
    bool _keepAcrossLoads = false;
    Transform* _transform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
};

} // namespace Wistmoor::Platform

#include "platform/scene/transform.h"

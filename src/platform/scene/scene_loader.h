#pragma once

#include "platform/core/json.h"
#include "platform/reflection/field_codec.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class Component;
class GameObject;
class Scene;
class Transform;
struct Prefab;
struct TypeInfo;

/// Builds objects from scene and prefab descriptions: every object and component first, then every field, so that
/// links may point forward; errors name the file, the object and the field.
///
/// An object is {"id", "name", "tag", "layer", "active", "position", "rotation", "scale", "keepAcrossLoads",
/// "components": [{"type": ..., "enabled": ..., fields...}], "children": [...]} or a prefab instance
/// {"id", "prefab": "prefabs/x.json", ..., "overrides": {"Type": {fields}, "child/path/Type": {fields}}}.
class SceneLoader : public LinkResolver
{
public:
    SceneLoader(Scene& scene, std::string source);
    ~SceneLoader() override;

    /// Builds a whole scene file's objects and settings into the (empty) scene; no Awake yet.
    bool LoadScene(const Json& root);

    /// Builds one prefab instance under `parent`; no Awake yet (see AwakeCreated).
    GameObject* InstantiatePrefab(const Prefab& prefab, Transform* parent);

    /// Awake and OnEnable for the components this loader made (run-time instantiation).
    void AwakeCreated();

    const std::string& error() const { return _error; }

    Object* ResolveLink(const std::string& link, std::string& error) override;

    /// A link to an object stands for its first component of the wanted type; one to a component, for its object.
    Object* ConvertLink(Object& found, const LinkTarget& wanted, std::string& error) override;

private:
    struct Scope
    {
        Scope* parent = nullptr;
        std::map<std::string, GameObject*> ids;
    };

    struct PendingComponent
    {
        Component* component;
        const TypeInfo* type;
        Json fields;
        std::string where;
        Scope* scope;
    };

    /// Builds one object description (a prefab instance is merged with its prefab first) and its children.
    GameObject* Build(const Json& description, Transform* parent, Scope& scope, const std::string& where);
    bool CheckObjectKeys(const Json& description, const std::string& where);
    bool ReadObjectName(const Json& description, const std::string& where, std::string& name);
    /// Enters the object's "id" in its scope and, for the scene file's own objects, in the scene.
    bool RegisterObjectId(const Json& input, GameObject& object, Scope& scope, bool instance, const std::string& where);
    bool AddComponents(const Json& description, GameObject& object, Scope& scope, const std::string& where);
    /// One entry of "components"; `numbered` names it by position until its type is known.
    bool AddComponent(const Json& entry, const std::string& numbered, GameObject& object, Scope& scope,
                      const std::string& where);
    bool BuildChildren(const Json& description, GameObject& object, Scope& scope, const std::string& where);
    bool ApplyObjectKeys(const Json& description, GameObject& object, const std::string& where);
    bool MergePrefab(const Json& instance, Json& merged, const std::string& where);
    bool ReadAllFields();
    bool Fail(const std::string& message);

    Scene& _scene;
    std::string _source;
    std::string _error;
    std::vector<std::unique_ptr<Scope>> _scopes;
    Scope* _currentScope = nullptr;
    std::vector<PendingComponent> _pending;
    std::vector<GameObject*> _created;
    int _prefabDepth = 0;
    static constexpr int maximumNesting = 256;
    int _nesting = 0;
    bool _registerFileIds = false;
};

} // namespace Wistmoor::Platform

/*
 * Turns a parsed scene or prefab description into live objects of a Scene, in two passes. The
 * first walks the description depth first: it creates objects, expands prefab instances, applies
 * the object's own keys and attaches components, queueing their field values. The second reads the
 * queued fields once the whole tree stands, so a link may name an object that comes later in the
 * text. Links are looked up through scopes of ids, one for the top level and one per prefab
 * instance, chained outwards. The first error ends the work, and Awake is left to a separate step.
 */
#include "platform/scene/scene_loader.h"

#include "platform/assets/asset_store.h"
#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/services/resources.h"

#include <fstream>
#include <set>
#include <sstream>

namespace Wistmoor::Platform
{

namespace
{

// A key listed here is merely let through by CheckObjectKeys; reading it is the job of the build
// steps. A new key therefore needs both an entry here and code that reads it: without the entry it
// is refused, without the reader it is silently ignored.
const std::set<std::string>& ObjectKeys()
{
    static const std::set<std::string> keys = {
        "id",    "name",       "tag",      "layer",  "active",    "position",       "rotation",
        "scale", "components", "children", "prefab", "overrides", "keepAcrossLoads"};
    return keys;
}

// Picks the label for error messages: a text id first, then a text name, then the fallback, such
// as "#3" for the fourth entry. It runs before the description has been validated, so it must
// accept a value of any JSON kind.
std::string Describe(const Json& description, const std::string& fallback)
{
    if (description.is_object())
    {
        auto id = description.find("id");
        if (id != description.end() && id->is_string())
        {
            return id->get<std::string>();
        }
        auto name = description.find("name");
        if (name != description.end() && name->is_string())
        {
            return name->get<std::string>();
        }
    }
    return fallback;
}

// Later values win; objects merge member by member so an override names only what it changes.
void MergeInto(Json& target, const Json& patch)
{
    // If either side is not an object, the patch replaces the target whole. Arrays fall under this
    // too: they are neither joined nor merged by index.
    if (!patch.is_object() || !target.is_object())
    {
        target = patch;
        return;
    }
    for (const auto& [key, value] : patch.items())
    {
        auto it = target.find(key);
        if (it != target.end() && it->is_object() && value.is_object())
        {
            // For example, {"a": {"x": 1, "y": 2}} patched with {"a": {"y": 5}} becomes {"a":
            // {"x": 1, "y": 5}}.
            MergeInto(*it, value);
        }
        else
        {
            target[key] = value;
        }
    }
}

} // namespace

// `out` is written only after every check has passed, so a failed load leaves the caller's prefab
// as it was. The stored path is the one given, not the resolved file path, and later error
// messages quote it.
bool Prefab::Load(const std::string& path, Prefab& out, std::string& error)
{
    std::string resolveError;
    auto file = Resources::ResolvePath(path, &resolveError);
    if (!file)
    {
        error = "prefab \"" + path + "\": " + resolveError;
        return false;
    }
    // Binary mode passes the bytes to the parser without newline translation.
    std::ifstream in(*file, std::ios::binary);
    if (!in)
    {
        error = "prefab \"" + path + "\" was not found under " + Resources::Root();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    JsonParseResult parsed = ParseJson(text.str(), path);
    if (!parsed.ok())
    {
        error = parsed.error;
        return false;
    }
    if (!parsed.value.is_object())
    {
        error = path + ": a prefab file holds one object description";
        return false;
    }
    out.path = path;
    out.description = std::move(parsed.value);
    return true;
}

// A null value resets the field to an empty prefab, for which valid() is false. A path is loaded
// right here, so a missing or malformed prefab file fails the read of the field and not a later
// Instantiate.
bool Prefab::ReadField(const Json& j, Prefab& out, FieldReadContext& ctx)
{
    if (j.is_null())
    {
        out = Prefab{};
        return true;
    }
    if (!j.is_string())
    {
        return ctx.Expected("a prefab path such as \"prefabs/footprint.json\"", j);
    }
    std::string error;
    if (!Prefab::Load(j.get<std::string>(), out, error))
    {
        return ctx.Fail(error);
    }
    return true;
}

// None of the methods below resets `_created` or `_error`. Reusing a loader would make
// AwakeCreated visit the earlier objects again and would keep the earlier message.
SceneLoader::SceneLoader(Scene& scene, std::string source)
    : _scene(scene)
    , _source(std::move(source))
{
}

SceneLoader::~SceneLoader() = default;

// Keeps the first message, which comes from the innermost failing step; callers further out just
// pass the failure on. It returns false so that a check can report and leave in one statement.
bool SceneLoader::Fail(const std::string& message)
{
    if (_error.empty())
    {
        _error = message;
    }
    return false;
}

// Builds every object before reading any component field. A file without "objects" is a valid
// empty scene; "name" is accepted but its value is not read here.
bool SceneLoader::LoadScene(const Json& root)
{
    if (!root.is_object())
    {
        return Fail(_source + ": a scene file holds one object with \"objects\"; found " + JsonKindName(root));
    }
    for (const auto& [key, value] : root.items())
    {
        // Unknown members are refused so that a misspelt key shows up as an error and is not
        // silently dropped.
        if (key != "name" && key != "settings" && key != "objects")
        {
            return Fail(_source + ": unknown member '" + key + "' (a scene has \"name\", \"settings\", \"objects\")");
        }
    }
    auto settings = root.find("settings");
    if (settings != root.end())
    {
        if (!settings->is_object())
        {
            return Fail(_source + ": \"settings\" must be an object");
        }
        _scene.settings() = *settings;
    }
    auto objects = root.find("objects");
    if (objects == root.end())
    {
        return true;
    }
    if (!objects->is_array())
    {
        return Fail(_source + ": \"objects\" must be an array");
    }
    // InstantiatePrefab does not set this flag. RegisterObjectId checks it before it publishes an
    // id to the scene.
    _registerFileIds = true;
    // Each scope is a heap object of its own, so the reference below and the pointers kept by
    // queued components stay valid while nested instances add more scopes.
    _scopes.push_back(std::make_unique<Scope>());
    Scope& top = *_scopes.back();
    for (std::size_t i = 0; i < objects->size(); ++i)
    {
        const Json& description = (*objects)[i];
        // This text must end with the closing quote, because BuildChildren cuts that character off
        // to extend the object path.
        std::string where = _source + ": object '" + Describe(description, "#" + std::to_string(i)) + "'";
        if (Build(description, nullptr, top, where) == nullptr)
        {
            return false;
        }
    }
    return ReadAllFields();
}

// The scope made here has no parent, so a link that leaves the prefab is found through the scene's
// own id table in ResolveLink. No component gets Awake here: AwakeCreated does that and must come
// after success, when all fields are set.
GameObject* SceneLoader::InstantiatePrefab(const Prefab& prefab, Transform* parent)
{
    _scopes.push_back(std::make_unique<Scope>());
    std::string where = prefab.path + ": object '" + Describe(prefab.description, "prefab") + "'";
    GameObject* made = Build(prefab.description, parent, *_scopes.back(), where);
    if (made == nullptr || !ReadAllFields())
    {
        // Take back what was built: the half-made objects never had Awake.
        for (auto it = _created.rbegin(); it != _created.rend(); ++it)
        {
            (*it)->SetActive(false);
        }
        if (made != nullptr)
        {
            _scene.Destroy(*made);
        }
        return nullptr;
    }
    return made;
}

void SceneLoader::AwakeCreated()
{
    for (GameObject* g : _created)
    {
        if (!g->activeInHierarchy())
        {
            continue;
        }
        // The size is read again on each pass and components are reached by index, so the loop
        // tolerates a list that grows while Activate runs component code.
        for (std::size_t i = 0; i < g->components().size(); ++i)
        {
            _scene.Activate(*g->components()[i]);
        }
    }
}

// Expands an instance into one plain description: the prefab's content, then the instance's own
// keys, then its overrides. The caller must have checked that "prefab" is present, since the const
// lookup below cannot add a missing key.
bool SceneLoader::MergePrefab(const Json& instance, Json& merged, const std::string& where)
{
    const Json& prefabPath = instance["prefab"];
    if (!prefabPath.is_string())
    {
        return Fail(where + ": field 'prefab': expected a prefab path");
    }
    // The counter holds the instances that enclose this one, as Build raises it only after the
    // merge succeeds. A prefab that contains itself ends here instead of recursing without limit.
    if (_prefabDepth > 8)
    {
        return Fail(where + ": prefabs nest more than 8 deep; does a prefab contain itself?");
    }
    Prefab prefab;
    std::string error;
    if (!Prefab::Load(prefabPath.get<std::string>(), prefab, error))
    {
        return Fail(where + ": " + error);
    }
    merged = prefab.description;
    // Only one level is merged here, so the root of a prefab file has to be a plain object. Its
    // children may be instances, since Build expands each of them in turn.
    if (merged.contains("prefab"))
    {
        return Fail(where + ": prefab \"" + prefab.path + "\" is itself an instance; nest it as a child instead");
    }
    for (const auto& [key, value] : instance.items())
    {
        // The instance's id belongs to the scene; the prefab keeps its own root id for links inside it.
        if (key == "prefab" || key == "overrides" || key == "id")
        {
            continue;
        }
        // These two lists are extended, while other keys replace the prefab's value. A prefab with
        // two components and an instance that lists one more gives three, the prefab's own first.
        if (key == "components" || key == "children")
        {
            if (!value.is_array())
            {
                return Fail(where + ": field '" + key + "': expected an array");
            }
            Json& list = merged[key];
            if (list.is_null())
            {
                list = Json::array();
            }
            for (const auto& item : value)
            {
                list.push_back(item);
            }
            continue;
        }
        merged[key] = value;
    }
    // Overrides are applied after the lists have been joined, so they can also reach components
    // and children that the instance itself added.
    auto overrides = instance.find("overrides");
    if (overrides == instance.end())
    {
        return true;
    }
    if (!overrides->is_object())
    {
        return Fail(where + ": field 'overrides': expected an object of component types");
    }
    for (const auto& [target, fields] : overrides->items())
    {
        // "Type" on the root, "child/path/Type" on a child of the prefab.
        Json* node = &merged;
        std::string type = target;
        // The part after the last slash is the component type and the rest is the child path:
        // "body/arm/Light" gives type "Light" and path "body/arm", which the loop walks as "body",
        // then "arm".
        auto slash = target.rfind('/');
        if (slash != std::string::npos)
        {
            type = target.substr(slash + 1);
            std::string path = target.substr(0, slash);
            std::size_t start = 0;
            while (node != nullptr && start <= path.size())
            {
                std::size_t next = path.find('/', start);
                std::string part = path.substr(start, next == std::string::npos ? std::string::npos : next - start);
                Json* found = nullptr;
                // Children are searched in their unexpanded form. For a child that is itself a
                // prefab instance, only the keys and components written on that child can be
                // matched, not those of its prefab file.
                auto children = node->find("children");
                if (children != node->end() && children->is_array())
                {
                    for (auto& child : *children)
                    {
                        if (child.is_object() &&
                            (child.value("name", std::string()) == part || child.value("id", std::string()) == part))
                        {
                            found = &child;
                            break;
                        }
                    }
                }
                node = found;
                if (next == std::string::npos)
                {
                    break;
                }
                start = next + 1;
            }
            if (node == nullptr)
            {
                return Fail(where + ": override \"" + target + "\": the prefab has no child \"" + path + "\"");
            }
        }
        Json* component = nullptr;
        auto components = node->find("components");
        if (components != node->end() && components->is_array())
        {
            for (auto& c : *components)
            {
                // The first component of the type is taken, so an override cannot address a second
                // one of the same type on the same object.
                if (c.is_object() && c.value("type", std::string()) == type)
                {
                    component = &c;
                    break;
                }
            }
        }
        if (component == nullptr)
        {
            return Fail(where + ": override \"" + target + "\": the prefab has no component " + type);
        }
        if (!fields.is_object())
        {
            return Fail(where + ": override \"" + target + "\": expected an object of fields");
        }
        MergeInto(*component, fields);
    }
    return true;
}

// Creates one object with its components and, through BuildChildren, its whole subtree. Null means
// that a message has been stored; objects made before the failure are already in the scene and in
// `_created`.
GameObject* SceneLoader::Build(const Json& input, Transform* parent, Scope& scope, const std::string& where)
{
    if (!input.is_object())
    {
        Fail(where + ": expected an object description, found " + JsonKindName(input));
        return nullptr;
    }
    Json merged;
    const bool instance = input.contains("prefab");
    const Json& description = instance ? merged : input;
    Scope* objectScope = &scope;
    if (instance)
    {
        if (!MergePrefab(input, merged, where))
        {
            return nullptr;
        }
        // Ids inside a prefab are its own: each instance gets a scope of its own.
        _scopes.push_back(std::make_unique<Scope>());
        objectScope = _scopes.back().get();
        // The chain lets links inside the instance reach ids of the surrounding file. Lookup goes
        // only outwards, so the surrounding file does not see the ids inside the instance.
        objectScope->parent = &scope;
        ++_prefabDepth;
    }
    else if (input.contains("overrides"))
    {
        Fail(where + ": \"overrides\" is only for prefab instances");
        return nullptr;
    }

    // Lowers the depth again on each of the returns below. It has to live until the children are
    // built, because that is where nested instances check the counter.
    struct DepthGuard
    {
        int& depth;
        bool active;

        ~DepthGuard()
        {
            if (active)
            {
                --depth;
            }
        }
    } guard{_prefabDepth, instance};

    std::string name;
    if (!CheckObjectKeys(description, where) || !ReadObjectName(description, where, name))
    {
        return nullptr;
    }
    GameObject& object = _scene.CreateGameObject(name, parent);
    _created.push_back(&object);
    // The id comes from `input` and goes into the outer scope, where the file that placed the
    // instance can link to it. `merged` still carries the prefab's own id.
    if (!RegisterObjectId(input, object, scope, instance, where))
    {
        return nullptr;
    }
    if (instance)
    {
        // Inside the instance, the prefab's own root id names the instance root.
        if (auto id = merged.find("id"); id != merged.end() && id->is_string())
        {
            objectScope->ids[id->get<std::string>()] = &object;
        }
    }
    // Components and children use the instance's scope, including those added by the instance
    // itself. An id on such an added child is therefore visible inside the instance but not to
    // links elsewhere in the outer file.
    if (!ApplyObjectKeys(description, object, where) || !AddComponents(description, object, *objectScope, where) ||
        !BuildChildren(description, object, *objectScope, where))
    {
        return nullptr;
    }
    return &object;
}

bool SceneLoader::CheckObjectKeys(const Json& description, const std::string& where)
{
    for (const auto& [key, value] : description.items())
    {
        if (ObjectKeys().count(key) == 0)
        {
            return Fail(where + ": unknown member '" + key + "'");
        }
    }
    return true;
}

// Falls back from "name" to a text id and then to "GameObject". For an instance the description is
// the merged one, so the fallback is the prefab's root id, not the id given to the instance.
bool SceneLoader::ReadObjectName(const Json& description, const std::string& where, std::string& name)
{
    name = "GameObject";
    if (auto it = description.find("name"); it != description.end())
    {
        if (!it->is_string())
        {
            return Fail(where + ": field 'name': expected a text, found " + JsonKindName(*it));
        }
        name = it->get<std::string>();
    }
    else if (auto id = description.find("id"); id != description.end() && id->is_string())
    {
        name = id->get<std::string>();
    }
    return true;
}

// Ids must be unique within one scope only. Two instances of the same prefab can thus repeat the
// same inner ids, and an object without an id is fine.
bool SceneLoader::RegisterObjectId(const Json& input, GameObject& object, Scope& scope, bool instance,
                                   const std::string& where)
{
    auto id = input.find("id");
    if (id == input.end())
    {
        return true;
    }
    if (!id->is_string() || id->get<std::string>().empty())
    {
        return Fail(where + ": field 'id': expected a non-empty text");
    }
    const std::string& text = id->get<std::string>();
    // ResolveLink splits links at '/', so an id containing one could not be found again.
    if (text.find('/') != std::string::npos)
    {
        return Fail(where + ": field 'id': \"" + text + "\" may not contain '/'");
    }
    if (scope.ids.count(text) != 0)
    {
        return Fail(where + ": field 'id': \"" + text + "\" is used twice in this file");
    }
    scope.ids[text] = &object;
    // The scene finds the file's own objects by id at run time (an instance's root, but nothing inside a prefab).
    if (_registerFileIds && scope.parent == nullptr && _prefabDepth == (instance ? 1 : 0))
    {
        _scene.SetFileId(object, text);
    }
    return true;
}

bool SceneLoader::AddComponents(const Json& description, GameObject& object, Scope& scope, const std::string& where)
{
    auto components = description.find("components");
    if (components == description.end())
    {
        return true;
    }
    if (!components->is_array())
    {
        return Fail(where + ": field 'components': expected an array");
    }
    for (std::size_t i = 0; i < components->size(); ++i)
    {
        if (!AddComponent((*components)[i], where + ", component #" + std::to_string(i), object, scope, where))
        {
            return false;
        }
    }
    return true;
}

// Creates and attaches the component but leaves its fields in `_pending`, as their links may point
// to objects that do not exist yet.
bool SceneLoader::AddComponent(const Json& c, const std::string& numbered, GameObject& object, Scope& scope,
                               const std::string& where)
{
    // The order of the tests matters: "type" may be read from the const value only once it is
    // known to be there.
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
    {
        return Fail(numbered + ": expected an object with a \"type\"");
    }
    const std::string& typeName = c["type"].get<std::string>();
    std::string cwhere = where + ", component " + typeName;
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    if (typeName == "Transform")
    {
        return Fail(cwhere + ": every object has a transform; give \"position\", \"rotation\" and \"scale\" on the "
                             "object instead");
    }
    if (type == nullptr || type->kind != TypeKind::Component || !type->create)
    {
        return Fail(cwhere + ": unknown component type \"" + typeName + "\"");
    }
    std::unique_ptr<Object> made = type->create();
    auto* component = dynamic_cast<Component*>(made.get());
    if (component == nullptr)
    {
        return Fail(cwhere + ": \"" + typeName + "\" is not a component");
    }
    // A copy is needed because `c` may belong to the merged description, a local of Build that is
    // gone when ReadAllFields runs.
    Json fields = c;
    fields.erase("type");
    // "enabled" is handled here for every component type and then erased; left in, it would be
    // looked up as a field of the type.
    if (auto enabled = fields.find("enabled"); enabled != fields.end())
    {
        if (!enabled->is_boolean())
        {
            return Fail(cwhere + ": field 'enabled': expected true or false");
        }
        component->SetEnabled(enabled->get<bool>());
        fields.erase("enabled");
    }
    // Until this point `made` frees the component on an error return. From here the object's
    // component list owns it, and the scene and `_pending` hold plain pointers.
    made.release();
    // Added without Awake: the scene runs Awake for everything once all fields are set.
    component->_gameObject = &object;
    object._components.emplace_back(component);
    _scene.RegisterComponent(*component);
    _pending.push_back(PendingComponent{component, type, std::move(fields), cwhere, &scope});
    return true;
}

// Builds the children in array order and stops at the first failure.
bool SceneLoader::BuildChildren(const Json& description, GameObject& object, Scope& scope, const std::string& where)
{
    auto children = description.find("children");
    if (children == description.end())
    {
        return true;
    }
    if (!children->is_array())
    {
        return Fail(where + ": field 'children': expected an array");
    }
    for (std::size_t i = 0; i < children->size(); ++i)
    {
        const Json& child = (*children)[i];
        if (_nesting >= maximumNesting)
        {
            // Far deeper than any level; refusing here keeps the recursion off the end of the stack.
            return Fail(where + ": children nest more than " + std::to_string(maximumNesting) + " levels deep");
        }
        // Replaces the closing quote with the next path step: "a.json: object 'door'" and an
        // unnamed first child give "a.json: object 'door/#0'".
        std::string cwhere = where.substr(0, where.size() - 1) + "/" + Describe(child, "#" + std::to_string(i)) + "'";
        // Build calls back into this method, so the count is the current depth of the recursion.
        // It carries on through nested prefab instances, which arrive as children too.
        ++_nesting;
        GameObject* built = Build(child, &object.transform(), scope, cwhere);
        --_nesting;
        if (built == nullptr)
        {
            return false;
        }
    }
    return true;
}

bool SceneLoader::ApplyObjectKeys(const Json& description, GameObject& object, const std::string& where)
{
    FieldReadContext ctx;
    ctx.where = where;
    // An absent key counts as success and leaves the default in place. The reads below are
    // chained, so the first bad value stops them and its message is the one reported.
    auto read = [&](const char* key, auto& value)
    {
        auto it = description.find(key);
        if (it == description.end())
        {
            return true;
        }
        FieldPathScope scope(ctx, key);
        // `value` is a reference, so decltype yields a reference type; it is stripped to select
        // the codec of the plain type.
        return FieldCodec<std::remove_reference_t<decltype(value)>>::Read(*it, value, ctx);
    };
    Vector3 position = Vector3::zero();
    Quaternion rotation = Quaternion::identity();
    Vector3 scale = Vector3::one();
    bool active = true;
    bool keep = false;
    if (!read("position", position) || !read("rotation", rotation) || !read("scale", scale) ||
        !read("active", active) || !read("tag", object.tag) || !read("keepAcrossLoads", keep))
    {
        return Fail(ctx.error);
    }
    if (auto layer = description.find("layer"); layer != description.end())
    {
        // A name is looked up and a negative index means that it is unknown. A number must be an
        // integer from 0 to 31: 31 is accepted, while 32 and 2.0 are refused.
        if (layer->is_string())
        {
            int index = Layers::NameToLayer(layer->get<std::string>());
            if (index < 0)
            {
                return Fail(where + ": field 'layer': unknown layer \"" + layer->get<std::string>() + "\"");
            }
            object.layer = index;
        }
        else if (layer->is_number_integer() && layer->get<std::int64_t>() >= 0 && layer->get<std::int64_t>() < 32)
        {
            object.layer = static_cast<int>(layer->get<std::int64_t>());
        }
        else
        {
            return Fail(where + ": field 'layer': expected a layer name or a number from 0 to 31");
        }
    }
    Transform& t = object.transform();
    t.SetLocalPosition(position);
    t.SetLocalRotation(rotation);
    t.SetLocalScale(scale);
    // The flag is set directly: nothing has had Awake yet, so there is nobody to tell.
    object._activeSelf = active;
    object._keepAcrossLoads = keep;
    return true;
}

// Second pass: fills the components in the order they were added. It must run after the last
// Build, when every id is registered.
bool SceneLoader::ReadAllFields()
{
    for (PendingComponent& p : _pending)
    {
        // Link fields come back to ResolveLink through the context, and that method starts its
        // search at this scope. It has to be set for each component, since neighbours in the list
        // may belong to different instances.
        _currentScope = p.scope;
        FieldReadContext ctx;
        ctx.resolver = this;
        ctx.where = p.where;
        // A type with its own reader gets the whole set of fields at once, so the check for
        // unknown fields below does not cover it.
        if (p.type->customRead)
        {
            if (!p.type->customRead(*p.component, p.fields, ctx))
            {
                return Fail(ctx.error.empty() ? p.where + ": invalid settings" : ctx.error);
            }
            continue;
        }
        for (const auto& [key, value] : p.fields.items())
        {
            const FieldInfo* field = p.type->FindField(key);
            if (field == nullptr)
            {
                return Fail(p.where + ": unknown field '" + key + "'");
            }
            ctx.path = key;
            if (!field->read(*p.component, value, ctx))
            {
                return Fail(ctx.error.empty() ? p.where + ": field '" + key + "': invalid value" : ctx.error);
            }
        }
    }
    _pending.clear();
    _currentScope = nullptr;
    return true;
}

// Finds what a link names, without regard to the type the field wants; ConvertLink adapts the
// result. In "obj:door/hinge/Light" the first part is an id, the middle parts are children, and
// the last is a component type or a child.
Object* SceneLoader::ResolveLink(const std::string& link, std::string& error)
{
    if (link.rfind("asset:", 0) == 0)
    {
        std::string name = link.substr(6);
        Asset* asset = _scene.services().assets.Find(name);
        if (asset == nullptr)
        {
            error = "no asset named \"" + name + "\" (assets are JSON files under resources/assets)";
        }
        return asset;
    }
    if (link.rfind("obj:", 0) != 0)
    {
        error = "\"" + link + "\" is not a link; write \"obj:ID\", \"obj:ID/Type\", \"obj:ID/child\" or \"asset:NAME\"";
        return nullptr;
    }
    std::string rest = link.substr(4);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true)
    {
        std::size_t slash = rest.find('/', start);
        parts.push_back(rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
        {
            break;
        }
        start = slash + 1;
    }
    GameObject* object = nullptr;
    // The search runs from the innermost scope outwards, so an id inside a prefab hides the same
    // id in the surrounding file.
    for (Scope* s = _currentScope; s != nullptr && object == nullptr; s = s->parent)
    {
        auto it = s->ids.find(parts[0]);
        if (it != s->ids.end())
        {
            object = it->second;
        }
    }
    if (object == nullptr)
    {
        // Ids registered through SetFileId are the last resort. This is how a prefab instantiated
        // at run time can link to objects of the scene file.
        object = _scene.FindById(parts[0]);
    }
    if (object == nullptr)
    {
        error = "no object with id \"" + parts[0] + "\"";
        return nullptr;
    }
    for (std::size_t i = 1; i < parts.size(); ++i)
    {
        bool last = i + 1 == parts.size();
        if (last)
        {
            // Only the last part may be a type, and a matching component wins over a child of the
            // same name.
            if (const TypeInfo* type = TypeRegistry::Instance().Find(parts[i]))
            {
                if (parts[i] == "Transform")
                {
                    return &object->transform();
                }
                for (const auto& c : object->components())
                {
                    // The registered type must be exactly the same; a component of a derived type
                    // does not match.
                    const TypeInfo* own = TypeRegistry::Instance().Of(*c);
                    if (own == type)
                    {
                        return c.get();
                    }
                }
                // A child that happens to share its name with a type is still reachable: the error
                // is given only if there is no such child, otherwise the lookup below takes it.
                if (object->transform().Find(parts[i]) == nullptr)
                {
                    error = "object \"" + object->name() + "\" has no " + parts[i] + " component";
                    return nullptr;
                }
            }
        }
        Transform* child = object->transform().Find(parts[i]);
        if (child == nullptr)
        {
            error = "object \"" + object->name() + "\" has no child \"" + parts[i] + "\"";
            return nullptr;
        }
        object = &child->gameObject();
    }
    return object;
}

// Adapts a found object to the type of the field, so that a link can name a component where its
// object is wanted, or the other way round.
Object* SceneLoader::ConvertLink(Object& found, const LinkTarget& wanted, std::string& error)
{
    if (wanted.type == typeid(GameObject))
    {
        if (auto* c = dynamic_cast<Component*>(&found))
        {
            return &c->gameObject();
        }
        error = "the link does not name a game object";
        return nullptr;
    }
    if (auto* object = dynamic_cast<GameObject*>(&found))
    {
        // The first component that the field accepts wins, in the object's component order. To
        // pick another one, the link has to name its type.
        for (const auto& c : object->components())
        {
            if (wanted.accepts(*c))
            {
                return c.get();
            }
        }
        error = "object '" + object->name() + "' has no component of the wanted type";
        return nullptr;
    }
    // Pairs handled by neither case, such as an asset or a component for a field of another type,
    // go to the base class rule.
    return LinkResolver::ConvertLink(found, wanted, error);
}

} // namespace Wistmoor::Platform

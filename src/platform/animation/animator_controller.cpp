/*
 * Reads an animator controller from JSON, checks it in full and turns the names in it into
 * indexes. The order matters: parameters are read before layers, and within a layer states before
 * transitions, because conditions look up parameters and transitions look up states already read.
 * A reader that finds a mistake reports it through the shared context, whose path grows with the
 * nested scopes, and its false return ends the whole read. Hook settings are tried out during the
 * read but kept as JSON, and MakeHooks later builds the working hooks from them.
 */
#include "platform/animation/animator_controller.h"

#include "platform/animation/state_hook.h"
#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"

#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

// Refuses members that are not in the known list, so a misspelt optional one such as "durration"
// is an error instead of being silently left at its default. The message lists the accepted names.
// Callers check first that j is an object.
bool OnlyMembers(const Json& j, std::initializer_list<const char*> known, FieldReadContext& ctx)
{
    for (const auto& [key, value] : j.items())
    {
        bool ok = false;
        std::string list;
        for (const char* k : known)
        {
            ok = ok || key == k;
            list += (list.empty() ? "" : ", ") + std::string(k);
        }
        if (!ok)
        {
            return ctx.Fail("unknown member '" + key + "'; expected one of " + list);
        }
    }
    return true;
}

// Reads an optional or required text. When an optional member is absent, out keeps what the caller
// put there, which is how defaults work: ReadParameter starts with "float". A member that is
// present but empty is refused even when optional, so an empty result means it was absent.
bool Text(const Json& j, const char* name, std::string& out, FieldReadContext& ctx, bool required = false)
{
    auto it = j.find(name);
    if (it == j.end())
    {
        return !required || ctx.Fail(std::string("needs a \"") + name + "\"");
    }
    // Opened only after the member is found: a missing member is reported at the enclosing object,
    // a bad value at the member itself.
    FieldPathScope scope(ctx, name);
    if (!it->is_string() || it->get<std::string>().empty())
    {
        return ctx.Expected("a non-empty text", *it);
    }
    out = it->get<std::string>();
    return true;
}

// Reads an optional number no smaller than min; an absent member leaves out unchanged and counts
// as success. Callers that must know whether the member was there test for it themselves.
bool Number(const Json& j, const char* name, float& out, FieldReadContext& ctx, float min = -1e30f)
{
    auto it = j.find(name);
    if (it == j.end())
    {
        return true;
    }
    FieldPathScope scope(ctx, name);
    // The finite test is made on the float, so a number that is fine as a double but beyond float
    // range, such as 1e40, is refused too.
    if (!it->is_number() || !std::isfinite(it->get<float>()))
    {
        return ctx.Expected("a number", *it);
    }
    out = it->get<float>();
    if (out < min)
    {
        return ctx.Fail("must not be below " + std::to_string(static_cast<int>(min)));
    }
    return true;
}

// Hands back a pointer into j, valid only as long as j is, or null when the member is absent.
// Absence is not an error here; callers that need the array test for null.
bool Array(const Json& j, const char* name, const Json*& out, FieldReadContext& ctx)
{
    auto it = j.find(name);
    out = nullptr;
    if (it == j.end())
    {
        return true;
    }
    if (!it->is_array())
    {
        FieldPathScope scope(ctx, name);
        return ctx.Expected("an array", *it);
    }
    out = &*it;
    return true;
}

// Reads one parameter. The type has to be settled before the default, because it decides which
// JSON values the default may have.
bool ReadParameter(const Json& j, AnimatorParameter& p, FieldReadContext& ctx)
{
    if (!j.is_object())
    {
        return ctx.Expected("an object", j);
    }
    std::string type = "float";
    if (!OnlyMembers(j, {"name", "type", "default"}, ctx) || !Text(j, "name", p.name, ctx, true) ||
        !Text(j, "type", type, ctx))
    {
        return false;
    }
    if (type == "float")
    {
        p.type = AnimatorParameterType::Float;
    }
    else if (type == "int")
    {
        p.type = AnimatorParameterType::Int;
    }
    else if (type == "bool")
    {
        p.type = AnimatorParameterType::Bool;
    }
    else if (type == "trigger")
    {
        p.type = AnimatorParameterType::Trigger;
    }
    else
    {
        FieldPathScope scope(ctx, "type");
        return ctx.Fail("unknown parameter type \"" + type + "\"; expected float, int, bool or trigger");
    }
    if (auto it = j.find("default"); it != j.end())
    {
        FieldPathScope scope(ctx, "default");
        // Defaults are matched strictly against the type but stored as a float whatever it is:
        // true becomes 1 for a bool or trigger, and an int takes 3 but not 3.5. A float also takes
        // a whole number such as 3. A bool does not accept 0 or 1.
        if (it->is_boolean() && (p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger))
        {
            p.defaultValue = it->get<bool>() ? 1.0f : 0.0f;
        }
        else if (it->is_number() && p.type == AnimatorParameterType::Float)
        {
            p.defaultValue = it->get<float>();
        }
        else if (it->is_number_integer() && p.type == AnimatorParameterType::Int)
        {
            p.defaultValue = static_cast<float>(it->get<std::int64_t>());
        }
        else
        {
            return ctx.Fail("the default does not suit a " + type + " parameter");
        }
    }
    return true;
}

// Reads a hook given either as a bare type name or as an object whose members besides "type" are
// field settings. It fills the setup with type, settings and place, and proves on a throwaway
// instance that MakeHooks can use them.
bool ReadHook(const Json& j, StateHookSetup& hook, FieldReadContext& ctx)
{
    std::string typeName;
    if (j.is_string())
    {
        typeName = j.get<std::string>();
    }
    else if (j.is_object() && j.contains("type") && j["type"].is_string())
    {
        typeName = j["type"].get<std::string>();
        hook.fields = j;
        // What remains is looked up member by member as fields of the hook, and "type" would be
        // reported as an unknown one.
        hook.fields.erase("type");
    }
    else
    {
        return ctx.Expected("a hook type name or an object with a \"type\"", j);
    }
    hook.type = TypeRegistry::Instance().Find(typeName);
    std::unique_ptr<Object> probe;
    // Only hook types are made here: a component made without its object is not something to construct on a guess.
    if (hook.type != nullptr && hook.type->kind == TypeKind::Other && hook.type->create)
    {
        probe = hook.type->create();
    }
    // A cast of null gives null, so an unknown name, a type of another kind and an object that is
    // not a state hook all end in the one message below.
    auto* made = dynamic_cast<StateHook*>(probe.get());
    if (made == nullptr)
    {
        return ctx.Fail("\"" + typeName + "\" is not a registered state hook type");
    }
    // Kept for MakeHooks, which runs later with a fresh context and could not otherwise say where
    // in the file a bad setting stands.
    hook.where = ctx.where + ": field '" + ctx.path + "'";
    // The settings are read once here so that a bad one is reported with the controller, not at play time.
    for (const auto& [key, value] : hook.fields.items())
    {
        const FieldInfo* field = hook.type->FindField(key);
        if (field == nullptr)
        {
            return ctx.Fail("state hook " + typeName + " has no field '" + key + "'");
        }
        FieldPathScope scope(ctx, key);
        // The value goes into the probe, which is destroyed on return; only the success of the
        // read matters here.
        if (!field->read(*made, value, ctx))
        {
            return false;
        }
    }
    return true;
}

// Reads one test of a transition and resolves its parameter name to an index. The parameter's type
// decides which modes are valid: a trigger or bool may leave the mode out, a number may not. For
// example, {"parameter": "speed", "mode": "greater", "value": 0.1} on a float gives mode Greater
// with threshold 0.1.
bool ReadCondition(const Json& j, const std::vector<AnimatorParameter>& parameters, AnimatorCondition& c,
                   FieldReadContext& ctx)
{
    if (!j.is_object())
    {
        return ctx.Expected("an object", j);
    }
    std::string name;
    std::string mode;
    if (!OnlyMembers(j, {"parameter", "mode", "value"}, ctx) || !Text(j, "parameter", name, ctx, true) ||
        !Text(j, "mode", mode, ctx))
    {
        return false;
    }
    c.parameter = -1;
    // Running on after a match does no harm, as ReadJson has already refused duplicate names.
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i].name == name)
        {
            c.parameter = static_cast<int>(i);
        }
    }
    if (c.parameter < 0)
    {
        FieldPathScope scope(ctx, "parameter");
        return ctx.Fail("no parameter named \"" + name + "\"");
    }
    AnimatorParameterType type = parameters[static_cast<std::size_t>(c.parameter)].type;
    bool numeric = false;
    if (type == AnimatorParameterType::Trigger)
    {
        if (!mode.empty() && mode != "set")
        {
            FieldPathScope scope(ctx, "mode");
            return ctx.Fail("a trigger condition takes no mode (or \"set\")");
        }
        c.mode = AnimatorConditionMode::If;
    }
    else if (type == AnimatorParameterType::Bool)
    {
        if (mode.empty() || mode == "true")
        {
            c.mode = AnimatorConditionMode::If;
        }
        else if (mode == "false")
        {
            c.mode = AnimatorConditionMode::IfNot;
        }
        else
        {
            FieldPathScope scope(ctx, "mode");
            return ctx.Fail("a bool condition's mode is true or false, not \"" + mode + "\"");
        }
    }
    else
    {
        // A missing mode is still empty here, matches none of the names below and ends in the
        // error that lists the valid ones. Equality tests are open to int parameters only.
        numeric = true;
        if (mode == "greater")
        {
            c.mode = AnimatorConditionMode::Greater;
        }
        else if (mode == "less")
        {
            c.mode = AnimatorConditionMode::Less;
        }
        else if (mode == "equals" && type == AnimatorParameterType::Int)
        {
            c.mode = AnimatorConditionMode::Equals;
        }
        else if (mode == "notEqual" && type == AnimatorParameterType::Int)
        {
            c.mode = AnimatorConditionMode::NotEqual;
        }
        else
        {
            FieldPathScope scope(ctx, "mode");
            return ctx.Fail(
                std::string("a ") + (type == AnimatorParameterType::Int ? "int" : "float") + " condition's mode is " +
                (type == AnimatorParameterType::Int ? "greater, less, equals or notEqual" : "greater or less"));
        }
    }
    // Number would accept the missing member and leave the threshold at its default, so its
    // presence is checked here.
    if (numeric && !j.contains("value"))
    {
        return ctx.Fail("a " + mode + " condition needs a \"value\"");
    }
    if (!numeric && j.contains("value"))
    {
        FieldPathScope scope(ctx, "value");
        return ctx.Fail("only number conditions take a value");
    }
    // For a trigger or bool the member is known to be absent by now, so this returns true and
    // leaves the threshold alone.
    return Number(j, "value", c.threshold, ctx);
}

// Reads one transition of a layer whose states have all been read; otherwise a reference to a
// later state would fail. State names become indexes, with -1 as the source standing for any
// state.
bool ReadTransition(const Json& j, const AnimatorLayer& layer, const std::vector<AnimatorParameter>& parameters,
                    AnimatorTransition& t, FieldReadContext& ctx)
{
    if (!j.is_object())
    {
        return ctx.Expected("an object", j);
    }
    std::string from;
    std::string to;
    if (!OnlyMembers(j, {"from", "to", "duration", "offset", "exitTime", "canTransitionToSelf", "conditions"}, ctx) ||
        !Text(j, "from", from, ctx, true) || !Text(j, "to", to, ctx, true) ||
        !Number(j, "duration", t.duration, ctx, 0) || !Number(j, "offset", t.offset, ctx, 0))
    {
        return false;
    }
    // "any" is tested before the lookup, so as a source it means the wildcard even if a state
    // bears that name. As a destination it is looked up like other names.
    t.from = from == "any" ? -1 : layer.FindState(from);
    if (from != "any" && t.from < 0)
    {
        FieldPathScope scope(ctx, "from");
        return ctx.Fail("no state named \"" + from + "\" on this layer (or \"any\")");
    }
    t.to = layer.FindState(to);
    if (t.to < 0)
    {
        FieldPathScope scope(ctx, "to");
        return ctx.Fail("no state named \"" + to + "\" on this layer");
    }
    if (j.contains("exitTime"))
    {
        // Set from the member's presence, not its value, so an exit time of 0 is still an exit
        // time.
        t.hasExitTime = true;
        if (!Number(j, "exitTime", t.exitTime, ctx, 0))
        {
            return false;
        }
    }
    if (auto it = j.find("canTransitionToSelf"); it != j.end())
    {
        FieldPathScope scope(ctx, "canTransitionToSelf");
        if (!it->is_boolean())
        {
            return ctx.Expected("true or false", *it);
        }
        t.canTransitionToSelf = it->get<bool>();
    }
    const Json* conditions = nullptr;
    if (!Array(j, "conditions", conditions, ctx))
    {
        return false;
    }
    // An empty array adds no conditions and so counts the same as a missing one in the check
    // further down.
    if (conditions != nullptr)
    {
        FieldPathScope scope(ctx, "conditions");
        for (std::size_t i = 0; i < conditions->size(); ++i)
        {
            FieldPathScope item(ctx, "[" + std::to_string(i) + "]");
            AnimatorCondition c;
            if (!ReadCondition((*conditions)[i], parameters, c, ctx))
            {
                return false;
            }
            t.conditions.push_back(c);
        }
    }
    // Without either it would fire on every frame.
    if (t.conditions.empty() && !t.hasExitTime)
    {
        return ctx.Fail("a transition needs conditions or an exit time");
    }
    return true;
}

// Reads a layer: its own members first, then the states, then the default state and the
// transitions, both of which refer to states by name.
bool ReadLayer(const Json& j, const std::vector<AnimatorParameter>& parameters, AnimatorLayer& layer,
               FieldReadContext& ctx)
{
    if (!j.is_object())
    {
        return ctx.Expected("an object", j);
    }
    std::string defaultState;
    const Json* states = nullptr;
    const Json* transitions = nullptr;
    if (!OnlyMembers(j, {"name", "weight", "defaultState", "states", "transitions"}, ctx) ||
        !Text(j, "name", layer.name, ctx) || !Number(j, "weight", layer.defaultWeight, ctx, 0) ||
        !Text(j, "defaultState", defaultState, ctx) || !Array(j, "states", states, ctx) ||
        !Array(j, "transitions", transitions, ctx))
    {
        return false;
    }
    // The lower bound was already enforced by Number, with 0 as its minimum.
    if (layer.defaultWeight > 1)
    {
        FieldPathScope scope(ctx, "weight");
        return ctx.Fail("a layer weight lies from 0 to 1");
    }
    // At least one state must exist, because index 0 is the default when none is named.
    if (states == nullptr || states->empty())
    {
        return ctx.Fail("a layer needs at least one state in \"states\"");
    }
    {
        FieldPathScope scope(ctx, "states");
        for (std::size_t i = 0; i < states->size(); ++i)
        {
            FieldPathScope item(ctx, "[" + std::to_string(i) + "]");
            const Json& s = (*states)[i];
            if (!s.is_object())
            {
                return ctx.Expected("an object", s);
            }
            AnimatorState state;
            const Json* hooks = nullptr;
            if (!OnlyMembers(s, {"name", "clip", "speed", "hooks"}, ctx) || !Text(s, "name", state.name, ctx, true) ||
                !Text(s, "clip", state.clip, ctx) || !Number(s, "speed", state.speed, ctx) ||
                !Array(s, "hooks", hooks, ctx))
            {
                return false;
            }
            // The new state is not in the list yet, so this finds only earlier ones. Names must be
            // unique because FindState returns the first match, and a second state of that name
            // could not be reached by a transition.
            if (layer.FindState(state.name) >= 0)
            {
                return ctx.Fail("the layer already has a state named \"" + state.name + "\"");
            }
            if (hooks != nullptr)
            {
                FieldPathScope hooksScope(ctx, "hooks");
                for (std::size_t h = 0; h < hooks->size(); ++h)
                {
                    FieldPathScope hookItem(ctx, "[" + std::to_string(h) + "]");
                    StateHookSetup hook;
                    if (!ReadHook((*hooks)[h], hook, ctx))
                    {
                        return false;
                    }
                    state.hooks.push_back(std::move(hook));
                }
            }
            layer.states.push_back(std::move(state));
        }
    }
    // An empty name means the member was absent, as Text refuses empty texts. With states idle,
    // walk, run, no default gives 0, "run" gives 2, and an unlisted name gives -1 and the error
    // below.
    layer.defaultState = defaultState.empty() ? 0 : layer.FindState(defaultState);
    if (layer.defaultState < 0)
    {
        FieldPathScope scope(ctx, "defaultState");
        return ctx.Fail("no state named \"" + defaultState + "\" on this layer");
    }
    if (transitions != nullptr)
    {
        FieldPathScope scope(ctx, "transitions");
        for (std::size_t i = 0; i < transitions->size(); ++i)
        {
            FieldPathScope item(ctx, "[" + std::to_string(i) + "]");
            AnimatorTransition t;
            if (!ReadTransition((*transitions)[i], layer, parameters, t, ctx))
            {
                return false;
            }
            layer.transitions.push_back(std::move(t));
        }
    }
    return true;
}

} // namespace

// Returns the position in states, the number that transitions and the default state store, or -1.
// The match is exact, case included. While ReadLayer is still adding states it sees only those
// added so far.
int AnimatorLayer::FindState(const std::string& stateName) const
{
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        if (states[i].name == stateName)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Returns the index of the parameter with exactly that name, or -1. The index also fits an
// animator's value list, which Bind fills in the same order.
int AnimatorController::FindParameter(const std::string& parameterName) const
{
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        if (parameters[i].name == parameterName)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Reads a whole controller. Both members are optional, so an empty object gives a controller
// without parameters or layers. The caller learns of a mistake from the false return and the
// context's message.
bool AnimatorController::ReadJson(AnimatorController& controller, const Json& j, FieldReadContext& ctx)
{
    if (!j.is_object())
    {
        return ctx.Expected("an object", j);
    }
    const Json* parameters = nullptr;
    const Json* layers = nullptr;
    if (!OnlyMembers(j, {"parameters", "layers"}, ctx) || !Array(j, "parameters", parameters, ctx) ||
        !Array(j, "layers", layers, ctx))
    {
        return false;
    }
    std::vector<AnimatorParameter> readParameters;
    if (parameters != nullptr)
    {
        FieldPathScope scope(ctx, "parameters");
        for (std::size_t i = 0; i < parameters->size(); ++i)
        {
            FieldPathScope item(ctx, "[" + std::to_string(i) + "]");
            AnimatorParameter p;
            if (!ReadParameter((*parameters)[i], p, ctx))
            {
                return false;
            }
            // Conditions keep only an index, so a name must lead to exactly one parameter. The
            // check runs before the new one is added, which keeps it from matching itself.
            for (const AnimatorParameter& other : readParameters)
            {
                if (other.name == p.name)
                {
                    return ctx.Fail("a parameter named \"" + p.name + "\" exists already");
                }
            }
            readParameters.push_back(std::move(p));
        }
    }
    std::vector<AnimatorLayer> readLayers;
    if (layers != nullptr)
    {
        FieldPathScope scope(ctx, "layers");
        for (std::size_t i = 0; i < layers->size(); ++i)
        {
            FieldPathScope item(ctx, "[" + std::to_string(i) + "]");
            AnimatorLayer layer;
            // Gets the finished parameter list, against which the conditions of the layer's
            // transitions are resolved.
            if (!ReadLayer((*layers)[i], readParameters, layer, ctx))
            {
                return false;
            }
            readLayers.push_back(std::move(layer));
        }
    }
    // Assigned only after everything has been read, so a failed read leaves the controller as it
    // was and never half filled.
    controller.parameters = std::move(readParameters);
    controller.layers = std::move(readLayers);
    return true;
}

// Creates new hook instances for one state on each call, so animators that share a controller do
// not share hooks. They come in the order of the setup. One that cannot be made or set is left
// out, so the result may be shorter than state.hooks. The setup's type must not be null, which
// ReadHook ensures.
std::vector<std::unique_ptr<StateHook>> AnimatorController::MakeHooks(const AnimatorState& state)
{
    std::vector<std::unique_ptr<StateHook>> hooks;
    for (const StateHookSetup& definition : state.hooks)
    {
        std::unique_ptr<Object> made = definition.type->create();
        // The cast comes before the release so that an object of the wrong type is still owned by
        // made and freed on continue.
        auto* hook = dynamic_cast<StateHook*>(made.get());
        if (hook == nullptr)
        {
            continue;
        }
        made.release();
        std::unique_ptr<StateHook> owned(hook);
        FieldReadContext ctx;
        ctx.where = definition.where;
        bool ok = true;
        for (const auto& [key, value] : definition.fields.items())
        {
            const FieldInfo* field = definition.type->FindField(key);
            // After the first failure the remaining settings are not read, so the error logged
            // below is the first one.
            ok = ok && field != nullptr && field->read(*owned, value, ctx);
        }
        if (!ok)
        {
            // A field that is not found sets no error text in the context, hence the general
            // message as a fallback. The half-set hook is destroyed and the others are still made.
            Log::Error(ctx.error.empty() ? definition.where + ": the hook's settings could not be read" : ctx.error);
            continue;
        }
        hooks.push_back(std::move(owned));
    }
    return hooks;
}

WISTMOOR_REGISTER_ASSET(AnimatorController);

} // namespace Wistmoor::Platform

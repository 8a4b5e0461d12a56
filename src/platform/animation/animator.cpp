/*
 * Keeps the run-time side of an animator: parameter values, per-layer state and the requests to
 * change state. The setters and Request call Bind first, because _values and _layers are indexed
 * like the parameters and layers of the bound controller. Play, CrossFadeInFixedTime and
 * InertializeInFixedTime go through Request, which records what is wanted on a layer and does not
 * switch state itself. The getters do not bind; without a usable binding they fall back to the
 * controller's defaults or to a neutral value. OnEnable and OnDisable add the animator to
 * AnimationSystem and remove it again.
 */
#include "platform/animation/animator.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

// Linear search; the first joint of that name wins and null means there is none. The pointer
// refers into `joints`, so it goes stale when that vector reallocates.
const JointPose* AnimatorPose::Find(const std::string& jointName) const
{
    for (const JointPose& j : joints)
    {
        if (j.name == jointName)
        {
            return &j;
        }
    }
    return nullptr;
}

Animator::Animator() = default;

Animator::~Animator() = default;

void Animator::Reflect(Reflector& r)
{
    r.Field("controller", &Animator::controller);
    r.Field("speed", &Animator::speed);
    r.Method("SetTrigger", &Animator::SetTrigger);
    r.Method("ResetTrigger", &Animator::ResetTrigger);
    r.MethodFn<Animator>(
        "Play", [](Animator& a, const MethodArg& arg) { a.Play(Detail::ConvertArg<std::string>(arg)); },
        ArgKind::String);
}

void Animator::OnEnable()
{
    if (auto* system = engine().GetSystem<AnimationSystem>())
    {
        system->Add(*this);
    }
}

void Animator::OnDisable()
{
    if (auto* system = engine().GetSystem<AnimationSystem>())
    {
        system->Remove(*this);
    }
}

void Animator::WarnOnce(const std::string& key, const std::string& message) const
{
    // insert reports true just for a new key, so a call repeated every frame logs its problem once
    // per animator.
    if (_warned.insert(key).second)
    {
        Log::Warning("Animator on '" + name() + "': " + message);
    }
}

// `controller` is also a reflected field and can change without this call, which is why several
// methods compare it with _bound before using _layers.
void Animator::SetController(AnimatorController* newController)
{
    controller = newController;
    Bind();
}

// Looks up a parameter and checks its type, giving an index valid for both the controller's
// parameters and _values, or -1. Without a controller it returns -1 silently; an unknown name or
// unsuitable type warns once.
int Animator::ParameterIndex(const std::string& parameter, AnimatorParameterType wanted, const char* operation) const
{
    const AnimatorController* c = _bound != nullptr ? _bound : controller.get();
    if (c == nullptr)
    {
        return -1;
    }
    int index = c->FindParameter(parameter);
    if (index < 0)
    {
        WarnOnce("parameter " + parameter, "the controller '" + c->name() + "' has no parameter \"" + parameter +
                                               "\"; add it to the controller or drop the " + operation + " call");
        return -1;
    }
    AnimatorParameterType type = c->parameters[static_cast<std::size_t>(index)].type;
    // Triggers may be read and written as bools, but not the reverse: GetBool on a Trigger works,
    // SetTrigger on a Bool warns and does nothing.
    bool boolLike = wanted == AnimatorParameterType::Bool &&
                    (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger);
    if (type != wanted && !boolLike)
    {
        WarnOnce("type " + parameter, std::string(operation) + " does not suit the parameter \"" + parameter +
                                          "\" of another type; use the call of its own type");
        return -1;
    }
    return index;
}

void Animator::SetFloat(const std::string& parameter, float value)
{
    if (Bind())
    {
        if (int i = ParameterIndex(parameter, AnimatorParameterType::Float, "SetFloat"); i >= 0)
        {
            _values[static_cast<std::size_t>(i)] = value;
        }
    }
}

void Animator::SetInteger(const std::string& parameter, int value)
{
    if (Bind())
    {
        if (int i = ParameterIndex(parameter, AnimatorParameterType::Int, "SetInteger"); i >= 0)
        {
            _values[static_cast<std::size_t>(i)] = static_cast<float>(value);
        }
    }
}

void Animator::SetBool(const std::string& parameter, bool value)
{
    if (Bind())
    {
        if (int i = ParameterIndex(parameter, AnimatorParameterType::Bool, "SetBool"); i >= 0)
        {
            _values[static_cast<std::size_t>(i)] = value ? 1.0f : 0.0f;
        }
    }
}

void Animator::SetTrigger(const std::string& parameter)
{
    if (Bind())
    {
        if (int i = ParameterIndex(parameter, AnimatorParameterType::Trigger, "SetTrigger"); i >= 0)
        {
            _values[static_cast<std::size_t>(i)] = 1;
        }
    }
}

void Animator::ResetTrigger(const std::string& parameter)
{
    if (Bind())
    {
        if (int i = ParameterIndex(parameter, AnimatorParameterType::Trigger, "ResetTrigger"); i >= 0)
        {
            _values[static_cast<std::size_t>(i)] = 0;
        }
    }
}

float Animator::GetFloat(const std::string& parameter) const
{
    int i = ParameterIndex(parameter, AnimatorParameterType::Float, "GetFloat");
    if (i < 0)
    {
        return 0;
    }
    // Before binding there are no live values, so the controller's default answers. `controller`
    // is non-null in that case, since ParameterIndex would otherwise have given -1.
    return _bound != nullptr ? _values[static_cast<std::size_t>(i)]
                             : controller->parameters[static_cast<std::size_t>(i)].defaultValue;
}

int Animator::GetInteger(const std::string& parameter) const
{
    int i = ParameterIndex(parameter, AnimatorParameterType::Int, "GetInteger");
    if (i < 0)
    {
        return 0;
    }
    return static_cast<int>(_bound != nullptr ? _values[static_cast<std::size_t>(i)]
                                              : controller->parameters[static_cast<std::size_t>(i)].defaultValue);
}

bool Animator::GetBool(const std::string& parameter) const
{
    int i = ParameterIndex(parameter, AnimatorParameterType::Bool, "GetBool");
    if (i < 0)
    {
        return false;
    }
    return (_bound != nullptr ? _values[static_cast<std::size_t>(i)]
                              : controller->parameters[static_cast<std::size_t>(i)].defaultValue) != 0;
}

// Resolves the state and leaves a request on its layer; an unknown state or layer warns once and
// records nothing. A second request on the same layer overwrites one still pending, so the last
// call wins.
void Animator::Request(const std::string& state, int layer, float seconds, float offset, const char* operation,
                       bool inertialize)
{
    if (!Bind())
    {
        return;
    }
    int found = -1;
    if (layer < 0)
    {
        // Takes the first layer that has the state; setting `layer` ends the loop. For a state on
        // layer 1 alone, i = 0 leaves both at -1, then i = 1 sets `layer` to 1. With no match
        // `layer` stays -1 and the warning names no layer.
        for (std::size_t i = 0; i < _bound->layers.size() && layer < 0; ++i)
        {
            found = _bound->layers[i].FindState(state);
            layer = found >= 0 ? static_cast<int>(i) : -1;
        }
    }
    else if (layer < static_cast<int>(_bound->layers.size()))
    {
        found = _bound->layers[static_cast<std::size_t>(layer)].FindState(state);
    }
    if (found < 0)
    {
        WarnOnce("state " + std::to_string(layer) + " " + state,
                 std::string(operation) + " skipped: the controller '" + _bound->name() + "' has no state \"" + state +
                     "\"" + (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()));
        return;
    }
    LayerState& l = _layers[static_cast<std::size_t>(layer)];
    l.hasRequest = true;
    l.requestState = found;
    // With 0 as first argument, std::max returns 0 for NaN as well as for negative values.
    l.requestSeconds = std::max(0.0f, seconds);
    l.requestOffset = std::max(0.0f, offset);
    l.requestInertia = inertialize;
}

void Animator::Play(const std::string& state, int layer)
{
    Request(state, layer, 0, 0, "Play");
}

void Animator::CrossFadeInFixedTime(const std::string& state, float seconds, int layer, float offsetSeconds)
{
    Request(state, layer, seconds, offsetSeconds, "CrossFadeInFixedTime");
}

void Animator::InertializeInFixedTime(const std::string& state, float halfLife, int layer, float offsetSeconds)
{
    // The half-life travels in the request's seconds; the inertialize flag tells which of the two
    // it is.
    Request(state, layer, halfLife, offsetSeconds, "InertializeInFixedTime", true);
}

int Animator::layerCount() const
{
    const AnimatorController* c = controller.get();
    return c == nullptr ? 0 : static_cast<int>(c->layers.size());
}

float Animator::GetLayerWeight(int layer) const
{
    if (layer < 0)
    {
        return 0;
    }
    // A binding to another controller is stale, so its weights are passed over in favour of the
    // assigned controller's default.
    if (_bound != nullptr && _bound == controller.get())
    {
        return layer < static_cast<int>(_layers.size()) ? _layers[static_cast<std::size_t>(layer)].weight : 0.0f;
    }
    const AnimatorController* c = controller.get();
    return c != nullptr && layer < static_cast<int>(c->layers.size())
               ? c->layers[static_cast<std::size_t>(layer)].defaultWeight
               : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight)
{
    if (Bind() && layer >= 0 && layer < static_cast<int>(_layers.size()))
    {
        // Tested before clamping, so an infinite weight gives 0, not 1; a finite 1.5 gives 1.
        _layers[static_cast<std::size_t>(layer)].weight = std::isfinite(weight) ? Mathf::Clamp01(weight) : 0.0f;
    }
}

std::string Animator::GetCurrentStateName(int layer) const
{
    const AnimatorController* c = controller.get();
    if (c == nullptr || layer < 0 || layer >= static_cast<int>(c->layers.size()))
    {
        return {};
    }
    const AnimatorLayer& definition = c->layers[static_cast<std::size_t>(layer)];
    int state = definition.defaultState;
    // A negative state means the layer has none of its own yet; the default state's name is
    // returned then, as it is before binding.
    if (_bound == c && _layers[static_cast<std::size_t>(layer)].state >= 0)
    {
        state = _layers[static_cast<std::size_t>(layer)].state;
    }
    return definition.states[static_cast<std::size_t>(state)].name;
}

float Animator::GetCurrentStateTime(int layer) const
{
    if (_bound == nullptr || _bound != controller.get() || layer < 0 || layer >= static_cast<int>(_layers.size()))
    {
        return 0;
    }
    return static_cast<float>(_layers[static_cast<std::size_t>(layer)].time);
}

bool Animator::IsInTransition(int layer) const
{
    if (_bound == nullptr || _bound != controller.get() || layer < 0 || layer >= static_cast<int>(_layers.size()))
    {
        return false;
    }
    return _layers[static_cast<std::size_t>(layer)].fading;
}

WISTMOOR_REGISTER_COMPONENT(Animator);

} // namespace Wistmoor::Platform

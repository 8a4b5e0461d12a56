#include "platform/animation/animator.h"

#include "platform/assets/asset_store.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/services/resources.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace Wistmoor::Platform
{

namespace
{

// More passes than this in one step means a clip far shorter than a frame; its events would only flood the game.
constexpr long long maxEventPasses = 1000;

// Slack on time comparisons, far below a frame, so that sums of frame lengths still reach the times they add up to.
constexpr double timeSlack = 1e-5;

bool IsRotation(CurveTarget kind)
{
    return kind == CurveTarget::Rotation || kind == CurveTarget::JointRotation;
}

Vector4 Blend(CurveTarget kind, const Vector4& a, const Vector4& b, float t)
{
    if (IsRotation(kind))
    {
        Quaternion q = Quaternion::Slerp(Quaternion(a.x, a.y, a.z, a.w), Quaternion(b.x, b.y, b.z, b.w), t);
        return Vector4(q.x, q.y, q.z, q.w);
    }
    return Vector4(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 0.0f);
}

float ClipTime(const AnimationClip& clip, double seconds)
{
    if (clip.loop)
    {
        double wrapped = std::fmod(seconds, static_cast<double>(clip.length));
        return static_cast<float>(wrapped < 0 ? wrapped + clip.length : wrapped);
    }
    return static_cast<float>(std::clamp(seconds, 0.0, static_cast<double>(clip.length)));
}

Vector4 FromQuaternion(Quaternion q)
{
    return Vector4(q.x, q.y, q.z, q.w);
}

} // namespace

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
    if (_warned.insert(key).second)
    {
        Log::Warning("Animator on '" + name() + "': " + message);
    }
}

void Animator::SetController(AnimatorController* newController)
{
    controller = newController;
    Bind();
}

void Animator::Unbind()
{
    _bound = nullptr;
    _values.clear();
    _layers.clear();
    _bindings.clear();
    // Channels keep their rest values so that a new controller blends from the object's original pose.
}

bool Animator::Bind()
{
    AnimatorController* wanted = controller.get();
    if (wanted == _bound || _busy > 0)
    {
        return _bound != nullptr;
    }
    Unbind();
    if (wanted == nullptr)
    {
        return false;
    }
    _bound = wanted;
    for (const AnimatorParameter& p : wanted->parameters)
    {
        _values.push_back(p.defaultValue);
    }
    AnimationSystem* system = engine().GetSystem<AnimationSystem>();
    _layers.resize(wanted->layers.size());
    for (std::size_t i = 0; i < wanted->layers.size(); ++i)
    {
        const AnimatorLayer& definition = wanted->layers[i];
        LayerState& layer = _layers[i];
        layer.weight = definition.defaultWeight;
        for (const AnimatorState& state : definition.states)
        {
            layer.clips.push_back(state.clip.empty() || system == nullptr ? nullptr : system->FindClip(state.clip));
            layer.hooks.push_back(AnimatorController::MakeHooks(state));
        }
    }
    return true;
}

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

void Animator::Request(const std::string& state, int layer, float seconds, float offset, const char* operation)
{
    if (!Bind())
    {
        return;
    }
    int found = -1;
    if (layer < 0)
    {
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
    l.requestSeconds = std::max(0.0f, seconds);
    l.requestOffset = std::max(0.0f, offset);
}

void Animator::Play(const std::string& state, int layer)
{
    Request(state, layer, 0, 0, "Play");
}

void Animator::CrossFadeInFixedTime(const std::string& state, float seconds, int layer, float offsetSeconds)
{
    Request(state, layer, seconds, offsetSeconds, "CrossFadeInFixedTime");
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

const AnimationClip* Animator::ClipOf(int layer, int state)
{
    if (layer < 0 || state < 0)
    {
        return nullptr;
    }
    return _layers[static_cast<std::size_t>(layer)].clips[static_cast<std::size_t>(state)];
}

void Animator::Enter(int layer, int state, float fadeSeconds, float offsetSeconds)
{
    const AnimatorLayer& definition = _bound->layers[static_cast<std::size_t>(layer)];
    LayerState& l = _layers[static_cast<std::size_t>(layer)];
    int previous = l.state;
    // The state that leaves exits before the new one enters, so a hook sees the layer's states one after the other.
    if (previous >= 0)
    {
        const std::string& leaving = definition.states[static_cast<std::size_t>(previous)].name;
        for (auto& hook : l.hooks[static_cast<std::size_t>(previous)])
        {
            StateHook* h = hook.get();
            Scene::Call(*this, "OnStateExit", [&] { h->OnStateExit(*this, leaving, layer); });
        }
    }
    if (fadeSeconds > 0 && previous >= 0)
    {
        l.source = previous;
        l.sourceTime = l.time;
        l.fading = true;
        l.fadeElapsed = 0;
        l.fadeDuration = fadeSeconds;
    }
    else
    {
        l.source = -1;
        l.fading = false;
    }
    l.state = state;
    l.time = offsetSeconds;
    const std::string& entering = definition.states[static_cast<std::size_t>(state)].name;
    for (auto& hook : l.hooks[static_cast<std::size_t>(state)])
    {
        StateHook* h = hook.get();
        Scene::Call(*this, "OnStateEnter", [&] { h->OnStateEnter(*this, entering, layer); });
    }
}

bool Animator::ConditionsHold(const AnimatorTransition& t) const
{
    for (const AnimatorCondition& c : t.conditions)
    {
        float v = _values[static_cast<std::size_t>(c.parameter)];
        bool holds = false;
        switch (c.mode)
        {
            case AnimatorConditionMode::Greater:
                holds = v > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                holds = v < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                holds = static_cast<int>(v) == static_cast<int>(c.threshold);
                break;
            case AnimatorConditionMode::NotEqual:
                holds = static_cast<int>(v) != static_cast<int>(c.threshold);
                break;
            case AnimatorConditionMode::If:
                holds = v != 0;
                break;
            case AnimatorConditionMode::IfNot:
                holds = v == 0;
                break;
        }
        if (!holds)
        {
            return false;
        }
    }
    return true;
}

void Animator::CheckTransitions(int layer)
{
    LayerState& l = _layers[static_cast<std::size_t>(layer)];
    if (l.fading || l.state < 0 || l.hasRequest)
    {
        return;
    }
    const AnimatorLayer& definition = _bound->layers[static_cast<std::size_t>(layer)];
    const AnimationClip* clip = ClipOf(layer, l.state);
    // A state without a clip counts as one second long, so that exit times still mean something on it.
    double length = clip != nullptr ? clip->length : 1.0;
    double normalized = l.time / length;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const AnimatorTransition& t : definition.transitions)
        {
            bool fromAny = t.from < 0;
            if ((pass == 0) != fromAny || (!fromAny && t.from != l.state))
            {
                continue;
            }
            if (fromAny && t.to == l.state && !t.canTransitionToSelf)
            {
                continue;
            }
            if (!fromAny && t.hasExitTime && normalized + 1e-6 < t.exitTime)
            {
                continue;
            }
            if (!ConditionsHold(t))
            {
                continue;
            }
            for (const AnimatorCondition& c : t.conditions)
            {
                if (_bound->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
                {
                    _values[static_cast<std::size_t>(c.parameter)] = 0;
                }
            }
            Enter(layer, t.to, t.duration, t.offset);
            return;
        }
    }
}

void Animator::FireEvents(const AnimationClip& clip, double from, double to)
{
    if (!(to > from) || clip.events.empty())
    {
        return;
    }
    const double length = clip.length;
    auto fire = [&](const AnimationEvent& e)
    {
        if (!gameObject().SendMessage(e.function, e.arg, false))
        {
            WarnOnce("event " + e.function, "the animation event \"" + e.function + "\" of clip '" + clip.name() +
                                                "' has no receiver; add a component with that operation");
        }
    };
    if (!clip.loop)
    {
        if (from >= length - timeSlack)
        {
            return;
        }
        for (const AnimationEvent& e : clip.events)
        {
            // An event at the very end fires when the clip reaches its end, even if no later frame passes it.
            if (e.time >= from && (e.time < to || (e.time >= length - timeSlack && to >= length - timeSlack)))
            {
                fire(e);
                if (_bound != controller.get())
                {
                    return;
                }
            }
        }
        return;
    }
    long long first = static_cast<long long>(std::floor(from / length));
    long long last = static_cast<long long>(std::floor(to / length));
    last = std::min(last, first + maxEventPasses);
    for (long long pass = first; pass <= last; ++pass)
    {
        for (const AnimationEvent& e : clip.events)
        {
            double at = static_cast<double>(pass) * length + e.time;
            if (at >= from && at < to)
            {
                fire(e);
            }
        }
    }
}

const Animator::ClipBinding* Animator::BindingOf(const AnimationClip* clip)
{
    if (clip == nullptr)
    {
        return nullptr;
    }
    auto found = _bindings.find(clip);
    if (found != _bindings.end())
    {
        return &found->second;
    }
    ClipBinding binding;
    for (const AnimationCurve& curve : clip->curves)
    {
        int index = -1;
        Transform* target = curve.path.empty() ? &transform() : transform().Find(curve.path);
        bool needsTarget = curve.target != CurveTarget::JointRotation && curve.target != CurveTarget::RootPosition;
        if (needsTarget && target == nullptr)
        {
            WarnOnce("path " + curve.path, "clip '" + clip->name() + "' animates '" + curve.path +
                                               "', which is not a child of this object; that curve is skipped");
            binding.channelOfCurve.push_back(-1);
            continue;
        }
        Channel wanted;
        wanted.kind = curve.target;
        switch (curve.target)
        {
            case CurveTarget::Position:
                wanted.transform = target;
                wanted.rest = Vector4(target->localPosition(), 0);
                break;
            case CurveTarget::Rotation:
                wanted.transform = target;
                wanted.rest = FromQuaternion(target->localRotation());
                break;
            case CurveTarget::Scale:
                wanted.transform = target;
                wanted.rest = Vector4(target->localScale(), 0);
                break;
            case CurveTarget::Float:
                for (const auto& c : target->gameObject().components())
                {
                    const TypeInfo* info = TypeRegistry::Instance().Of(*c);
                    if (wanted.component.get() == nullptr && info != nullptr && info->name == curve.component)
                    {
                        wanted.component = c.get();
                        wanted.property = info->FindFloatProperty(curve.property);
                    }
                }
                if (wanted.component.get() == nullptr || wanted.property == nullptr)
                {
                    WarnOnce("float " + curve.path + "/" + curve.component + "." + curve.property,
                             "clip '" + clip->name() + "' animates " + curve.component + "." + curve.property +
                                 " on '" + target->name() + "', which " +
                                 (wanted.component.get() == nullptr ? "has no such component"
                                                                    : "is not a registered float property") +
                                 "; that curve is skipped");
                    binding.channelOfCurve.push_back(-1);
                    continue;
                }
                wanted.rest = Vector4(wanted.property->get(*wanted.component), 0, 0, 0);
                break;
            case CurveTarget::JointRotation:
            {
                auto joint = std::find_if(_pose.joints.begin(), _pose.joints.end(),
                                          [&](const JointPose& j) { return j.name == curve.joint; });
                if (joint == _pose.joints.end())
                {
                    _pose.joints.push_back(JointPose{curve.joint, Quaternion::identity()});
                    joint = _pose.joints.end() - 1;
                }
                wanted.joint = static_cast<int>(joint - _pose.joints.begin());
                wanted.rest = FromQuaternion(Quaternion::identity());
                break;
            }
            case CurveTarget::RootPosition:
                break;
        }
        for (std::size_t i = 0; i < _channels.size() && index < 0; ++i)
        {
            const Channel& c = _channels[i];
            if (c.kind == wanted.kind && c.transform.get() == wanted.transform.get() &&
                c.component.get() == wanted.component.get() && c.property == wanted.property && c.joint == wanted.joint)
            {
                index = static_cast<int>(i);
            }
        }
        if (index < 0)
        {
            index = static_cast<int>(_channels.size());
            _channels.push_back(wanted);
        }
        binding.channelOfCurve.push_back(index);
    }
    return &_bindings.emplace(clip, std::move(binding)).first->second;
}

void Animator::SampleAndWrite()
{
    // Bind every playing clip first: binding may add channels, and the buffers below are sized once.
    for (std::size_t i = 0; i < _layers.size(); ++i)
    {
        BindingOf(ClipOf(static_cast<int>(i), _layers[i].state));
        if (_layers[i].fading)
        {
            BindingOf(ClipOf(static_cast<int>(i), _layers[i].source));
        }
    }
    const std::size_t n = _channels.size();
    _scratch.resize(n);
    _layerScratch.resize(2 * n);
    _touched.assign(n, 0);
    _layerTouched.resize(n);
    for (std::size_t c = 0; c < n; ++c)
    {
        _scratch[c] = _channels[c].rest;
    }
    for (std::size_t i = 0; i < _layers.size(); ++i)
    {
        const LayerState& l = _layers[i];
        if (l.weight <= 0 || l.state < 0)
        {
            continue;
        }
        std::fill(_layerTouched.begin(), _layerTouched.end(), 0);
        // Bit 1: the state fading out animates the channel; bit 2: the current state does.
        auto sample = [&](const AnimationClip* clip, double time, int slot, char bit)
        {
            const ClipBinding* binding = BindingOf(clip);
            if (binding == nullptr)
            {
                return;
            }
            float at = ClipTime(*clip, time);
            for (std::size_t k = 0; k < clip->curves.size(); ++k)
            {
                int c = binding->channelOfCurve[k];
                if (c >= 0)
                {
                    _layerScratch[static_cast<std::size_t>(slot) * n + static_cast<std::size_t>(c)] =
                        clip->curves[k].Sample(at);
                    _layerTouched[static_cast<std::size_t>(c)] |= bit;
                }
            }
        };
        float fade = 1;
        if (l.fading)
        {
            sample(ClipOf(static_cast<int>(i), l.source), l.sourceTime, 0, 1);
            fade =
                Mathf::Clamp01(static_cast<float>(l.fadeElapsed / std::max(static_cast<double>(l.fadeDuration), 1e-6)));
        }
        sample(ClipOf(static_cast<int>(i), l.state), l.time, 1, 2);
        for (std::size_t c = 0; c < n; ++c)
        {
            char bits = _layerTouched[c];
            if (bits == 0)
            {
                continue;
            }
            CurveTarget kind = _channels[c].kind;
            const Vector4& below = _scratch[c];
            Vector4 a = (bits & 1) ? _layerScratch[c] : below;
            Vector4 b = (bits & 2) ? _layerScratch[n + c] : below;
            Vector4 value = l.fading ? Blend(kind, a, b, fade) : b;
            _scratch[c] = Blend(kind, below, value, l.weight);
            _touched[c] = 1;
        }
    }
    for (std::size_t c = 0; c < n; ++c)
    {
        if (_touched[c] == 0)
        {
            continue;
        }
        const Channel& ch = _channels[c];
        const Vector4& v = _scratch[c];
        switch (ch.kind)
        {
            case CurveTarget::Position:
                if (Transform* t = ch.transform.get())
                {
                    t->SetLocalPosition(Vector3(v.x, v.y, v.z));
                }
                break;
            case CurveTarget::Rotation:
                if (Transform* t = ch.transform.get())
                {
                    t->SetLocalRotation(Quaternion(v.x, v.y, v.z, v.w));
                }
                break;
            case CurveTarget::Scale:
                if (Transform* t = ch.transform.get())
                {
                    t->SetLocalScale(Vector3(v.x, v.y, v.z));
                }
                break;
            case CurveTarget::Float:
                if (Component* owner = ch.component.get())
                {
                    ch.property->set(*owner, v.x);
                }
                break;
            case CurveTarget::JointRotation:
                _pose.joints[static_cast<std::size_t>(ch.joint)].localRotation =
                    Quaternion::Normalize(Quaternion(v.x, v.y, v.z, v.w));
                break;
            case CurveTarget::RootPosition:
                _pose.rootPosition = Vector3(v.x, v.y, v.z);
                break;
        }
    }
}

void Animator::Advance(float deltaSeconds)
{
    // A paused game (no game time) holds the animator: no state changes, no events, no hooks.
    if (!Bind() || !(deltaSeconds > 0))
    {
        return;
    }
    AnimatorController* bound = _bound;

    struct BusyScope
    {
        int& depth;

        explicit BusyScope(int& d)
            : depth(d)
        {
            ++depth;
        }

        ~BusyScope() { --depth; }

        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
    } busy(_busy);

    // Whole microseconds, like the engine's clock, so that fifty steps of 0.02 s add up to one second.
    const double dt = std::max(0.0, std::round(static_cast<double>(deltaSeconds) * 1e6) / 1e6 * speed);
    for (std::size_t i = 0; i < _layers.size(); ++i)
    {
        LayerState& l = _layers[i];
        if (l.hasRequest)
        {
            l.hasRequest = false;
            Enter(static_cast<int>(i), l.requestState, l.requestSeconds, l.requestOffset);
            _layers[i].hold = true;
        }
        else if (l.state < 0)
        {
            Enter(static_cast<int>(i), bound->layers[i].defaultState, 0, 0);
            _layers[i].hold = true;
        }
    }
    for (std::size_t i = 0; i < _layers.size(); ++i)
    {
        LayerState& l = _layers[i];
        if (l.hold)
        {
            l.hold = false;
        }
        else
        {
            const AnimatorLayer& definition = bound->layers[i];
            double before = l.time;
            l.time += dt * definition.states[static_cast<std::size_t>(l.state)].speed;
            if (l.fading)
            {
                l.sourceTime += dt * definition.states[static_cast<std::size_t>(l.source)].speed;
                l.fadeElapsed += dt;
                if (l.fadeElapsed + timeSlack >= l.fadeDuration)
                {
                    l.fading = false;
                    l.source = -1;
                }
            }
            if (const AnimationClip* clip = ClipOf(static_cast<int>(i), l.state))
            {
                FireEvents(*clip, before, l.time);
            }
        }
        CheckTransitions(static_cast<int>(i));
    }
    SampleAndWrite();
}

AnimationSystem::AnimationSystem(Engine& engine)
    : _engine(engine)
{
}

AnimationClip* AnimationSystem::FindClip(const std::string& clipName)
{
    if (auto* asset = _engine.assets().Find<AnimationClip>(clipName))
    {
        return _failedClips.count(clipName) != 0 ? nullptr : asset;
    }
    if (_failedClips.count(clipName) != 0)
    {
        return nullptr;
    }
    const std::string relative = "animation/" + clipName + ".json";
    const std::string source = "resources/" + relative;
    std::string error;
    std::optional<std::string> path = Resources::ResolvePath(relative, &error);
    std::string text;
    if (path)
    {
        std::ifstream in(*path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        text = buffer.str();
    }
    JsonParseResult parsed;
    FieldReadContext ctx;
    ctx.where = source;
    AnimationClip* clip = nullptr;
    if (!path)
    {
        error = "no animation clip named \"" + clipName + "\": " + error;
    }
    else if (parsed = ParseJson(text, source); !parsed.ok())
    {
        error = parsed.error;
    }
    else if (clip = _engine.assets().Create<AnimationClip>(clipName);
             clip == nullptr || !AnimationClip::ReadJson(*clip, parsed.value, ctx))
    {
        error = ctx.error.empty() ? source + ": the clip could not be stored" : ctx.error;
        clip = nullptr;
    }
    if (clip == nullptr)
    {
        _failedClips.insert(clipName);
        Log::Error(error);
    }
    return clip;
}

void AnimationSystem::Add(Animator& animator)
{
    _animators.emplace_back(&animator);
    _sorted = false;
}

void AnimationSystem::Remove(Animator& animator)
{
    std::erase_if(_animators, [&](const Ref<Animator>& a) { return a.get() == &animator || a.get() == nullptr; });
}

void AnimationSystem::Animate(float deltaSeconds)
{
    if (!_sorted)
    {
        // Creation order, whatever order the animators were enabled in, so that runs repeat exactly.
        std::stable_sort(_animators.begin(), _animators.end(),
                         [](const Ref<Animator>& a, const Ref<Animator>& b)
                         {
                             std::uint64_t ia = a ? a->instanceId() : 0;
                             std::uint64_t ib = b ? b->instanceId() : 0;
                             return ia < ib;
                         });
        _sorted = true;
    }
    std::vector<Ref<Animator>> running = _animators;
    for (const Ref<Animator>& ref : running)
    {
        Animator* a = ref.get();
        if (a == nullptr || a->destroyRequested() || !a->isActiveAndEnabled())
        {
            continue;
        }
        Scene::Call(*a, "Animate", [&] { a->Advance(deltaSeconds); });
    }
}

WISTMOOR_REGISTER_COMPONENT(Animator);

[[maybe_unused]] static const bool animationRegistered =
    EngineSystemRegistry::Register(40, [](Engine& e) { return std::make_unique<AnimationSystem>(e); });

} // namespace Wistmoor::Platform

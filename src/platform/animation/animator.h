#pragma once

#include "platform/animation/animation_clip.h"
#include "platform/animation/animator_controller.h"
#include "platform/animation/state_hook.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "platform/systems/engine_system.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

struct FloatPropertyInfo;
class Reflector;

/// One joint of the sampled skeleton pose.
struct JointPose
{
    std::string name;
    Quaternion localRotation;
};

/// The skeleton pose an animator sampled this frame: joint rotations and the root position, blended like transforms.
struct AnimatorPose
{
    Vector3 rootPosition;
    /// In the order the clips first named them.
    std::vector<JointPose> joints;

    /// The joint of that name, or null.
    const JointPose* Find(const std::string& jointName) const;
};

/// Plays a controller's state machine on its object: parameters, layers, cross-fades, state hooks, clip curves and
/// animation events. It advances in the frame's animation step, in game time, so a paused game holds it.
class Animator : public Component
{
public:
    Animator();
    ~Animator() override;

    /// The state machine; without one every call is skipped.
    Ref<AnimatorController> controller;
    /// Playback rate of every layer; 1 is normal speed.
    float speed = 1;

    static void Reflect(Reflector& r);

    /// True while a controller is assigned.
    bool HasController() const { return controller.get() != nullptr; }

    /// Replaces the controller; the state machine starts again from its default states.
    void SetController(AnimatorController* newController);

    //--- Parameters. A missing parameter or one of another type is logged once per name and skipped.

    void SetFloat(const std::string& name, float value);

    void SetInteger(const std::string& name, int value);

    void SetBool(const std::string& name, bool value);

    /// Sets a trigger; it stays set until a transition that tests it fires, or ResetTrigger.
    void SetTrigger(const std::string& name);

    void ResetTrigger(const std::string& name);

    float GetFloat(const std::string& name) const;

    int GetInteger(const std::string& name) const;

    /// A bool, or whether a trigger is set.
    bool GetBool(const std::string& name) const;

    //--- States. Requests take effect in the next animation step; -1 as layer means the first layer with the state.

    /// Starts a state at once (no blend) from the beginning of its clip.
    void Play(const std::string& state, int layer = -1);

    /// Cross-fades to a state over `seconds`, starting it `offsetSeconds` into its clip.
    void CrossFadeInFixedTime(const std::string& state, float seconds, int layer = -1, float offsetSeconds = 0);

    /// Switches to a state at once, `offsetSeconds` into its clip, by inertialization: the difference between the
    /// layer's pose (and its velocity) just before the switch and the new state's is carried on as an offset that
    /// decays like a critically damped spring, halving about every `halfLife` seconds; only the new state is
    /// sampled.
    void InertializeInFixedTime(const std::string& state, float halfLife, int layer = -1, float offsetSeconds = 0);

    int layerCount() const;

    /// A layer's blend weight over the layers below, 0..1; 0 for a layer that does not exist.
    float GetLayerWeight(int layer) const;

    /// Sets a layer's weight, clamped to 0..1.
    void SetLayerWeight(int layer, float weight);

    /// The state that owns the layer (the destination while cross-fading); empty without a controller.
    std::string GetCurrentStateName(int layer = 0) const;

    /// Seconds the current state has played, its start offset included.
    float GetCurrentStateTime(int layer = 0) const;

    bool IsInTransition(int layer = 0) const;

    const AnimatorPose& pose() const { return _pose; }

    /// The pose to adjust after this frame's sampling (in LateUpdate), as foot locking does; the next animation step
    /// samples the clips anew.
    AnimatorPose& editablePose() { return _pose; }

    /// One animation step of `deltaSeconds` (scaled by `speed`); the animation system calls it every frame.
    void Advance(float deltaSeconds);

    void OnEnable() override;

    void OnDisable() override;

private:
    // One animated value of this object: a transform's position, rotation or scale, a component's float, a joint.
    struct Channel
    {
        CurveTarget kind = CurveTarget::Position;
        Ref<Transform> transform;
        Ref<Component> component;
        const FloatPropertyInfo* property = nullptr;
        int joint = -1;
        /// The value before any clip touched it: what a blend starts from where a state does not animate it.
        Vector4 rest;
    };

    struct ClipBinding
    {
        /// The channel each curve drives, or -1 when its target is missing.
        std::vector<int> channelOfCurve;
    };

    struct LayerState
    {
        int state = -1;
        /// Seconds played in the current state, start offset included; double so long plays keep event times exact.
        double time = 0;
        int source = -1;
        double sourceTime = 0;
        float fadeDuration = 0;
        double fadeElapsed = 0;
        bool fading = false;
        /// Entered by a request in this step: sampled at its start, advanced from the next step on.
        bool hold = false;
        float weight = 1;
        bool hasRequest = false;
        int requestState = 0;
        float requestSeconds = 0;
        float requestOffset = 0;
        bool requestInertia = false;
        /// Per channel: the layer's value and velocity last step (rotations: as an angular velocity in x, y, z), and
        /// whether it has one.
        std::vector<Vector4> lastValue;
        std::vector<Vector4> lastVelocity;
        std::vector<char> hasLast;
        /// A running inertialization: per channel the offset (rotations: a rotation vector) and its velocity.
        bool inertia = false;
        /// Entered by inertialization in this step: the offsets are taken when the new state is first sampled.
        bool inertiaStart = false;
        float inertiaHalfLife = 0;
        double inertiaElapsed = 0;
        std::vector<Vector4> inertiaOffset;
        std::vector<Vector4> inertiaVelocity;
        std::vector<const AnimationClip*> clips;
        std::vector<std::vector<std::unique_ptr<StateHook>>> hooks;
    };

    bool Bind();
    void Unbind();
    int ParameterIndex(const std::string& name, AnimatorParameterType wanted, const char* operation) const;
    void Request(const std::string& state, int layer, float seconds, float offset, const char* operation,
                 bool inertialize = false);
    void Enter(int layer, int state, float fadeSeconds, float offsetSeconds);
    bool ConditionsHold(const AnimatorTransition& t) const;
    void CheckTransitions(int layer);
    void FireEvents(const AnimationClip& clip, double from, double to);
    const ClipBinding* BindingOf(const AnimationClip* clip);
    const AnimationClip* ClipOf(int layer, int state);
    void SampleAndWrite();
    /// The layer's value of channel `c` with a running inertialization's offset on it; starts one at its first
    /// step, `entered` being the new state's value a step before. Also books the value for the next switch.
    Vector4 Inertialize(LayerState& l, std::size_t c, const Vector4& value, const Vector4* entered);
    void WarnOnce(const std::string& key, const std::string& message) const;

    // Slack on time comparisons, far below a frame, so that sums of frame lengths still reach the times they add up to.
    static constexpr double timeSlack = 1e-5;

    AnimatorController* _bound = nullptr;
    /// The length of the last animation step, seconds.
    double _step = 0;
    /// Inside a step: a controller change waits for the step to end, so that no hook is destroyed while it runs.
    int _busy = 0;
    std::vector<float> _values;
    std::vector<LayerState> _layers;
    std::vector<Channel> _channels;
    std::map<const AnimationClip*, ClipBinding> _bindings;
    std::vector<Vector4> _scratch;
    std::vector<Vector4> _layerScratch;
    std::vector<char> _touched;
    std::vector<char> _layerTouched;
    AnimatorPose _pose;
    mutable std::set<std::string> _warned;
};

/// Advances every enabled animator once a frame, in creation order.
class AnimationSystem : public EngineSystem
{
public:
    explicit AnimationSystem(Engine& engine);

    /// The clip of that name: an AnimationClip asset, else resources/animation/NAME.json (read once); null with one
    /// logged error naming the file and the place when it cannot be read.
    AnimationClip* FindClip(const std::string& name);

    void Animate(float deltaSeconds) override;

    void Add(Animator& animator);

    void Remove(Animator& animator);

private:
    Engine& _engine;
    std::vector<Ref<Animator>> _animators;
    bool _sorted = true;
    std::set<std::string> _failedClips;
};

} // namespace Wistmoor::Platform

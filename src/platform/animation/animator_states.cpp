/*
 * Runs the state machine of each layer and drives one animation step. Advance first carries out
 * requested switches and enters default states, then moves each layer's play time on, fires the
 * clip's events and checks transitions, and at the end has the pose sampled and written. State
 * changes go through Enter, which calls the hooks and sets up the cross-fade. Parameter values are
 * shared by the layers, so a trigger consumed on one layer is gone for the layers checked after
 * it.
 */
#include "platform/animation/animator.h"
#include "platform/scene/scene.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

// Null means there is nothing to play, either because the index is -1 or because the state has no
// clip, so callers test the result. Other indices must be in range.
const AnimationClip* Animator::ClipOf(int layer, int state)
{
    if (layer < 0 || state < 0)
    {
        return nullptr;
    }
    return _layers[static_cast<std::size_t>(layer)].clips[static_cast<std::size_t>(state)];
}

// Exit hooks run while l.state still names the old state, and enter hooks run once state, time and
// fade are set. Entering the current state again is an ordinary switch: it exits, enters and
// restarts at the offset.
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
    // Only one source is kept. A switch during a running fade blends from the state that was
    // current, and the older source is dropped. On the first entry there is nothing to fade from.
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

// The conditions are joined by "and", so an empty list holds. Each parameter index must be valid
// for _values.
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
                // Both sides are cut to whole numbers first, so 2.9 equals 2.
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

// Fires at most one transition per call. A running fade or a waiting request blocks them all, so a
// trigger set meanwhile stays set until a later check.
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
    // Any-state transitions are tried first, then those of the current state; within a pass the
    // list order decides.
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
            // The fraction is not wrapped for loops: with a 2 s clip and an exit time of 0.9 the
            // transition is open from 1.8 s on, in later passes too. The small margin absorbs
            // rounding in the summed time.
            if (!fromAny && t.hasExitTime && normalized + 1e-6 < t.exitTime)
            {
                continue;
            }
            if (!ConditionsHold(t))
            {
                continue;
            }
            // Only the transition that fires consumes its triggers. They are cleared before Enter,
            // so one that a hook sets again during the switch is not lost.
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

        // The depth is lowered on every way out of Advance, including an exception from a call
        // below.
        ~BusyScope() { --depth; }

        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;
    } busy(_busy);

    // Whole microseconds, like the engine's clock, so that fifty steps of 0.02 s add up to one second.
    const double dt = std::max(0.0, std::round(static_cast<double>(deltaSeconds) * 1e6) / 1e6 * speed);
    _step = dt;
    // Requests and default states are settled on all layers before any layer moves, so l.state is
    // a valid index in the loop after this one.
    for (std::size_t i = 0; i < _layers.size(); ++i)
    {
        LayerState& l = _layers[i];
        if (l.hasRequest)
        {
            l.hasRequest = false;
            // With inertia the requested seconds are a half-life and not a fade length, so Enter
            // gets 0 and no second clip is blended. This has to be worked out before Enter
            // replaces l.state.
            const bool inertialize = l.requestInertia && l.state >= 0 && l.requestSeconds > 0;
            Enter(static_cast<int>(i), l.requestState, inertialize ? 0 : l.requestSeconds, l.requestOffset);
            LayerState& entered = _layers[i];
            // Keeps the new state at its offset for this step, so that its first frame is shown
            // and not skipped.
            entered.hold = true;
            entered.inertiaStart = inertialize;
            entered.inertiaHalfLife = l.requestSeconds;
            // Any other switch drops a running inertialization's offsets: what it blends from is the clip alone.
            entered.inertia = entered.inertia && inertialize;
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
                // The fade runs on the animator's time, while the two clips move at their own
                // states' speeds.
                l.fadeElapsed += dt;
                // Ten steps of 0.02 s may add up to slightly under 0.2, and the slack keeps that
                // from costing an extra step.
                if (l.fadeElapsed + timeSlack >= l.fadeDuration)
                {
                    l.fading = false;
                    l.source = -1;
                }
            }
            // Only the current state's clip fires events; a state that is fading out is still
            // sampled but stays silent.
            if (const AnimationClip* clip = ClipOf(static_cast<int>(i), l.state))
            {
                FireEvents(*clip, before, l.time);
            }
        }
        CheckTransitions(static_cast<int>(i));
    }
    SampleAndWrite();
}

} // namespace Wistmoor::Platform

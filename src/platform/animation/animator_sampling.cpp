/*
 * Turns the layers' current states and play times into one blended set of channel values, writes
 * it to the animated targets, and sends the events a clip passes on the way. SampleAndWrite starts
 * from each channel's rest value and lays the layers over it in index order, so a layer sees the
 * result of those below. Channels of a layer's current state pass through Inertialize before the
 * layer weight is applied. The working buffers are members indexed by channel, so clips have to be
 * bound before the buffers are sized. FireEvents does not look at the pose; it works from the two
 * play times it is given.
 */
#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

// More passes than this in one step means a clip far shorter than a frame; its events would only flood the game.
constexpr long long maxEventPasses = 1000;

bool IsRotation(CurveTarget kind)
{
    return kind == CurveTarget::Rotation || kind == CurveTarget::JointRotation;
}

// At t = 0 the result is a, at t = 1 it is b. Rotations turn along the arc with Slerp, as blending
// the four parts on their own would not keep unit length; the other kinds blend part by part and
// leave w at 0.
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

} // namespace

// The span includes `from` and leaves out `to`, so when one step starts where the last one ended,
// an event on the border fires once. Both are unwrapped play times, which is how a loop's passes
// can be told apart.
void Animator::FireEvents(const AnimationClip& clip, double from, double to)
{
    // The negated comparison also turns away NaN, along with empty and backward spans.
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
        // Play time goes on growing after the clip has ended. The step that reached the end has
        // sent the end events, and without this return later steps would send them again.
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
                // The receiver may have given the animator another controller during the call; the
                // clip's remaining events are then dropped.
                if (_bound != controller.get())
                {
                    return;
                }
            }
        }
        return;
    }
    // In a 2 s loop, a step from 1.9 to 2.1 covers passes 0 and 1, and an event at 0.05 fires in
    // pass 1, at 2.05.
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
    // Three blocks of n values: the state fading out, the current state, and the current state one
    // step earlier.
    _layerScratch.resize(3 * n);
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
        // Bit 1: the state fading out animates the channel; bit 2: the current state does; bit 4: the current state
        // a step before its start, when an inertialization begins.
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
            // A fade of 0.25 s that has run for 0.05 s gives 0.2. The lower bound on the divisor
            // keeps a tiny duration from dividing by zero.
            fade =
                Mathf::Clamp01(static_cast<float>(l.fadeElapsed / std::max(static_cast<double>(l.fadeDuration), 1e-6)));
        }
        sample(ClipOf(static_cast<int>(i), l.state), l.time, 1, 2);
        LayerState& inert = _layers[i];
        if (inert.inertiaStart)
        {
            sample(ClipOf(static_cast<int>(i), l.state), l.time - _step, 2, 4);
        }
        for (std::size_t c = 0; c < n; ++c)
        {
            char bits = _layerTouched[c];
            if (bits == 0)
            {
                continue;
            }
            CurveTarget kind = _channels[c].kind;
            const Vector4& below = _scratch[c];
            // A channel that just one of the two states animates fades to or from the result of
            // the layers below, so it does not jump when the fade starts or ends.
            Vector4 a = (bits & 1) ? _layerScratch[c] : below;
            Vector4 b = (bits & 2) ? _layerScratch[n + c] : below;
            Vector4 value = l.fading ? Blend(kind, a, b, fade) : b;
            if ((bits & 2) != 0)
            {
                value = Inertialize(inert, c, value, (bits & 4) != 0 ? &_layerScratch[2 * n + c] : nullptr);
            }
            // With 0 below, a value of 12 and a weight of 0.5, the layers above start from 6.
            _scratch[c] = Blend(kind, below, value, l.weight);
            _touched[c] = 1;
        }
        // The flag is cleared after the channel loop because Inertialize reads it for each
        // channel; clearing it earlier would leave the remaining channels without a starting
        // offset.
        if (inert.inertiaStart)
        {
            inert.inertiaStart = false;
            inert.inertia = true;
            inert.inertiaElapsed = 0;
        }
        else if (inert.inertia)
        {
            // After eight half-lives what is left of an offset is below half a percent of it.
            inert.inertiaElapsed += _step;
            inert.inertia = inert.inertiaElapsed < 8.0 * inert.inertiaHalfLife;
        }
    }
    for (std::size_t c = 0; c < n; ++c)
    {
        // Channels no layer animated in this step are not written, so whatever else sets those
        // targets keeps its value.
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

} // namespace Wistmoor::Platform

/*
 * Ties an assigned controller and its clips to this object's transforms, components and joints.
 * Bind fills the parameter values and the per-layer clip and hook tables when the controller has
 * changed, clearing the old ones through Unbind first. BindingOf then works clip by clip, on first
 * use, and turns a clip's curves into indexes into the shared channel list. Clips that animate the
 * same target get the same channel, which is what lets their values be blended. Channels and pose
 * joints outlive a controller change, while the indexes made for its clips do not.
 */
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"

#include <algorithm>

namespace Wistmoor::Platform
{

namespace
{

// Packs a rotation as x, y, z, w so that it fits the same Vector4 rest slot as positions, scales
// and floats.
Vector4 FromQuaternion(Quaternion q)
{
    return Vector4(q.x, q.y, q.z, q.w);
}

} // namespace

void Animator::Unbind()
{
    _bound = nullptr;
    _values.clear();
    _layers.clear();
    _bindings.clear();
    // Channels keep their rest values so that a new controller blends from the object's original pose.
}

// Returns whether a controller is bound afterwards. It compares only the controller's address, so
// a call with nothing changed returns early. While a step runs (_busy above 0) the old binding
// stays in force even if the controller field already names another one; the next call outside a
// step makes the switch.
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
        // Pushed in the controller's order, so a parameter's index there is also its index in
        // _values; bools and triggers are held as 0 or 1.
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
            // A state without a clip still gets a null entry, so that clips[i] and hooks[i] belong
            // to states[i].
            layer.clips.push_back(state.clip.empty() || system == nullptr ? nullptr : system->FindClip(state.clip));
            layer.hooks.push_back(AnimatorController::MakeHooks(state));
        }
    }
    return true;
}

// Returns the clip's curve-to-channel table, built on the first request and then kept. The pointer
// holds until Unbind, because a std::map does not move its entries when others are added.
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
        // Joint rotations and the root position are written to _pose, so they need no transform
        // and may have a path that finds nothing.
        bool needsTarget = curve.target != CurveTarget::JointRotation && curve.target != CurveTarget::RootPosition;
        if (needsTarget && target == nullptr)
        {
            WarnOnce("path " + curve.path, "clip '" + clip->name() + "' animates '" + curve.path +
                                               "', which is not a child of this object; that curve is skipped");
            // The skipped curve still takes a slot; without it the later curves would read their
            // neighbours' channels.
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
                // The first component whose registered type name matches is taken; later ones of
                // the same type are passed over.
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
                    // push_back may have moved the joints, so the iterator is taken again before
                    // the index is computed.
                    joint = _pose.joints.end() - 1;
                }
                wanted.joint = static_cast<int>(joint - _pose.joints.begin());
                wanted.rest = FromQuaternion(Quaternion::identity());
                break;
            }
            case CurveTarget::RootPosition:
                // There is one root per animator, so the kind alone identifies this channel.
                break;
        }
        // Looks for a channel with the same target before adding one. If two clips both rotate
        // joint "hip", the first creates channel 0 and the second finds 0 again. The rest value
        // just read is then dropped in favour of the stored one, since by now the object may
        // already stand in an animated pose.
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

} // namespace Wistmoor::Platform

/*
 * Turns the JSON form of a clip into an AnimationClip and evaluates its curves at a given time.
 * ReadJson checks the clip's own fields, hands each entry of the curves array to ReadCurve and
 * reads the events itself. ReadCurve settles what a curve drives and how wide its keys are, then
 * leaves the keys to CurveKeys. Errors go to the shared FieldReadContext, where nested
 * FieldPathScope objects build up the place, and the first error ends the read. Sample later needs
 * just the stored target, times and values.
 */
#include "platform/animation/animation_clip.h"

#include "platform/animation/json_fields.h"
#include "platform/reflection/type_registry.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

using namespace AnimationFormat;

// Picks the target by precedence: a joint wins over a component, and a component over the bare
// property names. An entry with both a joint and a component becomes a JointRotation curve; its
// component text is stored but not consulted here.
bool ReadCurve(const Json& j, AnimationCurve& curve, FieldReadContext& ctx)
{
    if (!j.is_object())
    {
        return ctx.Expected("an object", j);
    }
    if (!OnlyMembers(j, {"property", "path", "joint", "component", "keys"}, ctx) ||
        !Text(j, "property", curve.property, ctx) || !Text(j, "path", curve.path, ctx) ||
        !Text(j, "joint", curve.joint, ctx) || !Text(j, "component", curve.component, ctx))
    {
        return false;
    }
    // Passed to CurveKeys as the size of a key's value: 3 for vectors, 4 for rotations, 1 for a
    // component's float.
    int width = 3;
    if (!curve.joint.empty())
    {
        if (!curve.property.empty() && curve.property != "rotation")
        {
            FieldPathScope scope(ctx, "property");
            return ctx.Fail("a joint curve animates the joint's \"rotation\", not \"" + curve.property + "\"");
        }
        curve.target = CurveTarget::JointRotation;
        width = 4;
    }
    else if (!curve.component.empty())
    {
        curve.target = CurveTarget::Float;
        width = 1;
        if (curve.property.empty())
        {
            return ctx.Fail("a component curve needs the \"property\" it animates");
        }
    }
    else if (curve.property == "position")
    {
        curve.target = CurveTarget::Position;
    }
    else if (curve.property == "rotation")
    {
        curve.target = CurveTarget::Rotation;
        width = 4;
    }
    else if (curve.property == "scale")
    {
        curve.target = CurveTarget::Scale;
    }
    else if (curve.property == "rootPosition")
    {
        curve.target = CurveTarget::RootPosition;
    }
    else
    {
        FieldPathScope scope(ctx, "property");
        return ctx.Fail("unknown property \"" + curve.property +
                        "\"; expected position, rotation, scale or rootPosition, a \"joint\", or a \"component\" "
                        "with one of its registered float properties");
    }
    auto keys = j.find("keys");
    // Opened before the check below, so that a missing array is reported at "keys" too.
    FieldPathScope keysScope(ctx, "keys");
    if (keys == j.end())
    {
        return ctx.Fail("a curve needs a non-empty array of keys");
    }
    return CurveKeys(*keys, width, curve, ctx);
}

} // namespace

// Returns the held end value outside the keys, otherwise blends the two keys around `seconds`; a
// curve with no keys gives a default Vector4. With x = 0 at 0 s and x = 10 at 2 s, 0.5 s gives t =
// 0.25 and x = 2.5.
Vector4 AnimationCurve::Sample(float seconds) const
{
    if (times.empty())
    {
        return Vector4();
    }
    if (seconds <= times.front())
    {
        return values.front();
    }
    if (seconds >= times.back())
    {
        return values.back();
    }
    // The two returns above leave `seconds` strictly between the first and last key, so b lies in
    // 1..size-1 and a is valid. On an inner key upper_bound steps past it: times 0, 1, 3 at second
    // 1 give b = 2, a = 1, t = 0, which is that key's own value.
    auto upper = std::upper_bound(times.begin(), times.end(), seconds);
    std::size_t b = static_cast<std::size_t>(upper - times.begin());
    std::size_t a = b - 1;
    // The floor keeps the division finite for keys less than a microsecond apart.
    float t = (seconds - times[a]) / std::max(times[b] - times[a], 1e-6f);
    const Vector4& va = values[a];
    const Vector4& vb = values[b];
    if (target == CurveTarget::Rotation || target == CurveTarget::JointRotation)
    {
        Quaternion q = Quaternion::Slerp(Quaternion(va.x, va.y, va.z, va.w), Quaternion(vb.x, vb.y, vb.z, vb.w), t);
        return Vector4(q.x, q.y, q.z, q.w);
    }
    return Vector4(va.x + (vb.x - va.x) * t, va.y + (vb.y - va.y) * t, va.z + (vb.z - va.z) * t, 0.0f);
}

// Collects everything in locals and assigns them to `clip` after the last check, which is how a
// failed read leaves the clip untouched.
bool AnimationClip::ReadJson(AnimationClip& clip, const Json& j, FieldReadContext& ctx)
{
    if (!j.is_object())
    {
        return ctx.Expected("an object", j);
    }
    if (!OnlyMembers(j, {"length", "frameRate", "loop", "curves", "events"}, ctx))
    {
        return false;
    }
    float length = 1;
    float frameRate = 50;
    bool loop = false;
    if (!Number(j, "length", length, ctx) || !Number(j, "frameRate", frameRate, ctx))
    {
        return false;
    }
    if (length <= 0)
    {
        FieldPathScope scope(ctx, "length");
        return ctx.Fail("the length must be more than 0 seconds");
    }
    if (frameRate <= 0)
    {
        FieldPathScope scope(ctx, "frameRate");
        return ctx.Fail("the frame rate must be more than 0");
    }
    if (auto it = j.find("loop"); it != j.end())
    {
        FieldPathScope scope(ctx, "loop");
        if (!it->is_boolean())
        {
            return ctx.Expected("true or false", *it);
        }
        loop = it->get<bool>();
    }
    std::vector<AnimationCurve> curves;
    if (auto it = j.find("curves"); it != j.end())
    {
        FieldPathScope scope(ctx, "curves");
        if (!it->is_array())
        {
            return ctx.Expected("an array", *it);
        }
        for (std::size_t i = 0; i < it->size(); ++i)
        {
            FieldPathScope item(ctx, "[" + std::to_string(i) + "]");
            AnimationCurve curve;
            if (!ReadCurve((*it)[i], curve, ctx))
            {
                return false;
            }
            curves.push_back(std::move(curve));
        }
    }
    std::vector<AnimationEvent> events;
    if (auto it = j.find("events"); it != j.end())
    {
        FieldPathScope scope(ctx, "events");
        if (!it->is_array())
        {
            return ctx.Expected("an array", *it);
        }
        for (std::size_t i = 0; i < it->size(); ++i)
        {
            FieldPathScope item(ctx, "[" + std::to_string(i) + "]");
            const Json& e = (*it)[i];
            if (!e.is_object())
            {
                return ctx.Expected("an object", e);
            }
            AnimationEvent event;
            if (!OnlyMembers(e, {"time", "function", "arg"}, ctx) || !Number(e, "time", event.time, ctx) ||
                !Text(e, "function", event.function, ctx))
            {
                return false;
            }
            if (event.function.empty())
            {
                return ctx.Fail("an event needs the \"function\" it calls");
            }
            // Both ends count as inside: in a clip of length 1 an event at 0 or 1 is accepted, one
            // at 1.01 fails. `length` has to be read and checked before this.
            if (event.time < 0 || event.time > length)
            {
                FieldPathScope t(ctx, "time");
                return ctx.Fail("the time must lie within the clip, from 0 to its length");
            }
            if (auto arg = e.find("arg"); arg != e.end())
            {
                FieldPathScope a(ctx, "arg");
                if (!Arg(*arg, event.arg, ctx))
                {
                    return false;
                }
            }
            events.push_back(std::move(event));
        }
    }
    // Stable, so events that share a time keep their order from the file.
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    clip.length = length;
    clip.frameRate = frameRate;
    clip.loop = loop;
    clip.curves = std::move(curves);
    clip.events = std::move(events);
    return true;
}

WISTMOOR_REGISTER_ASSET(AnimationClip);

} // namespace Wistmoor::Platform

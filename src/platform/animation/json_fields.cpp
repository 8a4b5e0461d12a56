/*
 * Checks and converts JSON values for the animation formats. The readers return false on bad input
 * after reporting it through the shared context, so a caller can chain them and stop at the first
 * failure. For the optional members, absence is a success that keeps the caller's default.
 */
#include "platform/animation/json_fields.h"

#include <cmath>

namespace Wistmoor::Platform::AnimationFormat
{

// Catches misspelt members, which the optional readers would otherwise take for missing ones and
// pass over silently.
bool OnlyMembers(const Json& j, std::initializer_list<const char*> known, FieldReadContext& ctx)
{
    for (const auto& [key, value] : j.items())
    {
        bool ok = false;
        for (const char* k : known)
        {
            ok = ok || key == k;
        }
        if (!ok)
        {
            std::string list;
            for (const char* k : known)
            {
                list += (list.empty() ? "" : ", ") + std::string(k);
            }
            return ctx.Fail("unknown member '" + key + "'; expected one of " + list);
        }
    }
    return true;
}

bool Number(const Json& j, const char* name, float& out, FieldReadContext& ctx)
{
    auto it = j.find(name);
    if (it == j.end())
    {
        return true;
    }
    // Opened before the checks so that an error names this member.
    FieldPathScope scope(ctx, name);
    // The test is made on the float, so 1e39, finite as a double, is refused. On failure `out` is
    // not changed.
    if (!it->is_number() || !std::isfinite(it->get<float>()))
    {
        return ctx.Expected("a number", *it);
    }
    out = it->get<float>();
    return true;
}

bool Text(const Json& j, const char* name, std::string& out, FieldReadContext& ctx)
{
    auto it = j.find(name);
    if (it == j.end())
    {
        return true;
    }
    FieldPathScope scope(ctx, name);
    if (!it->is_string())
    {
        return ctx.Expected("a text", *it);
    }
    out = it->get<std::string>();
    return true;
}

// The way a number is written picks the type: 1 becomes an int and 1.0 a float. Null, arrays and
// objects are refused.
bool Arg(const Json& j, MethodArg& out, FieldReadContext& ctx)
{
    if (j.is_boolean())
    {
        out = j.get<bool>();
    }
    else if (j.is_number_integer() || j.is_number_unsigned())
    {
        out = static_cast<int>(j.get<std::int64_t>());
    }
    else if (j.is_number_float())
    {
        out = j.get<float>();
    }
    else if (j.is_string())
    {
        out = j.get<std::string>();
    }
    else
    {
        return ctx.Expected("a bool, number or text", j);
    }
    return true;
}

// Appends to `curve`, which should come in empty, since the first time is compared with any key
// already there. When a later key fails, the keys before it stay in the curve.
bool CurveKeys(const Json& keys, int width, AnimationCurve& curve, FieldReadContext& ctx)
{
    if (!keys.is_array() || keys.empty())
    {
        return ctx.Fail("expected a non-empty array of keys");
    }
    const char* shape = width == 1   ? "[time, value]"
                        : width == 3 ? "[time, x, y, z]"
                                     : "[time, x, y, z] (Euler degrees) or [time, x, y, z, w]";
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        const Json& key = keys[i];
        FieldPathScope scope(ctx, "[" + std::to_string(i) + "]");
        // For rotations the length tells the forms apart: four numbers are a time and Euler
        // degrees, five a time and a quaternion. A key thus never overruns the five places of v.
        bool rotation = width == 4;
        bool sizeOk =
            key.is_array() && (key.size() == static_cast<std::size_t>(width) + 1 || (rotation && key.size() == 4));
        float v[5] = {0, 0, 0, 0, 0};
        for (std::size_t k = 0; sizeOk && k < key.size(); ++k)
        {
            sizeOk = key[k].is_number() && std::isfinite(key[k].get<float>());
            if (sizeOk)
            {
                v[k] = key[k].get<float>();
            }
        }
        if (!sizeOk)
        {
            return ctx.Fail(std::string("expected a key ") + shape);
        }
        // Equal times are refused too, so two neighbouring keys have a span above zero between
        // them.
        if (!curve.times.empty() && v[0] <= curve.times.back())
        {
            return ctx.Fail("key times must increase");
        }
        curve.times.push_back(v[0]);
        if (rotation)
        {
            Quaternion q = key.size() == 4 ? Quaternion::Euler(v[1], v[2], v[3]) : Quaternion(v[1], v[2], v[3], v[4]);
            q = Quaternion::Normalize(q);
            curve.values.emplace_back(q.x, q.y, q.z, q.w);
        }
        else
        {
            // With width 1 the second and third values are still the zeros v started with.
            curve.values.emplace_back(v[1], v[2], v[3], 0.0f);
        }
    }
    return true;
}

} // namespace Wistmoor::Platform::AnimationFormat

/*
 * Converts JSON into vectors, rotations and colours, with ReadFloats doing the shared work on
 * arrays and objects. Callers fill a local buffer with the current value, let ReadFloats overwrite
 * parts of it and assign the result only on success, so a failed read leaves the field as it was.
 */
#include "platform/reflection/field_codec.h"

#include <cstdlib>

namespace Wistmoor::Platform
{

Object* LinkResolver::ConvertLink(Object&, const LinkTarget&, std::string& error)
{
    // The default knows no conversions; the link codec puts this text after the link in its error
    // message.
    error = "the link names an object of another type";
    return nullptr;
}

namespace Detail
{

// Arrays fill out by position and need between required and count numbers. Objects fill it by name
// and may leave members out, so required does not apply to them. A failure can leave out partly
// written.
bool ReadFloats(const Json& j, float* out, int count, const char* const* names, int required, FieldReadContext& ctx,
                const char* what)
{
    if (j.is_array())
    {
        if (static_cast<int>(j.size()) < required || static_cast<int>(j.size()) > count)
        {
            return ctx.Fail(std::string("expected ") + what + " with " + std::to_string(required) + " numbers, found " +
                            std::to_string(j.size()));
        }
        for (std::size_t i = 0; i < j.size(); ++i)
        {
            if (!j[i].is_number())
            {
                return ctx.Fail(std::string("expected ") + what + ": item " + std::to_string(i) + " is " +
                                JsonKindName(j[i]));
            }
            out[i] = j[i].get<float>();
        }
        return true;
    }
    if (j.is_object())
    {
        for (const auto& [key, value] : j.items())
        {
            int index = -1;
            for (int i = 0; i < count; ++i)
            {
                if (key == names[i])
                {
                    index = i;
                }
            }
            if (index < 0)
            {
                return ctx.Fail("unknown member '" + key + "' of " + what);
            }
            if (!value.is_number())
            {
                return ctx.Fail("member '" + key + "': expected a number, found " + JsonKindName(value));
            }
            // Unnamed slots keep the caller's values: {"y": 5} read over (1, 2, 3) gives (1, 5,
            // 3).
            out[index] = value.get<float>();
        }
        return true;
    }
    return ctx.Expected(what, j);
}

} // namespace Detail

bool FieldCodec<Quaternion>::Read(const Json& j, Quaternion& out, FieldReadContext& ctx)
{
    static const char* const names[] = {"x", "y", "z", "w"};
    // Handled first, because the quaternion read below insists on four numbers in an array.
    if (j.is_array() && j.size() == 3)
    {
        float e[3] = {0, 0, 0};
        if (!Detail::ReadFloats(j, e, 3, names, 3, ctx, "Euler angles [x, y, z]"))
        {
            return false;
        }
        out = Quaternion::Euler(e[0], e[1], e[2]);
        return true;
    }
    float q[4] = {out.x, out.y, out.z, out.w};
    if (!Detail::ReadFloats(j, q, 4, names, 4, ctx, "a rotation: Euler angles [x, y, z] or a quaternion [x, y, z, w]"))
    {
        return false;
    }
    Quaternion read{q[0], q[1], q[2], q[3]};
    // This is the squared length, so the limit of 1e-12 stands for a length of 0.000001. It keeps
    // normalized() from dividing by nearly nothing; [0, 0, 0, 2] passes with 4 and becomes [0, 0,
    // 0, 1].
    float length = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (length < 1e-12f)
    {
        return ctx.Fail("a quaternion of length 0 is no rotation");
    }
    out = read.normalized();
    return true;
}

bool FieldCodec<Color>::Read(const Json& j, Color& out, FieldReadContext& ctx)
{
    if (j.is_string())
    {
        const std::string& s = j.get<std::string>();
        bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                   s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!hex)
        {
            return ctx.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" + s + "\"");
        }
        // Two hex digits make one channel: "#FF8000" gives 255 / 255 = 1, 128 / 255 = about 0.502
        // and 0, with alpha 1. The check above ensures that strtol sees only hex digits.
        auto channel = [&](std::size_t at)
        { return static_cast<float>(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
        out = Color(channel(1), channel(3), channel(5), s.size() == 9 ? channel(7) : 1.0f);
        return true;
    }
    static const char* const names[] = {"r", "g", "b", "a"};
    // An array of three numbers means an opaque colour, while an object without "a" keeps the
    // current alpha.
    float c[4] = {out.r, out.g, out.b, j.is_array() ? 1.0f : out.a};
    if (!Detail::ReadFloats(j, c, 4, names, j.is_array() ? 3 : 0, ctx, "a colour [r, g, b] or [r, g, b, a]"))
    {
        return false;
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
}

} // namespace Wistmoor::Platform

#pragma once

#include "platform/math/color.h"
#include "platform/reflection/type_registry.h"

#include <functional>
#include <string>

namespace Wistmoor::Platform
{

/// One channel of a colour: 0 red, 1 green, 2 blue, 3 alpha.
inline float& ColorChannel(Color& c, int i)
{
    switch (i)
    {
        case 0:
            return c.r;
        case 1:
            return c.g;
        case 2:
            return c.b;
        default:
            return c.a;
    }
}

/// Registers "PREFIX.r", ".g", ".b" and ".a" as float properties over a colour, so that animation clips can drive
/// each channel; `access` gives the colour of an object (null when it has none, which reads 0 and ignores writes).
template <class C>
void AddColorProperties(Reflector& r, const std::string& prefix, std::function<Color*(C&)> access)
{
    static const char* const channels[] = {"r", "g", "b", "a"};
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = prefix + "." + channels[i];
        r.info().floatProperties[name] = FloatPropertyInfo{name,
                                                           [access, i](Object& o)
                                                           {
                                                               Color* c = access(static_cast<C&>(o));
                                                               return c != nullptr ? ColorChannel(*c, i) : 0.0f;
                                                           },
                                                           [access, i](Object& o, float v)
                                                           {
                                                               if (Color* c = access(static_cast<C&>(o)))
                                                               {
                                                                   ColorChannel(*c, i) = v;
                                                               }
                                                           }};
    }
}

} // namespace Wistmoor::Platform

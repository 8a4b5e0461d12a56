// The C library's trigonometric names, defined by the program itself. A static link (the browser build) takes these
// before the C library's; on the desktop the executable's definitions come first in the dynamic linker's search, so
// the shared Bullet and Detour libraries bind to them as well. No math header is included here: their declarations
// differ between C libraries in their exception specifications.

#include "platform/math/trig.h"

namespace Trig = Wistmoor::Platform::Trig;

extern "C"
{
    double sin(double x) noexcept
    {
        return Trig::Sin(x);
    }

    double cos(double x) noexcept
    {
        return Trig::Cos(x);
    }

    double tan(double x) noexcept
    {
        return Trig::Tan(x);
    }

    double asin(double x) noexcept
    {
        return Trig::Asin(x);
    }

    double acos(double x) noexcept
    {
        return Trig::Acos(x);
    }

    double atan(double x) noexcept
    {
        return Trig::Atan(x);
    }

    double atan2(double y, double x) noexcept
    {
        return Trig::Atan2(y, x);
    }

    void sincos(double x, double* s, double* c) noexcept
    {
        Trig::SinCos(x, *s, *c);
    }

    float sinf(float x) noexcept
    {
        return Trig::Sin(x);
    }

    float cosf(float x) noexcept
    {
        return Trig::Cos(x);
    }

    float tanf(float x) noexcept
    {
        return Trig::Tan(x);
    }

    float asinf(float x) noexcept
    {
        return Trig::Asin(x);
    }

    float acosf(float x) noexcept
    {
        return Trig::Acos(x);
    }

    float atanf(float x) noexcept
    {
        return Trig::Atan(x);
    }

    float atan2f(float y, float x) noexcept
    {
        return Trig::Atan2(y, x);
    }

    void sincosf(float x, float* s, float* c) noexcept
    {
        Trig::SinCos(x, *s, *c);
    }
}

/*
 * Text output for Vector4, defined here to spare the header <ostream>.
 */
#include "platform/math/vector4.h"

#include <ostream>

namespace Wistmoor::Platform
{

std::ostream& operator<<(std::ostream& os, Vector4 v)
{
    // A width set on os pads only the '('.
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

} // namespace Wistmoor::Platform

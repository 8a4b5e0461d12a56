/*
 * Formats a Vector2 as text here, so its header needs only <iosfwd>.
 */
#include "platform/math/vector2.h"

#include <ostream>

namespace Wistmoor::Platform
{

std::ostream& operator<<(std::ostream& os, Vector2 v)
{
    return os << '(' << v.x << ", " << v.y << ')';
}

} // namespace Wistmoor::Platform

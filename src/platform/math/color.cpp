/*
 * Streams a colour as readable text, using the stream's current number formatting.
 */
#include "platform/math/color.h"

#include <ostream>

namespace Wistmoor::Platform
{

std::ostream& operator<<(std::ostream& os, Color c)
{
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

} // namespace Wistmoor::Platform

#pragma once

#include "platform/math/color.h"
#include "platform/math/vector3.h"

#include <vector>

namespace Wistmoor::Platform
{

/// One segment of the debug overlay, in world coordinates.
struct DebugLine
{
    Vector3 from;
    Vector3 to;
    Color color;
};

/// Lines that components hand to the debug overlay (F1), drawn through everything while it is on. Each owner keeps
/// one set, which every Set replaces; an owner that goes away clears its own. Main thread only.
class DebugLines
{
public:
    static void Set(const void* owner, std::vector<DebugLine> lines);

    static void Clear(const void* owner);

    /// Every owner's lines, in the order the owners first set theirs.
    static std::vector<DebugLine> All();
};

} // namespace Wistmoor::Platform

/*
 * Holds one set of debug lines per owner in a single static list that Set, Clear and All share,
 * with no locking.
 */
#include "platform/render/debug_lines.h"

#include <algorithm>
#include <utility>

namespace Wistmoor::Platform
{

namespace
{

struct OwnedLines
{
    // Serves only as an identity to compare; it is never dereferenced.
    const void* owner;
    std::vector<DebugLine> lines;
};

std::vector<OwnedLines>& Sets()
{
    static std::vector<OwnedLines> sets;
    return sets;
}

} // namespace

void DebugLines::Set(const void* owner, std::vector<DebugLine> lines)
{
    auto& sets = Sets();
    const auto found =
        std::find_if(sets.begin(), sets.end(), [owner](const OwnedLines& s) { return s.owner == owner; });
    if (found != sets.end())
    {
        // Replacing in place keeps the owner's position in the drawing order; after a Clear, its
        // next Set goes to the end.
        found->lines = std::move(lines);
    }
    else
    {
        sets.push_back({owner, std::move(lines)});
    }
}

void DebugLines::Clear(const void* owner)
{
    auto& sets = Sets();
    sets.erase(std::remove_if(sets.begin(), sets.end(), [owner](const OwnedLines& s) { return s.owner == owner; }),
               sets.end());
}

std::vector<DebugLine> DebugLines::All()
{
    std::vector<DebugLine> all;
    for (const OwnedLines& s : Sets())
    {
        all.insert(all.end(), s.lines.begin(), s.lines.end());
    }
    // The result is a copy, so later Set or Clear calls do not affect it.
    return all;
}

} // namespace Wistmoor::Platform

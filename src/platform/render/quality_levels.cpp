#include "platform/render/quality_levels.h"

namespace Wistmoor::Platform
{

namespace
{

// Phones run the game from level 2; 0 and 1 keep old devices at a steady frame rate, 5 is for desktops.
constexpr QualityLevelSettings levels[] = {
    {"Very Low", false, 0, 0, 0, 0.5f, 0.25f, false}, {"Low", false, 0, 1, 0, 0.75f, 0.5f, true},
    {"Medium", true, 20, 1, 0, 1, 0.75f, true},       {"High", true, 40, 2, 2, 1, 1, true},
    {"Very High", true, 70, 3, 4, 1, 1, true},        {"Ultra", true, 150, 4, 4, 1, 1, true},
};

} // namespace

const QualityLevelSettings& QualitySettingsFor(int level)
{
    return levels[level < 0 ? 0 : (level > 5 ? 5 : level)];
}

} // namespace Wistmoor::Platform

#include "platform/render/quality_levels.h"

namespace Wistmoor::Platform
{

namespace
{

// Phones run the game from level 2; 0 and 1 keep old devices at a steady frame rate, 5 is for desktops.
// clang-format off
constexpr QualityLevelSettings levels[] = {
    // name         shadows  reach pixel  AA  scale  particles  trees  map   filter  height fog
    {"Very Low",    false,     0,    0,    0, 0.5f,  0.25f,     false,    0,  0,     false},
    {"Low",         false,     0,    1,    0, 0.75f, 0.5f,      true,     0,  0,     true},
    {"Medium",      true,     20,    1,    0, 1,     0.75f,     true,  1024,  0,     true},
    {"High",        true,     40,    2,    2, 1,     1,         true,  2048,  1,     true},
    {"Very High",   true,     70,    3,    4, 1,     1,         true,  2048,  1,     true},
    {"Ultra",       true,    150,    4,    4, 1,     1,         true,  2048,  2,     true},
};
// clang-format on

} // namespace

const QualityLevelSettings& QualitySettingsFor(int level)
{
    return levels[level < 0 ? 0 : (level > 5 ? 5 : level)];
}

} // namespace Wistmoor::Platform

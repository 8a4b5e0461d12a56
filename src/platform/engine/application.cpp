/*
 * Answers whether the start-up logo time has passed on the unscaled clock, and keeps quality
 * levels in range.
 */
#include "platform/engine/application.h"

#include "platform/timing/time.h"

#include <algorithm>

namespace Wistmoor::Platform
{

bool Application::IsStartupLogoFinished() const
{
    return _time.unscaledTime() >= _logoSeconds;
}

void Quality::SetQualityLevel(int level)
{
    _level = std::clamp(level, 0, levelCount - 1);
}

const char* Quality::LevelName(int level)
{
    static const char* const names[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    // Clamping keeps the index inside the table: -1 gives "Very Low", 9 gives "Ultra".
    return names[std::clamp(level, 0, levelCount - 1)];
}

} // namespace Wistmoor::Platform

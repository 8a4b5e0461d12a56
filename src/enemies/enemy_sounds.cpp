/*
 * Passes cue names to the linked sound component by reflection, and writes enemy conditions and
 * channel names to the trace as small JSON records.
 */
#include "enemies/enemy_sounds.h"

#include "platform/core/trace.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/component.h"

namespace Wistmoor::Enemies
{

void SoundCue(Platform::Component* enemySoundManager, const char* cue)
{
    if (enemySoundManager != nullptr)
    {
        Platform::InvokeMethod(*enemySoundManager, cue);
    }
}

void TraceEnemyState(const Platform::Component& enemy, const char* state)
{
    // Tested first so that no JSON is built while tracing is off.
    if (Platform::Trace::enabled())
    {
        Platform::Trace::Emit("enemy", Platform::Json{{"name", enemy.name()}, {"state", state}});
    }
}

void TraceChannel(const char* channelName)
{
    if (Platform::Trace::enabled())
    {
        Platform::Trace::Emit("channel", Platform::Json{{"name", channelName}});
    }
}

} // namespace Wistmoor::Enemies

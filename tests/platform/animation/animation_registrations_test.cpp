/*
 * Registers the probe and the hook so JSON can name them.
 */
#include "animation_fixture.h"

namespace Wistmoor::Testing
{

WISTMOOR_REGISTER_COMPONENT(AnimProbe);
WISTMOOR_REGISTER_STATE_HOOK(AnimJournalHook);

} // namespace Wistmoor::Testing

#include "sound/sonvar_master_singleton.h"

#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"

namespace Wistmoor
{

void SonvarMasterSingleton::Awake()
{
    // The master kept from an earlier scene is counted too; one already being destroyed is not, so two masters in
    // one scene leave the second standing.
    if (scene().FindGameObjectsWithTag("Sonvar_Master").size() >= 2)
    {
        scene().Destroy(gameObject());
    }
}

WISTMOOR_REGISTER_COMPONENT(SonvarMasterSingleton);

} // namespace Wistmoor

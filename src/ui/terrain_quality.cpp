/*
 * Gathers the terrains of the listed objects once on start, then switches their trees and foliage
 * by the engine's quality level, again whenever the update is called.
 */
#include "ui/terrain_quality.h"

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/render/terrain.h"

namespace Wistmoor
{

void TerrainQuality::Start()
{
    for (const Platform::Ref<Platform::GameObject>& holder : terrains)
    {
        if (Platform::GameObject* g = holder.get())
        {
            // Objects without a terrain are left out of the list.
            if (Platform::Terrain* terrain = g->GetComponent<Platform::Terrain>())
            {
                _terrainComponents.emplace_back(terrain);
            }
        }
    }
    // Must follow the loop, as it works on the collected list and not on `terrains`.
    updateTerrainQuality();
}

void TerrainQuality::updateTerrainQuality()
{
    // Level 0 gives false; levels 1 and 2 both give true.
    const bool detail = engine().quality().GetQualityLevel() != 0;
    for (const Platform::Ref<Platform::Terrain>& t : _terrainComponents)
    {
        if (Platform::Terrain* terrain = t.get())
        {
            terrain->SetDrawTreesAndFoliage(detail);
        }
    }
}

void TerrainQuality::Reflect(Platform::Reflector& r)
{
    r.Field("terrains", &TerrainQuality::terrains);
    r.Method("updateTerrainQuality", &TerrainQuality::updateTerrainQuality);
}

WISTMOOR_REGISTER_COMPONENT(TerrainQuality);

} // namespace Wistmoor

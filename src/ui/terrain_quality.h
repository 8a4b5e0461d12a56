#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

#include <vector>

namespace Wistmoor
{

namespace Platform
{
class Reflector;
class Terrain;
} // namespace Platform

/// Turns trees and foliage off on the listed terrains at the lowest quality level and on at every other level.
class TerrainQuality : public Platform::Component
{
public:
    /// Objects carrying terrains.
    std::vector<Platform::Ref<Platform::GameObject>> terrains;
    /// The terrains found on those objects on the first frame.
    std::vector<Platform::Ref<Platform::Terrain>> _terrainComponents;

    /// Collects the terrains and applies the current level.
    void Start() override;

    /// Draws trees and foliage on every collected terrain unless the engine's quality level is 0.
    void updateTerrainQuality();

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor

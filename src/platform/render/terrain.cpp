/*
 * Turns a grid of height samples into a ground height at a world point. Awake reports sample data
 * that does not fit the resolution, and SampleHeight repeats the HeightsValid check on each call,
 * so it does not depend on Awake having run. Of the object's transform only the position counts;
 * rotation and scale do not change the result.
 */
#include "platform/render/terrain.h"

#include "platform/core/log.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/transform.h"

#include <cmath>

namespace Wistmoor::Platform
{

bool Terrain::HeightsValid() const
{
    // SampleHeight blends two neighbouring samples along each side, so a single sample per side is
    // not enough.
    return resolution >= 2 &&
           heights.size() == static_cast<std::size_t>(resolution) * static_cast<std::size_t>(resolution);
}

void Terrain::Awake()
{
    if ((resolution != 0 || !heights.empty()) && !HeightsValid())
    {
        Log::Error("Terrain on '" + name() + "': " + std::to_string(heights.size()) + " heights for resolution " +
                   std::to_string(resolution) + " (it needs resolution x resolution, resolution at least 2); it " +
                   "samples as flat");
    }
}

float Terrain::SampleHeight(Vector3 world) const
{
    const Vector3 origin = transform().position();
    if (!HeightsValid() || size.x <= 0 || size.z <= 0)
    {
        return origin.y;
    }
    const float n = static_cast<float>(resolution - 1);
    const float fx = std::fmin(std::fmax((world.x - origin.x) / size.x, 0.0f), 1.0f) * n;
    const float fz = std::fmin(std::fmax((world.z - origin.z) / size.z, 0.0f), 1.0f) * n;
    // The last cell starts at resolution - 2, so the far edge still has a next sample to blend
    // with. With 3 samples over 100 units, 75 units from the origin gives fx = 1.5, x0 = 1, tx =
    // 0.5, and 100 units gives fx = 2, x0 = 1, tx = 1.
    const int x0 = std::min(static_cast<int>(fx), resolution - 2);
    const int z0 = std::min(static_cast<int>(fz), resolution - 2);
    const float tx = fx - static_cast<float>(x0);
    const float tz = fz - static_cast<float>(z0);
    auto at = [&](int x, int z) { return heights[static_cast<std::size_t>(z * resolution + x)]; };
    const float h = (at(x0, z0) * (1 - tx) + at(x0 + 1, z0) * tx) * (1 - tz) +
                    (at(x0, z0 + 1) * (1 - tx) + at(x0 + 1, z0 + 1) * tx) * tz;
    return origin.y + h * size.y;
}

void Terrain::Reflect(Reflector& r)
{
    r.Field("size", &Terrain::size);
    r.Field("resolution", &Terrain::resolution);
    r.Field("heights", &Terrain::heights);
    r.Field("layers", &Terrain::layers);
    r.Field("drawTreesAndFoliage", &Terrain::drawTreesAndFoliage);
    r.Method("SetDrawTreesAndFoliage", &Terrain::SetDrawTreesAndFoliage);
}

WISTMOOR_REGISTER_COMPONENT(Terrain);

} // namespace Wistmoor::Platform

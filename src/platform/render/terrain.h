#pragma once

#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class Reflector;

/// One painted layer of a terrain.
struct TerrainLayer
{
    /// The diffuse texture's resource name ("Textures/Grass_01"); footsteps read the surface from it.
    std::string diffuseTexture;
    /// Units one repeat of the texture covers.
    Vector2 tileSize{15, 15};

    template <class V>
    void VisitFields(V& v)
    {
        v("diffuseTexture", diffuseTexture);
        v("tileSize", tileSize);
    }
};

/// A height field with painted layers, trees and foliage, starting at the object's position and spanning `size`.
class Terrain : public Component
{
public:
    /// Width (x), greatest height (y) and length (z) in units.
    Vector3 size{100, 30, 100};
    /// Samples along each side; heights hold resolution² values, row by row along z, each 0..1 of size.y.
    int resolution = 0;
    std::vector<float> heights;
    std::vector<TerrainLayer> layers;
    /// Whether trees and foliage are drawn; the lowest quality level turns them off.
    bool drawTreesAndFoliage = true;

    void SetDrawTreesAndFoliage(bool draw) { drawTreesAndFoliage = draw; }

    /// The height of the surface in world units at a world point's x and z (bilinear; clamped to the edges);
    /// the object's own height for a terrain without samples.
    float SampleHeight(Vector3 worldPosition) const;

    /// Logs a terrain whose heights do not match its resolution; it then samples as flat.
    void Awake() override;

    static void Reflect(Reflector& r);

private:
    bool HeightsValid() const;
};

} // namespace Wistmoor::Platform

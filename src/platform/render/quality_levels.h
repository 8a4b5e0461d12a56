#pragma once

namespace Wistmoor::Platform
{

/// What the renderer does at one quality level (0 lowest to 5).
struct QualityLevelSettings
{
    const char* name;
    /// Whether the directional light casts shadows, and how far from the camera they reach in units.
    bool shadows;
    float shadowDistance;
    /// Per-pixel lights per object; the rest are lit per vertex.
    int pixelLightCount;
    /// Multisampling: 0 (off), 2 or 4 samples.
    int antiAliasing;
    /// Fraction of the screen's resolution the 3D view is drawn at.
    float renderScale;
    /// Fraction of each particle system's particles drawn.
    float particleFraction;
    /// Whether terrains may draw trees and foliage (each terrain's own flag must allow it too).
    bool terrainDetail;
    /// The shadow map's side in texels, and its filter: 0 one bilinear comparison, 1 a 3 x 3 kernel, 2 a 5 x 5 one.
    /// Levels without a shadow map draw a soft blob under each character instead.
    int shadowMapSize;
    int shadowFilter;
    /// Whether mist gathers in the hollows (height fog); distance fog and the sky are drawn at every level.
    bool heightFog;
};

/// The settings of a level; levels outside 0..5 read as the nearest one.
const QualityLevelSettings& QualitySettingsFor(int level);

} // namespace Wistmoor::Platform

#pragma once

// GLSL 3.30 core sources of the renderer's programs.

namespace Wistmoor::Render::Shaders
{

/// The light sums the lit program shares between its stages; goes after the version line, before either stage.
extern const char* const lightCommon;

/// Meshes, terrain and limbs: up to eight lights (the first ones per pixel, the rest per vertex), one shadow map,
/// emission with a scrolling map. Both stages need "#version 330 core" and lightCommon in front.
extern const char* const litVertex;
extern const char* const litFragment;

/// Distance and height fog, tone mapping and gamma; goes after lightCommon in the lit program and after the version
/// line in the sky program.
extern const char* const atmosphereCommon;

/// The sky behind everything: a gradient from the horizon's mist to the zenith, and the moon with its halo.
extern const char* const skyVertex;
extern const char* const skyFragment;

/// Depth only, from the shadow-casting light.
extern const char* const depthVertex;
extern const char* const depthFragment;

/// Immediate geometry with a vertex colour: cones, particles, debug lines, interface rectangles and text.
extern const char* const flatVertex;
extern const char* const flatFragment;

} // namespace Wistmoor::Render::Shaders

#pragma once

// The renderer's GL objects and caches, shared by the scene and interface passes.

#include "platform/math/math.h"
#include "render/font.h"
#include "render/gl_util.h"
#include "render/renderer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{
class Camera;
class Engine;
class Light;
class Scene;
class Terrain;
struct Mesh;
struct QualityLevelSettings;
} // namespace Wistmoor::Platform

namespace Wistmoor::Render
{

/// Lights the lit shader takes at once; the nearest to the camera win.
constexpr int maxLights = 8;

/// One joint of the character skeleton: its parent (-1 for the root) and its offset in the parent's frame at rest.
struct SkeletonJoint
{
    std::string name;
    int parent = -1;
    Platform::Vector3 offset;
};

struct TerrainCache
{
    GpuMesh mesh;
    std::vector<float> heights;
    int resolution = 0;
    Platform::Vector3 size;
};

struct Renderer::State
{
    bool ready = false;
    Program lit;
    Program depth;
    Program flat;
    FlatBatch batch;
    Font font;
    bool fontFailed = false;

    // The 3D view is drawn into its own framebuffer (scaled, multisampled) and blitted to the target.
    GLuint sceneFbo = 0;
    GLuint sceneColor = 0;
    GLuint sceneDepth = 0;
    int sceneWidth = 0;
    int sceneHeight = 0;
    int sceneSamples = -1;

    GLuint shadowFbo = 0;
    GLuint shadowMap = 0;
    int shadowSize = 0;

    std::map<const Platform::Mesh*, std::pair<std::shared_ptr<const Platform::Mesh>, GpuMesh>> meshes;
    std::map<const Platform::Terrain*, TerrainCache> terrains;
    /// Textures by resource name; 0 for a name that has no PNG (looked up once).
    std::map<std::string, GLuint> textures;
    GLuint whiteTexture = 0;
    const Platform::Scene* lastScene = nullptr;

    std::vector<SkeletonJoint> skeleton;
    bool skeletonLoaded = false;

    std::vector<FlatVertex> scratch;

    const GpuMesh* MeshFor(const std::shared_ptr<const Platform::Mesh>& mesh);
    /// A texture resource (NAME.png below the resources folder), or 0 when there is none.
    GLuint TextureFor(const std::string& name);
    void EnsureSceneTarget(int width, int height, int samples);
    void EnsureShadowMap(int size);
    void ForgetSceneCaches();

    //--- Passes (renderer.cpp, renderer_world.cpp, renderer_ui.cpp).
    void DrawCamera(Platform::Engine& engine, Platform::Scene& scene, Platform::Camera& camera, int width, int height,
                    const Platform::QualityLevelSettings& quality, bool clear, const FrameOptions& options);
    void DrawInterface(Platform::Engine& engine, Platform::Scene& scene, int width, int height);
};

} // namespace Wistmoor::Render

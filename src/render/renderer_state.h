#pragma once

// The renderer's GL objects and caches, shared by the scene and interface passes.

#include "platform/math/color.h"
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
class ParticleSystem;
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

/// One lit draw: a mesh, where it is, and the material values the lit shader takes.
struct LitItem
{
    const GpuMesh* mesh = nullptr;
    Platform::Matrix4x4 model;
    Platform::Color color = Platform::Color::white();
    float glossiness = 0.2f;
    GLuint mainTexture = 0;
    Platform::Vector2 mainOffset;
    Platform::Vector2 mainScale{1, 1};
    int emissionMode = 0;
    Platform::Vector3 emission;
    GLuint emissionTexture = 0;
    Platform::Vector2 emissionOffset;
    Platform::Vector2 emissionScale{1, 1};
    bool castShadows = true;
    float viewDistance = 0;
};

/// Everything one camera's frame draws, gathered once; each pass after the gathering only reads it.
struct FrameItems
{
    int width = 0;
    int height = 0;
    Platform::Vector3 eyePosition;
    Platform::Vector3 eyeForward;
    Platform::Vector3 eyeRight;
    Platform::Vector3 eyeUp;
    Platform::Matrix4x4 viewProjection;
    Platform::Color background;
    Platform::Matrix4x4 inverseViewProjection;
    /// Towards the moon: the first directional light, or a default one high in the south.
    Platform::Vector3 moonDirection;
    /// Opaque draws near to far, translucent ones far to near.
    std::vector<LitItem> opaque;
    std::vector<LitItem> translucent;
    /// The lights the lit shader takes, best first; every lit spot light draws a cone.
    std::vector<const Platform::Light*> lights;
    std::vector<const Platform::Light*> cones;
    std::vector<const Platform::ParticleSystem*> particles;
    /// Where each character stands and how wide its blob shadow is, for the levels without a shadow map.
    std::vector<std::pair<Platform::Vector3, float>> blobs;
    /// Index into `lights` of the light that casts the shadow map, -1 for none.
    int shadowLight = -1;
    bool softShadows = false;
    Platform::Matrix4x4 lightViewProjection = Platform::Matrix4x4::identity();
};

/// A scene's night: the sky's colours, the fog and the moon, from the scene's "atmosphere" settings over a default.
struct Atmosphere
{
    Platform::Vector3 zenith{0.015f, 0.025f, 0.07f};
    Platform::Vector3 horizon{0.16f, 0.19f, 0.3f};
    Platform::Vector3 ground{0.07f, 0.08f, 0.11f};
    Platform::Vector3 fogColor{0.12f, 0.14f, 0.22f};
    Platform::Vector3 moonColor{0.85f, 0.88f, 1.0f};
    /// Linear ambient light from the sky and bounced from the ground.
    Platform::Vector3 skyAmbient{0.07f, 0.085f, 0.14f};
    Platform::Vector3 groundAmbient{0.035f, 0.035f, 0.04f};
    float fogDensity = 0.012f;
    float heightFogDensity = 0.04f;
    float heightFogBase = 0.0f;
    float heightFogFalloff = 1.2f;
    float exposure = 1.6f;
    /// False: the camera's flat background instead of the sky.
    bool sky = true;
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
    Program sky;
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
    Atmosphere atmosphere;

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
    void DrawCamera(Platform::Scene& scene, Platform::Camera& camera, int width, int height,
                    const Platform::QualityLevelSettings& quality, bool clear, const FrameOptions& options);
    void GatherItems(Platform::Scene& scene, const Platform::Camera& camera,
                     const Platform::QualityLevelSettings& quality, bool shadows, FrameItems& items);
    void GatherMeshes(Platform::Scene& scene, FrameItems& items);
    void GatherTerrains(Platform::Scene& scene, const Platform::QualityLevelSettings& quality, FrameItems& items);
    void GatherCharacters(Platform::Scene& scene, FrameItems& items);
    void GatherLights(Platform::Scene& scene, const Platform::QualityLevelSettings& quality, bool shadows,
                      FrameItems& items);
    void DrawShadowPass(const Platform::QualityLevelSettings& quality, const FrameItems& items);
    void DrawOpaquePass(const Platform::QualityLevelSettings& quality, const FrameItems& items);
    void DrawTransparentPass(const Platform::QualityLevelSettings& quality, const FrameItems& items);
    void DrawOverlayPass(Platform::Scene& scene, const FrameItems& items);
    void DrawSkyPass(const FrameItems& items);
    void DrawBlobShadows(const FrameItems& items);
    void SetAtmosphere(Program& program, const Platform::QualityLevelSettings& quality);
    void DrawLitItem(const LitItem& item);
    /// Reads the scene's "atmosphere" settings; a value of the wrong kind keeps the default and says so.
    static Atmosphere AtmosphereOf(const Platform::Scene& scene);
    void DrawInterface(Platform::Engine& engine, Platform::Scene& scene, int width, int height);
};

} // namespace Wistmoor::Render

/*
 * Draws frames of the engine's active scene into a framebuffer the caller names. Initialize builds
 * the shader programs and shared resources; until it succeeds Draw does nothing, and Shutdown
 * takes it all down again. Each Draw sizes an intermediate scene target for the quality level,
 * renders the cameras into it, blits it to the caller's target and then draws the interface there
 * at full size. State keeps uploaded meshes and textures until Shutdown, but drops its terrain
 * meshes when the active scene changes. The same GL context must be current throughout.
 */
#include "render/renderer.h"

#include "platform/core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/quality_levels.h"
#include "platform/scene/scene.h"
#include "platform/services/resources.h"
#include "render/renderer_state.h"
#include "render/shaders.h"

#include <algorithm>
#include <cmath>
#include <stb_image.h>

namespace Wistmoor::Render
{

using namespace Wistmoor::Platform;

namespace
{

constexpr const char* fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace

Renderer::Renderer()
    : _state(std::make_unique<State>())
{
}

// A renderer that is still ready frees GL objects here, so its context must be current; after an
// explicit Shutdown this does nothing.
Renderer::~Renderer()
{
    Shutdown();
}

bool Renderer::Initialize(std::string& error)
{
    State& s = *_state;
    if (s.ready)
    {
        return true;
    }
    // GLSL wants the version directive ahead of all other code, so it leads each joined source.
    // The depth and flat sources are passed on as they stand, without this prefix.
    const std::string version = "#version 330 core\n";
    const std::string prelude = version + Shaders::lightCommon + Shaders::atmosphereCommon;
    const std::string litVertex = prelude + Shaders::litVertex;
    const std::string litFragment = prelude + Shaders::litFragment;
    const std::string skyVertex = version + Shaders::skyVertex;
    const std::string skyFragment = version + Shaders::atmosphereCommon + Shaders::skyFragment;
    // Evaluation stops at the first program that fails, so the error holds that program's log.
    if (!s.lit.Build("lit", litVertex.c_str(), litFragment.c_str(), error) ||
        !s.sky.Build("sky", skyVertex.c_str(), skyFragment.c_str(), error) ||
        !s.depth.Build("depth", Shaders::depthVertex, Shaders::depthFragment, error) ||
        !s.flat.Build("flat", Shaders::flatVertex, Shaders::flatFragment, error))
    {
        return false;
    }
    s.batch.Create();
    // A single opaque white texel, which samples as 1 in every channel.
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &s.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, s.whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and without them this texture would be
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    std::string fontError;
    if (!s.font.Load(fontPath, fontError))
    {
        // The game stays playable without text; the message says what to install.
        Log::Warning("Renderer: " + fontError);
    }
    // Set last, so Draw never runs on a partly built state.
    s.ready = true;
    return true;
}

// The ready check makes repeated calls harmless, and clearing the flag at the end lets Initialize
// run again.
void Renderer::Shutdown()
{
    State& s = *_state;
    if (!s.ready)
    {
        return;
    }
    s.ForgetSceneCaches();
    for (auto& [mesh, entry] : s.meshes)
    {
        entry.second.Release();
    }
    s.meshes.clear();
    // Names that had no image are stored as 0, which glDeleteTextures ignores. The same holds
    // below for targets that were never created.
    for (auto& [name, texture] : s.textures)
    {
        glDeleteTextures(1, &texture);
    }
    s.textures.clear();
    s.lit.Release();
    s.sky.Release();
    s.depth.Release();
    s.flat.Release();
    s.batch.Release();
    s.font.Release();
    glDeleteTextures(1, &s.whiteTexture);
    glDeleteFramebuffers(1, &s.sceneFbo);
    glDeleteRenderbuffers(1, &s.sceneColor);
    glDeleteRenderbuffers(1, &s.sceneDepth);
    glDeleteFramebuffers(1, &s.shadowFbo);
    glDeleteTextures(1, &s.shadowMap);
    s.sceneFbo = s.sceneColor = s.sceneDepth = s.shadowFbo = s.shadowMap = 0;
    // EnsureSceneTarget stores 0 or at least 2, so -1 matches no real target.
    s.sceneSamples = -1;
    s.shadowSize = 0;
    s.ready = false;
}

void Renderer::Draw(Engine& engine, unsigned target, int width, int height, const FrameOptions& options)
{
    State& s = *_state;
    if (!s.ready || width < 1 || height < 1)
    {
        return;
    }
    Scene* scene = engine.activeScene();
    // Scenes are told apart by address. The atmosphere is read here, once per change of scene, and
    // not again on each frame; with no scene it returns to its defaults.
    if (scene != s.lastScene)
    {
        s.ForgetSceneCaches();
        s.lastScene = scene;
        s.atmosphere = scene != nullptr ? State::AtmosphereOf(*scene) : Atmosphere();
    }
    const QualityLevelSettings& quality = QualitySettingsFor(engine.quality().GetQualityLevel());
    // Rounds to the nearest pixel: a width of 1281 at scale 0.5 is 640.5 and becomes 641. The
    // lower bound of 1 covers tiny targets, where 1 pixel at 0.4 would round to 0.
    const int sceneWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * quality.renderScale)));
    const int sceneHeight =
        std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * quality.renderScale)));
    s.EnsureSceneTarget(sceneWidth, sceneHeight, quality.antiAliasing);

    glBindFramebuffer(GL_FRAMEBUFFER, s.sceneFbo);
    glViewport(0, 0, sceneWidth, sceneHeight);
    // glClear respects the depth mask, so a mask left off by earlier drawing would keep the old
    // depth values.
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a scene the cleared black image is still copied to the target below.
    if (scene != nullptr)
    {
        std::vector<Camera*> cameras = scene->FindObjectsOfType<Camera>();
        // Lower depth draws first, so later cameras come on top. The stable sort keeps cameras of
        // equal depth in the order the scene listed them, which stops them from swapping between
        // frames.
        std::stable_sort(cameras.begin(), cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
        bool first = true;
        for (Camera* camera : cameras)
        {
            s.DrawCamera(*scene, *camera, sceneWidth, sceneHeight, quality, first, options);
            first = false;
        }
    }

    // Resolves the multisampled, scaled view into the target at its full size.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    if (s.sceneSamples > 0 && (sceneWidth != width || sceneHeight != height))
    {
        // A multisampled buffer only resolves at its own size; the scaled levels have no multisampling anyway.
        glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, sceneWidth, sceneHeight, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    }
    else
    {
        // Equal sizes copy pixel for pixel; otherwise linear filtering stretches the scaled view
        // over the whole target.
        glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          sceneWidth == width && sceneHeight == height ? GL_NEAREST : GL_LINEAR);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    // Comes after the blit, so the interface is drawn at the target's own resolution whatever the
    // render scale, and is not blurred by the stretch.
    if (scene != nullptr && (options.passes & RenderPassInterface) != 0)
    {
        s.DrawInterface(engine, *scene, width, height);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

// Uploads a mesh on first use and answers from the cache afterwards, so later changes to the same
// Mesh object do not reach the GPU. Null means there is nothing to draw: no mesh, or one without
// triangles.
const GpuMesh* Renderer::State::MeshFor(const std::shared_ptr<const Mesh>& mesh)
{
    if (mesh == nullptr || mesh->triangles.empty())
    {
        return nullptr;
    }
    auto found = meshes.find(mesh.get());
    if (found == meshes.end())
    {
        GpuMesh gpu;
        gpu.Upload(*mesh);
        // Storing a copy works because GpuMesh holds plain names and has no destructor; the local
        // one going out of scope deletes nothing.
        found = meshes.emplace(mesh.get(), std::make_pair(mesh, gpu)).first;
    }
    return &found->second.second;
}

// Returns 0 for an empty name or one without a readable image. The cache is keyed by the name as
// given, so "grass" and "grass.png" lead to the same file but are loaded separately.
GLuint Renderer::State::TextureFor(const std::string& name)
{
    if (name.empty())
    {
        return 0;
    }
    auto found = textures.find(name);
    if (found != textures.end())
    {
        return found->second;
    }
    GLuint texture = 0;
    std::string error;
    // "grass" becomes "grass.png" and "grass.png" stays as it is. The comparison is
    // case-sensitive, so "grass.PNG" becomes "grass.PNG.png".
    const std::string file = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0 ? name : name + ".png";
    // Names that are not files (or not safe names) are simply untextured: materials name textures we may not ship.
    if (std::optional<std::string> path = Resources::ResolvePath(file, &error))
    {
        int w = 0;
        int h = 0;
        int channels = 0;
        // GL takes the first row of the data as the bottom of the texture, while image files start
        // at the top.
        stbi_set_flip_vertically_on_load(1);
        // The final 4 makes stb_image expand every image to RGBA, whatever the file holds, to
        // match the upload format below.
        if (unsigned char* pixels = stbi_load(path->c_str(), &w, &h, &channels, 4))
        {
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            stbi_image_free(pixels);
        }
        else
        {
            Log::Warning("Renderer: cannot read the image " + *path + "; it is drawn untextured");
        }
    }
    // Failures are cached as 0 too, so a missing image is looked up, and an unreadable one warned
    // about, once rather than every frame.
    textures.emplace(name, texture);
    return texture;
}

void Renderer::State::EnsureSceneTarget(int width, int height, int samples)
{
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Clamping comes before the comparison below. If 8 samples are asked for and the driver allows
    // 4, the stored 4 matches on the next frame; comparing the raw 8 would reallocate the target
    // each time.
    samples = std::min(samples, static_cast<int>(maxSamples));
    if (samples < 2)
    {
        samples = 0;
    }
    if (sceneFbo != 0 && width == sceneWidth && height == sceneHeight && samples == sceneSamples)
    {
        return;
    }
    if (sceneFbo == 0)
    {
        glGenFramebuffers(1, &sceneFbo);
        glGenRenderbuffers(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
    }
    // A change of size or sample count gives the existing names new storage. The old contents are
    // lost, which is fine because Draw clears the target right after this call.
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    sceneWidth = width;
    sceneHeight = height;
    sceneSamples = samples;
}

// May leave the shadow framebuffer bound, but not when it returns early, so callers cannot rely on
// the binding.
void Renderer::State::EnsureShadowMap(int size)
{
    if (shadowFbo != 0 && size == shadowSize)
    {
        return;
    }
    if (shadowFbo == 0)
    {
        glGenFramebuffers(1, &shadowFbo);
        glGenTextures(1, &shadowMap);
    }
    glBindTexture(GL_TEXTURE_2D, shadowMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling through a shadow sampler now returns the result of a depth test instead of the
    // depth: it passes where the reference is no farther than the stored value.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap, 0);
    // This framebuffer has no colour attachment, so colour drawing and reading are switched off
    // for it.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    shadowSize = size;
}

// Runs when Draw sees a different scene and again in Shutdown. The buffers are released before the
// map is cleared, because their names are lost with the entries.
void Renderer::State::ForgetSceneCaches()
{
    for (auto& [terrain, cache] : terrains)
    {
        cache.mesh.Release();
    }
    terrains.clear();
}

} // namespace Wistmoor::Render

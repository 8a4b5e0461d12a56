/*
 * Draws the 3D view of one camera. DrawCamera has GatherItems copy what the scene shows into a
 * FrameItems, sorted for drawing, and then runs the passes over it: shadow map, sky, opaque,
 * transparent and, on request, the debug overlay. The passes share the programs, the `scratch`
 * vertex list and the GL state in Renderer::State, so their order matters: the shadow map must
 * exist before the opaque pass samples it, and translucent meshes use the frame uniforms last set
 * by the opaque pass. AtmosphereOf reads a scene's sky and fog settings, which the passes take
 * from `atmosphere`.
 */
#include "platform/animation/animator.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/math/trig.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/debug_lines.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/quality_levels.h"
#include "platform/render/terrain.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/services/resources.h"
#include "platform/track/track.h"
#include "platform/ui/rect_transform.h"
#include "render/renderer_state.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace Wistmoor::Render
{

using namespace Wistmoor::Platform;

namespace
{

// DrawLitItem uses this with the inverse to build its normal matrix.
Matrix4x4 Transposed(const Matrix4x4& m)
{
    Matrix4x4 t;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            t(r, c) = m(c, r);
        }
    }
    return t;
}

/// The world-to-view matrix of a transform, ignoring its scale.
Matrix4x4 ViewOf(const Transform& t)
{
    // The unit scale matters: the scale of a camera object or its parents would otherwise shrink
    // or stretch the whole view.
    return Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one()).inverse();
}

// Normalized so that callers can multiply it by a distance, such as a light's range or the shadow
// reach.
Vector3 Forward(const Transform& t)
{
    return (t.rotation() * Vector3::forward()).normalized();
}

/// A cheap deterministic hash to place trees: the same terrain grows the same forest every frame and every run.
float Hash01(std::uint32_t n)
{
    // Unsigned arithmetic wraps by definition, so the mixing gives the same bits on every
    // platform.
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    // The low 24 bits fit a float exactly, and dividing by 2^24 gives a value from 0 up to but not
    // including 1.
    return static_cast<float>(n & 0xFFFFFFu) / static_cast<float>(0x1000000);
}

// Picks a flat ground colour from words in the texture's name. The tests run in order and the
// first match wins: "sandstone" contains "stone" and becomes rock although it also contains
// "sand". A name with no known word, or an empty one, gives grass green.
Color LayerColor(const std::string& texture)
{
    std::string lower = texture;
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative numbers,
    // which is undefined.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("rock") != std::string::npos || lower.find("stone") != std::string::npos)
    {
        return {0.45f, 0.44f, 0.42f, 1};
    }
    if (lower.find("dirt") != std::string::npos || lower.find("mud") != std::string::npos ||
        lower.find("path") != std::string::npos || lower.find("sand") != std::string::npos)
    {
        return {0.45f, 0.35f, 0.22f, 1};
    }
    if (lower.find("wood") != std::string::npos)
    {
        return {0.42f, 0.3f, 0.18f, 1};
    }
    return {0.3f, 0.46f, 0.22f, 1};
}

/// The limbs between a joint and its parent; `colour` shades the whole figure.
struct Limb
{
    // Both ends are in world space, already moved by the character's transform; the radius is used
    // as it stands.
    Vector3 from;
    Vector3 to;
    float radius;
};

// Adds two items per limb, a cylinder between the ends and a ball over the `to` end that hides the
// seam with the next limb. Their viewDistance stays 0, so the near-to-far sort puts characters
// ahead of items with a measured distance.
void AddLimbItems(const std::vector<Limb>& limbs, const GpuMesh* cylinder, const GpuMesh* sphere, Color color,
                  std::vector<LitItem>& out)
{
    for (const Limb& limb : limbs)
    {
        const Vector3 d = limb.to - limb.from;
        const float length = d.magnitude();
        // Without a length there is no direction to divide out below. Such a limb gets neither
        // cylinder nor ball.
        if (length < 1e-4f)
        {
            continue;
        }
        LitItem bone;
        bone.mesh = cylinder;
        // The cylinder is 2 tall along y and centred: half its height is one unit.
        bone.model = Matrix4x4::TRS((limb.from + limb.to) * 0.5f, Quaternion::FromToRotation(Vector3::up(), d / length),
                                    Vector3{limb.radius * 2, length * 0.5f, limb.radius * 2});
        bone.color = color;
        out.push_back(bone);
        // The copy keeps the colour. The ball's scale is 2.2 times the radius against the
        // cylinder's 2.
        LitItem joint = bone;
        joint.mesh = sphere;
        joint.model = Matrix4x4::TRS(limb.to, Quaternion::identity(), Vector3::one() * (limb.radius * 2.2f));
        out.push_back(joint);
    }
}

// The skeleton of the animated characters, written by the animation producer next to the player's clips.
std::vector<SkeletonJoint> LoadSkeleton()
{
    std::vector<SkeletonJoint> joints;
    std::string error;
    std::optional<std::string> path = Resources::ResolvePath("animation/player/skeleton.json", &error);
    if (!path)
    {
        // A missing file is not reported. The empty list makes CharacterLimbs draw standing
        // figures.
        return joints;
    }
    std::ifstream file(*path);
    std::stringstream text;
    text << file.rdbuf();
    JsonParseResult parsed = ParseJson(text.str(), *path);
    if (!parsed.error.empty() || !parsed.value.contains("joints") || !parsed.value["joints"].is_array())
    {
        Log::Warning("Renderer: " + (parsed.error.empty() ? *path + " has no \"joints\" list" : parsed.error) +
                     "; skeletons are drawn as standing figures");
        return joints;
    }
    for (const Json& j : parsed.value["joints"])
    {
        SkeletonJoint joint;
        joint.name = j.value("name", std::string());
        if (j.contains("parent") && j["parent"].is_string())
        {
            const std::string parent = j["parent"].get<std::string>();
            // Only joints already read are searched, so a parent must be listed before its
            // children. A name that is not found leaves the joint a root at -1. CharacterLimbs
            // depends on this order: a parent's index is smaller than its child's.
            for (std::size_t i = 0; i < joints.size(); ++i)
            {
                if (joints[i].name == parent)
                {
                    joint.parent = static_cast<int>(i);
                }
            }
        }
        // An offset that is not a list of three keeps the default, and the joint is still added so
        // that others can name it as parent.
        if (j.contains("offset") && j["offset"].is_array() && j["offset"].size() == 3)
        {
            joint.offset = {j["offset"][0].get<float>(), j["offset"][1].get<float>(), j["offset"][2].get<float>()};
        }
        joints.push_back(joint);
    }
    return joints;
}

/// Rebuilds a terrain's grid mesh when its heights, resolution or size changed since the cache was made.
void RefreshTerrainMesh(const Terrain& terrain, TerrainCache& cache)
{
    // A terrain whose height list does not match its resolution is drawn as a flat two by two
    // grid. The minimum of 2 also keeps the spacing below from dividing by zero.
    const bool valid = terrain.resolution >= 2 &&
                       terrain.heights.size() ==
                           static_cast<std::size_t>(terrain.resolution) * static_cast<std::size_t>(terrain.resolution);
    const int resolution = valid ? terrain.resolution : 2;
    // The heights are compared in full on each call, so an edit made in place is noticed without a
    // change flag. An unchanged terrain keeps its GPU mesh.
    const bool stale = cache.mesh.vao == 0 || cache.resolution != resolution || !(cache.size == terrain.size) ||
                       (valid && cache.heights != terrain.heights);
    if (stale)
    {
        cache.mesh.Release();
        Mesh grid;
        const auto heightAt = [&](int x, int z)
        {
            // Border vertices ask for neighbours outside the grid when their normals are computed;
            // clamping gives them the border height instead.
            x = std::clamp(x, 0, resolution - 1);
            z = std::clamp(z, 0, resolution - 1);
            // Heights are stored row after row along x and are fractions of the terrain's height:
            // 0.5 in a terrain 20 high is 10 units.
            return valid ? terrain.heights[static_cast<std::size_t>(z * resolution + x)] * terrain.size.y : 0.0f;
        };
        // The samples sit on both edges, so there is one gap fewer than samples: 3 samples over 10
        // units are 5 apart.
        const float dx = terrain.size.x / static_cast<float>(resolution - 1);
        const float dz = terrain.size.z / static_cast<float>(resolution - 1);
        for (int z = 0; z < resolution; ++z)
        {
            for (int x = 0; x < resolution; ++x)
            {
                grid.vertices.push_back({static_cast<float>(x) * dx, heightAt(x, z), static_cast<float>(z) * dz});
                // The slope is the height difference between the neighbours on both sides. With 0
                // on the left, 2 on the right and a spacing of 1, x is (0 - 2) / 2 = -1, so the
                // normal leans away from the rise.
                const Vector3 normal{(heightAt(x - 1, z) - heightAt(x + 1, z)) / (2 * dx), 1,
                                     (heightAt(x, z - 1) - heightAt(x, z + 1)) / (2 * dz)};
                grid.normals.push_back(normal.normalized());
                grid.uv.push_back({static_cast<float>(x) / static_cast<float>(resolution - 1),
                                   static_cast<float>(z) / static_cast<float>(resolution - 1)});
            }
        }
        for (int z = 0; z + 1 < resolution; ++z)
        {
            for (int x = 0; x + 1 < resolution; ++x)
            {
                const auto i = static_cast<std::uint32_t>(z * resolution + x);
                const auto r = static_cast<std::uint32_t>(resolution);
                // Two triangles per cell. At resolution 3 the first cell gives 0, 3, 1 and 1, 3,
                // 4, since the next row begins 3 indices later.
                grid.triangles.insert(grid.triangles.end(), {i, i + r, i + 1, i + 1, i + r, i + r + 1});
            }
        }
        cache.mesh.Upload(grid);
        // The values the mesh was built from are kept for the staleness test of the next call.
        // They must be updated together with the upload.
        cache.resolution = resolution;
        cache.size = terrain.size;
        cache.heights = valid ? terrain.heights : std::vector<float>();
    }
}

/// The limbs of one character: its sampled pose through the skeleton, or a standing figure for an animator without
/// joints.
std::vector<Limb> CharacterLimbs(const Animator& animator, const std::vector<SkeletonJoint>& skeleton)
{
    const Matrix4x4 toWorld = animator.transform().localToWorldMatrix();
    std::vector<Limb> limbs;
    const AnimatorPose& pose = animator.pose();
    // Needs both a pose and a skeleton. If either is empty, the standing figure below is drawn.
    if (!pose.joints.empty() && !skeleton.empty())
    {
        std::vector<Vector3> positions(skeleton.size());
        std::vector<Quaternion> rotations(skeleton.size());
        for (std::size_t j = 0; j < skeleton.size(); ++j)
        {
            const JointPose* jp = pose.Find(skeleton[j].name);
            // A joint that the clip does not animate keeps its rest rotation, identity, and still
            // follows its parent.
            const Quaternion local = jp != nullptr ? jp->localRotation : Quaternion::identity();
            const int parent = skeleton[j].parent;
            if (parent < 0)
            {
                // A root takes its place from the pose and ignores its own offset. It has no limb
                // because there is no parent to connect it to.
                positions[j] = pose.rootPosition;
                rotations[j] = local;
                continue;
            }
            const auto p = static_cast<std::size_t>(parent);
            // The parent's position and rotation are already final here because parents come first
            // in the skeleton. With the parent at (0, 1, 0), unrotated, an offset of (0, 0.2, 0)
            // puts the joint at (0, 1.2, 0). The work stays in the character's space, and only the
            // limb ends are converted to world space.
            positions[j] = positions[p] + rotations[p] * skeleton[j].offset;
            rotations[j] = rotations[p] * local;
            limbs.push_back({toWorld.MultiplyPoint(positions[p]), toWorld.MultiplyPoint(positions[j]), 0.045f});
        }
        // The head: a ball a little above the last spine joint.
        for (std::size_t j = 0; j < skeleton.size(); ++j)
        {
            // The joint is found by its exact name; a skeleton without "Head" gets no head ball.
            if (skeleton[j].name == "Head")
            {
                const Vector3 top = positions[j] + rotations[j] * Vector3{0, 0.12f, 0};
                limbs.push_back({toWorld.MultiplyPoint(positions[j]), toWorld.MultiplyPoint(top), 0.09f});
            }
        }
        return limbs;
    }
    const auto* capsule = animator.gameObject().GetComponent<CapsuleCollider>();
    // The standing figure is given in fractions of the body height, measured up from the object's
    // origin. At 1.8 the hips at 0.52 are 0.94 units up and the shoulders at 0.8 are 1.44 up; a
    // limb's radius is about 0.05.
    const float h = capsule != nullptr ? capsule->height : 1.8f;
    const auto at = [&](float x, float y, float z) { return toWorld.MultiplyPoint(Vector3{x, y, z} * h); };
    const float r = 0.028f * h;
    // In order: torso, neck, head, shoulder line, the two arms, hip line, then the two legs with
    // their feet.
    return {
        {at(0, 0.52f, 0), at(0, 0.8f, 0), r * 1.5f},         {at(0, 0.8f, 0), at(0, 0.86f, 0), r},
        {at(0, 0.86f, 0), at(0, 0.93f, 0), r * 2.4f},        {at(-0.1f, 0.8f, 0), at(0.1f, 0.8f, 0), r},
        {at(-0.1f, 0.8f, 0), at(-0.13f, 0.63f, 0.02f), r},   {at(-0.13f, 0.63f, 0.02f), at(-0.14f, 0.46f, 0.04f), r},
        {at(0.1f, 0.8f, 0), at(0.13f, 0.63f, 0.02f), r},     {at(0.13f, 0.63f, 0.02f), at(0.14f, 0.46f, 0.04f), r},
        {at(-0.06f, 0.52f, 0), at(0.06f, 0.52f, 0), r},      {at(-0.06f, 0.52f, 0), at(-0.07f, 0.27f, 0.01f), r},
        {at(-0.07f, 0.27f, 0.01f), at(-0.07f, 0.03f, 0), r}, {at(-0.07f, 0.03f, 0), at(-0.07f, 0.02f, 0.08f), r},
        {at(0.06f, 0.52f, 0), at(0.07f, 0.27f, 0.01f), r},   {at(0.07f, 0.27f, 0.01f), at(0.07f, 0.03f, 0), r},
        {at(0.07f, 0.03f, 0), at(0.07f, 0.02f, 0.08f), r}};
}

} // namespace

// Draws into `sceneFbo`, which must already exist at this size. With `clear` false only the depth
// is cleared, so the camera draws over the picture already there and brings neither background nor
// sky.
void Renderer::State::DrawCamera(Scene& scene, Camera& camera, int width, int height,
                                 const QualityLevelSettings& quality, bool clear, const FrameOptions& options)
{
    FrameItems items;
    items.width = width;
    items.height = height;
    // Clearing the shadow bit stops the gathering from choosing a shadow light. The shadow pass is
    // then skipped, and the transparent pass draws blob shadows instead.
    GatherItems(scene, camera, quality, (options.passes & RenderPassShadows) != 0, items);

    // The shadow pass binds its own framebuffer and viewport, so it has to come before the scene's
    // are set.
    if (items.shadowLight >= 0)
    {
        DrawShadowPass(quality, items);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, width, height);
    // glClear leaves the depth buffer alone while depth writes are off.
    glDepthMask(GL_TRUE);
    if (clear)
    {
        glClearColor(items.background.r, items.background.g, items.background.b, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    else
    {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    if (clear && atmosphere.sky)
    {
        DrawSkyPass(items);
    }
    // The sky pass turns the depth test off, so it is switched on here, after it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Meshes come from files of either winding; both sides are drawn.
    glDisable(GL_CULL_FACE);
    if ((options.passes & RenderPassOpaque) != 0)
    {
        DrawOpaquePass(quality, items);
    }
    if ((options.passes & RenderPassTransparent) != 0)
    {
        DrawTransparentPass(quality, items);
    }
    if (options.debugDraw && (options.passes & RenderPassOverlay) != 0)
    {
        DrawOverlayPass(scene, items);
    }
    // The transparent and overlay passes leave depth writes off and blending on. Both are put back
    // for whatever draws next.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Fills in the camera values first, since the Gather functions measure distances from
// `eyePosition`, and sorts last, once the lists are complete. `items.width` and `items.height`
// must be set before the call, and the height must not be 0 because the aspect ratio divides by
// it.
void Renderer::State::GatherItems(Scene& scene, const Camera& camera, const QualityLevelSettings& quality, bool shadows,
                                  FrameItems& items)
{
    const Transform& eye = camera.transform();
    items.eyePosition = eye.position();
    items.eyeForward = Forward(eye);
    items.eyeRight = (eye.rotation() * Vector3::right()).normalized();
    items.eyeUp = (eye.rotation() * Vector3::up()).normalized();
    const float aspect = static_cast<float>(items.width) / static_cast<float>(items.height);
    // A near plane of 0 would give a projection that cannot be inverted, and the sky needs the
    // inverse. The far plane is kept beyond the near one: settings of 0 and 0 become 0.01 and
    // 0.11.
    const float nearPlane = std::max(0.01f, camera.nearClipPlane);
    const float farPlane = std::max(nearPlane + 0.1f, camera.farClipPlane);
    const Matrix4x4 projection = Matrix4x4::Perspective(camera.fieldOfView, aspect, nearPlane, farPlane);
    // The matrix on the right applies first: world to view, then view to clip space.
    items.viewProjection = projection * ViewOf(eye);
    items.inverseViewProjection = items.viewProjection.inverse();
    items.background = camera.backgroundColor;

    GatherMeshes(scene, items);
    GatherTerrains(scene, quality, items);
    GatherCharacters(scene, items);
    GatherLights(scene, quality, shadows, items);
    for (const ParticleSystem* system : scene.FindObjectsOfType<ParticleSystem>())
    {
        items.particles.push_back(system);
    }
    // Near to far, so that the depth test spares the software renderer most of the hidden pixels; translucent
    // things far to near so that they blend in order.
    std::stable_sort(items.opaque.begin(), items.opaque.end(),
                     [](const LitItem& a, const LitItem& b) { return a.viewDistance < b.viewDistance; });
    std::stable_sort(items.translucent.begin(), items.translucent.end(),
                     [](const LitItem& a, const LitItem& b) { return a.viewDistance > b.viewDistance; });
}

void Renderer::State::GatherMeshes(Scene& scene, FrameItems& items)
{
    for (MeshRenderer* renderer : scene.FindObjectsOfType<MeshRenderer>())
    {
        const GpuMesh* mesh = MeshFor(renderer->GetMesh());
        // A renderer without a usable mesh draws nothing and is left out of the lists.
        if (mesh == nullptr)
        {
            continue;
        }
        const Material& material = renderer->material();
        LitItem item;
        item.mesh = mesh;
        item.model = renderer->transform().localToWorldMatrix();
        item.color = material.color();
        item.glossiness = material.HasProperty("_Glossiness") ? material.GetFloat("_Glossiness") : 0.2f;
        item.mainTexture = TextureFor(material.GetTexture("_MainTex"));
        item.mainOffset = material.GetTextureOffset("_MainTex");
        item.mainScale = material.GetTextureScale("_MainTex");
        if (material.HasProperty("_Emission"))
        {
            // The emission colour's alpha acts as its strength: at 0.5 the glow is halved.
            const Color e = material.GetColor("_Emission");
            item.emission = Vector3{e.r, e.g, e.b} * e.a;
            item.emissionMode = 1;
            if (!material.GetTexture("_EmissionMap").empty())
            {
                item.emissionTexture = TextureFor(material.GetTexture("_EmissionMap"));
                // The mode tells the shader which case it has: 0 no emission, 1 a plain colour, 2
                // a map that was found, 3 a map that is named but has no picture.
                item.emissionMode = item.emissionTexture != 0 ? 2 : 3;
                item.emissionOffset = material.GetTextureOffset("_EmissionMap");
                item.emissionScale = material.GetTextureScale("_EmissionMap");
            }
        }
        item.castShadows = renderer->castShadows;
        // The distance is taken to the object's origin, not to its nearest surface. An alpha below
        // 0.999 then makes the item translucent, which also keeps it out of the shadow map,
        // because that pass draws only the opaque list.
        item.viewDistance = (renderer->transform().position() - items.eyePosition).magnitude();
        (item.color.a < 0.999f ? items.translucent : items.opaque).push_back(item);
    }
}

void Renderer::State::GatherTerrains(Scene& scene, const QualityLevelSettings& quality, FrameItems& items)
{
    const GpuMesh* cylinder = MeshFor(Mesh::Primitive(PrimitiveType::Cylinder));
    const GpuMesh* cone = MeshFor(Mesh::Primitive(PrimitiveType::Cone));
    for (Terrain* terrain : scene.FindObjectsOfType<Terrain>())
    {
        // Creates an empty entry for a terrain seen for the first time. References into a std::map
        // survive later insertions, so the pointer to this mesh stays valid while further terrains
        // are added.
        TerrainCache& cache = terrains[terrain];
        RefreshTerrainMesh(*terrain, cache);
        const Vector3 origin = terrain->transform().position();
        LitItem ground;
        ground.mesh = &cache.mesh;
        // Only the position is used: rotation and scale of the terrain's transform have no effect
        // on the ground.
        ground.model = Matrix4x4::Translate(origin);
        // The first layer alone colours the whole terrain; further layers are not blended in.
        ground.color = terrain->layers.empty() ? LayerColor("") : LayerColor(terrain->layers.front().diffuseTexture);
        ground.glossiness = 0.05f;
        ground.viewDistance = (origin + terrain->size * 0.5f - items.eyePosition).magnitude();
        items.opaque.push_back(ground);

        if (quality.terrainDetail && terrain->drawTreesAndFoliage && cylinder != nullptr && cone != nullptr)
        {
            // About one tree per 150 square units, at most 200, kept off the outer edge.
            const int trees = std::min(200, static_cast<int>(terrain->size.x * terrain->size.z / 150.0f));
            // A terrain of 100 x 60 gets 6000 / 150 = 40 trees. The limit of 200 is reached at
            // 30000 square units.
            for (int t = 0; t < trees; ++t)
            {
                // Each tree uses three hash inputs, for x, z and height. Steps of 3 keep
                // neighbouring trees from sharing one.
                const auto seed = static_cast<std::uint32_t>(t * 3);
                // The hash is squeezed into 0.05 to 0.95 of the terrain's size, which is what
                // keeps the outer edge free.
                const Vector3 base{origin.x + (0.05f + 0.9f * Hash01(seed)) * terrain->size.x, 0,
                                   origin.z + (0.05f + 0.9f * Hash01(seed + 1)) * terrain->size.z};
                const float height = 3.0f + 3.0f * Hash01(seed + 2);
                const float y = terrain->SampleHeight(base);
                LitItem trunk;
                trunk.mesh = cylinder;
                // The cylinder reaches one unit either way from its centre, so a tree of height 5
                // has its trunk centred 1 above the ground and reaching from 0 to 2.
                trunk.model = Matrix4x4::TRS({base.x, y + height * 0.2f, base.z}, Quaternion::identity(),
                                             {0.35f, height * 0.2f, 0.35f});
                trunk.color = {0.36f, 0.25f, 0.16f, 1};
                trunk.glossiness = 0;
                trunk.viewDistance = (base - items.eyePosition).magnitude();
                items.opaque.push_back(trunk);
                // The copy keeps the trunk's matt surface and distance, so the stable sort leaves
                // the crown right behind its trunk.
                LitItem crown = trunk;
                crown.mesh = cone;
                crown.model = Matrix4x4::TRS({base.x, y + height * 0.65f, base.z}, Quaternion::identity(),
                                             {height * 0.45f, height * 0.8f, height * 0.45f});
                crown.color = {0.16f, 0.34f, 0.17f, 1};
                items.opaque.push_back(crown);
            }
        }
    }
}

void Renderer::State::GatherCharacters(Scene& scene, FrameItems& items)
{
    // The flag is set even when loading gave nothing, so a missing or broken file is tried only
    // once and not in every frame.
    if (!skeletonLoaded)
    {
        skeleton = LoadSkeleton();
        skeletonLoaded = true;
    }
    const GpuMesh* cylinder = MeshFor(Mesh::Primitive(PrimitiveType::Cylinder));
    const GpuMesh* sphere = MeshFor(Mesh::Primitive(PrimitiveType::Sphere));
    if (cylinder == nullptr || sphere == nullptr)
    {
        return;
    }
    for (Animator* animator : scene.FindObjectsOfType<Animator>())
    {
        const GameObject& object = animator->gameObject();
        // An animated mesh draws as its mesh, and an animated interface element (a fade, a hint) belongs to the
        // interface pass: neither is a character.
        if (object.GetComponent<MeshRenderer>() != nullptr || object.GetComponent<RectTransform>() != nullptr)
        {
            continue;
        }
        // The object tagged "Player" is pale and other characters are dark red, so the two can be
        // told apart.
        const Color shade = object.CompareTag("Player") ? Color{0.78f, 0.82f, 0.9f, 1} : Color{0.45f, 0.14f, 0.12f, 1};
        AddLimbItems(CharacterLimbs(*animator, skeleton), cylinder, sphere, shade, items.opaque);
        const auto* capsule = object.GetComponent<CapsuleCollider>();
        // The blob is somewhat wider than the body: a capsule radius of 0.3 gives 0.48. These
        // entries are drawn only when no shadow map is in use.
        items.blobs.emplace_back(animator->transform().position(), capsule != nullptr ? capsule->radius * 1.6f : 0.5f);
    }
}

void Renderer::State::GatherLights(Scene& scene, const QualityLevelSettings& quality, bool shadows, FrameItems& items)
{
    // Directional lights first, then spot lights (the enemies' eyes must show on the ground whatever the quality
    // level), then the nearest to the camera; the first ones get the per-pixel slots.
    std::vector<const Light*>& lights = items.lights;
    for (const Light* light : scene.FindObjectsOfType<Light>())
    {
        // A light with an intensity of 0 or less is treated as off and takes no slot.
        if (light->intensity > 0)
        {
            lights.push_back(light);
            // Cones are collected before the list of lights is cut below, so a spot light that
            // loses its slot still shows its cone.
            if (light->type == LightType::Spot && light->range > 0)
            {
                items.cones.push_back(light);
            }
        }
    }
    const Vector3 eyePosition = items.eyePosition;
    const auto rank = [](const Light* l)
    { return l->type == LightType::Directional ? 0 : (l->type == LightType::Spot ? 1 : 2); };
    // The kind is compared first and the distance only within a kind: a spot light 50 units away
    // comes before a point light at 2. Squared distances give the same order without a square
    // root.
    std::stable_sort(lights.begin(), lights.end(),
                     [&](const Light* a, const Light* b)
                     {
                         if (rank(a) != rank(b))
                         {
                             return rank(a) < rank(b);
                         }
                         return (a->transform().position() - eyePosition).sqrMagnitude() <
                                (b->transform().position() - eyePosition).sqrMagnitude();
                     });
    // DrawOpaquePass copies these lights into arrays with room for `maxLights`, so the cut is also
    // what keeps it within them.
    if (lights.size() > static_cast<std::size_t>(maxLights))
    {
        lights.resize(static_cast<std::size_t>(maxLights));
    }
    items.moonDirection = Vector3{0.25f, 0.55f, 0.8f}.normalized();
    for (const Light* light : lights)
    {
        if (light->type == LightType::Directional)
        {
            // A light shines along its forward direction, so the moon stands the opposite way.
            items.moonDirection = Forward(light->transform()) * -1.0f;
            break;
        }
    }

    // Shadows from the first directional light that casts them, where the quality level allows.
    if (!shadows || !quality.shadows)
    {
        // `shadowLight` stays -1, which the passes read as having no shadow map.
        return;
    }
    for (std::size_t i = 0; i < lights.size(); ++i)
    {
        if (lights[i]->type == LightType::Directional && lights[i]->shadows != LightShadows::None)
        {
            // The index refers to the sorted and cut list, the order in which the shader receives
            // the lights. It must be taken after both steps.
            items.shadowLight = static_cast<int>(i);
            items.softShadows = lights[i]->shadows == LightShadows::Soft;
            break;
        }
    }
    if (items.shadowLight < 0)
    {
        return;
    }
    const Light& sun = *lights[static_cast<std::size_t>(items.shadowLight)];
    const Vector3 direction = Forward(sun.transform());
    // The shadow map covers a box ahead of the camera. With a distance of 50 the box is centred 25
    // units ahead and is 60 wide and high; the light looks at it from 100 units away with a far
    // plane at 200. The minimum of 5 keeps the box from shrinking to nothing.
    const float reach = std::max(5.0f, quality.shadowDistance);
    const Vector3 centre = eyePosition + items.eyeForward * (reach * 0.5f);
    // LookAt needs an up vector that is not parallel to the view. For a light pointing almost
    // straight down or up, the forward axis is used instead.
    const Vector3 up = std::fabs(direction.y) > 0.99f ? Vector3::forward() : Vector3::up();
    const Matrix4x4 lightView = Matrix4x4::LookAt(centre - direction * (reach * 2), centre, up);
    const float half = reach * 0.6f;
    items.lightViewProjection = Matrix4x4::Ortho(-half, half, -half, half, 0.1f, reach * 4) * lightView;
}

void Renderer::State::DrawShadowPass(const QualityLevelSettings& quality, const FrameItems& items)
{
    // Comes first because the framebuffer, texture and size used below belong to the map it
    // prepares.
    EnsureShadowMap(std::max(256, quality.shadowMapSize));
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // Pushes the stored depths slightly away from the light, so that lit surfaces do not shade
    // themselves through rounding.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    depth.Use();
    depth.Set("uLightViewProjection", items.lightViewProjection);
    for (const LitItem& item : items.opaque)
    {
        if (item.castShadows)
        {
            depth.Set("uModel", item.model);
            item.mesh->Draw();
        }
    }
    // Left on, the offset would also shift the depths of the camera's own passes.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::State::SetAtmosphere(Program& program, const QualityLevelSettings& quality)
{
    // The program must already be in use, since uniforms are set on the current one.
    program.Set("uFogColor", atmosphere.fogColor);
    program.Set("uFogDensity", atmosphere.fogDensity);
    // Quality levels without height fog get a density of 0, so the shader needs no separate switch
    // for it.
    program.Set("uHeightFogDensity", quality.heightFog ? atmosphere.heightFogDensity : 0.0f);
    program.Set("uHeightFogBase", atmosphere.heightFogBase);
    program.Set("uHeightFogFalloff", atmosphere.heightFogFalloff);
    program.Set("uExposure", atmosphere.exposure);
}

void Renderer::State::DrawSkyPass(const FrameItems& items)
{
    // The sky is drawn first and writes no depth, so everything drawn later covers it whatever its
    // distance.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    sky.Use();
    sky.Set("uInverseViewProjection", items.inverseViewProjection);
    sky.Set("uZenith", atmosphere.zenith);
    sky.Set("uHorizon", atmosphere.horizon);
    sky.Set("uGround", atmosphere.ground);
    sky.Set("uMoonDirection", items.moonDirection);
    sky.Set("uMoonColor", atmosphere.moonColor);
    sky.Set("uFogColor", atmosphere.fogColor);
    sky.Set("uFogDensity", atmosphere.fogDensity);
    sky.Set("uExposure", atmosphere.exposure);
    scratch.clear();
    // One triangle covers the whole screen: its long side runs from (3, -1) to (-1, 3) and passes
    // exactly through the corner (1, 1). The parts outside are clipped.
    for (const Vector2 corner : {Vector2{-1, -1}, Vector2{3, -1}, Vector2{-1, 3}})
    {
        scratch.push_back({corner.x, corner.y, 0, 0, 0, 1, 1, 1, 1});
    }
    batch.Draw(scratch, GL_TRIANGLES);
    glDepthMask(GL_TRUE);
}

void Renderer::State::DrawBlobShadows(const FrameItems& items)
{
    // A soft dark disc on the ground under each character, for the levels that have no shadow map.
    flat.Use();
    flat.Set("uMatrix", items.viewProjection);
    flat.Set("uMode", 3);
    scratch.clear();
    for (const auto& [feet, radius] : items.blobs)
    {
        // Lifted a little so that the disc does not flicker against level ground at the same
        // height.
        const float y = feet.y + 0.03f;
        // Builds a corner of a flat square around the feet, with u and v from 0 to 1 across it so
        // that mode 3 can round it off and soften it.
        const auto corner = [&](float dx, float dz, float u, float v)
        { return FlatVertex{feet.x + dx * radius, y, feet.z + dz * radius, u, v, 0.01f, 0.01f, 0.03f, 0.55f}; };
        const FlatVertex v0 = corner(-1, -1, 0, 0);
        const FlatVertex v1 = corner(1, -1, 1, 0);
        const FlatVertex v2 = corner(1, 1, 1, 1);
        const FlatVertex v3 = corner(-1, 1, 0, 1);
        scratch.insert(scratch.end(), {v0, v1, v2, v0, v2, v3});
    }
    batch.Draw(scratch, GL_TRIANGLES);
    flat.Set("uMode", 0);
}

// Starts from the default night and replaces only the values that are present and usable, so a
// scene needs to name just what differs.
Atmosphere Renderer::State::AtmosphereOf(const Scene& scene)
{
    Atmosphere a;
    const Json& settings = scene.settings();
    if (!settings.is_object() || !settings.contains("atmosphere"))
    {
        return a;
    }
    const Json& j = settings["atmosphere"];
    // The path is added to warnings only when it tells more than the scene's name.
    const bool pathSaysMore = !scene.path().empty() && scene.path() != scene.name();
    const std::string where =
        "scene \"" + scene.name() + "\"" + (pathSaysMore ? " (" + scene.path() + ")" : "") + ": \"atmosphere\"";
    if (!j.is_object())
    {
        Log::Warning("Renderer: " + where + " must be an object; the default night is drawn");
        return a;
    }
    const auto number = [&](const char* key, float& out)
    {
        if (!j.contains(key))
        {
            return;
        }
        // Infinite, not-a-number and negative values are refused along with other kinds, and `out`
        // keeps its default.
        if (!j[key].is_number() || !std::isfinite(j[key].get<float>()) || j[key].get<float>() < 0)
        {
            Log::Warning("Renderer: " + where + "." + key + " must be a number of at least 0; the default is used");
            return;
        }
        out = j[key].get<float>();
    };
    const auto colour = [&](const char* key, Vector3& out)
    {
        if (!j.contains(key))
        {
            return;
        }
        const Json& c = j[key];
        // Checks the count and the kind, not the range: a component above 1 is accepted.
        if (!c.is_array() || c.size() != 3 || !c[0].is_number() || !c[1].is_number() || !c[2].is_number())
        {
            Log::Warning("Renderer: " + where + "." + key + " must be a colour [r, g, b]; the default is used");
            return;
        }
        out = {c[0].get<float>(), c[1].get<float>(), c[2].get<float>()};
    };
    colour("zenith", a.zenith);
    colour("horizon", a.horizon);
    colour("ground", a.ground);
    colour("fogColor", a.fogColor);
    colour("moonColor", a.moonColor);
    colour("skyAmbient", a.skyAmbient);
    colour("groundAmbient", a.groundAmbient);
    number("fogDensity", a.fogDensity);
    number("heightFogDensity", a.heightFogDensity);
    number("heightFogFalloff", a.heightFogFalloff);
    number("exposure", a.exposure);
    if (j.contains("sky") && j["sky"].is_boolean())
    {
        a.sky = j["sky"].get<bool>();
    }
    // Read without `number`, which refuses negative values: the base is a height and may lie below
    // 0.
    if (j.contains("heightFogBase") && j["heightFogBase"].is_number())
    {
        a.heightFogBase = j["heightFogBase"].get<float>();
    }
    return a;
}

// Sets only what differs from item to item. The lit program must be in use, with camera, lights
// and fog already set.
void Renderer::State::DrawLitItem(const LitItem& item)
{
    lit.Set("uModel", item.model);
    // The inverse transpose keeps normals perpendicular to their surface under uneven scale: a
    // mesh stretched by 2 along x has the x of its normals halved.
    lit.Set("uNormalMatrix", Transposed(item.model.inverse()));
    lit.Set("uColor", item.color);
    lit.Set("uGlossiness", item.glossiness);
    glActiveTexture(GL_TEXTURE0);
    // White is bound when there is no texture, so that the shader does not sample one left from
    // the previous item.
    glBindTexture(GL_TEXTURE_2D, item.mainTexture != 0 ? item.mainTexture : whiteTexture);
    lit.Set("uMainOffset", item.mainOffset);
    lit.Set("uMainScale", item.mainScale);
    lit.Set("uEmissionMode", item.emissionMode);
    lit.Set("uEmission", item.emission);
    // Units 0 and 1 match the uMainTex and uEmissionMap values that the opaque pass sets. Unit 1
    // stays active afterwards.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, item.emissionTexture != 0 ? item.emissionTexture : whiteTexture);
    lit.Set("uEmissionOffset", item.emissionOffset);
    lit.Set("uEmissionScale", item.emissionScale);
    item.mesh->Draw();
}

void Renderer::State::DrawOpaquePass(const QualityLevelSettings& quality, const FrameItems& items)
{
    lit.Use();
    lit.Set("uViewProjection", items.viewProjection);
    lit.Set("uLightViewProjection", items.lightViewProjection);
    lit.Set("uCameraPosition", items.eyePosition);
    lit.Set("uAmbient", atmosphere.skyAmbient);
    lit.Set("uGroundAmbient", atmosphere.groundAmbient);
    // Each light takes four floats in each array: position and kind, direction and range, colour
    // times intensity and the cosine of half the cone angle. Unused slots stay 0.
    float positions[maxLights * 4] = {};
    float directions[maxLights * 4] = {};
    float colors[maxLights * 4] = {};
    for (std::size_t i = 0; i < items.lights.size(); ++i)
    {
        const Light& light = *items.lights[i];
        const Vector3 p = light.transform().position();
        const Vector3 d = Forward(light.transform());
        const float type = light.type == LightType::Spot ? 0.0f : (light.type == LightType::Directional ? 1.0f : 2.0f);
        // Half the angle, in radians: a 60 degree cone gives 0.524 and a cosine of 0.866.
        // DrawTransparentPass clamps the angle the same way, so the visible cone matches the lit
        // area.
        const float halfAngle = std::clamp(light.spotAngle, 1.0f, 179.0f) * 0.5f * 3.14159265f / 180.0f;
        const float values[3][4] = {{p.x, p.y, p.z, type},
                                    {d.x, d.y, d.z, light.range},
                                    {light.color.r * light.intensity, light.color.g * light.intensity,
                                     light.color.b * light.intensity, Trig::Cos(halfAngle)}};
        std::copy(values[0], values[0] + 4, positions + i * 4);
        std::copy(values[1], values[1] + 4, directions + i * 4);
        std::copy(values[2], values[2] + 4, colors + i * 4);
    }
    lit.Set("uLightCount", static_cast<int>(items.lights.size()));
    // The shadow-casting light is always shaded per pixel: a shadow cannot be blended between vertices.
    lit.Set("uPixelLights", std::max(quality.pixelLightCount, items.shadowLight + 1));
    glUniform4fv(lit.Uniform("uLightPosition"), maxLights, positions);
    glUniform4fv(lit.Uniform("uLightDirection"), maxLights, directions);
    glUniform4fv(lit.Uniform("uLightColor"), maxLights, colors);
    lit.Set("uShadowLight", items.shadowLight);
    lit.Set("uShadowSoft", items.softShadows ? 1 : 0);
    lit.Set("uShadowKernel", quality.shadowFilter);
    SetAtmosphere(lit, quality);
    lit.Set("uMainTex", 0);
    lit.Set("uEmissionMap", 1);
    lit.Set("uShadowMap", 2);
    glActiveTexture(GL_TEXTURE2);
    // Texture unit 2 belongs to the shadow map, as uShadowMap says. Without a shadow light the
    // unit is emptied, so an older map does not stay bound.
    glBindTexture(GL_TEXTURE_2D, items.shadowLight >= 0 ? shadowMap : 0);
    // `shadowSize` can still be 0 when no shadow map was ever made, so the division happens only
    // with one in use. One texel of a 2048 map is about 0.0005.
    if (items.shadowLight >= 0)
    {
        lit.Set("uShadowTexel", Vector2{1.0f / static_cast<float>(shadowSize), 1.0f / static_cast<float>(shadowSize)});
    }
    glDisable(GL_BLEND);
    for (const LitItem& item : items.opaque)
    {
        DrawLitItem(item);
    }
}

// Draws blob shadows, translucent meshes, light cones and particles in that order, each blended
// over what is there. The depth test stays on, so opaque things still hide them.
void Renderer::State::DrawTransparentPass(const QualityLevelSettings& quality, const FrameItems& items)
{
    // Meshes, then the light cones and the particles over them.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Without depth writes, one translucent surface cannot cut away another drawn after it.
    glDepthMask(GL_FALSE);
    if (items.shadowLight < 0)
    {
        DrawBlobShadows(items);
    }
    // DrawBlobShadows may have switched to the flat program, so lit is selected again.
    lit.Use();
    for (const LitItem& item : items.translucent)
    {
        DrawLitItem(item);
    }
    // DrawLitItem leaves unit 1 active, while the flat program samples unit 0.
    glActiveTexture(GL_TEXTURE0);

    flat.Use();
    flat.Set("uMatrix", items.viewProjection);
    flat.Set("uTexture", 0);
    flat.Set("uMode", 0);
    scratch.clear();
    // A translucent cone along each spot light so that a player sees where an enemy looks: denser at the light,
    // fading towards the end of its reach.
    for (const Light* light : items.cones)
    {
        const Transform& t = light->transform();
        const Vector3 apex = t.position();
        const Vector3 forward = Forward(t);
        const Vector3 right = (t.rotation() * Vector3::right()).normalized();
        const Vector3 up = (t.rotation() * Vector3::up()).normalized();
        // The cone's width at its far end: a range of 10 and an angle of 60 degrees give 10 x
        // tan(30) = 5.77. The clamp to 179 degrees keeps the tangent finite.
        const float radius =
            light->range * Trig::Tan(std::clamp(light->spotAngle, 1.0f, 179.0f) * 0.5f * 3.14159265f / 180.0f);
        const Color c = light->color;
        // Brighter lights get a denser cone within limits: intensity 2 gives 0.26, and from 5.5
        // upwards it stays at 0.4.
        const float strength = std::clamp(0.18f + 0.04f * light->intensity, 0.18f, 0.4f);
        constexpr int segments = 32;
        // The side is a fan of 32 triangles from the light to the rim, each 11.25 degrees wide.
        // The far end stays open.
        for (int i = 0; i < segments; ++i)
        {
            const float a0 = 6.2831853f * static_cast<float>(i) / segments;
            const float a1 = 6.2831853f * static_cast<float>(i + 1) / segments;
            const Vector3 b0 = apex + forward * light->range + (right * Trig::Cos(a0) + up * Trig::Sin(a0)) * radius;
            const Vector3 b1 = apex + forward * light->range + (right * Trig::Cos(a1) + up * Trig::Sin(a1)) * radius;
            scratch.push_back({apex.x, apex.y, apex.z, 0, 0, c.r, c.g, c.b, strength});
            // The rim has 15 percent of the opacity at the light, and interpolation between them
            // makes the fade.
            scratch.push_back({b0.x, b0.y, b0.z, 0, 0, c.r, c.g, c.b, strength * 0.15f});
            scratch.push_back({b1.x, b1.y, b1.z, 0, 0, c.r, c.g, c.b, strength * 0.15f});
        }
    }
    batch.Draw(scratch, GL_TRIANGLES);

    // Particles: soft dots facing the camera; the quality level draws a fraction of them.
    scratch.clear();
    const Vector3 camRight = items.eyeRight;
    const Vector3 camUp = items.eyeUp;
    for (const ParticleSystem* system : items.particles)
    {
        const std::vector<Particle>& particles = system->particles();
        // Spreads the drawn particles evenly over the list: at a fraction of 0.25 the credit
        // reaches 1 at the fourth, the eighth and so on. At 1 every particle is drawn. Each system
        // starts counting from zero.
        double credit = 0;
        for (const Particle& p : particles)
        {
            credit += quality.particleFraction;
            if (credit < 1.0)
            {
                continue;
            }
            credit -= 1.0;
            // A particle without a lifetime counts as finished and fades to nothing. At a life of
            // 0.05 the fade below is 0.5, at 0.3 it is 1 and at 0.75 it is 0.5 again.
            const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
            // Fade in over the first tenth of a life and out over the last half.
            const float fade = std::min(1.0f, life * 10.0f) * std::min(1.0f, (1.0f - life) * 2.0f);
            const float half = p.size * 0.5f;
            // The quad is spanned by the camera's own right and up directions, so it lies parallel
            // to the picture.
            const Vector3 r = camRight * half;
            const Vector3 u = camUp * half;
            const Color c = p.color;
            const float alpha = c.a * fade;
            const auto corner = [&](Vector3 at, float tu, float tv)
            { return FlatVertex{at.x, at.y, at.z, tu, tv, c.r, c.g, c.b, alpha}; };
            const FlatVertex v0 = corner(p.position - r - u, 0, 0);
            const FlatVertex v1 = corner(p.position + r - u, 1, 0);
            const FlatVertex v2 = corner(p.position + r + u, 1, 1);
            const FlatVertex v3 = corner(p.position - r + u, 0, 1);
            scratch.insert(scratch.end(), {v0, v1, v2, v0, v2, v3});
        }
    }
    if (!scratch.empty())
    {
        flat.Set("uMode", 3);
        batch.Draw(scratch, GL_TRIANGLES);
        flat.Set("uMode", 0);
    }
}

void Renderer::State::DrawOverlayPass(Scene& scene, const FrameItems& items)
{
    // The navigation mesh, the way points and the agents' paths, drawn through everything.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    flat.Use();
    flat.Set("uMatrix", items.viewProjection);
    flat.Set("uMode", 0);
    // With the depth test off, the overlay shows through walls and terrain.
    glDisable(GL_DEPTH_TEST);
    // Filled triangles collect in `scratch` and edges in `lines`, because each kind needs its own
    // draw call.
    scratch.clear();
    const NavMeshTriangulation nav = NavMesh::CalculateTriangulation();
    std::vector<FlatVertex> lines;
    const auto vertexAt = [&](int index, float alpha)
    {
        const Vector3 v = nav.vertices[static_cast<std::size_t>(index)] + Vector3{0, 0.05f, 0};
        return FlatVertex{v.x, v.y, v.z, 0, 0, 0.1f, 0.75f, 0.95f, alpha};
    };
    // Three indices make a triangle; the bound ignores an incomplete group at the end.
    for (std::size_t i = 0; i + 2 < nav.indices.size(); i += 3)
    {
        const int a = nav.indices[i];
        const int b = nav.indices[i + 1];
        const int c = nav.indices[i + 2];
        const int count = static_cast<int>(nav.vertices.size());
        // Must come before `vertexAt`, which indexes the vertices without checking.
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count)
        {
            continue;
        }
        scratch.insert(scratch.end(), {vertexAt(a, 0.25f), vertexAt(b, 0.25f), vertexAt(c, 0.25f)});
        // Three edges as six line ends. An edge shared by two triangles is added twice and so
        // looks stronger.
        lines.insert(lines.end(), {vertexAt(a, 0.8f), vertexAt(b, 0.8f), vertexAt(b, 0.8f), vertexAt(c, 0.8f),
                                   vertexAt(c, 0.8f), vertexAt(a, 0.8f)});
    }
    for (Track* track : scene.FindObjectsOfType<Track>())
    {
        const Transform& t = track->transform();
        for (std::size_t i = 0; i < track->wayPoints.size(); ++i)
        {
            // Way points are stored relative to the track's object and move with it.
            const Vector3 p = t.TransformPoint(track->wayPoints[i]);
            const float s = 0.25f;
            // Three lines through the point, one along each world axis and 0.5 long, mark it from
            // any side.
            const Vector3 ends[6] = {p + Vector3{s, 0, 0}, p - Vector3{s, 0, 0}, p + Vector3{0, s, 0},
                                     p - Vector3{0, s, 0}, p + Vector3{0, 0, s}, p - Vector3{0, 0, s}};
            for (const Vector3& e : ends)
            {
                lines.push_back({e.x, e.y, e.z, 0, 0, 1, 0.85f, 0.1f, 1});
            }
            // Joins each point to the next one; the last is not joined back to the first.
            if (i + 1 < track->wayPoints.size())
            {
                const Vector3 q = t.TransformPoint(track->wayPoints[i + 1]);
                lines.push_back({p.x, p.y, p.z, 0, 0, 1, 0.85f, 0.1f, 0.9f});
                lines.push_back({q.x, q.y, q.z, 0, 0, 1, 0.85f, 0.1f, 0.9f});
            }
        }
    }
    // Where each walking agent is headed (a patrol's next point, a noise an enemy heard), along the mesh.
    NavMeshPath path;
    for (NavMeshAgent* agent : scene.FindObjectsOfType<NavMeshAgent>())
    {
        // The path is worked out again in each frame from where the agent is now. An agent without
        // a path, or with a destination it cannot reach, is skipped.
        if (!agent->hasPath() || !agent->CalculatePath(agent->destination(), path))
        {
            continue;
        }
        for (std::size_t i = 0; i + 1 < path.corners.size(); ++i)
        {
            // Lifted higher than the mesh's own 0.05, so the two do not coincide.
            const Vector3 a = path.corners[i] + Vector3{0, 0.1f, 0};
            const Vector3 b = path.corners[i + 1] + Vector3{0, 0.1f, 0};
            lines.push_back({a.x, a.y, a.z, 0, 0, 1, 0.3f, 0.85f, 1});
            lines.push_back({b.x, b.y, b.z, 0, 0, 1, 0.3f, 0.85f, 1});
        }
    }
    // What components draw for themselves: motion matching's requested, matched and candidate paths.
    for (const DebugLine& d : DebugLines::All())
    {
        lines.push_back({d.from.x, d.from.y, d.from.z, 0, 0, d.color.r, d.color.g, d.color.b, d.color.a});
        lines.push_back({d.to.x, d.to.y, d.to.z, 0, 0, d.color.r, d.color.g, d.color.b, d.color.a});
    }
    // The fills go first: without a depth test, whatever is drawn later lies on top, and the lines
    // should stay visible.
    batch.Draw(scratch, GL_TRIANGLES);
    batch.Draw(lines, GL_LINES);
    glEnable(GL_DEPTH_TEST);
}

} // namespace Wistmoor::Render

/*
 * Loads a small scene from inline JSON and checks the camera, light, mesh renderer and terrain
 * built from it, then tests primitive meshes, OBJ text, particles and quality levels on their own.
 * Components are reached by object name after a load has been asserted. Animated values go through
 * the float properties of the TypeRegistry, so the same setters that clamp values are exercised,
 * while the plain members show what was stored. The tests that need a world build their own, and
 * time moves in it only through stepped frames.
 */
#include "platform/reflection/type_registry.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/quality_levels.h"
#include "platform/render/terrain.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>

using namespace Wistmoor;
using namespace Wistmoor::Platform;

namespace
{

// Both lookups are dereferenced unchecked, so the object and its component must exist. Callers
// assert that the load succeeded first.
template <class T>
T& Get(Testing::TestWorld& w, const char* name)
{
    return *w.scene().Find(name)->GetComponent<T>();
}

// The property is found by its registered name on the object's own type. An unknown name is not
// handled here.
float Property(Object& o, const char* name)
{
    return TypeRegistry::Instance().Of(o)->FindFloatProperty(name)->get(o);
}

// Writing through the property runs its setter, so limits apply that a direct write to the member
// would bypass.
void SetProperty(Object& o, const char* name, float v)
{
    TypeRegistry::Instance().Of(o)->FindFloatProperty(name)->set(o, v);
}

TEST(RenderData, ComponentsReadFromSceneFilesAndAnimateThroughFloatProperties)
{
    Testing::TestWorld w;
    const auto result = w.LoadScene(R"({ "objects": [
        { "name": "Eye", "tag": "MainCamera", "components": [ { "type": "Camera", "fieldOfView": 45 } ] },
        { "name": "Cone", "components": [
            { "type": "Light", "lightType": "Spot", "color": "#FFEB04", "intensity": 3, "range": 12, "spotAngle": 65 } ] },
        { "name": "Vision", "components": [ { "type": "MeshRenderer", "mesh": "cone", "material": {
            "color": [0.5, 0.5, 0.5], "colors": { "_Emission": [1, 0, 0] }, "textures": { "_EmissionMap": "glow" },
            "offsets": { "_EmissionMap": [0.25, 0.5] } } } ] },
        { "name": "Ground", "components": [ { "type": "Terrain", "resolution": 2, "heights": [0, 1, 0, 1],
            "size": [10, 4, 10], "layers": [ { "diffuseTexture": "Grass_Moss" } ] } ] } ] })");
    // A failed load must end the test here, because the lookups below dereference what they find.
    ASSERT_TRUE(result.ok) << result.error;

    Camera& camera = Get<Camera>(w, "Eye");
    EXPECT_EQ(Camera::main(), &camera);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 45);
    // 500 is beyond the widest angle the setter accepts, so the stored value is clamped to 179.
    SetProperty(camera, "fieldOfView", 500);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 179);

    Light& light = Get<Light>(w, "Cone");
    EXPECT_EQ(light.type, LightType::Spot);
    // The green byte of #FFEB04 is EB, which is 14 * 16 + 11 = 235.
    EXPECT_FLOAT_EQ(light.color.g, 235.0f / 255);
    EXPECT_FLOAT_EQ(light.spotAngle, 65);
    // A negative intensity is clamped to 0, not rejected.
    SetProperty(light, "intensity", -1);
    EXPECT_FLOAT_EQ(light.intensity, 0);
    SetProperty(light, "color.b", 0.5f);
    EXPECT_FLOAT_EQ(light.color.b, 0.5f);

    MeshRenderer& renderer = Get<MeshRenderer>(w, "Vision");
    Material& material = renderer.material();
    EXPECT_FLOAT_EQ(material.color().r, 0.5f);
    EXPECT_FLOAT_EQ(material.GetColor("_Emission").r, 1);
    // A colour that was never set still reads, with a green channel of 1, so callers need no check
    // before asking.
    EXPECT_FLOAT_EQ(material.GetColor("_Unset").g, 1);
    EXPECT_EQ(material.GetTexture("_EmissionMap"), "glow");
    EXPECT_FLOAT_EQ(material.GetTextureOffset("_EmissionMap").y, 0.5f);
    // The reference taken above sees this write, so the property path changes the renderer's own
    // material and not a copy.
    SetProperty(renderer, "material._Emission.g", 0.75f);
    EXPECT_FLOAT_EQ(material.GetColor("_Emission").g, 0.75f);
    // The file's plain "color" is reached under the property name _Color.
    EXPECT_FLOAT_EQ(Property(renderer, "material._Color.r"), 0.5f);
    ASSERT_NE(renderer.GetMesh(), nullptr);
    // The file asks for "cone" in lower case, yet the mesh found reports its name as "Cone".
    EXPECT_EQ(renderer.GetMesh()->name, "Cone");

    Terrain& terrain = Get<Terrain>(w, "Ground");
    ASSERT_EQ(terrain.layers.size(), 1u);
    EXPECT_EQ(terrain.layers[0].diffuseTexture, "Grass_Moss");
    // The file leaves this out, so true is the default.
    EXPECT_TRUE(terrain.drawTreesAndFoliage);
    // Heights rise from 0 at x = 0 to 1 at x = 10: half way is half of size.y.
    EXPECT_FLOAT_EQ(terrain.SampleHeight({5, 0, 3}), 2);
    // A point outside the terrain takes the height of the nearest edge: x = 50 acts as x = 10,
    // giving 1 * 4 = 4.
    EXPECT_FLOAT_EQ(terrain.SampleHeight({50, 0, -3}), 4);
}

TEST(RenderData, BadMaterialsAndTerrainsAreReportedWithTheirPlace)
{
    Testing::TestWorld w;
    const auto bad = w.LoadScene(R"({ "objects": [ { "name": "Rock", "components": [
        { "type": "MeshRenderer", "material": { "colors": { "_Emission": "red-ish" } } } ] } ] })");
    // One bad colour fails the whole load, and the error must name both the object and the path of
    // the field within the material.
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("'Rock'"), std::string::npos) << bad.error;
    EXPECT_NE(bad.error.find("colors._Emission"), std::string::npos) << bad.error;

    // Resolution 3 needs 3 * 3 = 9 heights. With only two, the scene still loads, but the terrain
    // logs one error and samples as flat ground at 0.
    ASSERT_TRUE(w.LoadScene(R"({ "objects": [ { "name": "Hill", "components": [
        { "type": "Terrain", "resolution": 3, "heights": [0, 1] } ] } ] })")
                    .ok);
    EXPECT_EQ(w.CountLog(LogType::Error, "Terrain on 'Hill': 2 heights for resolution 3"), 1);
    EXPECT_FLOAT_EQ(Get<Terrain>(w, "Hill").SampleHeight({1, 0, 1}), 0);
}

TEST(Meshes, PrimitivesHaveTheirSizeAndFaceOutward)
{
    struct Case
    {
        PrimitiveType type;
        Vector3 size;
    };

    // Sizes are full extents, so a capsule is 2 high and a plane has no height at all.
    const Case cases[] = {
        {PrimitiveType::Cube, {1, 1, 1}},     {PrimitiveType::Sphere, {1, 1, 1}}, {PrimitiveType::Capsule, {1, 2, 1}},
        {PrimitiveType::Cylinder, {1, 2, 1}}, {PrimitiveType::Cone, {1, 1, 1}},   {PrimitiveType::Plane, {10, 0, 10}},
    };
    for (const Case& c : cases)
    {
        auto mesh = Mesh::Primitive(c.type);
        SCOPED_TRACE(mesh->name);
        Vector3 min;
        Vector3 max;
        mesh->Bounds(min, max);
        EXPECT_NEAR(max.x - min.x, c.size.x, 1e-4f);
        EXPECT_NEAR(max.y - min.y, c.size.y, 1e-4f);
        EXPECT_NEAR(max.z - min.z, c.size.z, 1e-4f);
        // The loop below reads indices in threes, so a remainder would run past the end.
        ASSERT_EQ(mesh->triangles.size() % 3, 0u);
        // An empty list would otherwise pass, since the loop would find no inward triangle.
        ASSERT_FALSE(mesh->triangles.empty());
        int inward = 0;
        for (std::size_t i = 0; i < mesh->triangles.size(); i += 3)
        {
            const Vector3 a = mesh->vertices[mesh->triangles[i]];
            const Vector3 b = mesh->vertices[mesh->triangles[i + 1]];
            const Vector3 cc = mesh->vertices[mesh->triangles[i + 2]];
            // Every shape is convex about its centre (the plane faces up).
            const Vector3 outward = c.type == PrimitiveType::Plane ? Vector3::up() : (a + b + cc) / 3.0f;
            // The winding order gives the normal. A cube face at x = 0.5 with its normal along +x
            // has a positive product, while a reversed triangle gives a negative one and a
            // triangle without area gives 0; both of those are counted.
            inward += Vector3::Dot(Vector3::Cross(b - a, cc - a), outward) <= 0 ? 1 : 0;
        }
        EXPECT_EQ(inward, 0);
    }
}

TEST(Meshes, ObjFilesReadFacesAndNameTheBadLine)
{
    Mesh mesh;
    std::string error;
    // Negative corners count back from the latest vertex: with four vertices, -4 is the first and
    // -1 the fourth. The number after the slash picks a texture coordinate.
    ASSERT_TRUE(Mesh::ParseObj("# a square\nv 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nvt 0 0\nf -4/1 -1/1 -2/1 -3/1\n",
                               "square.obj", mesh, error))
        << error;
    EXPECT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.triangles.size(), 6u); // a quad fans into two triangles
    // The text has no normals, so they come from the faces. The square lies flat in y = 0, and
    // either direction along y is accepted.
    EXPECT_NEAR(std::abs(mesh.normals[0].y), 1, 1e-5f);

    struct Case
    {
        const char* text;
        const char* expected;
    };

    const Case cases[] = {
        {"v 0 0\n", "a.obj:1: expected three numbers after 'v'"},
        {"v 0 0 0\nv 1 0 0\n\nf 1 2 3\n", "a.obj:4: bad face corner '3'"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2\n", "a.obj:4: a face needs at least three corners"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1 2 3\n", "a.obj:4: bad face corner '1/1'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(Mesh::ParseObj(c.text, "a.obj", mesh, error));
        // Position 0 means that the message must begin with the file and line.
        EXPECT_EQ(error.find(c.expected), 0u) << error;
    }
}

TEST(Particles, EmitAtTheirRateStopAndDieInGameTime)
{
    Testing::TestWorld w;
    auto& particles = w.Create("Sparks").AddComponent<ParticleSystem>();
    particles.rateOverTime = 10;
    particles.startLifetime = 0.5f;
    particles.bursts = {{0.5f, 3}};
    particles.Play();
    w.StepFrames(25); // 0.5 s: five from the rate, three from the burst, none old enough to die
    EXPECT_EQ(particles.particleCount(), 8);
    w.StepFrames(25);
    // After 1 s the first five and the burst have reached their 0.5 s lifetime, which leaves the
    // five emitted in the second half.
    EXPECT_EQ(particles.particleCount(), 5);
    // Stopping ends emission only; the particles already alive remain until their lifetime runs
    // out.
    particles.Stop();
    EXPECT_FALSE(particles.isPlaying());
    w.time().SetTimeScale(0);
    w.StepFrames(50);
    EXPECT_EQ(particles.particleCount(), 5) << "paused game time holds the particles";
    w.time().SetTimeScale(1);
    w.StepFrames(25);
    EXPECT_EQ(particles.particleCount(), 0);

    // The same seed gives the same particles.
    auto& twin = w.Create("Twin").AddComponent<ParticleSystem>();
    twin.rateOverTime = 10;
    twin.startLifetime = 0.5f;
    twin.bursts = particles.bursts;
    // This system has already played once, so matching a fresh twin also shows that Play starts
    // the random sequence again.
    particles.Play();
    twin.Play();
    // 20 frames are 0.4 s, before the burst and before any particle dies.
    w.StepFrames(20);
    ASSERT_EQ(twin.particleCount(), particles.particleCount());
    for (int i = 0; i < twin.particleCount(); ++i)
    {
        EXPECT_EQ(twin.particles()[static_cast<std::size_t>(i)].velocity,
                  particles.particles()[static_cast<std::size_t>(i)].velocity);
    }
}

TEST(Quality, LevelSettingsRiseWithTheLevelAndClamp)
{
    EXPECT_FALSE(QualitySettingsFor(0).terrainDetail);
    // Levels out of range are accepted: -3 acts as the lowest level and 9 as the highest.
    EXPECT_FALSE(QualitySettingsFor(-3).shadows);
    EXPECT_STREQ(QualitySettingsFor(9).name, "Ultra");
    for (int level = 1; level < 6; ++level)
    {
        SCOPED_TRACE(level);
        EXPECT_TRUE(QualitySettingsFor(level).terrainDetail);
        // Neighbouring levels may share a distance; it just must not shrink as the level rises.
        EXPECT_GE(QualitySettingsFor(level).shadowDistance, QualitySettingsFor(level - 1).shadowDistance);
    }
}

} // namespace

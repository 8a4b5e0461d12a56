/*
 * Checks that mesh colliders load their triangles from OBJ files named by a path under the
 * resources root. The fixture writes small OBJ files into a folder of its own and points the
 * global root there, so a test only sets `mesh` to a relative path and looks at the indices, the
 * bounds, a raycast or the error log. The folder must exist and the root must be set before a
 * collider gets its file.
 */
#include "physics_test_support.h"
#include "platform/services/resources.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// A resources folder of its own with a few OBJ files, put back to the normal one afterwards.
class MeshFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per test: ctest runs the tests of this file side by side.
        _root = std::filesystem::path(::testing::TempDir()) /
                (std::string("wistmoor_mesh_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(_root / "meshes");
        // Two corners of this face are written `v/vt/vn` and two as a plain vertex number, so both
        // forms are read in one face.
        Write("meshes/ramp.obj", "# a ramp rising along +z\nv -1 0 0\nv -1 1 2\nv 1 1 2\nv 1 0 0\nf 1/1/1 2/2/2 3 4\n");
        Write("meshes/negative.obj", "v 0 0 0\nv 0 0 1\nv 1 0 0\nf -3 -2 -1\n");
        Write("meshes/broken_index.obj", "v 0 0 0\nv 0 0 1\nf 1 2 3\n");
        Write("meshes/broken_vertex.obj", "v 0 0\n");
        Resources::SetRoot(_root.string());
    }

    void TearDown() override
    {
        // The root goes back first, so it never names a deleted folder.
        Resources::SetRoot("");
        std::filesystem::remove_all(_root);
    }

    void Write(const std::string& name, const std::string& text) { std::ofstream(_root / name) << text; }

    std::filesystem::path _root;
};

} // namespace

TEST_F(MeshFiles, ObjFacesBecomeTrianglesThatRaysHit)
{
    TestWorld w;
    GameObject& g = w.Create("Ramp");
    auto& mesh = g.AddComponent<MeshCollider>();
    mesh.mesh = "meshes/ramp.obj";
    EXPECT_EQ(mesh.indices().size(), 6u) << "a quad face splits into two triangles";
    EXPECT_TRUE(mesh.bounds().size() == Vector3(2, 1, 2));
    RaycastHit hit;
    // The ramp rises 1 over 2 units of z, so at z = 1 the ray meets it at y = 0.5.
    ASSERT_TRUE(Physics::Raycast({0, 5, 1}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);

    auto& other = w.Create("Small").AddComponent<MeshCollider>();
    other.mesh = "meshes/negative";
    // Negative indices count back from the last vertex: with three vertices, -3 -2 -1 become 0 1
    // 2.
    EXPECT_EQ(other.indices(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(w.CountLog(LogType::Error, ""), 0);
}

TEST_F(MeshFiles, BadObjFilesAreReportedWithTheirLineAndGiveAnEmptyMesh)
{
    struct Case
    {
        const char* file;
        const char* message;
    };

    // The bad face is the file's third line and asks for vertex 3 when only two exist.
    const Case cases[] = {{"meshes/broken_index.obj", "meshes/broken_index.obj line 3: vertex index '3'"},
                          {"meshes/broken_vertex.obj", "meshes/broken_vertex.obj line 1: expected three numbers"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        TestWorld w;
        auto& mesh = w.Create("Rock").AddComponent<MeshCollider>();
        mesh.mesh = c.file;
        EXPECT_TRUE(mesh.indices().empty());
        EXPECT_EQ(w.CountLog(LogType::Error, c.message), 1);
        // Steps the world with the empty mesh still in it.
        w.StepFrames(2);
    }
}

} // namespace Wistmoor::Testing

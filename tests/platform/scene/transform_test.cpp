/*
 * Checks how a child's pose follows its parent's, how reparenting changes poses and active state,
 * and how scene loads are requested and carried out. Transform results are read straight after the
 * setters, whereas a requested scene becomes current only once a frame has been stepped.
 */
#include "platform/services/resources.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(Transforms, ChildrenFollowTheirParentsPoseAndScale)
{
    TestWorld w;
    Transform& parent = w.Create("Parent").transform();
    Transform& child = w.Create("Child", &parent).transform();
    parent.SetPosition(Vector3(10, 0, 0));
    parent.SetRotation(Quaternion::Euler(0, 90, 0));
    parent.SetLocalScale(Vector3(2, 2, 2));
    child.SetLocalPosition(Vector3(0, 0, 1));

    // Local (0, 0, 1) is scaled to (0, 0, 2), turned by the yaw to (2, 0, 0), then moved by the
    // parent's position to (12, 0, 0).
    EXPECT_EQ(child.position(), Vector3(12, 0, 0));
    EXPECT_EQ(child.forward(), Vector3::right());
    EXPECT_EQ(parent.InverseTransformPoint(child.position()), Vector3(0, 0, 1));
    EXPECT_EQ(child.lossyScale(), Vector3(2, 2, 2));
    child.SetPosition(Vector3(10, 4, 0));
    // The way back undoes those steps: (10, 4, 0) less (10, 0, 0) is (0, 4, 0), the yaw leaves y
    // alone, and halving gives (0, 2, 0).
    EXPECT_EQ(child.localPosition(), Vector3(0, 2, 0));
    EXPECT_EQ(child.localToWorldMatrix().MultiplyPoint3x4(Vector3::zero()), Vector3(10, 4, 0));
}

TEST(Transforms, ReparentingKeepsTheWorldPoseOrTheLocalOneAsAsked)
{
    TestWorld w;
    Transform& a = w.Create("A").transform();
    Transform& b = w.Create("B").transform();
    Transform& item = w.Create("Item").transform();
    a.SetPosition(Vector3(5, 0, 0));
    item.SetPosition(Vector3(1, 1, 1));

    item.SetParent(&a);
    EXPECT_EQ(item.position(), Vector3(1, 1, 1));
    // Keeping the world position is the default, so the local one is worked out anew: 1 - 5 = -4
    // on x.
    EXPECT_EQ(item.localPosition(), Vector3(-4, 1, 1));
    item.SetParent(&b, false);
    // Passing false keeps the local (-4, 1, 1) instead; B stands at the origin, so the same
    // numbers become the world position.
    EXPECT_EQ(item.position(), Vector3(-4, 1, 1));
    EXPECT_EQ(b.Find("Item"), &item);
    EXPECT_EQ(a.childCount(), 0);

    item.SetParent(nullptr);
    a.SetParent(&item);
    // Item is A's parent by now, so this would close a loop; the call must leave the parent null
    // and log one error.
    item.SetParent(&a);
    EXPECT_EQ(item.parent(), nullptr) << "an object cannot become the child of its own child";
    EXPECT_EQ(w.CountLog(LogType::Error, "cannot become a child of itself"), 1);
}

TEST(Transforms, ReparentingUnderAnInactiveParentDisablesTheObject)
{
    TestWorld w;
    auto& hidden = w.Create("Hidden");
    hidden.SetActive(false);

    struct Flag : Component
    {
        int disables = 0;

        void OnDisable() override { ++disables; }
    };

    auto& flag = w.CreateWith<Flag>("Item");
    flag.transform().SetParent(&hidden.transform());
    EXPECT_FALSE(flag.isActiveAndEnabled());
    EXPECT_EQ(flag.disables, 1);
}

TEST(SceneManager, LoadsHappenAtTheEndOfTheFrameByIndexOrName)
{
    TestWorld w;
    Resources::SetRoot(WISTMOOR_TEST_DATA_DIR);
    SceneManager& scenes = w.engine().sceneManager();
    ASSERT_TRUE(scenes.LoadBuildList());
    EXPECT_EQ(scenes.sceneCountInBuildSettings(), 1);
    int dev = scenes.AddDevelopmentScene("broken");
    // The one scene of the build list has index 0, so the development scene gets the next index
    // without being counted.
    EXPECT_EQ(dev, 1);
    EXPECT_EQ(scenes.sceneCountInBuildSettings(), 1) << "development scenes are not the game's";
    EXPECT_FALSE(scenes.IsInGameBuildList("broken"));

    struct Loader : Component
    {
        void Update() override { engine().sceneManager().LoadScene("first"); }
    };

    auto& loader = w.CreateWith<Loader>("Loader");
    (void)loader;
    std::vector<std::string> loaded;
    scenes.AddSceneLoadedHandler([&](Scene& s) { loaded.push_back(s.name()); });
    w.StepFrames(1);
    EXPECT_EQ(w.scene().name(), "first");
    EXPECT_EQ(w.scene().buildIndex(), 0);
    EXPECT_EQ(loaded, (std::vector<std::string>{"first"}));

    scenes.LoadScene("nowhere");
    scenes.LoadScene(5);
    // Both requests are refused as they are made, so the errors can be counted without stepping a
    // frame.
    EXPECT_EQ(w.CountLog(LogType::Error, "the scene \"nowhere\" is not in the build list"), 1);
    EXPECT_EQ(w.CountLog(LogType::Error, "no scene with build index 5"), 1);

    // A broken scene asked for in game logs its error and the game stays where it was.
    scenes.LoadScene(dev);
    w.StepFrames(1);
    EXPECT_EQ(w.scene().name(), "first");
    EXPECT_TRUE(w.LogContains("resources/scenes/broken.json: object 'lamp'"));
    Resources::SetRoot("");
}

} // namespace Wistmoor::Testing

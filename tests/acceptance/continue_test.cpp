#include "acceptance_fixture.h"
#include "platform/services/preferences.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// A game saved at the level's save point, left for the menu, and continued from the menu's button: the level comes
// back as it was saved.
TEST(ContinueFromMenu, TheContinueButtonLoadsTheSavedSceneAndRestoresThePlayerAndTheGuard)
{
    AcceptanceWorld a;
    TestWorld& w = a.w();
    a.Enter(1);
    a.touches->Play("stick 0.1 2.2 0 0.6\n");
    ASSERT_TRUE(a.RunUntil([&] { return !w.TraceOf("checkpoint").empty(); }, 3)) << "the save point saved";
    const Vector3 savedGuard = a.Object("Guard").transform().position();
    w.StepSeconds(1.5f);
    ASSERT_GT(a.Object("Player").transform().position().z, 3.5f) << "walked on past the save point";

    a.Enter(0);
    w.ClearTrace();
    a.touches->Play("press 0.1 ContinueBtn\n");
    ASSERT_TRUE(a.RunUntil([&] { return w.scene().buildIndex() == 1; }, 2)) << "the saved level loaded";
    w.StepFrames(1);

    EXPECT_EQ(w.TraceOf("load").size(), 1u);
    EXPECT_NEAR(
        Vector3::Distance(a.Object("Player").transform().position(), a.Object("SavePoint1").transform().position()), 0,
        0.05f)
        << "at the save point, not at the level's start";
    EXPECT_NEAR(Vector3::Distance(a.Object("Guard").transform().position(), savedGuard), 0, 0.1f);
    // The restore leaves the point usable, and the player it put there saves at it again, after the load.
    std::vector<std::string> order;
    for (const TraceEntry& e : w.trace())
    {
        if (e.event == "load" || e.event == "checkpoint")
        {
            order.push_back(e.event);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"load", "checkpoint"}));
    EXPECT_EQ(w.preferences().GetInt("loadGameOnAwake"), 0) << "only the first frame restores";
    a.ExpectNoErrors();
}

} // namespace
} // namespace Wistmoor::Testing

/*
 * Exercises small scenery behaviours, from a fading light to footprints, each in a fresh TestWorld
 * whose clock advances through StepFrames and StepSeconds. A test builds its objects in code or
 * from JSON text, sets the component's fields before its first frame, steps the world and reads
 * the outcome back from lights, materials, animator states, transforms or the log. Frames last
 * 0.02 s here, so frame counts convert directly to seconds. The table-driven tests build a new
 * world per case, so no log entry or preference carries over to the next.
 */
#include "platform/animation/animator.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "story/extension_methods.h"
#include "story/fire_fly_glow.h"
#include "story/lock_transform_to_origin.h"
#include "story/panner.h"
#include "story/random_offset_animation.h"
#include "story/spawn_footprints.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

// Pins the fade at one unit of intensity per second of scaled time: from 1.5 the light is gone
// after 1.5 s, or 75 frames. The checks bracket that moment at 73 and 77 frames instead of naming
// the exact frame, which float rounding could shift.
TEST(FireFlyGlow, FadesOutInGameTimeAndThenSwitchesItsObjectOff)
{
    TestWorld w;
    GameObject& firefly = w.Create("Firefly");
    // The light sits on a child and is not assigned to the component, so the later check on
    // `glow.light` proves that the component has found it by its first frame.
    Light& light = w.Create("Glow", &firefly.transform()).AddComponent<Light>();
    light.intensity = 1.5f;
    FireFlyGlow& glow = firefly.AddComponent<FireFlyGlow>();
    w.StepFrames(1);
    EXPECT_EQ(glow.light.get(), &light);
    w.StepFrames(10);
    EXPECT_FLOAT_EQ(light.intensity, 1.5f);

    glow.DecreaseLigtAndDisable();
    // The fade has already been requested when the scale drops to 0, so 50 frames, a full second
    // of real time, must take nothing off the intensity.
    w.time().SetTimeScale(0);
    w.StepFrames(50);
    EXPECT_FLOAT_EQ(light.intensity, 1.5f);
    w.time().SetTimeScale(1);

    // 25 frames are 0.5 s of game time: 1.5 - 0.5 = 1.0.
    w.StepFrames(25);
    EXPECT_NEAR(light.intensity, 1.0f, 1e-4f);
    // 73 frames in all, 1.46 s, leave about 0.04, so the object must still be on.
    w.StepFrames(48);
    EXPECT_TRUE(firefly.activeSelf());
    EXPECT_GT(light.intensity, 0.0f);
    // 77 frames, 1.54 s, would take the intensity below zero; it has to end at exactly 0 with the
    // object off.
    w.StepFrames(4);
    EXPECT_FALSE(firefly.activeSelf());
    EXPECT_FLOAT_EQ(light.intensity, 0);
}

// Without a light there is nothing to fade, so one frame after the call is enough. The two frames
// before it prove that the missing light alone does not switch the object off.
TEST(FireFlyGlow, AFireflyWithoutALightGoesOutAtOnce)
{
    TestWorld w;
    FireFlyGlow& glow = w.CreateWith<FireFlyGlow>("Firefly");
    w.StepFrames(2);
    EXPECT_TRUE(glow.gameObject().activeSelf());
    glow.DecreaseLigtAndDisable();
    w.StepFrames(1);
    EXPECT_FALSE(glow.gameObject().activeSelf());
}

TEST(Panner, TheEmissionOffsetIsGameTimeTimesTheSpeedsSoEqualPannersStayInStep)
{
    TestWorld w;
    auto panner = [&](const std::string& name, float x, float y) -> MeshRenderer&
    {
        GameObject& g = w.Create(name);
        MeshRenderer& r = g.AddComponent<MeshRenderer>();
        Panner& p = g.AddComponent<Panner>();
        p.scrollSpeedX = x;
        p.scrollSpeedY = y;
        return r;
    };
    MeshRenderer& first = panner("Glow1", 0.5f, 0.5f);
    MeshRenderer& odd = panner("Glow2", 1, -2);
    w.StepSeconds(1);
    // Created a second after the first panner with equal speeds. If the offset counted from each
    // panner's own start, this one would lag by 1 s * 0.5 = 0.5.
    MeshRenderer& late = panner("Glow3", 0.5f, 0.5f);
    w.StepSeconds(0.5f);

    // The time is about 1.5 s, which puts the equal pair near (0.75, 0.75) and the odd one near
    // (1.5, -3).
    const float t = w.time().time();
    EXPECT_EQ(first.material().GetTextureOffset("_EmissionMap"), Vector2(t * 0.5f, t * 0.5f));
    EXPECT_EQ(late.material().GetTextureOffset("_EmissionMap"), first.material().GetTextureOffset("_EmissionMap"));
    EXPECT_EQ(odd.material().GetTextureOffset("_EmissionMap"), Vector2(t, t * -2));
    // Only the emission map scrolls; the main texture keeps its zero offset.
    EXPECT_EQ(first.material().GetTextureOffset("_MainTex"), Vector2(0, 0));
}

namespace
{

// Both transitions leave Idle and none leads back, so the state an animator has reached tells
// which trigger fired. There is no trigger for an offset of 0, which the "no offset" case relies
// on.
const char* const lanternAssets = R"({"assets": [
    {"type": "AnimatorController", "name": "Lantern",
     "parameters": [{"name": "Offset1", "type": "trigger"}, {"name": "Offset3", "type": "trigger"}],
     "layers": [{"states": [{"name": "Idle"}, {"name": "Offset1"}, {"name": "Offset3", "hooks": ["RandomOffset"]}],
                 "transitions": [{"from": "Idle", "to": "Offset1", "conditions": [{"parameter": "Offset1"}]},
                                 {"from": "Idle", "to": "Offset3", "conditions": [{"parameter": "Offset3"}]}]}]}]})";

} // namespace

// The samples at 2.4 s and 2.6 s bracket the start delay: the state must still be Idle at the
// first and changed at the second. With the restore preference set, the change must be there at
// 0.2 s already.
TEST(RandomOffsetAnimation, FiresItsOffsetTriggerAfterTheStartDelayOrAtOnceWhenRestoring)
{
    struct Case
    {
        int offset;
        bool restoring;
        const char* stateAt0_2s;
        const char* stateAt2_4s;
        const char* stateAt2_6s;
        const char* name;
    };

    for (const Case& c :
         {Case{3, false, "Idle", "Idle", "Offset3", "offset 3"},
          Case{3, true, "Offset3", "Offset3", "Offset3", "offset 3 while restoring"},
          Case{1, false, "Idle", "Idle", "Offset1", "offset 1"}, Case{0, true, "Idle", "Idle", "Idle", "no offset"}})
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        ASSERT_TRUE(w.LoadAssets(lanternAssets));
        if (c.restoring)
        {
            // Set before the component exists, so that the preference is in place whenever the
            // component reads it.
            w.preferences().SetInt("loadGameOnAwake", 1);
        }
        GameObject& lantern = w.Create("Lantern");
        Animator& animator = lantern.AddComponent<Animator>();
        animator.SetController(w.assets().Find<AnimatorController>("Lantern"));
        lantern.AddComponent<RandomOffsetAnimation>().Offset = c.offset;

        w.StepSeconds(0.2f);
        EXPECT_EQ(animator.GetCurrentStateName(), c.stateAt0_2s);
        w.StepSeconds(2.2f);
        EXPECT_EQ(animator.GetCurrentStateName(), c.stateAt2_4s);
        w.StepSeconds(0.2f);
        EXPECT_EQ(animator.GetCurrentStateName(), c.stateAt2_6s);
        // An offset without a trigger, as in the last case, must not log anything either.
        EXPECT_TRUE(w.log().empty());
    }
}

// The first case stays under the threshold and the second exceeds it, so the position threshold
// lies between 0.00001 and 0.001. Negative moves and turns are included because a comparison
// without an absolute value would let them pass.
TEST(LockTransformToOrigin, AnObjectMovedPastTheThresholdSnapsBackAndIsNamed)
{
    struct Case
    {
        Vector3 position;
        Vector3 euler;
        Vector3 scale;
        bool snaps;
        const char* name;
    };

    const std::string message =
        "A locked object was moved - Resetting Transform. Locked objects cannot be moved! Object is: Terrain.";
    for (const Case& c :
         {Case{{0.00001f, 0, 0}, {}, {1, 1, 1}, false, "moved by 0.00001"},
          Case{{0.001f, 0, 0}, {}, {1, 1, 1}, true, "moved by 0.001"}, Case{{0, -3, 0}, {}, {1, 1, 1}, true, "lowered"},
          Case{{}, {0, 1, 0}, {1, 1, 1}, true, "turned by a degree"},
          Case{{}, {0, -1, 0}, {1, 1, 1}, true, "turned back by a degree"},
          Case{{}, {}, {1, 1.01f, 1}, true, "stretched"}})
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        GameObject& terrain = w.Create("Terrain");
        terrain.AddComponent<LockTransformToOrigin>();
        w.StepFrames(2);
        // The object starts at the origin, so two frames must not log anything; a message counted
        // later can then only come from the move.
        EXPECT_EQ(w.CountLog(LogType::Log, message), 0);

        terrain.transform().SetPosition(c.position);
        terrain.transform().SetEulerAngles(c.euler);
        terrain.transform().SetLocalScale(c.scale);
        // Three frames but a single message: the first one restores the transform, so the
        // following frames find nothing to report.
        w.StepFrames(3);
        EXPECT_EQ(w.CountLog(LogType::Log, message), c.snaps ? 1 : 0);
        if (c.snaps)
        {
            EXPECT_EQ(terrain.transform().position(), Vector3::zero());
            EXPECT_EQ(terrain.transform().rotation(), Quaternion::identity());
            EXPECT_EQ(terrain.transform().localScale(), Vector3::one());
        }
        else
        {
            EXPECT_EQ(terrain.transform().position(), c.position);
        }
    }
}

// Position and rotation are reset in world space although the parent is moved and turned, while
// the scale is reset locally. The tolerances absorb the rounding of converting through the
// parent's 45 degree turn.
TEST(ExtensionMethods, ResetPutsAChildAtTheWorldOriginUnrotatedWithLocalScaleOne)
{
    TestWorld w;
    GameObject& parent = w.Create("Parent");
    parent.transform().SetPosition({4, 1, -2});
    parent.transform().SetEulerAngles({0, 45, 0});
    GameObject& child = w.Create("Child", &parent.transform());
    child.transform().SetLocalPosition({1, 2, 3});
    child.transform().SetLocalEulerAngles({10, 20, 30});
    child.transform().SetLocalScale({2, 2, 2});

    ExtensionMethods::Reset(child.transform());
    EXPECT_LT(child.transform().position().sqrMagnitude(), 1e-10f);
    EXPECT_LT(Quaternion::Angle(child.transform().rotation(), Quaternion::identity()), 0.01f);
    EXPECT_EQ(child.transform().localScale(), Vector3::one());
    EXPECT_EQ(child.transform().parent(), &parent.transform());
}

namespace
{

// A player turned by 90 degrees with two toes that have tilts and headings of their own, so that a
// footprint copying a toe's rotation would differ from one copying the player's. The pointers
// refer to objects in `w` and hold only while its scene is loaded.
struct Walker
{
    TestWorld w;
    SpawnFootprints* spawner = nullptr;
    Transform* leftFoot = nullptr;
    Transform* rightFoot = nullptr;

    Walker()
    {
        const auto r = w.LoadScene(R"({ "name": "Meadow", "objects": [
            { "id": "player", "name": "Player", "position": [1, 0, 2], "rotation": [0, 90, 0],
              "components": [ { "type": "SpawnFootprints", "Lclone": "prefabs/footprint.json",
                                "Rclone": "prefabs/footprint.json", "LfootPos": "obj:left", "RfootPos": "obj:right",
                                "Mother": "obj:player" } ],
              "children": [
                { "id": "left", "name": "LeftToe", "position": [-0.1, 0.05, 0.2], "rotation": [35, -20, 15] },
                { "id": "right", "name": "RightToe", "position": [0.1, 0.05, -0.2], "rotation": [-10, 60, 5] } ] } ] })");
        // An ASSERT macro returns on failure in a way a constructor does not permit, so a failed
        // load is reported with EXPECT.
        EXPECT_TRUE(r.ok) << r.error;
        spawner = w.scene().FindObjectOfType<SpawnFootprints>();
        leftFoot = &w.scene().FindById("left")->transform();
        rightFoot = &w.scene().FindById("right")->transform();
        w.StepFrames(1);
    }

    // Skips prints whose destruction is requested, since they may still be listed in the scene.
    // The cast is needed because `TestWorld::scene()` is not const.
    std::vector<GameObject*> Footprints() const
    {
        std::vector<GameObject*> found;
        for (GameObject* g : const_cast<TestWorld&>(w).scene().objects())
        {
            if (g->name() == "Footprint" && !g->destroyRequested())
            {
                found.push_back(g);
            }
        }
        return found;
    }
};

} // namespace

// The toes are yawed by -20 and 60 degrees and also tilted, yet both prints must have the plain
// heading of 90. The prints are matched to the feet by the order of the two calls.
TEST(SpawnFootprints, AFootprintLiesFreeAtTheFootAndTakesTheRootsHeadingOnly)
{
    Walker walker;
    walker.spawner->FootprintSpawnL();
    walker.spawner->FootprintSpawnR();
    const std::vector<GameObject*> prints = walker.Footprints();
    ASSERT_EQ(prints.size(), 2u);
    const Transform* feet[2] = {walker.leftFoot, walker.rightFoot};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const Transform& print = prints[static_cast<std::size_t>(i)]->transform();
        EXPECT_TRUE(print.gameObject().activeSelf());
        EXPECT_EQ(print.parent(), nullptr);
        EXPECT_LT((print.position() - feet[i]->position()).sqrMagnitude(), 1e-10f);
        EXPECT_LT(Quaternion::Angle(print.rotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
    }
}

// The left print is 1 s old when the right one appears. After 3.1 s more they are 4.1 s and 3.1 s
// old and one is gone; another second ages the right one to 4.1 s and none is left.
TEST(SpawnFootprints, FootprintsRemoveThemselvesAndAnUnsetTemplateOrFootSpawnsNothing)
{
    Walker walker;
    walker.spawner->FootprintSpawnL();
    walker.w.StepSeconds(1);
    walker.spawner->FootprintSpawnR();
    EXPECT_EQ(walker.Footprints().size(), 2u);
    walker.w.StepSeconds(3.1f);
    EXPECT_EQ(walker.Footprints().size(), 1u);
    walker.w.StepSeconds(1);
    EXPECT_TRUE(walker.Footprints().empty());

    // One input is missing at a time: the right side keeps its template but loses its foot, and
    // the left side keeps its foot but loses its template.
    walker.spawner->RfootPos.reset();
    walker.spawner->FootprintSpawnR();
    walker.spawner->Lclone = Prefab{};
    walker.spawner->FootprintSpawnL();
    EXPECT_TRUE(walker.Footprints().empty());
}

} // namespace Wistmoor::Testing

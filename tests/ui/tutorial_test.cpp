#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/timeline/timeline.h"
#include "support/test_world.h"
#include "ui/skip_cutscene.h"
#include "ui/ui_tutorial.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// A 2 × 2 × 2 trigger volume at z = 5, a hint, and kinematic bodies moved by setting their position.
struct TutorialVolume
{
    TestWorld w;
    GameObject* hint = nullptr;
    GameObject* volume = nullptr;

    TutorialVolume()
    {
        hint = &w.Create("JumpHint");
        volume = &w.Create("TutorialVolume");
        volume->transform().SetPosition({0, 1, 5});
        BoxCollider& box = volume->AddComponent<BoxCollider>();
        box.size = {2, 2, 2};
        box.isTrigger = true;
    }

    GameObject& Body(const std::string& name, const std::string& tag)
    {
        GameObject& g = w.Create(name);
        g.tag = tag;
        g.transform().SetPosition({0, 0, -5});
        Rigidbody& body = g.AddComponent<Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        CapsuleCollider& capsule = g.AddComponent<CapsuleCollider>();
        capsule.center = {0, 1, 0};
        capsule.radius = 0.3f;
        capsule.height = 2;
        return g;
    }

    void MoveTo(GameObject& body, float z)
    {
        body.transform().SetPosition({0, 0, z});
        w.StepFrames(3);
    }
};

} // namespace

TEST(UITutorialActivator, ThePlayerShowsTheHintOnEachVisitAndOtherBodiesDoNothing)
{
    TutorialVolume v;
    v.volume->AddComponent<UITutorialActivator>().uiTutorialElement = Ref<GameObject>(v.hint);
    v.hint->SetActive(false);
    GameObject& player = v.Body("Player", "Player");
    GameObject& enemy = v.Body("Enemy", "Enemy");
    GameObject& lowercase = v.Body("NotQuite", "player");
    v.w.StepFrames(2);

    for (int visit = 0; visit < 2; ++visit)
    {
        SCOPED_TRACE(visit);
        v.MoveTo(player, 5);
        EXPECT_TRUE(v.hint->activeSelf());
        v.MoveTo(player, -5);
        EXPECT_FALSE(v.hint->activeSelf());
    }
    v.MoveTo(enemy, 5);
    v.MoveTo(lowercase, 5);
    EXPECT_FALSE(v.hint->activeSelf());

    // A hint shown by the player stays while an enemy leaves the volume.
    v.MoveTo(player, 5);
    v.MoveTo(enemy, -5);
    EXPECT_TRUE(v.hint->activeSelf());
}

TEST(UIHideTutorial, OnlyThePlayerSwitchesTheTutorialTriggerOffForGood)
{
    TutorialVolume v;
    v.volume->AddComponent<UIHideTutorial>().uiTriggerObject = Ref<GameObject>(v.hint);
    GameObject& player = v.Body("Player", "Player");
    GameObject& enemy = v.Body("Enemy", "Enemy");
    v.w.StepFrames(2);

    v.MoveTo(enemy, 5);
    EXPECT_TRUE(v.hint->activeSelf());
    v.MoveTo(player, 5);
    EXPECT_FALSE(v.hint->activeSelf());
    v.MoveTo(player, -5);
    EXPECT_FALSE(v.hint->activeSelf());
}

namespace
{

struct Cutscene
{
    TestWorld w;
    TimelinePlayer* timeline = nullptr;
    SkipCutscene* skip = nullptr;

    Cutscene()
    {
        auto& asset = w.Asset<TimelineAsset>("Opening");
        asset.duration = 40;
        timeline = &w.CreateWith<TimelinePlayer>("Opening");
        timeline->timeline = &asset;
        skip = &w.CreateWith<SkipCutscene>("SkipButton");
        skip->peeD = Ref<TimelinePlayer>(timeline);
        timeline->Play();
    }
};

} // namespace

TEST(SkipCutscene, ASkipJumpsTo28SecondsAndTheButtonHidesOnTheNextFrame)
{
    Cutscene c;
    c.w.StepSeconds(5);
    EXPECT_TRUE(c.skip->gameObject().activeSelf());
    c.skip->SkipButton();
    EXPECT_DOUBLE_EQ(c.timeline->time(), 28);
    c.w.StepFrames(1);
    EXPECT_FALSE(c.skip->gameObject().activeSelf());
    c.w.StepSeconds(1);
    EXPECT_TRUE(c.timeline->isPlaying());
    EXPECT_GT(c.timeline->time(), 28.9);
}

TEST(SkipCutscene, WithoutASkipTheButtonHidesWhenTheCutsceneReaches26Seconds)
{
    Cutscene c;
    c.w.StepSeconds(25.9f);
    EXPECT_TRUE(c.skip->gameObject().activeSelf());
    c.w.StepSeconds(0.2f);
    EXPECT_FALSE(c.skip->gameObject().activeSelf());
    EXPECT_LT(c.timeline->time(), 26.2);
}

} // namespace Wistmoor::Testing

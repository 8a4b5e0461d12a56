/*
 * Checks how a rigidbody moves under gravity, impulses, constraints, direct moves and contacts.
 * Each test builds its own world, places the bodies, advances the simulation by frames or seconds,
 * and compares positions and velocities with values worked out from the setup. A frame is 0.02 s
 * of simulated time, so 50 frames make one second. The tolerances leave room for stepped
 * integration and for small gaps at a contact.
 */
#include "physics_test_support.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(Rigidbody, CapsuleFallsAndRestsOnABox)
{
    TestWorld w;
    MakeFloor(w);
    Rigidbody& body = MakeCapsuleBody(w, "Player", {0, 3, 0});
    // The 2 m fall takes about 0.64 s; the rest of the 3 s lets the body settle.
    w.StepSeconds(3);
    // The capsule's bottom (origin - 1) rests on the floor's top at y = 0.
    EXPECT_NEAR(body.transform().position().y, 1.0f, 0.05f);
    EXPECT_NEAR(body.velocity().y, 0.0f, 0.05f);
}

TEST(Rigidbody, ImpulseJumpRisesAndLandsWithAMassDependentHeight)
{
    struct Case
    {
        float mass;
        float expectedRise;
        const char* name;
    };

    // An impulse of 5 N·s gives 5 m/s to 1 kg (rise v²/2g ≈ 1.27 m) and 2.5 m/s to 2 kg (≈ 0.32 m).
    const Case cases[] = {{1, 1.27f, "one kilogram"}, {2, 0.32f, "two kilograms"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        MakeFloor(w);
        Rigidbody& body = MakeCapsuleBody(w, "Player", {0, 1.0f, 0});
        body.mass = c.mass;
        body.constraints = RigidbodyConstraints::FreezeRotation;
        // The capsule settles first, so the rise is measured from its real rest height and not
        // from the 1.0 it was placed at.
        w.StepSeconds(0.5f);
        float ground = body.transform().position().y;
        body.AddForce({0, 5, 0}, ForceMode::Impulse);
        float top = ground;
        // 150 frames are 3 s. The 1 kg jump is back down after about 1 s (2v/g = 10 / 9.81), so
        // the last check sees a body at rest.
        for (int i = 0; i < 150; ++i)
        {
            w.StepFrames(1);
            top = std::max(top, body.transform().position().y);
        }
        EXPECT_NEAR(top - ground, c.expectedRise, 0.08f);
        EXPECT_NEAR(body.transform().position().y, ground, 0.03f);
    }
}

TEST(Rigidbody, FrozenHorizontalPositionHoldsWhileGravityStillActs)
{
    TestWorld w;
    MakeFloor(w);
    Rigidbody& body = MakeCapsuleBody(w, "Player", {1, 4, 2});
    body.constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ |
                       RigidbodyConstraints::FreezeRotation;
    body.SetVelocity({3, 0, -3});
    // The velocity and the impulse both act along the frozen axes only, so neither may show up in
    // x or z.
    body.AddForce({50, 0, 50}, ForceMode::Impulse);
    w.StepSeconds(2);
    Vector3 p = body.transform().position();
    // Compared to within rounding, unlike y: a frozen axis must not drift at all.
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.z, 2);
    EXPECT_NEAR(p.y, 1.0f, 0.05f);

    // Released at run time, the body moves along x again.
    body.constraints = RigidbodyConstraints::FreezeRotation;
    body.SetVelocity({2, 0, 0});
    w.StepFrames(5);
    // At 2 m/s, 5 frames cover about 0.2 m; asking for only 0.05 m allows for friction on the
    // floor.
    EXPECT_GT(body.transform().position().x, 1.05f);
}

TEST(Rigidbody, MovePositionIntoAWallSlidesAlongItAndNeverEntersIt)
{
    TestWorld w;
    MakeFloor(w);
    // The wall's face toward the player is the plane x = 2.
    MakeBox(w, "Wall", {2.5f, 1.5f, 0}, {1, 3, 20});
    Rigidbody& body = MakeCapsuleBody(w, "Player", {0, 1, 0});
    body.constraints = RigidbodyConstraints::FreezeRotation;
    w.StepSeconds(0.5f);
    // Push diagonally into the wall, 0.1 units a step: far more than the gap left.
    float maxX = 0;
    // The gap of 1.5 is used up after about 15 steps, and the other 45 press against the wall.
    // Each target starts from the position actually reached, so the blocked x does not pile up,
    // while z gains 60 × 0.05 = 3.
    for (int i = 0; i < 60; ++i)
    {
        Vector3 p = body.transform().position();
        body.MovePosition(p + Vector3(0.1f, 0, 0.05f));
        w.StepFrames(1);
        // Tracked on every step, because a body that dipped into the wall and was pushed out again
        // would look right at the end.
        maxX = std::max(maxX, body.transform().position().x);
    }
    Vector3 end = body.transform().position();
    EXPECT_LE(maxX, 1.5f + 0.01f) << "the capsule (radius 0.5) entered the wall";
    EXPECT_NEAR(end.x, 1.5f, 0.02f);
    EXPECT_NEAR(end.z, 3.0f, 0.1f) << "the move along the wall was lost";
    EXPECT_NEAR(end.y, 1.0f, 0.05f);
}

TEST(Rigidbody, MovePositionKeepsTheVerticalVelocityOfAFall)
{
    TestWorld w;
    MakeFloor(w);
    Rigidbody& body = MakeCapsuleBody(w, "Player", {0, 5, 0});
    body.constraints = RigidbodyConstraints::FreezeRotation;
    for (int i = 0; i < 20; ++i)
    {
        // The target repeats the current height, so a move that took the whole velocity from it
        // would cancel the fall.
        body.MovePosition(body.transform().position() + Vector3(0.05f, 0, 0));
        w.StepFrames(1);
    }
    // 0.4 s of free fall: about -3.9 m/s and 0.78 m down, while x went on by 0.05 a step.
    EXPECT_NEAR(body.velocity().y, -9.81f * 0.4f, 0.1f);
    // This is about y = 4.2, with the capsule's bottom still far above the floor, so no contact
    // disturbs the numbers.
    EXPECT_NEAR(body.transform().position().y, 5 - 0.5f * 9.81f * 0.4f * 0.4f, 0.1f);
    EXPECT_NEAR(body.transform().position().x, 1.0f, 1e-4f);
}

TEST(Rigidbody, KinematicBodyIgnoresGravityAndArrivesWhereMoved)
{
    TestWorld w;
    Rigidbody& body = MakeCapsuleBody(w, "Platform", {0, 2, 0});
    body.isKinematic = true;
    body.MovePosition({3, 2, 1});
    w.StepFrames(1);
    EXPECT_TRUE(body.transform().position() == Vector3(3, 2, 1));
    // No new target is given here: the body must neither fall nor carry on in the direction of its
    // last move.
    w.StepFrames(10);
    EXPECT_TRUE(body.transform().position() == Vector3(3, 2, 1));
}

TEST(Rigidbody, KinematicBodyMovedInCodePushesADynamicOne)
{
    // The same push is tried through both ways of moving the body; a crate that was passed through
    // would stay near x = 0.
    for (bool byTransform : {false, true})
    {
        SCOPED_TRACE(byTransform ? "moved by its transform" : "moved by MovePosition");
        TestWorld w;
        MakeFloor(w);
        Rigidbody& pusher = MakeCapsuleBody(w, "Pusher", {-2, 1, 0});
        pusher.isKinematic = true;
        GameObject& crate = w.Create("Crate");
        crate.transform().SetPosition({0, 0.5f, 0});
        crate.AddComponent<Rigidbody>().constraints = RigidbodyConstraints::FreezeRotation;
        crate.AddComponent<BoxCollider>();
        w.StepFrames(5);
        for (int i = 0; i < 50; ++i)
        {
            // 50 steps of 0.04 take the pusher from x = -2 to x = 0.
            Vector3 next = pusher.transform().position() + Vector3(0.04f, 0, 0);
            if (byTransform)
            {
                pusher.transform().SetPosition(next);
            }
            else
            {
                pusher.MovePosition(next);
            }
            w.StepFrames(1);
        }
        // The capsule's front reached x = 0.5; the crate was pushed ahead of it.
        EXPECT_GT(crate.transform().position().x, 0.8f);
    }
}

TEST(Rigidbody, MovingTheTransformTeleportsTheBody)
{
    TestWorld w;
    MakeFloor(w);
    Rigidbody& body = MakeCapsuleBody(w, "Player", {0, 1, 0});
    w.StepFrames(10);
    body.transform().SetPosition({5, 1, 5});
    // These steps would bring the body back if the simulation went on from the old position.
    w.StepFrames(5);
    EXPECT_NEAR(body.transform().position().x, 5, 1e-3f);
    EXPECT_NEAR(body.transform().position().z, 5, 1e-3f);
}

TEST(Rigidbody, BouncinessOfTheMaterialsDecidesTheRebound)
{
    struct Case
    {
        float bounciness;
        PhysicMaterialCombine combine;
        bool bounces;
        const char* name;
    };

    // The floor keeps the default material (bounciness 0): average halves a bounciness of 1, maximum keeps it.
    const Case cases[] = {{0, PhysicMaterialCombine::Average, false, "dead ball"},
                          {1, PhysicMaterialCombine::Average, true, "averaged"},
                          {1, PhysicMaterialCombine::Maximum, true, "maximum"}};
    // Starts below every possible rebound, so the first case passes. Each later case must then
    // rebound at least as fast as the one before, which makes the order of the cases matter.
    float previousRebound = -1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        MakeFloor(w);
        GameObject& ball = w.Create("Ball");
        ball.transform().SetPosition({0, 3, 0});
        auto& body = ball.AddComponent<Rigidbody>();
        auto& sphere = ball.AddComponent<SphereCollider>();
        PhysicsMaterial& m = w.Asset<PhysicsMaterial>("Bouncy");
        m.bounciness = c.bounciness;
        m.bounceCombine = c.combine;
        sphere.material = &m;
        float rebound = 0;
        bool landed = false;
        for (int i = 0; i < 100; ++i)
        {
            w.StepFrames(1);
            // A falling ball is already at about -0.2 m/s after one frame, so it takes the floor
            // to bring its velocity above -0.01. Once set, the flag stays set through later falls.
            landed = landed || body.velocity().y > -0.01f;
            if (landed)
            {
                rebound = std::max(rebound, body.velocity().y);
            }
        }
        EXPECT_EQ(rebound > 1.0f, c.bounces);
        EXPECT_GT(rebound, previousRebound - 1e-3f);
        previousRebound = rebound;
    }
}

} // namespace Wistmoor::Testing

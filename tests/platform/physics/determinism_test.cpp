#include "physics_test_support.h"
#include "support/pinned_hash.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// The pile's positions and rotations after every step. Any change to what the physics computes moves it.
constexpr std::uint64_t kPhysicsPileHash = 0x8d3508fc4683ad35;

// A heap of boxes and balls dropped on a slope, with a body pushed through them: many contacts, all order-sensitive.
std::uint64_t RunPile()
{
    TestWorld w;
    MakeFloor(w);
    BoxCollider& slope = MakeBox(w, "Slope", {0, 1, 0}, {6, 0.5f, 6});
    slope.transform().SetRotation(Quaternion::Euler(0, 0, 20));
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 24; ++i)
    {
        GameObject& g = w.Create("Piece" + std::to_string(i));
        g.transform().SetPosition({(i % 4) * 0.9f - 1.5f, 3.0f + (i / 4) * 0.8f, (i % 3) * 0.7f - 0.7f});
        g.transform().SetRotation(Quaternion::Euler(i * 7.0f, i * 13.0f, 0));
        bodies.push_back(&g.AddComponent<Rigidbody>());
        if (i % 2 == 0)
        {
            g.AddComponent<BoxCollider>().size = {0.6f, 0.6f, 0.6f};
        }
        else
        {
            g.AddComponent<SphereCollider>().radius = 0.3f;
        }
    }
    Rigidbody& pusher = MakeCapsuleBody(w, "Pusher", {-6, 1, 0});
    pusher.constraints = RigidbodyConstraints::FreezeRotation;
    bodies.push_back(&pusher);
    Fnv1a64 hash;
    for (int step = 0; step < 250; ++step)
    {
        pusher.MovePosition(pusher.transform().position() + Vector3(0.05f, 0, 0));
        if (step == 40)
        {
            bodies[3]->AddForce({0, 6, 2}, ForceMode::Impulse);
        }
        w.StepFrames(1);
        for (Rigidbody* b : bodies)
        {
            hash.Add(b->transform().position());
            hash.Add(b->transform().rotation());
        }
    }
    return hash.value();
}

} // namespace

// The second run shows that nothing of the first one lingers in the process.
TEST(PhysicsDeterminism, APileGivesItsPinnedHashOnEveryRun)
{
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_TRUE(MatchesPinnedHash(RunPile(), kPhysicsPileHash, "the physics pile", "kPhysicsPileHash"));
    }
}

} // namespace Wistmoor::Testing

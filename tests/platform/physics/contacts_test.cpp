/*
 * Drives the physics through small worlds and checks what scripts see of it: trigger and collision
 * calls, ray hits, collider bounds, wheel contact and the change of scenes. Most tests place a few
 * objects, step the world, and then read counters and call names from logging components attached
 * to the objects that meet. Contact calls are looked at only after frames have been stepped,
 * whereas several ray tests query straight after placing their colliders. Object positions are
 * chosen so that expected heights and distances follow from the box sizes.
 */
#include "physics_test_support.h"
#include "platform/navigation/nav_mesh.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// A trigger box around the origin and a kinematic ball that the test moves through it.
struct TriggerFixture
{
    // Must stay the first member: the initialisers below run in order of declaration and create
    // their objects in this world, which also owns what the references point to.
    TestWorld w;
    BoxCollider& zone = MakeBox(w, "Zone", {0, 0, 0}, {2, 2, 2});
    ContactLog& zoneLog = zone.gameObject().AddComponent<ContactLog>();
    GameObject& ball = w.Create("Ball");
    ContactLog* ballLog = nullptr;

    TriggerFixture()
    {
        zone.isTrigger = true;
        ball.transform().SetPosition({-5, 0, 0});
        // Two static colliders give each other no calls, so one side needs a body. A kinematic one
        // stays where the test puts it.
        ball.AddComponent<Rigidbody>().isKinematic = true;
        ball.AddComponent<SphereCollider>().radius = 0.25f;
        ballLog = &ball.AddComponent<ContactLog>();
    }

    // Moves the ball in one jump and steps a single frame, so an enter or exit caused by the move
    // is already logged on return.
    void PlaceBall(float x)
    {
        ball.transform().SetPosition({x, 0, 0});
        w.StepFrames(1);
    }
};

} // namespace

TEST(Triggers, EnterOnceStayEachStepExitOnceOnBothObjects)
{
    TriggerFixture f;
    // The ball waits at x = -5 while the zone ends at x = -1, so these frames must log nothing.
    f.w.StepFrames(3);
    EXPECT_EQ(f.zoneLog.enters, 0);
    f.PlaceBall(0);
    f.w.StepFrames(4);
    f.PlaceBall(5);
    f.w.StepFrames(3);
    for (ContactLog* log : {&f.zoneLog, f.ballLog})
    {
        EXPECT_EQ(log->enters, 1);
        // The frame of entering counts as the enter and the frame of leaving as the exit; only the
        // four frames between them are stays.
        EXPECT_EQ(log->stays, 4);
        EXPECT_EQ(log->exits, 1);
    }
    EXPECT_EQ(f.zoneLog.calls.front(), "Enter:Ball");
    EXPECT_EQ(f.ballLog->calls.front(), "Enter:Zone");
}

TEST(Triggers, AnObjectLeavingByDeactivationOrDestroyGivesItsExit)
{
    struct Case
    {
        bool destroy;
        const char* name;
    };

    for (const Case c : {Case{false, "deactivated"}, Case{true, "destroyed"}})
    {
        SCOPED_TRACE(c.name);
        TriggerFixture f;
        f.PlaceBall(0);
        f.w.StepFrames(2);
        if (c.destroy)
        {
            // From here on only the zone's log is read, since the ball's own log goes with the
            // ball.
            f.w.scene().Destroy(f.ball);
        }
        else
        {
            f.ball.SetActive(false);
        }
        f.w.StepFrames(3);
        EXPECT_EQ(f.zoneLog.enters, 1);
        EXPECT_EQ(f.zoneLog.exits, 1);
        // The exit still names the ball, even in the case where the ball was destroyed before
        // these frames were stepped.
        EXPECT_EQ(f.zoneLog.calls.back(), "Exit:Ball");
        if (!c.destroy)
        {
            // Back inside, it enters anew.
            f.ball.SetActive(true);
            f.w.StepFrames(1);
            // Switching off ended the earlier contact, so the same overlap counts as a new enter
            // and not as a stay.
            EXPECT_EQ(f.zoneLog.enters, 2);
        }
    }
}

TEST(Triggers, TwoStaticCollidersGiveNothing)
{
    TestWorld w;
    BoxCollider& zone = MakeBox(w, "Zone", {0, 0, 0}, {2, 2, 2});
    zone.isTrigger = true;
    auto& zoneLog = zone.gameObject().AddComponent<ContactLog>();
    // The rock covers x from 0 to 1 and the zone x from -1 to 1, so they overlap from the start.
    // The silence comes from the missing body and not from distance.
    BoxCollider& rock = MakeBox(w, "Rock", {0.5f, 0, 0}, {1, 1, 1});
    auto& rockLog = rock.gameObject().AddComponent<ContactLog>();
    w.StepFrames(5);
    // A static collider moved by its transform into the zone still counts as static.
    rock.transform().SetPosition({0, 0.2f, 0});
    w.StepFrames(5);
    EXPECT_TRUE(zoneLog.calls.empty());
    EXPECT_TRUE(rockLog.calls.empty());
}

TEST(Triggers, ColliderMadeATriggerOrAddedAtRunTimeTakesPart)
{
    TestWorld w;
    GameObject& player = w.Create("Player");
    // The player stays at the origin, inside the zone, so the later enter can come only from the
    // change of the trigger flag.
    player.AddComponent<Rigidbody>().isKinematic = true;
    player.AddComponent<CapsuleCollider>();
    // A solid box: the kinematic body gives no contacts with a static one.
    BoxCollider& zone = MakeBox(w, "Zone", {0, 0, 0}, {3, 3, 3});
    auto& log = zone.gameObject().AddComponent<ContactLog>();
    w.StepFrames(2);
    EXPECT_EQ(log.enters, 0);
    zone.isTrigger = true;
    w.StepFrames(2);
    EXPECT_EQ(log.enters, 1);

    GameObject& later = w.Create("Later");
    later.transform().SetPosition({10, 0, 0});
    auto& laterLog = later.AddComponent<ContactLog>();
    // This collider is added after the world has already been stepped, so it must join the running
    // simulation.
    later.AddComponent<SphereCollider>().isTrigger = true;
    player.transform().SetPosition({10, 0, 0});
    // A single frame has to deliver both the enter at the new place and the exit from the old one.
    w.StepFrames(1);
    EXPECT_EQ(laterLog.enters, 1);
    EXPECT_EQ(log.exits, 1);
}

TEST(Collisions, EnterReachesBothObjectsOnceWithTheOtherCollider)
{
    TestWorld w;
    BoxCollider& floor = MakeFloor(w);
    auto& floorLog = floor.gameObject().AddComponent<ContactLog>();
    Rigidbody& body = MakeCapsuleBody(w, "Player", {0, 2, 0});
    auto& playerLog = body.gameObject().AddComponent<ContactLog>();
    w.StepSeconds(2);
    // The body lies on the floor for much of the two seconds, yet a lasting contact is reported
    // only when it begins.
    EXPECT_EQ(floorLog.collisions, 1);
    EXPECT_EQ(playerLog.collisions, 1);
    EXPECT_EQ(floorLog.calls.front(), "Collision:Player");
    EXPECT_EQ(playerLog.calls.front(), "Collision:Floor");
    // The normal each receives points from the other toward itself.
    EXPECT_GT(playerLog.lastNormal.y, 0.9f);
    EXPECT_LT(floorLog.lastNormal.y, -0.9f);
}

TEST(Collisions, IgnoreCollisionLetsOnePairPassWhileOthersCollide)
{
    TestWorld w;
    BoxCollider& floor = MakeFloor(w);
    // Centred at y = 2 and 0.2 thick, the shelf has its top at 2.1. A capsule whose centre rests 1
    // above its support therefore ends at 3.1 on the shelf and at 1 on the floor.
    BoxCollider& shelf = MakeBox(w, "Shelf", {0, 2, 0}, {6, 0.2f, 6});
    // The two bodies start 2 apart with the shelf reaching 3 to either side, so both fall onto it
    // without touching each other.
    Rigidbody& ghost = MakeCapsuleBody(w, "Ghost", {-1, 4, 0});
    Rigidbody& solid = MakeCapsuleBody(w, "Solid", {1, 4, 0});
    Physics::IgnoreCollision(*ghost.GetComponent<Collider>(), shelf);
    w.StepSeconds(2);
    EXPECT_NEAR(ghost.transform().position().y, 1.0f, 0.05f) << "the ghost should fall through the shelf";
    EXPECT_NEAR(solid.transform().position().y, 3.1f, 0.05f) << "the other body should stand on the shelf";
    // The pair is asked for in the opposite order from the one it was set in: the setting belongs
    // to the pair and not to a direction.
    EXPECT_TRUE(Physics::GetIgnoreCollision(shelf, *ghost.GetComponent<Collider>()));
    EXPECT_FALSE(Physics::GetIgnoreCollision(floor, *ghost.GetComponent<Collider>()));

    // Restored while apart, the pair collides again.
    Physics::IgnoreCollision(*ghost.GetComponent<Collider>(), shelf, false);
    // The ghost is put back above the shelf, because a pair restored with the ghost beneath would
    // have nothing to collide with on the way down.
    ghost.transform().SetPosition({-1, 4, 0});
    w.StepSeconds(2);
    EXPECT_NEAR(ghost.transform().position().y, 3.1f, 0.05f);
}

TEST(Collisions, LayerMatrixFromTheSceneFileKeepsLayersApart)
{
    TestWorld w;
    auto result = w.LoadScene(R"({ "name": "Layers",
      "settings": { "physics": { "ignoreLayerCollisions": [["Enemies", "Ground"]] } },
      "objects": [
        { "id": "floor", "name": "Floor", "layer": "Ground", "position": [0, -0.5, 0],
          "components": [ { "type": "BoxCollider", "size": [20, 1, 20] } ] },
        { "id": "enemy", "name": "Enemy", "layer": "Enemies", "position": [0, 2, 0],
          "components": [ { "type": "Rigidbody", "constraints": "FreezeRotation" },
                          { "type": "SphereCollider", "radius": 0.5 } ] },
        { "id": "crate", "name": "Crate", "position": [3, 2, 0],
          "components": [ { "type": "Rigidbody" }, { "type": "BoxCollider" } ] } ] })");
    ASSERT_TRUE(result.ok) << result.error;
    w.StepSeconds(1.5f);
    // The underside of the floor is at y = -1, so a height below -2 means the enemy fell right
    // through.
    EXPECT_LT(w.scene().Find("Enemy")->transform().position().y, -2.0f);
    // The crate lands on the very same floor, which shows that the floor is solid and only the
    // layer pair is switched off.
    EXPECT_NEAR(w.scene().Find("Crate")->transform().position().y, 0.5f, 0.05f);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::NameToLayer("Ground"), Layers::NameToLayer("Enemies")));
}

TEST(Physics, RaycastsRespectLayerMasksAndSkipTriggers)
{
    // The boxes stand in a row along +z, each behind the last, so the one that a ray reports tells
    // which of the nearer ones were skipped.
    TestWorld w;
    BoxCollider& fog = MakeBox(w, "Fog", {0, 0, 2}, {2, 2, 1});
    fog.isTrigger = true;
    BoxCollider& guard = MakeBox(w, "Guard", {0, 0, 4}, {1, 2, 1});
    guard.gameObject().layer = Layers::NameToLayer("Enemies");
    BoxCollider& hidden = MakeBox(w, "Hidden", {0, 0, 6}, {1, 2, 1});
    hidden.gameObject().layer = Layers::NameToLayer("Ignore Raycast");
    MakeBox(w, "Wall", {0, 0, 8}, {4, 4, 1});

    struct Case
    {
        int mask;
        const char* expected;
        float distance;
        const char* name;
    };

    // Distances run to the near face, half a unit before the centre: 4 - 0.5 = 3.5 for the guard,
    // 5.5 for the hidden box and 7.5 for the wall. A ray that did not skip the trigger would stop
    // at 1.5.
    const Case cases[] = {
        {Physics::DefaultRaycastLayers, "Guard", 3.5f, "default layers skip the trigger"},
        {~Layers::GetMask({"Enemies", "Ignore Raycast"}), "Wall", 7.5f, "enemies masked out"},
        {~Layers::GetMask({"Enemies"}), "Hidden", 5.5f, "ignore-raycast layer asked for"},
        {Layers::GetMask({"Player"}), nullptr, 0, "nothing on the mask"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        // The direction has length 2, yet the expected distances are in world units, so the ray
        // must normalise it.
        bool got = Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, 20, c.mask);
        // Fatal on a mismatch, because the hit is filled in only for a ray that struck something.
        ASSERT_EQ(got, c.expected != nullptr);
        if (got)
        {
            EXPECT_EQ(hit.collider->name(), c.expected);
            EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
            EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
            EXPECT_NEAR(hit.normal.z, -1, 1e-4f);
        }
    }
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 3.0f)) << "the guard is beyond a 3 unit ray";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 1, 0}, 100.0f));
}

TEST(Physics, RaycastHitsTheRightColliderOfABodyWithSeveral)
{
    TestWorld w;
    GameObject& cart = w.Create("Cart");
    // The body sits on the parent, which has no collider of its own; the two children supply the
    // shapes.
    cart.AddComponent<Rigidbody>().isKinematic = true;
    GameObject& front = w.Create("Front", &cart.transform());
    front.transform().SetLocalPosition({0, 0, 2});
    front.AddComponent<BoxCollider>();
    GameObject& back = w.Create("Back", &cart.transform());
    back.transform().SetLocalPosition({0, 0, -2});
    back.AddComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->name(), "Back");
    // The hit names the child's collider but leads to the parent's body.
    EXPECT_EQ(hit.rigidbody(), cart.GetComponent<Rigidbody>());
    ASSERT_TRUE(Physics::Raycast({0, 0, 10}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.collider->name(), "Front");
}

TEST(Colliders, ClosestPointOnBoundsFromInsideAndOutside)
{
    TestWorld w;
    BoxCollider& box = MakeBox(w, "Crate", {10, 0, 0}, {2, 4, 2});
    box.transform().SetLocalScale({2, 1, 1});
    // The centre is in local units: on y it shifts the box to 1 - 2 = -1 up to 1 + 2 = 3. On x the
    // scale doubles the half size of 1, giving 10 - 2 = 8 to 12.
    box.center = {0, 1, 0};

    struct Case
    {
        Vector3 from;
        Vector3 expected;
        const char* name;
    };

    // World bounds: x 8..12, y -1..3, z -1..1.
    const Case cases[] = {{{10, 0, 0}, {10, 0, 0}, "inside gives the point itself"},
                          {{0, 0, 0}, {8, 0, 0}, "outside on one axis"},
                          {{20, 10, -5}, {12, 3, -1}, "outside at a corner"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each axis is limited to the bounds on its own: in the corner case 20 becomes 12, 10
        // becomes 3 and -5 becomes -1.
        EXPECT_TRUE(box.ClosestPointOnBounds(c.from) == c.expected);
    }
    EXPECT_TRUE(box.bounds().size() == Vector3(4, 4, 2));

    // A rotated capsule's box stands on its side.
    GameObject& log = w.Create("Log");
    log.transform().SetRotation(Quaternion::Euler(0, 0, 90));
    auto& capsule = log.AddComponent<CapsuleCollider>();
    // A quarter turn about z lays the height of 4 along x and leaves the diameter of 1 along y.
    capsule.height = 4;
    EXPECT_NEAR(capsule.bounds().size().x, 4, 1e-4f);
    EXPECT_NEAR(capsule.bounds().size().y, 1, 1e-4f);
}

TEST(Colliders, MeshColliderReadsObjFilesAndReportsBadOnes)
{
    TestWorld w;
    GameObject& ramp = w.Create("Ramp");
    auto& mesh = ramp.AddComponent<MeshCollider>();
    mesh.mesh = "Plane";
    // Six indices are two triangles, which make up one flat square of 10 by 10 with no height.
    EXPECT_EQ(mesh.indices().size(), 6u);
    EXPECT_TRUE(mesh.bounds().size() == Vector3(10, 0, 10));
    RaycastHit hit;
    w.StepFrames(1);
    ASSERT_TRUE(Physics::Raycast({1, 5, 1}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, &mesh);

    mesh.mesh = "meshes/does_not_exist";
    // The vertices of the earlier plane must be gone as well; a mesh that fails to load leaves the
    // collider empty and logs an error naming its object.
    EXPECT_TRUE(mesh.vertices().empty());
    EXPECT_EQ(w.CountLog(LogType::Error, "MeshCollider on 'Ramp'"), 1);
}

} // namespace Wistmoor::Testing

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// Switches the other object off from inside its own trigger call.
class Bouncer : public Component
{
public:
    // Runs while the enter calls of the same contact are still being handed out, so the contact
    // ends halfway through its own delivery.
    void OnTriggerEnter(Collider& other) override { other.gameObject().SetActive(false); }
};

} // namespace

TEST(Triggers, AReceiverSwitchingTheOtherOffInsideEnterGetsItsExitAtOnce)
{
    TriggerFixture f;
    f.zone.gameObject().AddComponent<Bouncer>();
    f.PlaceBall(0);
    EXPECT_EQ(f.zoneLog.enters, 1);
    // Only one frame has been stepped, so the exit must come within the same frame as the enter.
    EXPECT_EQ(f.zoneLog.exits, 1);
    // The ball was off before its own enter call came up, so it heard nothing.
    EXPECT_EQ(f.ballLog->enters, 0);
    // The contact is over, so later frames must not go on reporting it as a stay.
    f.w.StepFrames(3);
    EXPECT_EQ(f.zoneLog.stays, 0);
}

TEST(PhysicsScenes, LoadingAnotherSceneEndsTheOldWorldAndKeptObjectsJoinTheNew)
{
    TestWorld w;
    MakeBox(w, "OldWall", {0, 0, 5}, {4, 4, 1});
    GameObject& keeper = w.Create("Keeper");
    keeper.transform().SetPosition({20, 0, 0});
    keeper.AddComponent<BoxCollider>();
    w.engine().sceneManager().KeepAcrossLoads(keeper);
    // Shows that the old wall can be hit before the load; without this the miss afterwards would
    // prove nothing.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f));

    // The new wall stands at z = -5, opposite the old one at z = 5, so one ray in each direction
    // tells the two scenes apart.
    auto result = w.LoadScene(R"({ "name": "Next", "objects": [
        { "id": "new", "name": "NewWall", "position": [0, 0, -5],
          "components": [ { "type": "BoxCollider", "size": [4, 4, 1] } ] } ] })");
    ASSERT_TRUE(result.ok) << result.error;
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 10.0f)) << "the old scene's wall outlived its scene";
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit, 10.0f));
    EXPECT_EQ(hit.collider->name(), "NewWall");
    // The kept object is away at x = 20, where nothing else stands, so a hit there can come only
    // from its collider in the new world.
    ASSERT_TRUE(Physics::Raycast({20, 0, -5}, {0, 0, 1}, hit, 10.0f));
    EXPECT_EQ(hit.collider->name(), "Keeper");
}

TEST(Colliders, WheelFindsTheGroundWithinItsSuspension)
{
    struct Case
    {
        float height;
        bool grounded;
        const char* name;
    };

    // Radius 0.5 and 0.3 of travel: the ground counts while the wheel's centre is below 0.8.
    const Case cases[] = {{0.6f, true, "resting"}, {0.75f, true, "nearly extended"}, {1.2f, false, "in the air"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        MakeFloor(w);
        GameObject& cart = w.Create("Cart");
        cart.transform().SetPosition({0, c.height, 0});
        // Being kinematic, the cart hangs at the chosen height without falling.
        cart.AddComponent<Rigidbody>().isKinematic = true;
        auto& wheel = cart.AddComponent<WheelCollider>();
        WheelHit hit;
        // No frame has been stepped, so the query must find the ground by itself and not from an
        // earlier simulation step.
        EXPECT_EQ(wheel.GetGroundHit(hit), c.grounded);
        if (c.grounded)
        {
            EXPECT_EQ(hit.collider->name(), "Floor");
            EXPECT_NEAR(hit.point.y, 0, 1e-3f);
        }
    }
}

TEST(Colliders, AddColliderMakesTheKindOfItsNumber)
{
    TestWorld w;
    GameObject& g = w.Create("Point");
    // These pairs fix which number stands for which kind; reordering the numbers would change what
    // existing callers get.
    const std::pair<int, ColliderKind> kinds[] = {{1, ColliderKind::Box},
                                                  {2, ColliderKind::Capsule},
                                                  {3, ColliderKind::Mesh},
                                                  {4, ColliderKind::Sphere},
                                                  {5, ColliderKind::Wheel}};
    for (auto [number, kind] : kinds)
    {
        Collider* c = AddCollider(g, number);
        // Fatal, because the next line uses the pointer.
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind(), kind);
    }
    // 0 and 6 lie just outside the valid range of 1 to 5 and give null instead of some default
    // collider.
    EXPECT_EQ(AddCollider(g, 0), nullptr);
    EXPECT_EQ(AddCollider(g, 6), nullptr);
}

} // namespace Wistmoor::Testing

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(PhysicsScenes, ThePlaygroundSceneLoadsAndSettles)
{
    TestWorld w;
    // Registering the scene returns the index it is then loaded by.
    int index = w.engine().sceneManager().AddDevelopmentScene("playground_physics");
    auto result = w.engine().sceneManager().LoadSceneNow(index);
    ASSERT_TRUE(result.ok) << result.error;
    // The log is attached before the first step, since the player already stands in the zone and
    // its enter would otherwise be missed.
    auto& zoneLog = w.scene().Find("SneakZone")->AddComponent<ContactLog>();
    w.StepSeconds(2);
    EXPECT_EQ(zoneLog.enters, 1) << "the player starts inside the sneak zone";
    EXPECT_NEAR(w.scene().Find("Player")->transform().position().y, 0.6f, 0.05f);
    // A height of 0.5 is where a crate one unit high rests on a floor at y = 0.
    EXPECT_NEAR(w.scene().Find("Crate")->transform().position().y, 0.5f, 0.05f);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::NameToLayer("Player"), Layers::NameToLayer("Enemies")));
    // The scene load alone must have produced the mesh, as no rebuild is asked for here.
    EXPECT_TRUE(NavMesh::IsBuilt());
    EXPECT_EQ(w.CountLog(LogType::Error, ""), 0);
    EXPECT_EQ(w.CountLog(LogType::Warning, ""), 0);
}

} // namespace Wistmoor::Testing

namespace Wistmoor::Testing
{

using namespace Platform;

TEST(Triggers, AStaticTriggerCarriedByItsTransformFindsABodyAtRest)
{
    TestWorld w;
    MakeFloor(w);
    Rigidbody& player = MakeCapsuleBody(w, "Player", {0, 1, 0});
    auto& playerLog = player.gameObject().AddComponent<ContactLog>();
    // An enemy's sight sphere: no body, moved by its agent.
    GameObject& guard = w.Create("Guard");
    guard.transform().SetPosition({10, 1, 0});
    auto& sight = guard.AddComponent<SphereCollider>();
    // The guard has no body, so its sphere counts as static; the contact is possible only because
    // the player has a body.
    sight.isTrigger = true;
    sight.radius = 3;
    auto& guardLog = guard.AddComponent<ContactLog>();
    // The second lets the player come to rest first. Meanwhile the sphere reaches only to x = 7,
    // so nothing is entered.
    w.StepSeconds(1);
    EXPECT_EQ(guardLog.enters, 0);
    // From x = 10 to x = 2: the sphere reaches the capsule (radius 0.5) once its centre is within 3.5.
    for (int i = 0; i < 16; ++i)
    {
        // Sixteen moves of 0.5 cover 8 units. The centre comes to x = 3.5 on the thirteenth,
        // leaving three more moves well inside reach.
        guard.transform().Translate({-0.5f, 0, 0});
        w.StepFrames(1);
    }
    // The overlap lasts over the remaining moves but still gives a single enter on each side.
    EXPECT_EQ(guardLog.enters, 1);
    EXPECT_EQ(playerLog.enters, 1);
    EXPECT_EQ(guardLog.calls.front(), "Enter:Player");
}

} // namespace Wistmoor::Testing

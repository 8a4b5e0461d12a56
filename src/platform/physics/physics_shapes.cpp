/*
 * Turns collider settings into Bullet shapes in two steps. KeyOf folds the object's scale into a
 * ShapeKey, and BuildShape makes the shape from that key, taking vertices and indices from the
 * collider for a mesh. SyncCollider builds again when the new key differs from the stored one, so
 * a setting that affects the shape has to reach the key or its change goes unnoticed.
 */
#include "platform/physics/physics_bullet.h"
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <algorithm>
#include <cmath>

namespace Wistmoor::Platform
{

namespace
{

float MaxAbs(float a, float b)
{
    return std::max(std::fabs(a), std::fabs(b));
}

} // namespace

ShapeKey KeyOf(const Collider& c)
{
    // The meaning of dims depends on the kind. Unused slots stay 0, because the key's equality
    // compares all four.
    ShapeKey key;
    key.kind = static_cast<int>(c.kind());
    Vector3 s = c.transform().lossyScale();
    switch (c.kind())
    {
        case ColliderKind::Box:
        {
            const auto& box = static_cast<const BoxCollider&>(c);
            // Bullet wants half extents, and a mirrored scale must not make them negative: a size
            // of 2 under a scale of -3 gives 3.
            key.dims = {std::fabs(box.size.x * s.x) * 0.5f, std::fabs(box.size.y * s.y) * 0.5f,
                        std::fabs(box.size.z * s.z) * 0.5f, 0};
            break;
        }
        case ColliderKind::Sphere:
        {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            // A sphere cannot stretch, so the largest axis wins: radius 0.5 under scale (1, -2, 1)
            // becomes 1.
            key.dims = {sphere.radius * std::max(std::fabs(s.x), MaxAbs(s.y, s.z)), 0, 0, 0};
            break;
        }
        case ColliderKind::Capsule:
        {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            float r = capsule.radius * MaxAbs(s.x, s.z);
            // The height includes both round ends and so cannot be less than two radii. Unscaled,
            // radius 0.5 with height 0.8 is raised to 1, which is a plain ball.
            float h = std::max(capsule.height * std::fabs(s.y), 2 * r);
            key.dims = {r, h, 0, 0};
            break;
        }
        case ColliderKind::Mesh:
        {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            // The signs are kept here, so a negative scale mirrors the vertices. The vertices
            // themselves are not compared; the version stands in for them.
            key.dims = {s.x, s.y, s.z, 0};
            key.version = mesh.meshVersion();
            key.convex = mesh.convex;
            break;
        }
        case ColliderKind::Wheel:
        {
            const auto& wheel = static_cast<const WheelCollider&>(c);
            key.dims = {wheel.radius * MaxAbs(s.x, MaxAbs(s.y, s.z)), 0, 0, 0};
            break;
        }
    }
    return key;
}

void PhysicsWorld::BuildShape(ColliderEntry& e, const ShapeKey& key)
{
    // The shape goes before the triangles because a triangle mesh shape points into them without
    // owning them.
    e.shape.reset();
    e.triangles.reset();
    const Collider& c = *e.collider;
    switch (c.kind())
    {
        case ColliderKind::Box:
            e.shape = std::make_unique<btBoxShape>(
                btVector3(std::max(key.dims[0], 1e-4f), std::max(key.dims[1], 1e-4f), std::max(key.dims[2], 1e-4f)));
            break;
        case ColliderKind::Sphere:
        case ColliderKind::Wheel:
            e.shape = std::make_unique<btSphereShape>(std::max(key.dims[0], 1e-4f));
            break;
        case ColliderKind::Capsule:
        {
            float r = std::max(key.dims[0], 1e-4f);
            // btCapsuleShape takes the length between the centres of the round ends, not the full
            // height: radius 0.5 and height 2 give 1.
            e.shape = std::make_unique<btCapsuleShape>(r, std::max(key.dims[1] - 2 * r, 0.0f));
            break;
        }
        case ColliderKind::Mesh:
        {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            const auto& v = mesh.vertices();
            const auto& idx = mesh.indices();
            Vector3 s(key.dims[0], key.dims[1], key.dims[2]);
            if (mesh.convex)
            {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const Vector3& p : v)
                {
                    // Passing false puts off the bounding box update, which is done once for the
                    // whole hull after the loop.
                    hull->addPoint(ToBt(Vector3::Scale(p, s)), false);
                }
                hull->recalcLocalAabb();
                e.shape = std::move(hull);
            }
            else if (idx.size() >= 3)
            {
                e.triangles = std::make_unique<btTriangleMesh>();
                // Indices left over at the end are dropped: 7 of them make two triangles and the
                // last one is ignored.
                for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
                {
                    e.triangles->addTriangle(ToBt(Vector3::Scale(v[static_cast<std::size_t>(idx[i])], s)),
                                             ToBt(Vector3::Scale(v[static_cast<std::size_t>(idx[i + 1])], s)),
                                             ToBt(Vector3::Scale(v[static_cast<std::size_t>(idx[i + 2])], s)));
                }
                e.shape = std::make_unique<btBvhTriangleMeshShape>(e.triangles.get(), true);
            }
            else
            {
                // An empty mesh still needs a shape; a point-sized sphere touches nothing noticeable.
                e.shape = std::make_unique<btSphereShape>(1e-4f);
            }
            break;
        }
    }
}

} // namespace Wistmoor::Platform

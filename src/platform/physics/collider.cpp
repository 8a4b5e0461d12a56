/*
 * Gives collider shapes their geometry and connects them to the scene's physics world. Enabling a
 * collider registers it and disabling withdraws it, while the geometry is worked out on demand
 * from the current transform, so no world-space result is kept here that could go stale. Boxes,
 * spheres and capsules reach triangle output through one shared path that turns a local box into
 * world corners and then into outward-wound faces; meshes append their own triangles. Mesh data is
 * the one cached part: it is filled lazily from a primitive name, an OBJ resource or code, and a
 * version number counts its changes. Wheels add no triangles and instead look for the ground with
 * a sphere cast.
 */
#include "platform/physics/collider.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/services/resources.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

namespace Wistmoor::Platform
{

//--- Bounds

void Bounds::Encapsulate(Vector3 point)
{
    *this = FromMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point));
}

// The comparisons include the faces, so a box of zero size still contains its own centre.
bool Bounds::Contains(Vector3 p) const
{
    Vector3 lo = min();
    Vector3 hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Clamps each axis on its own, which leaves an inside point unchanged. `std::clamp` requires lo <=
// hi, so the extents must not be negative.
Vector3 Bounds::ClosestPoint(Vector3 p) const
{
    Vector3 lo = min();
    Vector3 hi = max();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

// Fills the fields directly because the two-argument constructor takes a full size, not a half
// size. Corners at 1 and 5 on an axis give centre 3 and extent 2. The caller must pass the smaller
// corner first on each axis.
Bounds Bounds::FromMinMax(Vector3 lo, Vector3 hi)
{
    Bounds b;
    b.center = (lo + hi) * 0.5f;
    b.extents = (hi - lo) * 0.5f;
    return b;
}

namespace
{

// The eight corners of a local box, in world space.
std::array<Vector3, 8> WorldCorners(const Transform& t, const Bounds& local)
{
    std::array<Vector3, 8> out;
    Vector3 lo = local.min();
    Vector3 hi = local.max();
    for (int i = 0; i < 8; ++i)
    {
        // Bit 0 of the index picks x, bit 1 picks y and bit 2 picks z, so corner 5 is (hi.x, lo.y,
        // hi.z). The face table in AppendBox depends on this numbering.
        Vector3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        out[static_cast<std::size_t>(i)] = t.TransformPoint(c);
    }
    return out;
}

// Adds the triangles of a box given by its world corners (indexed as WorldCorners makes them), each wound so that
// its normal, by (v1 - v0) × (v2 - v0), points out of the box.
void AppendBox(const std::array<Vector3, 8>& c, std::vector<Vector3>& vertices, std::vector<int>& indices)
{
    // Each row walks round the edge of one face, with neighbours differing in a single index bit.
    // That order lets the triangles 0-1-2 and 0-2-3 cover the quad without crossing.
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    Vector3 middle;
    for (const Vector3& v : c)
    {
        // An eighth of each of the eight corners adds up to their mean, the reference point for
        // telling outward from inward.
        middle = middle + v * 0.125f;
    }
    for (const auto& f : faces)
    {
        Vector3 q[4] = {c[static_cast<std::size_t>(f[0])], c[static_cast<std::size_t>(f[1])],
                        c[static_cast<std::size_t>(f[2])], c[static_cast<std::size_t>(f[3])]};
        Vector3 normal = Vector3::Cross(q[1] - q[0], q[2] - q[0]);
        Vector3 outward = (q[0] + q[1] + q[2] + q[3]) * 0.25f - middle;
        // The winding is decided from the actual corners rather than trusted from the table,
        // because a negative scale mirrors the box and reverses every face. A normal pointing
        // toward the middle means the face must be turned.
        bool flip = Vector3::Dot(normal, outward) < 0;
        // Taken before this face's vertices go in, so its indices stay right when the vectors
        // already hold other shapes. Faces share no vertices: a whole box adds 24 vertices and 36
        // indices.
        int base = static_cast<int>(vertices.size());
        for (const Vector3& v : q)
        {
            vertices.push_back(v);
        }
        int tri[6] = {0, 1, 2, 0, 2, 3};
        if (flip)
        {
            // Swapping the last two indices of both triangles reverses them: 0-1-2, 0-2-3 becomes
            // 0-2-1, 0-3-2.
            std::swap(tri[1], tri[2]);
            std::swap(tri[4], tri[5]);
        }
        for (int i : tri)
        {
            indices.push_back(base + i);
        }
    }
}

void AppendLocalBox(const Transform& t, const Bounds& local, std::vector<Vector3>& vertices, std::vector<int>& indices)
{
    AppendBox(WorldCorners(t, local), vertices, indices);
}

Bounds BoundsOfPoints(const Vector3* points, std::size_t count)
{
    // An empty mesh ends up here; without this check `points[0]` would be read from an empty
    // array.
    if (count == 0)
    {
        return {};
    }
    Vector3 lo = points[0];
    Vector3 hi = points[0];
    for (std::size_t i = 1; i < count; ++i)
    {
        lo = Vector3::Min(lo, points[i]);
        hi = Vector3::Max(hi, points[i]);
    }
    return Bounds::FromMinMax(lo, hi);
}

// Absolute values keep a radius positive under a mirrored scale: (-3, 1, 2) gives 3.
float MaxAbsScale(Vector3 s)
{
    return std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
}

// Null when the engine has no PhysicsSystem, so callers must check the result.
PhysicsWorld* WorldFor(Component& c)
{
    auto* system = c.engine().GetSystem<PhysicsSystem>();
    return system != nullptr ? &system->WorldOf(c.scene()) : nullptr;
}

} // namespace

//--- Collider

Bounds Collider::bounds() const
{
    const Transform& t = transform();
    switch (kind())
    {
        case ColliderKind::Sphere:
        case ColliderKind::Wheel:
        {
            // For both kinds the local extent is the plain radius. Rotation can be ignored because
            // a ball's box is the same at any angle. Radius 0.5 at scale (1, 3, 2) gives r = 1.5
            // and a box 3 units wide.
            float r = LocalBounds().extents.x * MaxAbsScale(t.lossyScale());
            return Bounds(t.TransformPoint(center), Vector3::one() * (2 * r));
        }
        case ColliderKind::Capsule:
        {
            const auto& capsule = static_cast<const CapsuleCollider&>(*this);
            Vector3 s = t.lossyScale();
            // Only the scales across the capsule's axis widen it; the y scale stretches its
            // height.
            float r = capsule.radius * std::max(std::fabs(s.x), std::fabs(s.z));
            // The distance from the middle to each cap's centre. Height 2 and radius 0.5 at scale
            // 1 give 1 - 0.5 = 0.5. The floor of 0 turns a capsule shorter than its two caps into
            // a ball.
            float half = std::max(capsule.height * std::fabs(s.y) * 0.5f - r, 0.0f);
            Vector3 mid = t.TransformPoint(center);
            // Uses the rotation alone, since `half` already includes the scale.
            Vector3 axis = t.rotation() * Vector3::up() * half;
            Vector3 ends[2] = {mid + axis, mid - axis};
            Bounds b = BoundsOfPoints(ends, 2);
            // Growing the box of the two cap centres by the radius fits a tilted capsule more
            // closely than the box around its rotated local corners would.
            b.extents = b.extents + Vector3::one() * r;
            return b;
        }
        case ColliderKind::Mesh:
        {
            const auto& v = static_cast<const MeshCollider&>(*this).vertices();
            std::vector<Vector3> world;
            world.reserve(v.size());
            // Transforms every vertex on each call, so the cost grows with the mesh; keep the
            // result when it is needed repeatedly.
            for (const Vector3& p : v)
            {
                world.push_back(t.TransformPoint(p));
            }
            return BoundsOfPoints(world.data(), world.size());
        }
        case ColliderKind::Box:
            break;
    }
    // Boxes arrive here through the `break`. The result surrounds the rotated corners and can
    // exceed the shape itself: a unit cube turned 45 degrees about y spans about 1.41 in x and z.
    auto corners = WorldCorners(t, LocalBounds());
    return BoundsOfPoints(corners.data(), corners.size());
}

Vector3 Collider::ClosestPointOnBounds(Vector3 position) const
{
    return bounds().ClosestPoint(position);
}

Rigidbody* Collider::attachedRigidbody() const
{
    Rigidbody* rb = GetComponentInParent<Rigidbody>();
    // A disabled or inactive body counts as no body, which makes the collider static. The search
    // is not repeated for another body higher up.
    return rb != nullptr && rb->isActiveAndEnabled() ? rb : nullptr;
}

void Collider::OnEnable()
{
    if (PhysicsWorld* world = WorldFor(*this))
    {
        world->Register(*this);
    }
}

void Collider::OnDisable()
{
    // Without an entry there is nothing to withdraw, so the engine and scene are not consulted.
    if (_entry == nullptr)
    {
        return;
    }
    if (auto* system = engine().GetSystem<PhysicsSystem>())
    {
        // FindWorld may return null, in which case there is no world left to unregister from.
        if (PhysicsWorld* world = system->FindWorld(scene()))
        {
            world->Unregister(*this);
        }
    }
}

// The fields shared by all shapes. Each shape's own Reflect calls this first and then adds its
// fields, so a field added here reaches all of them.
void Collider::Reflect(Reflector& r)
{
    r.Field("center", &Collider::center);
    r.Field("isTrigger", &Collider::isTrigger);
    r.Field("material", &Collider::material);
    r.Field("walkable", &Collider::walkable);
}

//--- Shapes

void BoxCollider::AppendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const
{
    AppendLocalBox(transform(), LocalBounds(), vertices, indices);
}

void BoxCollider::Reflect(Reflector& r)
{
    Collider::Reflect(r);
    r.Field("size", &BoxCollider::size);
}

// Round shapes stand in the navigation mesh as their boxes: they only block it, and a box blocks a little more.
void SphereCollider::AppendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const
{
    AppendLocalBox(transform(), LocalBounds(), vertices, indices);
}

void SphereCollider::Reflect(Reflector& r)
{
    Collider::Reflect(r);
    r.Field("radius", &SphereCollider::radius);
}

Bounds CapsuleCollider::LocalBounds() const
{
    // Keeps the box tall enough for both caps: height 0.5 with radius 0.5 gives 1.
    float h = std::max(height, 2 * radius);
    return Bounds(center, Vector3(radius * 2, h, radius * 2));
}

void CapsuleCollider::AppendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const
{
    AppendLocalBox(transform(), LocalBounds(), vertices, indices);
}

void CapsuleCollider::Reflect(Reflector& r)
{
    Collider::Reflect(r);
    r.Field("radius", &CapsuleCollider::radius);
    r.Field("height", &CapsuleCollider::height);
}

void WheelCollider::AppendTriangles(std::vector<Vector3>&, std::vector<int>&) const
{
    // A wheel rolls over the mesh; it never shapes it.
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const
{
    auto* system = const_cast<WheelCollider*>(this)->engine().GetSystem<PhysicsSystem>();
    PhysicsWorld* world = system != nullptr ? system->FindWorld(scene()) : nullptr;
    // All failure paths return before `hit` is written, so callers must not read it after false.
    if (world == nullptr || !isActiveAndEnabled())
    {
        return false;
    }
    float r = radius * MaxAbsScale(transform().lossyScale());
    Vector3 from = transform().TransformPoint(center);
    // The cast follows the object's own down direction, so it tilts with the vehicle. Its length
    // is `suspensionDistance` in world units, unaffected by scale, while the radius does scale.
    Vector3 down = transform().rotation() * Vector3::down();
    RaycastHit ray;
    if (!world->SphereCast(from, from + down * suspensionDistance, r, Physics::DefaultRaycastLayers, this, ray))
    {
        return false;
    }
    hit.point = ray.point;
    hit.normal = ray.normal;
    hit.collider = ray.collider;
    // A cast that travels 0.12 of a 0.3 suspension gives 0.4. A wheel without travel reports 0,
    // which also avoids dividing by zero.
    hit.suspensionFraction = suspensionDistance > 0 ? std::clamp(ray.distance / suspensionDistance, 0.0f, 1.0f) : 0;
    return true;
}

// Runs a full cast on each call; code that also needs the contact should call GetGroundHit once
// instead.
bool WheelCollider::isGrounded() const
{
    WheelHit hit;
    return GetGroundHit(hit);
}

void WheelCollider::Reflect(Reflector& r)
{
    Collider::Reflect(r);
    r.Field("radius", &WheelCollider::radius);
    r.Field("suspensionDistance", &WheelCollider::suspensionDistance);
}

//--- Meshes

namespace
{

void MakeCube(std::vector<Vector3>& v, std::vector<int>& idx)
{
    std::array<Vector3, 8> c;
    for (int i = 0; i < 8; ++i)
    {
        // The same bit numbering as WorldCorners, as AppendBox expects.
        c[static_cast<std::size_t>(i)] =
            Vector3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    }
    AppendBox(c, v, idx);
}

// Wound clockwise seen from the side the face faces, like every shape of ours.
void MakePlane(float half, bool upright, std::vector<Vector3>& v, std::vector<int>& idx)
{
    if (upright)
    {
        v = {{-half, -half, 0}, {-half, half, 0}, {half, half, 0}, {half, -half, 0}};
    }
    else
    {
        v = {{-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}};
    }
    // The floor faces +y; the upright quad faces -z, toward a viewer in front of it.
    idx = {0, 1, 2, 0, 2, 3};
}

// Reads "v x y z" and "f a b c ..." lines (indices from 1, negative ones from the end, "a/t/n" forms).
bool ParseObj(const std::string& text, const std::string& source, std::vector<Vector3>& v, std::vector<int>& idx,
              std::string& error)
{
    // Stops at the first bad line and leaves what was read so far in `v` and `idx`, so the caller
    // must clear them on failure. Lines with other tags, and blank ones, are skipped.
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line))
    {
        ++lineNo;
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "v")
        {
            Vector3 p;
            if (!(ls >> p.x >> p.y >> p.z) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            {
                error = source + " line " + std::to_string(lineNo) + ": expected three numbers after 'v'";
                return false;
            }
            v.push_back(p);
        }
        else if (tag == "f")
        {
            std::vector<int> face;
            std::string token;
            while (ls >> token)
            {
                long n = 0;
                try
                {
                    // Keeps only the position index: "7/2/3" gives 7, and a token without a slash
                    // is read whole.
                    n = std::stol(token.substr(0, token.find('/')));
                }
                catch (...)
                {
                    // `std::stol` throws on text that is no number or is out of range. Zero is no
                    // valid OBJ index, so it serves as the error mark tested below.
                    n = 0;
                }
                long count = static_cast<long>(v.size());
                // With 4 vertices read so far, 4 and -1 both give index 3, while 5 and -5 fall
                // outside and are refused. A face can therefore refer only to vertices above it in
                // the text.
                long i = n > 0 ? n - 1 : count + n;
                if (n == 0 || i < 0 || i >= count)
                {
                    error = source + " line " + std::to_string(lineNo) + ": vertex index '" + token +
                            "' is not one of the " + std::to_string(count) + " vertices before it";
                    return false;
                }
                face.push_back(static_cast<int>(i));
            }
            if (face.size() < 3)
            {
                error = source + " line " + std::to_string(lineNo) + ": a face needs at least three vertices";
                return false;
            }
            // Splits the polygon into a fan around its first vertex: a b c d gives a-b-c and
            // a-c-d. This suits convex faces.
            for (std::size_t k = 1; k + 1 < face.size(); ++k)
            {
                idx.push_back(face[0]);
                idx.push_back(face[k]);
                idx.push_back(face[k + 1]);
            }
        }
    }
    return true;
}

} // namespace

// Loads early, so a missing or faulty mesh is logged at this point and not during a later query.
void MeshCollider::Awake()
{
    EnsureLoaded();
}

void MeshCollider::EnsureLoaded() const
{
    // The mesh name is the cache key, so assigning another name to `mesh` causes a reload at the
    // next access. `_hasMesh` tells a first use apart from a finished load.
    if (_hasMesh && _loaded == mesh)
    {
        return;
    }
    // Recorded before the load is tried, so a failed one is logged once and not retried on each
    // access until the name changes. The version rises even then, because the old shape is gone.
    _hasMesh = true;
    _loaded = mesh;
    _vertices.clear();
    _indices.clear();
    ++_version;
    if (mesh == "Cube")
    {
        MakeCube(_vertices, _indices);
        return;
    }
    if (mesh == "Plane")
    {
        MakePlane(5, false, _vertices, _indices);
        return;
    }
    if (mesh == "Quad")
    {
        MakePlane(0.5f, true, _vertices, _indices);
        return;
    }
    auto text = Resources::LoadText(mesh);
    if (!text)
    {
        Log::Error("MeshCollider on '" + name() + "': the mesh \"" + mesh +
                   "\" was not found; give a primitive (Cube, Plane, Quad) or an OBJ file below resources/.");
        return;
    }
    std::string error;
    if (!ParseObj(*text, mesh, _vertices, _indices, error))
    {
        // Drops the part read before the error, so a faulty file gives an empty mesh rather than
        // half a shape.
        _vertices.clear();
        _indices.clear();
        Log::Error("MeshCollider on '" + name() + "': " + error + ".");
    }
}

void MeshCollider::SetTriangles(std::vector<Vector3> vertices, std::vector<int> indices)
{
    // Must run before `vertices` is moved from, as it checks against its size. Afterwards every
    // index can be used without a range check.
    std::erase_if(indices, [&](int i) { return i < 0 || static_cast<std::size_t>(i) >= vertices.size(); });
    // Cuts an incomplete last triangle: 7 indices become 6.
    indices.resize(indices.size() - indices.size() % 3);
    _vertices = std::move(vertices);
    _indices = std::move(indices);
    _hasMesh = true;
    // Marks the given triangles as the load of the current name, so EnsureLoaded keeps them.
    // Assigning a different name to `mesh` later replaces them.
    _loaded = mesh;
    ++_version;
}

// The reference points into the cache, whose contents change on a reload or a SetTriangles call.
const std::vector<Vector3>& MeshCollider::vertices() const
{
    EnsureLoaded();
    return _vertices;
}

const std::vector<int>& MeshCollider::indices() const
{
    EnsureLoaded();
    return _indices;
}

Bounds MeshCollider::LocalBounds() const
{
    const auto& v = vertices();
    return BoundsOfPoints(v.data(), v.size());
}

void MeshCollider::AppendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const
{
    // `this->` is needed because the parameters hide the member functions of the same names.
    const auto& v = this->vertices();
    const auto& idx = this->indices();
    // Shifts the mesh's indices past vertices already in the output, so several colliders can
    // append to the same vectors.
    int base = static_cast<int>(vertices.size());
    for (const Vector3& p : v)
    {
        vertices.push_back(transform().TransformPoint(p));
    }
    for (int i : idx)
    {
        indices.push_back(base + i);
    }
}

void MeshCollider::Reflect(Reflector& r)
{
    Collider::Reflect(r);
    r.Field("mesh", &MeshCollider::mesh);
    r.Field("convex", &MeshCollider::convex);
}

// Takes a plain number so that values outside the enum can be refused; those, 0 included, leave
// the object unchanged.
Collider* AddCollider(GameObject& object, int kind)
{
    switch (kind)
    {
        case static_cast<int>(ColliderKind::Box):
            return &object.AddComponent<BoxCollider>();
        case static_cast<int>(ColliderKind::Capsule):
            return &object.AddComponent<CapsuleCollider>();
        case static_cast<int>(ColliderKind::Mesh):
            return &object.AddComponent<MeshCollider>();
        case static_cast<int>(ColliderKind::Sphere):
            return &object.AddComponent<SphereCollider>();
        case static_cast<int>(ColliderKind::Wheel):
            return &object.AddComponent<WheelCollider>();
        default:
            return nullptr;
    }
}

std::string ColliderKindName(int kind)
{
    // Indexed by the ColliderKind values, so the order must match the enum and a new kind needs
    // its name here. Without one, 6 comes back as "6".
    static const char* const names[] = {"None", "Box", "Capsule", "Mesh", "Sphere", "Wheel"};
    if (kind >= 0 && kind < static_cast<int>(std::size(names)))
    {
        return names[kind];
    }
    return std::to_string(kind);
}

WISTMOOR_REGISTER_COMPONENT(BoxCollider);
WISTMOOR_REGISTER_COMPONENT(SphereCollider);
WISTMOOR_REGISTER_COMPONENT(CapsuleCollider);
WISTMOOR_REGISTER_COMPONENT(MeshCollider);
WISTMOOR_REGISTER_COMPONENT(WheelCollider);

} // namespace Wistmoor::Platform

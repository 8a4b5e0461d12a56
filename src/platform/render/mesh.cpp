/*
 * Builds the primitive shapes, parses OBJ text and hands out meshes by name. Load tries the
 * primitive names first, then its cache of loaded resources, and only then reads and parses the
 * text. Primitives go through Builder, which appends vertices and turns each triangle outward:
 * Quad makes the flat shapes, Revolve the curved sides and Disc the end caps. ParseObj keeps the
 * winding of the file, merges equal corners and works out the normals the file leaves out. Both
 * caches hold const meshes that callers share.
 */
#include "platform/render/mesh.h"

#include "platform/core/log.h"
#include "platform/math/trig.h"
#include "platform/services/resources.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

namespace Wistmoor::Platform
{

namespace
{

constexpr float pi = 3.14159265358979f;
// Enough facets that the spot light's cone and the characters' capsules read as round on a phone screen.
constexpr int segments = 24;

// Collects one mesh. Positions, normals and texture coordinates grow together, so one index fits
// all three arrays. Vertices must be added before the triangles that name them, and Take comes
// last, since it moves the mesh out.
class Builder
{
public:
    explicit Builder(std::string name) { _mesh.name = std::move(name); }

    std::uint32_t Vertex(Vector3 p, Vector3 n, Vector2 uv)
    {
        _mesh.vertices.push_back(p);
        _mesh.normals.push_back(n);
        _mesh.uv.push_back(uv);
        return static_cast<std::uint32_t>(_mesh.vertices.size() - 1);
    }

    /// Adds a triangle turned so that it faces along `outward`; degenerate ones (at a pole) are left out.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vector3 outward)
    {
        const Vector3& pa = _mesh.vertices[a];
        // The length of the cross product is twice the triangle's area, so a tiny square means a
        // collapsed triangle; its direction tells which way a, b, c faces.
        const Vector3 n = Vector3::Cross(_mesh.vertices[b] - pa, _mesh.vertices[c] - pa);
        if (n.sqrMagnitude() < 1e-12f)
        {
            return;
        }
        if (Vector3::Dot(n, outward) < 0)
        {
            std::swap(b, c);
        }
        _mesh.triangles.insert(_mesh.triangles.end(), {a, b, c});
    }

    /// A flat rectangle centred on `centre`, spanning ±u and ±v, facing `normal`, split into cells.
    void Quad(Vector3 centre, Vector3 u, Vector3 v, Vector3 normal, int cells = 1)
    {
        // Vertices added earlier shift the numbering, so the grid's indices start here. With 10
        // cells the grid has 11 x 11 = 121 vertices and 200 triangles.
        const std::uint32_t first = static_cast<std::uint32_t>(_mesh.vertices.size());
        for (int j = 0; j <= cells; ++j)
        {
            for (int i = 0; i <= cells; ++i)
            {
                const float s = static_cast<float>(i) / cells;
                const float t = static_cast<float>(j) / cells;
                // 2 * s - 1 maps 0..1 to -1..1, so u and v are half the sides: a unit square needs
                // vectors of length 0.5.
                Vertex(centre + u * (2 * s - 1) + v * (2 * t - 1), normal, {s, t});
            }
        }
        const std::uint32_t row = static_cast<std::uint32_t>(cells + 1);
        for (int j = 0; j < cells; ++j)
        {
            for (int i = 0; i < cells; ++i)
            {
                const std::uint32_t a = first + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
                Triangle(a, a + 1, a + row + 1, normal);
                Triangle(a, a + row + 1, a + row, normal);
            }
        }
    }

    // One ring of the surface: its distance from the y axis, its height, and the normal's parts
    // away from and along the axis, which Revolve normalises.
    struct ProfilePoint
    {
        float radius;
        float y;
        float normalRadial;
        float normalY;
    };

    /// A surface of revolution about y from a profile running from top to bottom.
    void Revolve(const std::vector<ProfilePoint>& profile)
    {
        // The profile needs at least two points: the texture's v divides by size - 1, and a single
        // ring spans no triangles.
        const std::uint32_t first = static_cast<std::uint32_t>(_mesh.vertices.size());
        for (std::size_t k = 0; k < profile.size(); ++k)
        {
            const ProfilePoint& p = profile[k];
            // The last vertex of a ring repeats the place of the first with u = 1 instead of 0;
            // sharing one vertex would squeeze the whole texture backwards into the last facet. So
            // 24 facets take 25 vertices.
            for (int s = 0; s <= segments; ++s)
            {
                const float a = 2 * pi * static_cast<float>(s) / segments;
                const float c = Trig::Cos(a);
                const float sn = Trig::Sin(a);
                Vertex({p.radius * c, p.y, p.radius * sn},
                       Vector3(p.normalRadial * c, p.normalY, p.normalRadial * sn).normalized(),
                       {static_cast<float>(s) / segments,
                        1 - static_cast<float>(k) / static_cast<float>(profile.size() - 1)});
            }
        }
        const std::uint32_t row = segments + 1;
        for (std::uint32_t k = 0; k + 1 < profile.size(); ++k)
        {
            for (std::uint32_t s = 0; s < segments; ++s)
            {
                // a and a + 1 lie on one ring, b and b + 1 below them on the next. Where a ring
                // has radius 0, one of the cell's two triangles collapses and Triangle drops it.
                const std::uint32_t a = first + k * row + s;
                const std::uint32_t b = a + row;
                const Vector3 out = _mesh.normals[a] + _mesh.normals[b + 1];
                Triangle(a, b, b + 1, out);
                Triangle(a, b + 1, a + 1, out);
            }
        }
    }

    /// A flat disc at height y facing up (+1) or down (-1).
    void Disc(float radius, float y, float facing)
    {
        const Vector3 n{0, facing, 0};
        const std::uint32_t centre = Vertex({0, y, 0}, n, {0.5f, 0.5f});
        const std::uint32_t first = static_cast<std::uint32_t>(_mesh.vertices.size());
        for (int s = 0; s <= segments; ++s)
        {
            const float a = 2 * pi * static_cast<float>(s) / segments;
            Vertex({radius * Trig::Cos(a), y, radius * Trig::Sin(a)}, n,
                   {0.5f + 0.5f * Trig::Cos(a), 0.5f + 0.5f * Trig::Sin(a)});
        }
        for (std::uint32_t s = 0; s < segments; ++s)
        {
            Triangle(centre, first + s, first + s + 1, n);
        }
    }

    Mesh Take() { return std::move(_mesh); }

private:
    Mesh _mesh;
};

// Gives steps + 1 points along an arc. Sine gives the distance from the axis and cosine the
// height, and the same pair is the unit normal. With radius 0.5 and centreY 0, the angle pi/2
// gives a ring of radius 0.5 at height 0.
std::vector<Builder::ProfilePoint> Arc(float radius, float centreY, float fromAngle, float toAngle, int steps)
{
    // Angles from the +y axis: 0 at the top pole, pi/2 at the equator.
    std::vector<Builder::ProfilePoint> points;
    for (int i = 0; i <= steps; ++i)
    {
        const float a = fromAngle + (toAngle - fromAngle) * static_cast<float>(i) / steps;
        points.push_back({radius * Trig::Sin(a), centreY + radius * Trig::Cos(a), Trig::Sin(a), Trig::Cos(a)});
    }
    return points;
}

Mesh Make(PrimitiveType type)
{
    switch (type)
    {
        case PrimitiveType::Cube:
        {
            Builder b("Cube");
            const Vector3 axes[] = {Vector3::right(), Vector3::left(),    Vector3::up(),
                                    Vector3::down(),  Vector3::forward(), Vector3::back()};
            for (Vector3 n : axes)
            {
                // u only has to be perpendicular to n. Up serves the four sides, but for the top
                // and bottom it would be parallel to n and the cross product zero, so they use
                // right. Each face has its own four vertices because the normals differ across an
                // edge.
                const Vector3 u = std::abs(n.y) > 0.5f ? Vector3::right() : Vector3::up();
                b.Quad(n * 0.5f, u * 0.5f, Vector3::Cross(n, u) * 0.5f, n);
            }
            return b.Take();
        }
        case PrimitiveType::Plane:
        {
            Builder b("Plane");
            b.Quad(Vector3::zero(), Vector3::right() * 5, Vector3::forward() * 5, Vector3::up(), 10);
            return b.Take();
        }
        case PrimitiveType::Sphere:
        {
            Builder b("Sphere");
            b.Revolve(Arc(0.5f, 0, 0, pi, segments / 2));
            return b.Take();
        }
        case PrimitiveType::Capsule:
        {
            Builder b("Capsule");
            // The upper arc ends and the lower one begins at radius 0.5, at heights 0.5 and -0.5.
            // Revolve joins these two rings like any others, and that band is the capsule's
            // straight side. The whole runs from 1 to -1.
            std::vector<Builder::ProfilePoint> profile = Arc(0.5f, 0.5f, 0, pi / 2, segments / 4);
            const std::vector<Builder::ProfilePoint> lower = Arc(0.5f, -0.5f, pi / 2, pi, segments / 4);
            profile.insert(profile.end(), lower.begin(), lower.end());
            b.Revolve(profile);
            return b.Take();
        }
        case PrimitiveType::Cylinder:
        {
            Builder b("Cylinder");
            b.Revolve({{0.5f, 1, 1, 0}, {0.5f, -1, 1, 0}});
            b.Disc(0.5f, 1, 1);
            b.Disc(0.5f, -1, -1);
            return b.Take();
        }
        case PrimitiveType::Cone:
        {
            Builder b("Cone");
            // The side's normal leans up by the slope: rise 0.5 over a height of 1.
            const float len = std::sqrt(1 + 0.25f);
            // Both rings take the slope's normal. The apex is a ring of 25 vertices at one point,
            // each with the normal of its own direction, so the tip shades like the side.
            b.Revolve({{0, 0.5f, 1 / len, 0.5f / len}, {0.5f, -0.5f, 1 / len, 0.5f / len}});
            b.Disc(0.5f, -0.5f, -1);
            return b.Take();
        }
    }
    return {};
}

// Turns an OBJ index into a zero-based one, where `count` is the number of entries read so far.
// With count 8, "3" gives 2 and "-1" gives 7, while "0", "9" and "-9" fail. An empty token
// succeeds with -1, which stands for an index left out.
bool ParseIndex(const std::string& token, std::size_t count, long& out)
{
    if (token.empty())
    {
        out = -1;
        return true;
    }
    char* end = nullptr;
    const long v = std::strtol(token.c_str(), &end, 10);
    // A number too large for long passes here, since strtol clamps it, and then fails the range
    // test below.
    if (end == token.c_str() || *end != '\0' || v == 0)
    {
        return false;
    }
    const long resolved = v > 0 ? v - 1 : static_cast<long>(count) + v;
    if (resolved < 0 || resolved >= static_cast<long>(count))
    {
        return false;
    }
    out = resolved;
    return true;
}

} // namespace

void Mesh::Bounds(Vector3& min, Vector3& max) const
{
    min = max = Vector3::zero();
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        // The first vertex seeds both corners; starting from the origin would stretch the box to
        // include it.
        min = i == 0 ? vertices[i] : Vector3::Min(min, vertices[i]);
        max = i == 0 ? vertices[i] : Vector3::Max(max, vertices[i]);
    }
}

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type)
{
    static std::map<PrimitiveType, std::shared_ptr<const Mesh>> made;
    auto& slot = made[type];
    if (!slot)
    {
        slot = std::make_shared<const Mesh>(Make(type));
    }
    return slot;
}

// Works on a local mesh that is moved to `out` at the end, so `out` keeps its contents on failure.
bool Mesh::ParseObj(const std::string& text, const std::string& source, Mesh& out, std::string& error)
{
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<Vector3> normals;
    Mesh mesh;
    mesh.name = source;
    // Maps the indices of position, texture coordinate and normal to one vertex. Corners equal in
    // all three share it, while a position used with two texture coordinates becomes two vertices.
    std::map<std::tuple<long, long, long>, std::uint32_t> corners;
    std::vector<bool> given; // the corner's normal came from the file
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what)
    {
        error = source + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(lines, line))
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
        {
            line.pop_back();
        }
        std::istringstream in(line);
        std::string kind;
        if (!(in >> kind) || kind[0] == '#')
        {
            continue;
        }
        if (kind == "v" || kind == "vn" || kind == "vt")
        {
            float x = 0;
            float y = 0;
            float z = 0;
            const bool two = kind == "vt";
            if (!(in >> x >> y) || (!two && !(in >> z)) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            {
                return fail("expected " + std::string(two ? "two" : "three") + " numbers after '" + kind + "'");
            }
            if (kind == "v")
            {
                positions.push_back({x, y, z});
            }
            else if (kind == "vn")
            {
                normals.push_back(Vector3(x, y, z).normalized());
            }
            else
            {
                uvs.push_back({x, y});
            }
        }
        else if (kind == "f")
        {
            std::vector<std::uint32_t> face;
            std::string corner;
            while (in >> corner)
            {
                std::string parts[3];
                int part = 0;
                // Splits at the slashes: "3//7" gives "3", an empty part and "7". A third slash
                // ends the loop with part at 3, which the test below refuses.
                for (char c : corner)
                {
                    if (c == '/')
                    {
                        if (++part > 2)
                        {
                            break;
                        }
                    }
                    else
                    {
                        parts[part] += c;
                    }
                }
                long p = -1;
                long t = -1;
                long n = -1;
                // ParseIndex accepts an empty token, so a missing position needs its own test; p =
                // -1 would otherwise be used as an index.
                if (part > 2 || parts[0].empty() || !ParseIndex(parts[0], positions.size(), p) ||
                    !ParseIndex(parts[1], uvs.size(), t) || !ParseIndex(parts[2], normals.size(), n))
                {
                    return fail("bad face corner '" + corner + "' (indices must name earlier v, vt and vn lines)");
                }
                auto [it, added] = corners.try_emplace({p, t, n}, static_cast<std::uint32_t>(mesh.vertices.size()));
                if (added)
                {
                    mesh.vertices.push_back(positions[static_cast<std::size_t>(p)]);
                    mesh.uv.push_back(t >= 0 ? uvs[static_cast<std::size_t>(t)] : Vector2::zero());
                    // A zero normal is the starting value for the sum of face normals below.
                    mesh.normals.push_back(n >= 0 ? normals[static_cast<std::size_t>(n)] : Vector3::zero());
                    given.push_back(n >= 0);
                }
                face.push_back(it->second);
            }
            if (face.size() < 3)
            {
                return fail("a face needs at least three corners");
            }
            // The fan turns corners 0 1 2 3 into 0 1 2 and 0 2 3, which keeps the winding of the
            // face.
            for (std::size_t i = 1; i + 1 < face.size(); ++i)
            {
                mesh.triangles.insert(mesh.triangles.end(), {face[0], face[i], face[i + 1]});
            }
        }
        // Other lines (o, g, s, usemtl, mtllib) carry nothing the game draws.
    }
    // Corners without a normal take the face normals of the triangles that meet there.
    for (std::size_t i = 0; i + 2 < mesh.triangles.size(); i += 3)
    {
        const std::uint32_t a = mesh.triangles[i];
        const std::uint32_t b = mesh.triangles[i + 1];
        const std::uint32_t c = mesh.triangles[i + 2];
        // Left unnormalised, so a larger triangle weighs more in the sum.
        const Vector3 n = Vector3::Cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
        for (std::uint32_t v : {a, b, c})
        {
            if (!given[v])
            {
                mesh.normals[v] = mesh.normals[v] + n;
            }
        }
    }
    for (Vector3& n : mesh.normals)
    {
        // Up stands in where the sum cancels out or the triangles have no area, so no normal is
        // left at zero length.
        n = n.sqrMagnitude() > 1e-12f ? n.normalized() : Vector3::up();
    }
    out = std::move(mesh);
    return true;
}

std::shared_ptr<const Mesh> Mesh::Load(const std::string& name)
{
    static const std::pair<const char*, PrimitiveType> primitives[] = {
        {"cube", PrimitiveType::Cube},         {"sphere", PrimitiveType::Sphere}, {"capsule", PrimitiveType::Capsule},
        {"cylinder", PrimitiveType::Cylinder}, {"plane", PrimitiveType::Plane},   {"cone", PrimitiveType::Cone}};
    std::string lower;
    for (char c : name)
    {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& [n, type] : primitives)
    {
        if (lower == n)
        {
            return Primitive(type);
        }
    }
    static std::map<std::string, std::shared_ptr<const Mesh>> loaded;
    if (auto it = loaded.find(name); it != loaded.end())
    {
        return it->second;
    }
    std::optional<std::string> text = Resources::LoadText(name);
    if (!text)
    {
        return nullptr; // Resources has logged the name.
    }
    auto mesh = std::make_shared<Mesh>();
    std::string error;
    if (!ParseObj(*text, name + (name.ends_with(".obj") ? "" : ".obj"), *mesh, error))
    {
        Log::Error("Mesh not loaded: " + error);
        return nullptr;
    }
    // Only successes are stored, under the name as given. A name that fails is read again on the
    // next call, which is why MeshRenderer remembers the failure itself.
    loaded[name] = mesh;
    return mesh;
}

} // namespace Wistmoor::Platform

#pragma once

#include "platform/math/math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

enum class PrimitiveType
{
    Sphere,
    Capsule,
    Cylinder,
    Cube,
    Plane,
    Cone,
};

/// Triangles in the object's local space: positions, normals, texture coordinates and index triples (a, b, c) whose
/// Cross(b - a, c - a) points out of the surface.
struct Mesh
{
    std::string name;
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<std::uint32_t> triangles;

    /// The smallest box around the vertices; zero-sized at the origin for an empty mesh.
    void Bounds(Vector3& min, Vector3& max) const;

    /// A shared primitive of unit size: cube 1x1x1, sphere of diameter 1, capsule 2 tall and 1 wide, cylinder 2 tall
    /// and 1 wide, cone 1 tall on a base of diameter 1 (apex up), plane 10x10 facing +y. Centred on the origin.
    static std::shared_ptr<const Mesh> Primitive(PrimitiveType type);

    /// Reads an OBJ text (v, vt, vn and f lines; faces of three or more corners, fanned; negative indices count
    /// back). False with `error` naming `source` and the line when a line is malformed or an index is out of range.
    static bool ParseObj(const std::string& text, const std::string& source, Mesh& out, std::string& error);

    /// A primitive by name ("Cube", "Sphere", ...) or an OBJ resource ("models/rock" reads models/rock.obj), loaded
    /// once and shared; null with the error logged when it cannot be read.
    static std::shared_ptr<const Mesh> Load(const std::string& name);
};

} // namespace Wistmoor::Platform

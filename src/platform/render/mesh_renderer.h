#pragma once

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/scene/component.h"

#include <memory>
#include <string>

namespace Wistmoor::Platform
{

class Reflector;

/// Draws a mesh with this object's own material.
class MeshRenderer : public Component
{
public:
    /// A primitive ("Cube", "Sphere", "Capsule", "Cylinder", "Cone", "Plane") or an OBJ resource ("models/rock").
    std::string mesh = "Cube";
    bool castShadows = true;
    bool receiveShadows = true;

    /// This object's material; changes affect only this object.
    Material& material() { return _material; }

    const Material& material() const { return _material; }

    /// The mesh to draw, loaded on first use; null (and logged once) when it cannot be read.
    std::shared_ptr<const Mesh> GetMesh() const;

    void SetMesh(const std::string& name);

    static void Reflect(Reflector& r);

private:
    Material _material;
    mutable std::shared_ptr<const Mesh> _loaded;
    mutable std::string _loadedName;
    mutable bool _failed = false;
};

} // namespace Wistmoor::Platform

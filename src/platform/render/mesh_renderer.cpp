/*
 * Resolves the mesh name to a shared mesh on demand, keeps the result or the failure until the
 * name changes, and registers the fields, method and colour properties.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/reflection/type_registry.h"
#include "platform/render/color_properties.h"

namespace Wistmoor::Platform
{

std::shared_ptr<const Mesh> MeshRenderer::GetMesh() const
{
    // Compared on every call because `mesh` is a public field that can change without SetMesh.
    if (_loadedName != mesh)
    {
        _loadedName = mesh;
        _failed = false;
        _loaded.reset();
    }
    if (!_loaded && !_failed)
    {
        _loaded = Mesh::Load(mesh);
        _failed = !_loaded;
    }
    return _loaded;
}

void MeshRenderer::SetMesh(const std::string& name)
{
    mesh = name;
}

void MeshRenderer::Reflect(Reflector& r)
{
    r.Field("mesh", &MeshRenderer::mesh);
    r.Field("castShadows", &MeshRenderer::castShadows);
    r.Field("receiveShadows", &MeshRenderer::receiveShadows);
    r.Field("material", &MeshRenderer::_material);
    r.Method("SetMesh", &MeshRenderer::SetMesh);
    // The colour properties animation clips fade: the base colour and the glow.
    for (const char* property : {"_Color", "_Emission", "_EmissionColor"})
    {
        const std::string name = property;
        // The name is captured by value, so each accessor keeps its own; ColorRef adds a missing
        // property in white when the accessor runs.
        AddColorProperties<MeshRenderer>(r, "material." + name,
                                         [name](MeshRenderer& m) { return &m._material.ColorRef(name); });
    }
}

WISTMOOR_REGISTER_COMPONENT(MeshRenderer);

} // namespace Wistmoor::Platform

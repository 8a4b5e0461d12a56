/*
 * Blends the friction or bounce values of two touching surfaces, and makes the material's fields,
 * mode names and asset type known to reflection.
 */
#include "platform/physics/physics_material.h"

#include "platform/reflection/type_registry.h"

#include <algorithm>

namespace Wistmoor::Platform
{

float PhysicsMaterial::Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB)
{
    // The enum's numeric order is its strength, so reordering it would change results. Average
    // against Multiply picks Multiply: 0.6 and 0.5 give 0.3, not 0.55.
    switch (std::max(modeA, modeB))
    {
        case PhysicMaterialCombine::Average:
            return (a + b) * 0.5f;
        case PhysicMaterialCombine::Multiply:
            return a * b;
        case PhysicMaterialCombine::Minimum:
            return std::min(a, b);
        case PhysicMaterialCombine::Maximum:
            return std::max(a, b);
    }
    // Reached only if the larger mode is none of the named values; it then counts as Average.
    return (a + b) * 0.5f;
}

void PhysicsMaterial::Reflect(Reflector& r)
{
    r.Field("bounciness", &PhysicsMaterial::bounciness);
    r.Field("dynamicFriction", &PhysicsMaterial::dynamicFriction);
    r.Field("staticFriction", &PhysicsMaterial::staticFriction);
    r.Field("frictionCombine", &PhysicsMaterial::frictionCombine);
    r.Field("bounceCombine", &PhysicsMaterial::bounceCombine);
}

namespace
{

const bool combineNames = []
{
    TypeRegistry::Instance().RegisterEnumNames<PhysicMaterialCombine>(
        {{"Average", 0}, {"Multiply", 1}, {"Minimum", 2}, {"Maximum", 3}});
    return true;
}();

} // namespace

WISTMOOR_REGISTER_ASSET(PhysicsMaterial);

} // namespace Wistmoor::Platform

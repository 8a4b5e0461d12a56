#pragma once

#include "platform/assets/asset.h"

namespace Wistmoor::Platform
{

class Reflector;

/// How the values of two touching materials combine; when the two differ, the later one in this list wins.
enum class PhysicMaterialCombine
{
    Average = 0,
    Multiply = 1,
    Minimum = 2,
    Maximum = 3,
};

/// Friction and bounciness of a collider's surface. An asset ("asset:Ice") or made in code and linked with a Ref.
///
/// Bullet knows a single friction coefficient per contact: the combined `dynamicFriction` is used for it, and
/// `staticFriction` only raises it when it is the larger of the two.
class PhysicsMaterial : public Asset
{
public:
    /// [Limit: 0..1] 0 does not bounce, 1 keeps all of the speed.
    float bounciness = 0;
    /// [Limit: >= 0] Friction while sliding.
    float dynamicFriction = 0.6f;
    /// [Limit: >= 0] Friction at rest.
    float staticFriction = 0.6f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    /// Combines two values by the stronger of the two modes.
    static float Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB);

    static void Reflect(Reflector& r);
};

} // namespace Wistmoor::Platform

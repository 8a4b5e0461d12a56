#pragma once

#include "platform/core/object.h"
#include "platform/reflection/type_registry.h"

#include <string>

namespace Wistmoor::Platform
{

class Animator;

/// Code attached to an animator state by its registered type name; each animator gets its own instances.
class StateHook : public Object
{
public:
    /// The animator entered the state `stateName` on layer `layerIndex` (Play, a cross-fade or a transition).
    virtual void OnStateEnter(Animator& /*animator*/, const std::string& /*stateName*/, int /*layerIndex*/) {}

    /// The animator left the state: another state took over the layer.
    virtual void OnStateExit(Animator& /*animator*/, const std::string& /*stateName*/, int /*layerIndex*/) {}
};

} // namespace Wistmoor::Platform

/// Registers a state hook type under its own (unqualified) name; use once in the type's .cpp, in its namespace.
#define WISTMOOR_REGISTER_STATE_HOOK(Type)                                                                             \
    [[maybe_unused]] static const bool wistmoorRegistered##Type =                                                      \
        ::Wistmoor::Platform::TypeRegistry::Instance().RegisterOther<Type>(#Type)

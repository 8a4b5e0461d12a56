#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor::Platform
{
class Animator;
class Reflector;
} // namespace Wistmoor::Platform

namespace Wistmoor
{

/// Switches an animation controller into its memory mode (the bool "InMemory") when the scene starts.
class StartMemoryAnimation : public Platform::Component
{
public:
    Platform::Ref<Platform::Animator> animator;

    void Start() override;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor

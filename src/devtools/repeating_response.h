#pragma once

#include "platform/reflection/call_list.h"
#include "platform/scene/component.h"

namespace Wistmoor::DevelopmentTools
{

/// Runs a response list after a delay and then at a fixed period, in game time; development scenes use it to
/// raise channels and poke objects without a player.
class RepeatingResponse : public Platform::Component
{
public:
    /// Seconds before the first run.
    float firstDelay = 1;
    /// Seconds between runs; 0 runs once.
    float period = 1;
    Platform::CallList response;

    void Start() override;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor::DevelopmentTools

#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor
{

namespace Platform
{
class Reflector;
class TimelinePlayer;
} // namespace Platform

/// The skip button of the opening cutscene: jumps its timeline to 28 s and hides itself from 26 s on.
class SkipCutscene : public Platform::Component
{
public:
    /// The cutscene's timeline player.
    Platform::Ref<Platform::TimelinePlayer> peeD;

    /// Seconds the skip jumps to, and from which the button hides; both belong to that one cutscene.
    static constexpr double skipTo = 28;
    static constexpr double hideFrom = 26;

    /// Jumps the cutscene to 28 s; it plays on from there.
    void SkipButton();

    /// Hides the button once the cutscene is at 26 s or later.
    void Update() override;

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor

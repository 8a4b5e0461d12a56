#pragma once

#include "platform/reflection/call_list.h"
#include "platform/scene/component.h"
#include "platform/timing/sequence.h"

namespace Wistmoor::UI
{

/// Runs the scene's white-fade calls, at once or, the first time when asked, after the splash's duration.
class WhiteFadeController : public Platform::Component
{
public:
    /// The calls that make up the fade, run in order.
    Platform::CallList fadeEvent{Platform::ArgKind::None};
    /// The next fade waits `splashDuration` first; cleared once a delayed fade has run.
    bool delayFade = false;
    /// Seconds of game time a delayed fade waits.
    float splashDuration = 0;

    /// Prepares the wait of `splashDuration` seconds.
    void Awake() override;

    /// Runs the fade now (dropping pending delayed fades), or starts one more delayed fade when `delayFade` is on.
    void RaiseFadeEvent();

    /// Waits the splash's duration, runs the fade once and drops every other pending delayed fade.
    Platform::Sequence DelayedFade();

    static void Reflect(Platform::Reflector& r);

private:
    Platform::Wait _delayedFadeTime;
};

} // namespace Wistmoor::UI

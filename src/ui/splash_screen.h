#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

#include <vector>

namespace Wistmoor
{

namespace UI
{
class WhiteFadeController;
}

/// The first scene's splash: applies the stored quality level and raises the white fades on its object; the first
/// tap after the engine's start-up logo runs the first fade at once.
class SplashScreen : public Platform::Component
{
public:
    /// The controller on this object (an empty entry when there is none), then every controller on the object and
    /// its active descendants, so the object's own controller is listed twice.
    std::vector<Platform::Ref<UI::WhiteFadeController>> fadeControllers;

    /// Applies "Quality", builds `fadeControllers` and raises each set entry in list order.
    void Start() override;

    /// The tap skip, once per scene.
    void Update() override;

    bool doOnce() const { return _doOnce; }

private:
    bool _doOnce = false;
};

} // namespace Wistmoor

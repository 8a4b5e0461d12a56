#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor
{

namespace Platform
{
class Button;
}

/// Lets the continue button be pressed only when a previous game exists ("previousGame" is 1).
class ContinueEnabler : public Platform::Component
{
public:
    /// The button on this object, taken on the first frame.
    Platform::Ref<Platform::Button> continueBtn;

    void Start() override;
};

} // namespace Wistmoor

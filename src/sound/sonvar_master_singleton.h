#pragma once

#include "platform/scene/component.h"

namespace Wistmoor
{

/// Keeps one master sound object (tagged "Sonvar_Master"): a newcomer brought by a freshly loaded scene removes itself.
class SonvarMasterSingleton : public Platform::Component
{
public:
    /// Destroys this object when two or more objects tagged "Sonvar_Master" exist.
    void Awake() override;
};

} // namespace Wistmoor

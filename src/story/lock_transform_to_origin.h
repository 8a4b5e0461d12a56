#pragma once

#include "platform/scene/component.h"

namespace Wistmoor
{

/// Keeps its object at the world origin, unrotated and at scale one: a moved object is reported and snapped back.
class LockTransformToOrigin : public Platform::Component
{
public:
    void Update() override;
};

} // namespace Wistmoor

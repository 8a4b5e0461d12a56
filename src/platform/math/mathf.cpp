#include "platform/math/mathf.h"

#include <algorithm>
#include <cfloat>

namespace Wistmoor::Platform
{

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    if (!(deltaTime > 0.0f))
    {
        return current;
    }
    // Double precision keeps a huge deltaTime from overflowing to inf * 0 = NaN in the velocity.
    const double time = std::max(0.0001, static_cast<double>(smoothTime));
    const double omega = 2.0 / time;
    const double x = omega * deltaTime;
    // A cubic fit of exp(-x) that stays in (0, 1] for every x >= 0.
    const double decay = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
    const double maxChange = std::max(0.0, static_cast<double>(maxSpeed)) * time;
    const double change = std::clamp(static_cast<double>(current) - target, -maxChange, maxChange);
    const double clampedTarget = current - change;
    const double temp = (currentVelocity + omega * change) * deltaTime;
    double velocity = (currentVelocity - omega * temp) * decay;
    float output = static_cast<float>(clampedTarget + (change + temp) * decay);

    // The check runs on the rounded result, so that what is returned never lies past the target.
    const bool passed = (static_cast<double>(target) - current) * (static_cast<double>(output) - target) > 0.0;
    if (passed || !std::isfinite(output))
    {
        output = target;
        velocity = 0.0;
    }
    if (!std::isfinite(velocity))
    {
        velocity = 0.0;
    }
    currentVelocity = static_cast<float>(std::clamp(velocity, -double(FLT_MAX), double(FLT_MAX)));
    return output;
}

} // namespace Wistmoor::Platform

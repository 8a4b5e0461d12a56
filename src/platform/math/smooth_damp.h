#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Wistmoor::Platform::Detail
{

/// The critically damped spring behind every SmoothDamp, over N axes: moves `current` towards `target` without
/// passing it, and updates `velocity`, the spring's state between calls. The speed limit bounds the length of the
/// change (units per second), smoothTime is in seconds [Limit: >= 0.0001], deltaTime in seconds (0 or less leaves
/// everything unchanged).
template <int N>
void SmoothDampAxes(const float* current, const float* target, float* velocity, float smoothTime, float maxSpeed,
                    float deltaTime, float* output)
{
    if (!(deltaTime > 0.0f))
    {
        std::copy(current, current + N, output);
        return;
    }
    // Double precision keeps a huge deltaTime from overflowing to inf * 0 = NaN in the velocity.
    const double time = std::max(0.0001, static_cast<double>(smoothTime));
    const double omega = 2.0 / time;
    const double x = omega * deltaTime;
    // A cubic fit of exp(-x) that stays in (0, 1] for every x >= 0.
    const double decay = 1.0 / (1.0 + x + 0.48 * x * x + 0.235 * x * x * x);
    const double maxChange = std::max(0.0, static_cast<double>(maxSpeed)) * time;

    double change[N];
    for (int i = 0; i < N; ++i)
    {
        change[i] = static_cast<double>(current[i]) - target[i];
    }
    if constexpr (N == 1)
    {
        // On one axis the length limit is a clamp, which lands exactly on the limit.
        change[0] = std::clamp(change[0], -maxChange, maxChange);
    }
    else
    {
        double sqrChange = 0.0;
        for (double c : change)
        {
            sqrChange += c * c;
        }
        if (sqrChange > maxChange * maxChange)
        {
            const double scale = maxChange / std::sqrt(sqrChange);
            for (double& c : change)
            {
                c *= scale;
            }
        }
    }

    double newVelocity[N];
    bool finite = true;
    for (int i = 0; i < N; ++i)
    {
        const double clampedTarget = current[i] - change[i];
        const double temp = (velocity[i] + omega * change[i]) * deltaTime;
        newVelocity[i] = (velocity[i] - omega * temp) * decay;
        output[i] = static_cast<float>(clampedTarget + (change[i] + temp) * decay);
        finite = finite && std::isfinite(output[i]) && std::isfinite(newVelocity[i]);
    }

    // The check runs on the rounded result, so that what is returned never lies past the target.
    double passed = 0.0;
    for (int i = 0; i < N; ++i)
    {
        passed += (static_cast<double>(target[i]) - current[i]) * (static_cast<double>(output[i]) - target[i]);
    }
    if (passed > 0.0 || !finite)
    {
        std::copy(target, target + N, output);
        std::fill(velocity, velocity + N, 0.0f);
        return;
    }
    for (int i = 0; i < N; ++i)
    {
        velocity[i] = static_cast<float>(std::clamp(newVelocity[i], -double(FLT_MAX), double(FLT_MAX)));
    }
}

} // namespace Wistmoor::Platform::Detail

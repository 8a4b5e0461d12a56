/*
 * Runs the scalar spring as the one-axis case of SmoothDampAxes, passing addresses of single
 * floats as arrays of length one.
 */
#include "platform/math/mathf.h"

#include "platform/math/smooth_damp.h"

namespace Wistmoor::Platform
{

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    float output = current;
    Detail::SmoothDampAxes<1>(&current, &target, &currentVelocity, smoothTime, maxSpeed, deltaTime, &output);
    return output;
}

} // namespace Wistmoor::Platform

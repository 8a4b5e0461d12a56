#pragma once

#include "core/trajectory.h"
#include "platform/math/math.h"

namespace Wistmoor
{

/// The player's state a path prediction starts from, as the controller holds it at the moment of asking.
struct PathStart
{
    /// Body position, units.
    Platform::Vector3 position;
    Platform::Quaternion rotation;
    /// The controller's signed turn rate (`rotationSpeedCurrent`).
    float turnRate = 0;
    /// Upper bound of the turn rate (`rotationSpeed`).
    float turnRateLimit = 0;
    /// Measured speed and the speed the body accelerates toward, units per second.
    float speed = 0;
    float targetSpeed = 0;
    /// The requested walking direction (y = 0, length at most 1) and the heading it turns toward.
    Platform::Vector3 direction;
    Platform::Quaternion lookRotation;
};

/// True when turning from `a` toward `b` about the vertical is clockwise seen from above (or straight ahead).
bool TurnsClockwise(Platform::Vector3 a, Platform::Vector3 b);

/// The path the player would take from `start` over the coming physics steps of `dt` seconds [Limit: > 0]:
/// `shape.points` points in world space, point k after 1 + k × `shape.framesBetweenPoints` steps.
Trajectory PredictPath(const PathStart& start, TrajectoryShape shape, float dt);

} // namespace Wistmoor

#pragma once

#include "platform/math/vector3.h"

#include <utility>
#include <vector>

namespace Wistmoor
{

/// One sample of a path: where the character's root is and which way it faces there.
class TrajectoryPoint
{
public:
    /// Weights the producer may give angles and distances; nothing at run time reads them.
    static constexpr float angleFactor = 0.1f;
    static constexpr float distFactor = 1.0f;

    /// Both vectors zero.
    TrajectoryPoint() = default;

    TrajectoryPoint(Platform::Vector3 point, Platform::Vector3 forward)
        : point(point)
        , forward(forward)
    {
    }

    /// The position, metres.
    Platform::Vector3 GetPoint() const { return point; }

    /// The facing direction (unit length on real paths, zero past a clip's end).
    Platform::Vector3 GetForward() const { return forward; }

    Platform::Vector3 point;
    Platform::Vector3 forward;
};

/// How many samples a path holds and how far apart they lie; the motion-matching database and the player's prediction
/// share one.
struct TrajectoryShape
{
    /// Samples per path [Limit: >= 0].
    int points = 0;
    /// Physics steps between two samples [Limit: >= 1; smaller counts as 1].
    int framesBetweenPoints = 1;
};

/// An ordered path of samples: a database entry's future root path, or the player's predicted one.
class Trajectory
{
public:
    Trajectory() = default;

    explicit Trajectory(std::vector<TrajectoryPoint> points)
        : trajectoryPoints(std::move(points))
    {
    }

    /// The samples, nearest first.
    const std::vector<TrajectoryPoint>& GetTrajectoryPoints() const { return trajectoryPoints; }

    std::vector<TrajectoryPoint> trajectoryPoints;
};

} // namespace Wistmoor

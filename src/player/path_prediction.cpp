#include "player/path_prediction.h"

#include <utility>

namespace Wistmoor
{

using namespace Platform;

bool TurnsClockwise(Vector3 a, Vector3 b)
{
    return a.x * b.z - a.z * b.x >= 0;
}

Trajectory PredictPath(const PathStart& start, TrajectoryShape shape, float dt)
{
    const int count = Mathf::Max(0, shape.points);
    const int frames = Mathf::Max(1, shape.framesBetweenPoints);
    std::vector<TrajectoryPoint> points;
    points.reserve(static_cast<std::size_t>(count));

    const Vector3 direction = start.direction;
    Vector3 p = start.position;
    Quaternion q = start.rotation;
    Vector3 f = q * Vector3::forward();
    float u = start.turnRate;
    const float sign = TurnsClockwise(f, direction) ? 1.0f : -1.0f;
    // Sharp turns start slower: the starting speed is divided by up to 4 for a turn of 80 degrees or more.
    const float k = Mathf::Clamp(Mathf::Abs(Vector3::Angle(f, direction)) / 20.0f, 1.0f, 4.0f);
    float v = start.speed / k;

    for (int j = 0; j < frames * count; ++j)
    {
        // Gentler constants than the real walk: the prediction describes intent, not the next few frames.
        const float m = Mathf::Min(start.turnRateLimit, Vector3::Angle(f, direction) * 0.001f);
        u += (sign * m - u) * 0.001f;
        q = Quaternion::Slerp(q, start.lookRotation, dt * Mathf::Abs(u));
        f = q * Vector3::forward();
        const Vector3 next = p + (direction + f).normalized() * (v + (start.targetSpeed - v) * 0.01f) * dt;
        if (j % frames == 0)
        {
            points.emplace_back(next, f);
        }
        v = Vector3::Distance(next, p) / dt;
        p = next;
    }
    return Trajectory(std::move(points));
}

} // namespace Wistmoor

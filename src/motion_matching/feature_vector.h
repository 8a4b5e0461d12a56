#pragma once

#include "core/trajectory.h"
#include "platform/math/vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Wistmoor::MotionMatching
{

/// The pose features of one animation frame: root, feet and neck positions and velocities, in the database's space.
class MMPose
{
public:
    MMPose() = default;

    MMPose(Platform::Vector3 rootPos, Platform::Vector3 lFootPos, Platform::Vector3 rFootPos, Platform::Vector3 neckPos,
           Platform::Vector3 rootVel, Platform::Vector3 lFootVel, Platform::Vector3 rFootVel, Platform::Vector3 neckVel)
        : rootPos(rootPos)
        , lFootPos(lFootPos)
        , rFootPos(rFootPos)
        , neckPos(neckPos)
        , rootVel(rootVel)
        , lFootVel(lFootVel)
        , rFootVel(rFootVel)
        , neckVel(neckVel)
    {
    }

    Platform::Vector3 GetLeftFootPos() const { return lFootPos; }

    Platform::Vector3 GetRightFootPos() const { return rFootPos; }

    Platform::Vector3 GetNeckPos() const { return neckPos; }

    /// Metres per second; its y is always 0.
    Platform::Vector3 GetRootVelocity() const { return rootVel; }

    Platform::Vector3 GetLeftFootVelocity() const { return lFootVel; }

    Platform::Vector3 GetRightFootVelocity() const { return rFootVel; }

    Platform::Vector3 GetNeckVelocity() const { return neckVel; }

    /// Its y is always 0.
    Platform::Vector3 rootPos;
    Platform::Vector3 lFootPos;
    Platform::Vector3 rFootPos;
    Platform::Vector3 neckPos;
    Platform::Vector3 rootVel;
    Platform::Vector3 lFootVel;
    Platform::Vector3 rFootVel;
    Platform::Vector3 neckVel;
};

/// One database entry: an animation frame with its pose and the root's future path within its clip.
class FeatureVector
{
public:
    FeatureVector() = default;

    FeatureVector(MMPose pose, Trajectory trajectory, std::int32_t id, std::string clipName,
                  std::int32_t clipFrameCount, std::int32_t frame, std::int32_t state)
        : FeatureVector(pose, std::move(trajectory), id, std::make_shared<const std::string>(std::move(clipName)),
                        clipFrameCount, frame, state)
    {
    }

    /// Shares `clipName` with the other entries of its clip: a large database holds a million entries of a few
    /// hundred clips.
    FeatureVector(MMPose pose, Trajectory trajectory, std::int32_t id, std::shared_ptr<const std::string> clipName,
                  std::int32_t clipFrameCount, std::int32_t frame, std::int32_t state)
        : id(id)
        , frame(frame)
        , state(state)
        , clipFrameCount(clipFrameCount)
        , clipName(std::move(clipName))
        , pose(pose)
        , trajectory(std::move(trajectory))
    {
    }

    const MMPose& GetPose() const { return pose; }

    const Trajectory& GetTrajectory() const { return trajectory; }

    /// The entry's index in the database (its data row in the file, from 0).
    std::int32_t GetID() const { return id; }

    /// The name of the clip and of the animation state that plays it.
    const std::string& GetClipName() const { return clipName ? *clipName : NoName(); }

    /// The frame within the clip; frame / frame rate is its time in seconds.
    std::int32_t GetFrame() const { return frame; }

    /// The movement state: 0 idle, 1 sneak, 2 walk, 3 run.
    std::int32_t GetState() const { return state; }

    /// The number of frames of the entry's clip.
    std::int32_t GetFrameCountForID() const { return clipFrameCount; }

    std::int32_t id = 0;
    std::int32_t frame = 0;
    std::int32_t state = 0;
    std::int32_t clipFrameCount = 0;
    /// Null on a default-constructed entry, whose name reads "".
    std::shared_ptr<const std::string> clipName;
    MMPose pose;
    Trajectory trajectory;

private:
    static const std::string& NoName()
    {
        static const std::string none;
        return none;
    }
};

} // namespace Wistmoor::MotionMatching

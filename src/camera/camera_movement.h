#pragma once

#include "core/references.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{
class Camera;
class Reflector;
class Track;
} // namespace Wistmoor::Platform

namespace Wistmoor
{

class CameraLook;

/// The in-game camera: follows the player sideways at the rail marker's height and depth, rises with the player's
/// distance from the rail, turns toward a look target pulled toward nearby focus objects, and stops following
/// sideways past the ends of the track.
class CameraMovement : public Platform::Component
{
public:
    /// The player; found by the tag "Player" when unset.
    Platform::Ref<Platform::Transform> player;
    /// The rail marker that travels along the track; found by the tag "RailCamera" when unset.
    Platform::Ref<Platform::Transform> railCam;
    /// The track object; the first object with a track when unset.
    Platform::Ref<Platform::GameObject> track;
    Platform::Ref<Platform::Track> _trackPath;
    Platform::Ref<CameraLook> _cameraLook;
    Platform::Ref<Platform::Camera> thisCam;
    /// Objects with these tags attract the camera's gaze.
    std::vector<std::string> tagsToFocus;
    /// Camera rise per unit of distance between the player and the rail.
    FloatReference heightDistanceFactor;
    /// Turn rate factor of the camera's rotation, per second.
    FloatReference camLookSpeed;
    /// Smoothing time of the camera's position, in physics steps.
    FloatReference camMoveTime;
    /// Radius around the player within which focus objects pull the gaze, units.
    FloatReference focusRange;
    /// Gathered by `tagsToFocus` on the first frame.
    std::vector<Platform::Ref<Platform::GameObject>> focusObjects;
    Platform::Quaternion _targetRotation;
    /// Velocity state of the position smoothing, units per second.
    Platform::Vector3 _camMovement;
    Platform::Vector3 _lookPosition;
    Platform::Vector3 _currentPosition;
    float _heightIncrease = 0;
    /// Past an end of the track: the camera no longer follows the player sideways.
    bool _endOfRail = false;
    /// The way points that bound the track section the rail marker is in.
    int previousTrackIndex = 0;
    int nextTrackIndex = 0;
    /// The x position of the track object; way point x values are shifted by it.
    float trackX = 0;

    /// The look target weighted with every object within `systemRadius` of `systemCenter`: the target counts 1, an
    /// object from 1 at the centre down to 0 at the edge.
    static Platform::Vector3 CalculateLookPosition(Platform::Vector3 systemCenter, Platform::Vector3 currentTarget,
                                                   float systemRadius,
                                                   const std::vector<Platform::Ref<Platform::GameObject>>& objects);

    void Start() override;

    void FixedUpdate() override;

    void LateUpdate() override;

    static void Reflect(Platform::Reflector& r);

private:
    /// The world x of a way point: its own x shifted by the track's x.
    float WayPointX(int index) const;
    int wayPointCount() const;
    bool WithinTrack(float x) const;
    void FindSection();
    void MoveCamera();
    Platform::Vector3 PositionOffset() const;
};

} // namespace Wistmoor

#pragma once

#include "camera/camera_offset.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"

#include <vector>

namespace Wistmoor::Platform
{
class Camera;
class Reflector;
class Track;
} // namespace Wistmoor::Platform

namespace Wistmoor
{

class CameraMovement;
class Movement;

/// Shapes the rail camera section by section from one `CameraOffset` per way point of the track on its object, and
/// computes the camera's look target: the player plus the look offset plus a look-ahead that grows with speed.
class CameraLook : public Platform::Component
{
public:
    /// The player; found by the tag "Player" when unset.
    Platform::Ref<Platform::Transform> player;
    /// The rail camera; the first one in the scene when unset.
    Platform::Ref<CameraMovement> camMovement;
    /// Look-ahead distance per unit of player speed, seconds.
    float lookDirFactor = 0.5f;
    /// One entry per way point of the track, in way point order.
    std::vector<CameraOffset> offsetTrack;
    Platform::Ref<Movement> playerMovement;
    Platform::Ref<Platform::Track> cmPath;
    Platform::Ref<Platform::Camera> cam;
    /// The look target, world units.
    Platform::Vector3 camTarget;
    /// The interpolated position offset, units.
    Platform::Vector3 camPosOffset;
    Platform::Vector3 _lookDir;
    Platform::Vector3 _camLookOffset;
    /// The fraction of the current section covered by the rail marker (not limited to 0..1).
    float _offsetTrackLerpValue = 0;
    /// The camera's field of view on the first frame, degrees.
    float _startingFOV = 0;
    float _cameraFOV = 0;

    /// Fits `offsetTrack` to the number of way points: entries are kept by index, cut from the end or added as zero.
    void OnArrayChanged();

    void Awake() override;

    void Start() override;

    void LateUpdate() override;

    static void Reflect(Platform::Reflector& r);

private:
    void InterpolateOffsets();
    bool _hasTrack = false;
};

} // namespace Wistmoor

#pragma once

#include "platform/math/math.h"

namespace Wistmoor
{

/// How the rail camera is shaped at one way point of its track: where it looks, where it stands, how wide it sees.
class CameraOffset
{
public:
    /// Added to the player's position to form the look target, units.
    Platform::Vector3 offsetLook;
    /// Added to the camera's target position, units.
    Platform::Vector3 offsetPos;
    /// Degrees added to the camera's field of view at the start of the level.
    float offsetFOV = 0;

    /// Zero offsets.
    CameraOffset() = default;

    CameraOffset(Platform::Vector3 offsetLook, Platform::Vector3 offsetPos, float offsetFOV)
        : offsetLook(offsetLook)
        , offsetPos(offsetPos)
        , offsetFOV(offsetFOV)
    {
    }

    Platform::Vector3 GetLook() const { return offsetLook; }

    Platform::Vector3 GetPos() const { return offsetPos; }

    float GetFOV() const { return offsetFOV; }

    template <class V>
    void VisitFields(V& v)
    {
        v("offsetLook", offsetLook);
        v("offsetPos", offsetPos);
        v("offsetFOV", offsetFOV);
    }
};

} // namespace Wistmoor

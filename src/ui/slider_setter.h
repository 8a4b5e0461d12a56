#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

namespace Wistmoor
{

namespace Platform
{
class Reflector;
class Slider;
} // namespace Platform

namespace Sound
{

/// Puts a volume slider at its stored value when its menu first shows.
class SliderSetter : public Platform::Component
{
public:
    /// The slider to set; the one on this object when unset.
    Platform::Ref<Platform::Slider> _thisSlider;
    /// 1: effects volume ("SFXSliderSave"); 2: music volume ("MusicSliderSave"); any other value: none.
    int uniqueId = 0;

    /// Sets the slider from the stored volume of its `uniqueId`.
    void Start() override;

    /// Sets the slider's value (its change calls run).
    void SetSlider(float value);

    /// Sets the slider's value only when `iD` is this setter's `uniqueId`.
    void SetSlider(float value, int iD);

    static void Reflect(Platform::Reflector& r);
};

} // namespace Sound

} // namespace Wistmoor

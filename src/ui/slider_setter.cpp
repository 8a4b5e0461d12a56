/*
 * Puts a slider at a stored preference on start, with `uniqueId` choosing the key; both setters
 * end in the one-value form, which does nothing without a slider.
 */
#include "ui/slider_setter.h"

#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/services/preferences.h"
#include "platform/ui/selectable.h"

namespace Wistmoor::Sound
{

void SliderSetter::Start()
{
    if (!_thisSlider)
    {
        _thisSlider = Platform::Ref<Platform::Slider>(GetComponent<Platform::Slider>());
    }
    // With no slider linked or found on this object, no preference is read.
    if (!_thisSlider)
    {
        return;
    }
    if (uniqueId == 2)
    {
        SetSlider(engine().preferences().GetFloat("MusicSliderSave"));
    }
    else if (uniqueId == 1)
    {
        SetSlider(engine().preferences().GetFloat("SFXSliderSave"));
    }
}

void SliderSetter::SetSlider(float value)
{
    if (Platform::Slider* slider = _thisSlider.get())
    {
        slider->SetValue(value);
    }
}

// With `uniqueId` 2, a call with `iD` 1 changes nothing, so the same call can go to several
// setters and move only the matching ones.
void SliderSetter::SetSlider(float value, int iD)
{
    if (iD == uniqueId)
    {
        SetSlider(value);
    }
}

void SliderSetter::Reflect(Platform::Reflector& r)
{
    r.Field("_thisSlider", &SliderSetter::_thisSlider);
    r.Field("uniqueId", &SliderSetter::uniqueId);
    // Operations called by name take one argument: only the one-value form is bindable.
    r.Method("SetSlider", static_cast<void (SliderSetter::*)(float)>(&SliderSetter::SetSlider));
}

WISTMOOR_REGISTER_COMPONENT(SliderSetter);

} // namespace Wistmoor::Sound

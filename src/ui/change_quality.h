#pragma once

#include "core/callback_list.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

#include <vector>

namespace Wistmoor
{

namespace Platform
{
class Button;
class Reflector;
} // namespace Platform

/// One quality button of the options menu: pressing it sets, stores and shows the engine's quality level.
class ChangeQuality : public Platform::Component
{
public:
    /// The engine quality level this button selects, 0 (lowest) to 5.
    int settingLevel = 0;
    /// Announces a newly chosen level to every quality button.
    CallbackList<int> changeQuality;
    /// The button on this object; found on creation.
    Platform::Ref<Platform::Button> _thisBtn;
    /// Every quality button loaded on creation, active or not.
    std::vector<Platform::Ref<ChangeQuality>> _qualityBtns;
    /// The object whose terrain-quality component follows the new level; optional.
    Platform::Ref<Platform::GameObject> TerrainQuality;

    /// Subscribes to every quality button and shows the stored "Quality".
    void Awake() override;

    /// The button's click: tells every button, sets the level (with its expensive changes), stores "Quality" and
    /// updates the terrains.
    void ChangeQualityEvent();

    /// Makes the button usable exactly when `setting` is not its own level.
    void QualityChangeHandler(int setting);

    static void Reflect(Platform::Reflector& r);
};

} // namespace Wistmoor

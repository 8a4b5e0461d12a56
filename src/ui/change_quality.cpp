/*
 * Keeps a group of quality buttons in step with the chosen level. On creation each button
 * subscribes to the callback list of every quality button found, its own included, and then marks
 * itself from the stored preference. A click announces the level through the clicked button's
 * list, applies and stores it, and lets an optional terrain component follow.
 */
#include "ui/change_quality.h"

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/services/preferences.h"
#include "platform/ui/selectable.h"
#include "ui/terrain_quality.h"

namespace Wistmoor
{

void ChangeQuality::Awake()
{
    _thisBtn = Platform::Ref<Platform::Button>(GetComponent<Platform::Button>());
    _qualityBtns.clear();
    for (ChangeQuality* button : scene().FindObjectsOfType<ChangeQuality>(true))
    {
        _qualityBtns.emplace_back(button);
        button->changeQuality.Add(
            [self = Platform::Ref<ChangeQuality>(this)](int setting)
            {
                if (ChangeQuality* q = self.get())
                {
                    q->QualityChangeHandler(setting);
                }
            });
    }
    QualityChangeHandler(engine().preferences().GetInt("Quality"));
}

void ChangeQuality::QualityChangeHandler(int setting)
{
    if (Platform::Button* button = _thisBtn.get())
    {
        // The two flags are opposites: with settingLevel 2, a setting of 2 gives chosen but not
        // pressable, and 3 gives the reverse.
        button->interactable = setting != settingLevel;
        button->chosen = setting == settingLevel;
    }
}

void ChangeQuality::ChangeQualityEvent()
{
    changeQuality.Invoke(settingLevel);
    engine().quality().SetQualityLevel(settingLevel, true);
    // A button created after this one never subscribed here; it still marks itself.
    QualityChangeHandler(settingLevel);
    engine().preferences().SetInt("Quality", settingLevel);
    // Comes after the level is applied and stored, so terrain code that reads either one finds the
    // new value.
    if (Platform::GameObject* holder = TerrainQuality.get())
    {
        if (auto* terrains = holder->GetComponent<Wistmoor::TerrainQuality>())
        {
            terrains->updateTerrainQuality();
        }
    }
}

void ChangeQuality::Reflect(Platform::Reflector& r)
{
    r.Field("settingLevel", &ChangeQuality::settingLevel);
    r.Field("TerrainQuality", &ChangeQuality::TerrainQuality);
    r.Method("ChangeQualityEvent", &ChangeQuality::ChangeQualityEvent);
    r.Method("QualityChangeHandler", &ChangeQuality::QualityChangeHandler);
}

WISTMOOR_REGISTER_COMPONENT(ChangeQuality);

} // namespace Wistmoor

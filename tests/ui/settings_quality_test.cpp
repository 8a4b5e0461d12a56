#include "platform/engine/application.h"
#include "platform/render/terrain.h"
#include "platform/ui/selectable.h"
#include "support/test_world.h"
#include "ui/change_quality.h"
#include "ui/slider_setter.h"
#include "ui/terrain_quality.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// An options menu with quality buttons for levels 0, 2 and 5 (the first on an inactive panel) and two terrains.
struct QualityMenu
{
    TestWorld w;
    std::map<int, Button*> buttons;
    Terrain* terrains[2] = {};

    explicit QualityMenu(int storedQuality)
    {
        w.preferences().SetInt("Quality", storedQuality);
        auto button = [](int level)
        {
            const std::string id = "q" + std::to_string(level);
            return R"({ "id": ")" + id + R"(", "name": "Quality)" + std::to_string(level) +
                   R"(", "components": [
                { "type": "Button", "onClick": [ { "target": "obj:)" +
                   id + R"(/ChangeQuality", "call": "ChangeQualityEvent" } ] },
                { "type": "ChangeQuality", "settingLevel": )" +
                   std::to_string(level) + R"(, "TerrainQuality": "obj:terrainQuality" } ] })";
        };
        const auto r = w.LoadScene(R"({ "name": "Options", "objects": [
            { "id": "panel", "name": "Panel", "active": false, "children": [ )" +
                                   button(0) + R"( ] },
            )" + button(2) + ",\n" +
                                   button(5) +
                                   R"(,
            { "id": "t1", "name": "Meadow", "components": [ { "type": "Terrain" } ] },
            { "id": "t2", "name": "Hill", "components": [ { "type": "Terrain" } ] },
            { "id": "terrainQuality", "name": "TerrainQuality",
              "components": [ { "type": "TerrainQuality", "terrains": ["obj:t1", "obj:t2", null] } ] } ] })");
        EXPECT_TRUE(r.ok) << r.error;
        for (ChangeQuality* q : w.scene().FindObjectsOfType<ChangeQuality>(true))
        {
            buttons[q->settingLevel] = q->GetComponent<Button>();
        }
        int i = 0;
        for (Terrain* t : w.scene().FindObjectsOfType<Terrain>())
        {
            terrains[i++] = t;
        }
        w.scene().FindById("panel")->SetActive(true);
        w.StepFrames(1);
    }

    void ExpectOnlyUnusable(int level)
    {
        for (auto [l, b] : buttons)
        {
            SCOPED_TRACE(l);
            EXPECT_EQ(b->interactable, l != level);
        }
    }

    void ExpectTreesDrawn(bool drawn)
    {
        EXPECT_EQ(terrains[0]->drawTreesAndFoliage, drawn);
        EXPECT_EQ(terrains[1]->drawTreesAndFoliage, drawn);
    }
};

} // namespace

TEST(ChangeQuality, OnlyTheButtonOfTheStoredLevelIsUnusableOnCreation)
{
    QualityMenu m(5);
    m.ExpectOnlyUnusable(5);
    m.ExpectTreesDrawn(true);
}

TEST(ChangeQuality, PressingAButtonSetsStoresAndShowsTheLevelAndTheTerrainsFollow)
{
    QualityMenu m(5);
    m.w.engine().quality().SetQualityLevel(5, false);

    m.buttons[0]->Press();
    m.ExpectOnlyUnusable(0);
    EXPECT_EQ(m.w.engine().quality().GetQualityLevel(), 0);
    EXPECT_TRUE(m.w.engine().quality().lastChangeWasExpensive());
    EXPECT_EQ(m.w.preferences().GetInt("Quality"), 0);
    m.ExpectTreesDrawn(false);

    m.buttons[2]->Press();
    m.ExpectOnlyUnusable(2);
    EXPECT_EQ(m.w.preferences().GetInt("Quality"), 2);
    m.ExpectTreesDrawn(true);
}

TEST(TerrainQuality, TheTerrainsFollowTheLevelInUseOnTheFirstFrame)
{
    struct Case
    {
        int level;
        bool drawn;
    };

    for (const Case c : {Case{0, false}, Case{1, true}, Case{5, true}})
    {
        SCOPED_TRACE(c.level);
        TestWorld w;
        w.engine().quality().SetQualityLevel(c.level);
        Terrain& terrain = w.CreateWith<Terrain>("Meadow");
        terrain.drawTreesAndFoliage = !c.drawn;
        TerrainQuality& q = w.CreateWith<TerrainQuality>("TerrainQuality");
        q.terrains = {Ref<GameObject>(terrain.gameObject()), Ref<GameObject>(w.Create("NoTerrain"))};
        w.StepFrames(1);
        EXPECT_EQ(q._terrainComponents.size(), 1u);
        EXPECT_EQ(terrain.drawTreesAndFoliage, c.drawn);
    }
}

TEST(SliderSetter, EachSliderShowsTheStoredVolumeOfItsId)
{
    TestWorld w;
    w.preferences().SetFloat("MusicSliderSave", 7.5f);
    w.preferences().SetFloat("SFXSliderSave", 3);
    Slider* sliders[3] = {};
    Sound::SliderSetter* setters[3] = {};
    for (int id = 1; id <= 3; ++id)
    {
        GameObject& g = w.Create("Slider" + std::to_string(id));
        Slider& s = g.AddComponent<Slider>();
        s.maxValue = 10;
        s.SetValueWithoutNotify(9);
        Sound::SliderSetter& setter = g.AddComponent<Sound::SliderSetter>();
        setter.uniqueId = id;
        sliders[id - 1] = &s;
        setters[id - 1] = &setter;
    }
    w.StepFrames(1);
    EXPECT_FLOAT_EQ(sliders[0]->value(), 3);
    EXPECT_FLOAT_EQ(sliders[1]->value(), 7.5f);
    EXPECT_FLOAT_EQ(sliders[2]->value(), 9);

    for (Sound::SliderSetter* setter : setters)
    {
        setter->SetSlider(4, 1);
    }
    EXPECT_FLOAT_EQ(sliders[0]->value(), 4);
    EXPECT_FLOAT_EQ(sliders[1]->value(), 7.5f);
    EXPECT_FLOAT_EQ(sliders[2]->value(), 9);
}

TEST(SliderSetter, ASetSliderElsewhereIsUsedAndASetterWithoutSliderDoesNothing)
{
    TestWorld w;
    w.preferences().SetFloat("MusicSliderSave", 0.25f);
    Slider& slider = w.CreateWith<Slider>("MusicSlider");
    Sound::SliderSetter& setter = w.CreateWith<Sound::SliderSetter>("Setter");
    setter._thisSlider = Ref<Slider>(slider);
    setter.uniqueId = 2;
    Sound::SliderSetter& lonely = w.CreateWith<Sound::SliderSetter>("Lonely");
    lonely.uniqueId = 2;
    w.StepFrames(1);
    EXPECT_FLOAT_EQ(slider.value(), 0.25f);
    lonely.SetSlider(1);
    EXPECT_TRUE(w.log().empty());
}

} // namespace Wistmoor::Testing

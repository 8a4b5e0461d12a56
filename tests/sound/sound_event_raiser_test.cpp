/*
 * Checks how stored settings and menu actions turn into raises on channel assets, and that only
 * one sound master survives a scene change. RaiserFixture creates the channels, Load brings in the
 * scene that links them, and Raises reads the trace back in order. Because the raiser sends both
 * volumes 0.7 s after its start, the menu tests first step a full second and clear the trace,
 * which otherwise keeps growing. The last test stands apart: it uses the plain sound fixture and
 * counts playing sounds.
 */
#include "core/game_events.h"
#include "platform/engine/application.h"
#include "platform/scene/scene_manager.h"
#include "sound/sonvar_master_singleton.h"
#include "sound/sound_event_raiser.h"
#include "sound/sound_manager.h"
#include "sound_fixture.h"
#include "ui/ui_menu.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

/// A raiser linked to a channel asset for each of its fields, and the channel raises it caused, as "name" or
/// "name=value".
struct RaiserFixture
{
    TestWorld w;
    // Null until Load has run. It points into the loaded scene, so after another load it may be
    // used only if the raiser's object was kept.
    SoundEventRaiser* raiser = nullptr;

    RaiserFixture()
    {
        // The channels have to exist before Load, whose scene refers to them by these names.
        EXPECT_TRUE(w.LoadAssets(R"({ "assets": [
            { "type": "VoidEvent", "name": "NewGame" }, { "type": "VoidEvent", "name": "InMenu" },
            { "type": "VoidEvent", "name": "InHub" }, { "type": "VoidEvent", "name": "InMemory" },
            { "type": "VoidEvent", "name": "ButtonPress" },
            { "type": "FloatEvent", "name": "MusicVolume" }, { "type": "FloatEvent", "name": "SFXVolume" } ] })"));
    }

    /// Loads a scene with the raiser (and what else is given) and runs its first frame.
    void Load(const std::string& moreObjects = "")
    {
        // `moreObjects` is pasted in right behind the raiser's object, so text that isn't empty
        // must begin with a comma, as `twoMenus` does.
        const auto r = w.LoadScene(R"({ "name": "Menu", "objects": [
            { "id": "sound", "name": "Sound", "components": [ { "type": "SoundEventRaiser",
              "newGameEvent": "asset:NewGame", "inMenuEvent": "asset:InMenu", "inHubEvent": "asset:InHub",
              "inMemoryEvent": "asset:InMemory", "menuButtonPressEvent": "asset:ButtonPress",
              "musicSliderEvent": "asset:MusicVolume", "sfxSliderEvent": "asset:SFXVolume" } ] })" +
                                   moreObjects + "] }");
        ASSERT_TRUE(r.ok) << r.error;
        raiser = w.scene().FindObjectOfType<SoundEventRaiser>();
        w.StepFrames(1);
    }

    std::vector<std::string> Raises() const
    {
        std::vector<std::string> out;
        for (const TraceEntry& e : w.TraceOf("raise"))
        {
            std::string s = e.members.value("channel", std::string());
            if (e.members.contains("value"))
            {
                // The cast drops fractions: 10.0 becomes "=10" and 6.5 would become "=6". Use
                // whole numbers in tests that compare these strings.
                s += "=" + std::to_string(static_cast<int>(e.members["value"].get<float>()));
            }
            out.push_back(s);
        }
        return out;
    }
};

using Raised = std::vector<std::string>;

// The second menu starts inactive, so a lookup that covers active objects only would miss it.
const char* const twoMenus = R"(,
    { "id": "menu", "name": "Menu", "components": [ { "type": "UIMenu" } ] },
    { "id": "pause", "name": "PauseMenu", "active": false, "components": [ { "type": "UIMenu" } ] })";

} // namespace

TEST(SoundEventRaiserStart, TheFirstRunWritesTheDefaultsAndRaisesBothVolumesMusicFirstAfter0_7Seconds)
{
    RaiserFixture f;
    f.Load();
    // Read after the frame that Load ran, as the delay is counted from there.
    const float t0 = f.w.time().time();
    // At 0.02 s a frame, 34 frames are 0.68 s and the next one completes 0.7 s. The defaults are
    // written at that same moment, which is why GameRanBool is still missing here.
    f.w.StepFrames(34);
    EXPECT_TRUE(f.Raises().empty());
    EXPECT_FALSE(f.w.preferences().HasKey("GameRanBool"));
    f.w.StepFrames(1);
    EXPECT_EQ(f.Raises(), (Raised{"MusicVolume=10", "SFXVolume=10"}));
    EXPECT_NEAR(f.w.TraceOf("raise")[0].t - t0, 0.7f, 1e-3f);
    EXPECT_EQ(f.w.preferences().GetInt("GameRanBool"), 1);
    EXPECT_EQ(f.w.preferences().GetInt("Quality"), 5);
    EXPECT_EQ(f.w.preferences().GetFloat("MusicSliderSave"), 10);
    EXPECT_EQ(f.w.preferences().GetFloat("SFXSliderSave"), 10);
    // The quality level has to be applied to the engine as well as stored.
    EXPECT_EQ(f.w.engine().quality().GetQualityLevel(), 5);
}

TEST(SoundEventRaiserStart, ALaterRunKeepsTheStoredValuesAndOnlyAppliesThem)
{
    RaiserFixture f;
    // GameRanBool is what marks a later run. The values are stored before Load so that the raiser
    // finds them when its delay ends; each differs from its default (5, 10 and 10), so an
    // overwrite would show.
    f.w.preferences().SetInt("GameRanBool", 1);
    f.w.preferences().SetInt("Quality", 1);
    f.w.preferences().SetFloat("MusicSliderSave", 3);
    f.w.preferences().SetFloat("SFXSliderSave", 7);
    f.Load();
    f.w.StepSeconds(1);
    EXPECT_EQ(f.Raises(), (Raised{"MusicVolume=3", "SFXVolume=7"}));
    EXPECT_EQ(f.w.preferences().GetInt("Quality"), 1);
    EXPECT_EQ(f.w.preferences().GetFloat("MusicSliderSave"), 3);
    EXPECT_EQ(f.w.engine().quality().GetQualityLevel(), 1);
}

TEST(SoundEventRaiserMenus, EveryMenuControllerActiveOrNotRaisesTheSoundChannels)
{
    RaiserFixture f;
    f.Load(twoMenus);
    f.w.StepSeconds(1);
    f.w.ClearTrace();
    auto* menu = f.w.scene().Find("Menu")->GetComponent<UIMenu>();
    UIMenu* pause = nullptr;
    // `true` includes inactive objects. With two menus in the scene, the one that isn't `menu` is
    // the paused one.
    for (UIMenu* m : f.w.scene().FindObjectsOfType<UIMenu>(true))
    {
        pause = m != menu ? m : pause;
    }
    ASSERT_NE(pause, nullptr);

    // Each menu action is followed by an exact, ordered comparison: the specific channel comes
    // first and the button press after it.
    menu->StartGame();
    EXPECT_EQ(f.Raises(), (Raised{"NewGame", "ButtonPress"}));
    f.w.ClearTrace();
    pause->PauseGame(true);
    EXPECT_EQ(f.Raises(), (Raised{"InMenu", "ButtonPress"}));
    f.w.ClearTrace();
    pause->PauseGame(false);
    EXPECT_EQ(f.Raises(), (Raised{"ButtonPress"})) << "resuming raises no in-menu channel";
    f.w.ClearTrace();
    // Moving a slider raises only its volume channel, with no button press, and stores the new
    // value at once.
    menu->ChangeMusicSlider(6);
    menu->ChangeSFXSlider(2);
    EXPECT_EQ(f.Raises(), (Raised{"MusicVolume=6", "SFXVolume=2"}));
    EXPECT_EQ(f.w.preferences().GetFloat("MusicSliderSave"), 6);
    EXPECT_EQ(f.w.preferences().GetFloat("SFXSliderSave"), 2);
    f.w.ClearTrace();
    // Three calls give two raises, because InMenuEvent raises nothing when given false. That
    // matches the resume case above, where only the button press was seen.
    f.raiser->InHubEvent();
    f.raiser->InMemoryEvent();
    f.raiser->InMenuEvent(false);
    EXPECT_EQ(f.Raises(), (Raised{"InHub", "InMemory"}));
}

TEST(SoundEventRaiserMenus, AMenuKeptAcrossSceneLoadsRaisesEachChannelOnce)
{
    RaiserFixture f;
    f.Load(R"(, { "id": "menu", "name": "Menu", "keepAcrossLoads": true, "components": [ { "type": "UIMenu" } ] })");
    f.w.StepSeconds(1);
    // The raiser stays too, on an object of its own kept across loads.
    f.w.engine().sceneManager().KeepAcrossLoads(f.raiser->gameObject());
    // The menu and the raiser both live through these two loads. If they were linked again at each
    // load on top of the old link, the single press below would raise ButtonPress several times.
    for (int load = 0; load < 2; ++load)
    {
        ASSERT_TRUE(f.w.LoadScene(R"({ "name": "Level", "objects": [ { "name": "Ground" } ] })").ok);
        f.w.StepFrames(1);
    }
    f.w.ClearTrace();
    f.w.scene().Find("Menu")->GetComponent<UIMenu>()->MenuButtonPress();
    EXPECT_EQ(f.Raises(), (Raised{"ButtonPress"}));
}

TEST(SoundEventRaiserMenus, AMenuThatOutlivesTheRaiserStillWorksAndRaisesNothing)
{
    RaiserFixture f;
    f.Load(R"(, { "id": "menu", "name": "Menu", "keepAcrossLoads": true, "components": [ { "type": "UIMenu" } ] })");
    f.w.StepSeconds(1);
    // The raiser's object isn't marked to be kept, so this load removes it while the menu stays.
    ASSERT_TRUE(f.w.LoadScene(R"({ "name": "Level", "objects": [] })").ok);
    f.w.StepFrames(1);
    f.w.ClearTrace();
    f.w.scene().Find("Menu")->GetComponent<UIMenu>()->PauseGame(true);
    EXPECT_TRUE(f.Raises().empty());
    // Pausing must still stop the clock when there is no raiser left to hear about it.
    EXPECT_EQ(f.w.time().timeScale(), 0);
}

TEST(SonvarMaster, ASecondMasterObjectRemovesItselfAndTheFirstKeepsPlaying)
{
    SoundFixture f;
    // Both "%s" marks are filled by text replacement, not by printf. The scene's name goes in
    // first, then the object's.
    const char* const sceneWithMaster = R"({ "name": "%s", "objects": [
        { "id": "master", "name": "%s", "tag": "Sonvar_Master", "keepAcrossLoads": true, "components": [
          { "type": "SonvarMasterSingleton" },
          { "type": "SoundManager", "soundEvents": [ { "triggerTypeSelector": "Start", "sonvarEvent": "Hum" } ] } ] } ] })";
    auto sceneText = [&](const std::string& scene, const std::string& object)
    {
        std::string text = sceneWithMaster;
        // `find` returns the first mark left, so the order of these two calls decides which name
        // lands where.
        text.replace(text.find("%s"), 2, scene);
        text.replace(text.find("%s"), 2, object);
        return text;
    };
    ASSERT_TRUE(f.w.LoadScene(sceneText("First", "FirstMaster")).ok);
    f.w.StepFrames(1);
    GameObject* first = f.w.scene().FindWithTag("Sonvar_Master");
    ASSERT_NE(first, nullptr);
    // The Start trigger has played Hum by now, which gives the later count something to compare
    // with.
    ASSERT_EQ(f.audio().playingCount(), 1);

    ASSERT_TRUE(f.w.LoadScene(sceneText("Second", "SecondMaster")).ok);
    // By the end of these two frames the newcomer must be gone both from the tag lookup and from
    // the lookup by name.
    f.w.StepFrames(2);
    const auto masters = f.w.scene().FindGameObjectsWithTag("Sonvar_Master");
    ASSERT_EQ(masters.size(), 1u);
    // The pointers are compared because a tag alone couldn't tell the first master from a
    // replacement.
    EXPECT_EQ(masters[0], first);
    EXPECT_EQ(f.w.scene().Find("SecondMaster"), nullptr);
    EXPECT_EQ(f.audio().playingCount(), 1);
    EXPECT_EQ(f.PostedOn(), (std::vector<std::string>{"FirstMaster"})) << "the newcomer never started its sounds";
}

} // namespace Wistmoor::Testing

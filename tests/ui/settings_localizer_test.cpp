#include "platform/input/input.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "support/test_world.h"
#include "ui/localizer.h"
#include "ui/ui_menu.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

const Color white(1, 1, 1, 1);
const Color grey(0.5f, 0.5f, 0.5f, 1);

/// A menu, an inactive pause menu, one text and the three language buttons (English, Danish, Hungarian).
struct LanguageMenu
{
    TestWorld w;
    UIMenu* menu = nullptr;
    UIMenu* pauseMenu = nullptr;
    Text* title = nullptr;
    Button* buttons[3] = {};
    Text* buttonTexts[3] = {};

    explicit LanguageMenu(std::vector<std::string> titleTexts = {"Play", "Spil", "Játék"})
    {
        menu = &w.CreateWith<UIMenu>("Menu");
        pauseMenu = &w.CreateWith<UIMenu>("PauseMenu");
        pauseMenu->gameObject().SetActive(false);

        GameObject& t = w.Create("Title");
        title = &t.AddComponent<Text>();
        t.AddComponent<Localizer>()._localizedTexts = std::move(titleTexts);

        const char* names[3] = {"EnglishBtn", "DanishBtn", "HungarianBtn"};
        for (int i = 0; i < 3; ++i)
        {
            GameObject& b = w.Create(names[i]);
            buttons[i] = &b.AddComponent<Button>();
            GameObject& label = w.Create("Label", &b.transform());
            buttonTexts[i] = &label.AddComponent<Text>();
            Localizer& l = b.AddComponent<Localizer>();
            l._localizedTexts = {"English", "Engelsk", "Angol"};
            l.languageButtonIndex = i + 1;
        }
    }

    void ExpectMarked(int language)
    {
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(buttons[i]->interactable, i != language);
            EXPECT_EQ(buttonTexts[i]->color, i == language ? white : grey);
        }
    }
};

} // namespace

TEST(Localizer, WithoutAStoredLanguageEveryTextShowsEnglishOnItsFirstFrame)
{
    LanguageMenu m;
    m.w.StepFrames(1);
    EXPECT_EQ(m.title->text, "Play");
    EXPECT_EQ(m.buttonTexts[1]->text, "English");
    m.ExpectMarked(0);
    EXPECT_TRUE(m.w.log().empty());
}

TEST(Localizer, TheStoredLanguageIsAppliedOnTheFirstFrame)
{
    LanguageMenu m;
    m.w.preferences().SetInt("Language", 2);
    m.w.StepFrames(1);
    EXPECT_EQ(m.title->text, "Játék");
    m.ExpectMarked(2);
}

TEST(Localizer, ChangingTheLanguageOnAnyMenuRewritesTextsAndMarksOnlyTheChosenButton)
{
    LanguageMenu m;
    m.w.StepFrames(1);

    m.menu->ChangeLanguage(1);
    EXPECT_EQ(m.title->text, "Spil");
    EXPECT_EQ(m.buttonTexts[2]->text, "Engelsk");
    m.ExpectMarked(1);

    // The pause menu is inactive, yet every localizer listens to it as well.
    m.pauseMenu->ChangeLanguage(0);
    EXPECT_EQ(m.title->text, "Play");
    m.ExpectMarked(0);
}

TEST(Localizer, ALanguageWithoutTextFallsBackToEnglishAndNamesTheLanguage)
{
    struct Case
    {
        std::vector<std::string> texts;
        int language;
        const char* languageName;
        const char* name;
    };

    for (const Case& c : {Case{{"Play", "Spil", "   "}, 2, "Hungarian", "only spaces"},
                          Case{{"Play", "", "Játék"}, 1, "Danish", "empty"},
                          Case{{"Play", "Spil", " \t\n"}, 2, "Hungarian", "tabs and line breaks"},
                          Case{{"Play"}, 1, "Danish", "missing entry"}})
    {
        SCOPED_TRACE(c.name);
        LanguageMenu m(c.texts);
        m.w.StepFrames(1);
        m.menu->ChangeLanguage(c.language);
        EXPECT_EQ(m.title->text, "Play");
        EXPECT_EQ(m.w.CountLog(LogType::Error,
                               std::string("Language was changed to ") + c.languageName +
                                   ", but object Title does not have any text in it's localizer for that language!\n"
                                   "Writing the content of default language text in it's container..."),
                  1);
        EXPECT_EQ(m.w.log().size(), 1u);
    }
}

TEST(Localizer, TextIsWrittenWithItsLeadingAndTrailingSpaces)
{
    LanguageMenu m({"  Play ", " Spil"});
    m.w.StepFrames(1);
    EXPECT_EQ(m.title->text, "  Play ");
    m.menu->ChangeLanguage(1);
    EXPECT_EQ(m.title->text, " Spil");
}

TEST(Localizer, ATextElementIsFoundOnTheObjectOrAsItsOnlyActiveChild)
{
    TestWorld w;
    GameObject& parent = w.Create("Panel");
    GameObject& label = w.Create("Label", &parent.transform());
    Text& text = label.AddComponent<Text>();
    GameObject& hidden = w.Create("Hidden", &parent.transform());
    hidden.AddComponent<Text>();
    hidden.SetActive(false);
    Localizer& l = parent.AddComponent<Localizer>();
    l._localizedTexts = {"Options"};
    w.StepFrames(1);
    EXPECT_EQ(l._textElement.get(), &text);
    EXPECT_EQ(text.text, "Options");
    EXPECT_TRUE(w.log().empty());
}

TEST(Localizer, TwoChildTextsAreReportedOnCreationAndTheButtonIsStillMarked)
{
    TestWorld w;
    UIMenu& menu = w.CreateWith<UIMenu>("Menu");
    GameObject& b = w.Create("DanishBtn");
    Button& button = b.AddComponent<Button>();
    Text& first = w.Create("A", &b.transform()).AddComponent<Text>();
    w.Create("B", &b.transform()).AddComponent<Text>();
    Localizer& l = b.AddComponent<Localizer>();
    l._localizedTexts = {"Danish"};
    l.languageButtonIndex = 2;

    const std::string moreThanOne = "More than 1 of Localizer object DanishBtn's children have text components on them!"
                                    "\nAssign each individual text object with it's own localizer script, so the "
                                    "desired text is assigned to the appropriate object.";
    const std::string none =
        "No text elements were found on or as children of DanishBtn, which has a localizer script on it!";
    EXPECT_EQ(w.CountLog(LogType::Error, moreThanOne), 1);
    EXPECT_EQ(w.CountLog(LogType::Error, none), 0);

    w.StepFrames(1);
    EXPECT_EQ(w.CountLog(LogType::Error, none), 1);
    menu.ChangeLanguage(1);
    EXPECT_EQ(w.CountLog(LogType::Error, none), 2);
    EXPECT_FALSE(button.interactable);
    EXPECT_EQ(first.text, "");
    menu.ChangeLanguage(0);
    EXPECT_TRUE(button.interactable);
}

TEST(Localizer, AnObjectWithoutAnyTextIsReportedOnCreation)
{
    TestWorld w;
    w.CreateWith<Localizer>("Empty");
    EXPECT_EQ(w.CountLog(LogType::Error,
                         "No text elements were found on or as children of Empty, which has a localizer script on it!"),
              1);
}

TEST(Localizer, AHintSaysTheBindingsOfTheDeviceLastUsedInTheLanguageInUse)
{
    LanguageMenu m;
    GameObject& hint = m.w.Create("HintJump");
    Text& text = hint.AddComponent<Text>();
    Localizer& l = hint.AddComponent<Localizer>();
    l._localizedTexts = {"Tap to jump", "Tryk for at hoppe", "Koppints"};
    l._keyboardTexts = {"Space jumps", "Mellemrum hopper", "Szóköz"};
    l._gamepadTexts = {"A jumps", "A hopper", "A gomb"};
    Input& input = *m.w.engine().GetSystem<Input>();
    m.w.StepFrames(1);
    EXPECT_EQ(text.text, "Tap to jump");

    input.QueueDevice(InputDevice::Keyboard);
    m.w.StepFrames(1);
    EXPECT_EQ(text.text, "Space jumps");
    EXPECT_EQ(m.title->text, "Play") << "a text without device texts serves every device";
    m.menu->ChangeLanguage(1);
    EXPECT_EQ(text.text, "Mellemrum hopper");

    // Changed while the hint was hidden: it shows the pad's text in its first frame back.
    hint.SetActive(false);
    input.QueueDevice(InputDevice::Gamepad);
    m.w.StepFrames(1);
    hint.SetActive(true);
    EXPECT_EQ(text.text, "A hopper");

    input.QueueDevice(InputDevice::Touch);
    m.w.StepFrames(1);
    EXPECT_EQ(text.text, "Tryk for at hoppe");
}

} // namespace Wistmoor::Testing

/*
 * Writes the entry for the current language into a text element, choosing among three lists by the
 * player's last input device. Awake finds the element and an optional button, then Start applies
 * the stored language and subscribes to the menus. LanguageChanged records the index that
 * WriteText reads, so OnEnable and Update can rewrite the text for another device without knowing
 * the language themselves.
 */
#include "ui/localizer.h"

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/input/input.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/services/preferences.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "ui/ui_menu.h"

#include <cstddef>

namespace Wistmoor
{

namespace
{

// An empty string counts as white space, since no character fails the test. WriteText thus treats
// empty and blank entries alike as missing.
bool IsWhiteSpace(const std::string& text)
{
    for (char c : text)
    {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
        {
            return false;
        }
    }
    return true;
}

} // namespace

const std::vector<std::string> Localizer::languages = {"English", "Danish", "Hungarian"};

void Localizer::Awake()
{
    if (Platform::Text* own = GetComponent<Platform::Text>())
    {
        _textElement = Platform::Ref<Platform::Text>(own);
    }
    else
    {
        // This object has none of its own, so every text found below is a descendant's.
        const std::vector<Platform::Text*> found = gameObject().GetComponentsInChildren<Platform::Text>(false);
        // Only a single candidate is accepted. With several, the element stays unset and each
        // later LanguageChanged logs that none was found.
        if (found.size() == 1)
        {
            _textElement = Platform::Ref<Platform::Text>(found.front());
        }
        else if (found.empty())
        {
            LogNoTextElement();
        }
        else
        {
            Platform::Log::Error("More than 1 of Localizer object " + name() +
                                 "'s children have text components on them!\nAssign each individual text object with "
                                 "it's own localizer script, so the desired text is assigned to the appropriate "
                                 "object.");
        }
    }
    if (Platform::Button* button = GetComponent<Platform::Button>())
    {
        _thisBtn = Platform::Ref<Platform::Button>(button);
    }
}

void Localizer::Start()
{
    // Until this is set, OnEnable must not write, because _language still holds its initial 0
    // rather than the stored language.
    _started = true;
    LanguageChanged(engine().preferences().GetInt("Language"));
    for (UIMenu* menu : scene().FindObjectsOfType<UIMenu>(true))
    {
        // A menu kept across loads outlives this text; its handler then does nothing.
        menu->languageChangeEvent.Add(
            [self = Platform::Ref<Localizer>(this)](int languageIndex)
            {
                if (Localizer* l = self.get())
                {
                    l->LanguageChanged(languageIndex);
                }
            });
    }
}

void Localizer::LanguageChanged(int languageIndex)
{
    // Has to be set before WriteText, which takes the language from this field.
    _language = languageIndex;
    Platform::Text* text = _textElement.get();
    if (Platform::Button* button = _thisBtn.get(); button != nullptr && languageButtonIndex >= 1)
    {
        // Button numbers are one higher than language indices, since 0 means no language button.
        // For languageIndex 1 the button numbered 2 matches: it is disabled and its text turns
        // white, while the others stay pressable and grey.
        const bool inUse = languageButtonIndex == languageIndex + 1;
        button->interactable = !inUse;
        if (text != nullptr)
        {
            text->color = inUse ? Platform::Color(1, 1, 1, 1) : Platform::Color(0.5f, 0.5f, 0.5f, 1);
        }
    }
    // Checked after the button is marked, so a language button without a text still shows its
    // state.
    if (text == nullptr)
    {
        LogNoTextElement();
        return;
    }
    WriteText();
}

const std::vector<std::string>& Localizer::TextsForDevice() const
{
    const Platform::Input* input = engine().GetSystem<Platform::Input>();
    // Without an input system the device counts as touch, which leads to the general texts.
    const Platform::InputDevice device = input != nullptr ? input->lastDevice() : Platform::InputDevice::Touch;
    // The choice is made for a whole list, not per entry. A keyboard list that lacks the current
    // language falls back to its own first entry in WriteText, not to _localizedTexts.
    if (device == Platform::InputDevice::Keyboard && !_keyboardTexts.empty())
    {
        return _keyboardTexts;
    }
    if (device == Platform::InputDevice::Gamepad && !_gamepadTexts.empty())
    {
        return _gamepadTexts;
    }
    return _localizedTexts;
}

void Localizer::WriteText()
{
    Platform::Text* text = _textElement.get();
    if (text == nullptr)
    {
        return;
    }
    const std::vector<std::string>& texts = TextsForDevice();
    const int languageIndex = _language;
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // number. With two texts, index 2 has no entry: the first text is written and the error names
    // Hungarian.
    const bool hasEntry = languageIndex >= 0 && static_cast<std::size_t>(languageIndex) < texts.size();
    if (hasEntry && !IsWhiteSpace(texts[static_cast<std::size_t>(languageIndex)]))
    {
        // Written as stored: leading and trailing spaces are part of the layout.
        text->text = texts[static_cast<std::size_t>(languageIndex)];
        return;
    }
    // Calling front() on an empty vector is undefined, so an empty list writes an empty string.
    text->text = texts.empty() ? std::string() : texts.front();
    // Separate from the check above, as the name list and the text list can differ in length. An
    // index of 5 appears in the message as the number itself.
    const bool named = languageIndex >= 0 && static_cast<std::size_t>(languageIndex) < languages.size();
    const std::string language =
        named ? languages[static_cast<std::size_t>(languageIndex)] : std::to_string(languageIndex);
    Platform::Log::Error("Language was changed to " + language + ", but object " + name() +
                         " does not have any text in it's localizer for that language!\nWriting the content of "
                         "default language text in it's container...");
}

void Localizer::OnEnable()
{
    // Without device lists the text depends on the language alone, so showing the object again
    // needs no rewrite.
    if (_started && (!_keyboardTexts.empty() || !_gamepadTexts.empty()))
    {
        WriteText();
    }
}

void Localizer::Update()
{
    // Leaves early for plain texts, which spares them the device lookup on every frame.
    if (_keyboardTexts.empty() && _gamepadTexts.empty())
    {
        return;
    }
    const Platform::Input* input = engine().GetSystem<Platform::Input>();
    const int device = input != nullptr ? static_cast<int>(input->lastDevice()) : 0;
    // Writes only on a change. Start does not set _device, so a first device whose value is not 0
    // causes one more write here.
    if (device != _device)
    {
        _device = device;
        WriteText();
    }
}

void Localizer::LogNoTextElement() const
{
    Platform::Log::Error("No text elements were found on or as children of " + name() +
                         ", which has a localizer script on it!");
}

void Localizer::Reflect(Platform::Reflector& r)
{
    // _language, _device and _started are left out: they are run-time state that starts afresh
    // with each object.
    r.Field("_localizedTexts", &Localizer::_localizedTexts);
    r.Field("_keyboardTexts", &Localizer::_keyboardTexts);
    r.Field("_gamepadTexts", &Localizer::_gamepadTexts);
    r.Field("languageButtonIndex", &Localizer::languageButtonIndex);
    r.Method("LanguageChanged", &Localizer::LanguageChanged);
}

WISTMOOR_REGISTER_COMPONENT(Localizer);

} // namespace Wistmoor

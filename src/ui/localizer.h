#pragma once

#include "platform/core/object.h"
#include "platform/scene/component.h"

#include <string>
#include <vector>

namespace Wistmoor
{

namespace Platform
{
class Button;
class Reflector;
class Text;
} // namespace Platform

/// Holds one text element's text once per language and writes the text of the language in use; on a language
/// button it also marks whether that button's language is the one in use. A hint may hold texts for players on a
/// keyboard or a game controller too; the one for the device of the player's last input is shown.
class Localizer : public Platform::Component
{
public:
    /// The button on this object, if there is one; found on creation.
    Platform::Ref<Platform::Button> _thisBtn;
    /// The text element this localizer writes; found on creation.
    Platform::Ref<Platform::Text> _textElement;
    /// Language names by index (0 English, 1 Danish, 2 Hungarian), for messages.
    static const std::vector<std::string> languages;
    /// The text for each language index; entry 0 is the default-language text.
    std::vector<std::string> _localizedTexts;
    /// The texts for each language while the last input came from a keyboard, or a game controller; empty: the
    /// texts above serve every device.
    std::vector<std::string> _keyboardTexts;
    std::vector<std::string> _gamepadTexts;
    /// 0: not a language button; n > 0: the button that selects language n - 1.
    int languageButtonIndex = 0;

    /// Finds the text element (on this object, or the one among its active descendants) and the button.
    void Awake() override;

    /// Applies the stored "Language", then follows the language changes of every menu controller.
    void Start() override;

    /// Marks a language button and writes the text of `languageIndex` (0..2), or entry 0 when it has none.
    void LanguageChanged(int languageIndex);

    /// A hint shown again may have been hidden while the player changed devices.
    void OnEnable() override;

    /// Follows the device of the player's last input, for hints with texts per device.
    void Update() override;

    static void Reflect(Platform::Reflector& r);

private:
    /// The texts for the device of the player's last input.
    const std::vector<std::string>& TextsForDevice() const;
    void WriteText();
    void LogNoTextElement() const;

    int _language = 0;
    int _device = 0;
    bool _started = false;
};

} // namespace Wistmoor

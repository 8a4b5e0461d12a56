#pragma once

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/scene/component.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace Wistmoor::Platform
{
class InputField;
class Reflector;
class Text;
} // namespace Wistmoor::Platform

namespace Wistmoor::SaveLoadSystem
{
class SaveLoadManager;
class SavePointManager;
} // namespace Wistmoor::SaveLoadSystem

namespace Wistmoor::DevelopmentTools
{

/// The testers' panel: shows the log and the frame rate, pauses, teleports to save points, opens levels, switches
/// saving off and marks the saved game as absent. The menus' cheat-mode control toggles it.
class DevelopmentTool : public Platform::Component
{
public:
    /// Log entries kept for the view; older ones are dropped first.
    static constexpr std::size_t maxLogEntries = 1000;

    /// The level's coordinator; searched for on creation when not set.
    Platform::Ref<SaveLoadSystem::SavePointManager> thisSavePointManager;
    /// Where the tester types a save-point number and a build index.
    Platform::Ref<Platform::InputField> goToSavePointNum;
    Platform::Ref<Platform::InputField> goToLevelNum;
    /// Shown when the level has no coordinator.
    Platform::Ref<Platform::Text> warningText;
    /// The panel, shown and hidden as a whole.
    Platform::Ref<Platform::GameObject> mainPanel;
    /// The log view and the frame-rate line, refreshed every 1.5 s while the panel is on.
    Platform::Ref<Platform::Text> debugText;
    Platform::Ref<Platform::Text> fpsText;

    /// Logs "Debug Mode Active" and switches the panel on or off.
    void ToggleDevelopmentToolPanel();

    /// Shows the panel, or hides it and resumes game time; nothing without `mainPanel`.
    void SetDevelopmentToolPanel(bool active);

    /// Time scale 0 when true, 1 otherwise.
    void PauseGame(bool pause);

    /// Teleports the player to the save point whose number (from 1) is typed in `goToSavePointNum`.
    void TeleportToSavePoint();

    /// Resumes game time and opens the level whose build index is typed in `goToLevelNum`.
    void goToLevel();

    /// Switches saving off at the level's save points.
    void DisableSaving();

    /// Marks the saved game as absent ("previousGame" = 0); the records stay.
    void DeleteSaveFile();

    /// Receives every log message: appends "\n [Level] : message", and for exceptions "\n" + the stack trace.
    void Log(const std::string& logString, const std::string& stackTrace, Platform::LogType type);

    /// The refresh timer: puts the log and "FPS: n" into their text elements while the panel is on.
    void CustomUpdate();

    bool devToolActive() const { return _devToolActive; }

    std::int32_t fps() const { return _fps; }

    /// The kept entries joined in order.
    const std::string& logText() const { return _dLog; }

    std::size_t logEntryCount() const { return _dLogQueue.size(); }

    DevelopmentTool();
    ~DevelopmentTool() override;

    void Awake() override;

    void Start() override;

    void OnEnable() override;

    void OnDisable() override;

    void Update() override;

    static void Reflect(Platform::Reflector& r);

private:
    void Append(std::string entry);
    /// A whole number from a field, or an error in the log naming the field's text.
    bool ReadNumber(const Platform::InputField& field, int& number) const;

    std::int32_t _fps = 0;
    bool _devToolActive = false;
    std::string _dLog;
    std::deque<std::string> _dLogQueue;
    int _logHook = 0;
    std::unique_ptr<SaveLoadSystem::SaveLoadManager> _saveLoadManager;
};

} // namespace Wistmoor::DevelopmentTools

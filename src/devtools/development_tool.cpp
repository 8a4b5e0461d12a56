/*
 * Runs the testers' panel on two paths that meet in the text elements and the flag
 * `_devToolActive`. Log messages arrive through a hook held while the component is enabled and
 * collect in `_dLog`, whether or not the panel is on. Update measures the frame rate, and the
 * CustomUpdate timer copies both to the screen, but only while the flag is set. Awake creates the
 * save/load manager that goToLevel uses and looks up the coordinator that the save-point controls
 * use; those controls do nothing when their objects are absent.
 */
#include "devtools/development_tool.h"

#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/scene/scene.h"
#include "platform/services/preferences.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "save/save_load_manager.h"
#include "save/save_point_manager.h"
#include "ui/ui_menu.h"

namespace Wistmoor::DevelopmentTools
{

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// SaveLoadManager type, which the header only declares.
DevelopmentTool::DevelopmentTool() = default;

DevelopmentTool::~DevelopmentTool()
{
    // The hook's lambda captures `this`, so it must not outlive the component, even if OnDisable
    // has not run.
    if (_logHook != 0)
    {
        Platform::Log::RemoveHook(_logHook);
    }
}

void DevelopmentTool::Awake()
{
    _saveLoadManager = std::make_unique<SaveLoadSystem::SaveLoadManager>(engine());
    if (!thisSavePointManager)
    {
        thisSavePointManager = scene().FindObjectOfType<SaveLoadSystem::SavePointManager>();
        if (!thisSavePointManager && warningText)
        {
            warningText->gameObject().SetActive(true);
        }
    }
    // Brings the flag in line with a panel that is already showing, so the first toggle hides it
    // instead of showing it again.
    if (mainPanel && mainPanel->activeSelf())
    {
        _devToolActive = true;
    }
    // Runs 1.0 s after this call, then at 2.5 s, 4.0 s and so on.
    Repeat("CustomUpdate", 1.0f, 1.5f, [this] { CustomUpdate(); });
}

void DevelopmentTool::Start()
{
    for (UIMenu* menu : scene().FindObjectsOfType<UIMenu>(true))
    {
        // A menu kept across scene loads outlives this panel: the handler checks that it is still there.
        Platform::Ref<DevelopmentTool> self(this);
        menu->cheatModeEvent.Add(
            [self]
            {
                if (DevelopmentTool* tool = self.get())
                {
                    tool->ToggleDevelopmentToolPanel();
                }
            });
    }
}

void DevelopmentTool::OnEnable()
{
    // An id of 0 means no hook is held. Without this check a second hook would enter every message
    // twice.
    if (_logHook == 0)
    {
        _logHook = Platform::Log::AddHook([this](const std::string& message, const std::string& stackTrace,
                                                 Platform::LogType type) { Log(message, stackTrace, type); });
    }
}

void DevelopmentTool::OnDisable()
{
    if (_logHook != 0)
    {
        Platform::Log::RemoveHook(_logHook);
        // Back to 0 so that the next OnEnable adds a hook again and the destructor does not remove
        // this one twice.
        _logHook = 0;
    }
}

void DevelopmentTool::Update()
{
    if (!_devToolActive)
    {
        return;
    }
    // Frames are counted in real time, so that the counter still reads while the panel has paused the game.
    const float elapsed = time().unscaledDeltaTime();
    // A zero frame time would make the quotient infinite, which has no int value, so the last
    // reading stays. The cast truncates: 0.016 s gives 62.5, stored as 62.
    if (elapsed > 0)
    {
        _fps = static_cast<std::int32_t>(1.0f / elapsed);
    }
}

//--- The log view.

void DevelopmentTool::Log(const std::string& logString, const std::string& stackTrace, Platform::LogType type)
{
    Append("\n [" + std::string(Platform::LogTypeName(type)) + "] : " + logString);
    if (type == Platform::LogType::Exception)
    {
        Append("\n" + stackTrace);
    }
}

void DevelopmentTool::Append(std::string entry)
{
    // The text grows by the new entry and loses the oldest beyond the cap, so a message costs the same however
    // long the session has run.
    _dLog += entry;
    // The move comes after the entry was added to `_dLog`, since it may leave `entry` empty.
    _dLogQueue.push_back(std::move(entry));
    while (_dLogQueue.size() > maxLogEntries)
    {
        // `_dLog` is exactly the queued entries joined in order, so the front entry's length is
        // the length of the text to cut. The cut must precede pop_front, which destroys that
        // entry. With the cap at 1000, entry 1001 pushes out the first.
        _dLog.erase(0, _dLogQueue.front().size());
        _dLogQueue.pop_front();
    }
}

void DevelopmentTool::CustomUpdate()
{
    if (!_devToolActive)
    {
        return;
    }
    if (Platform::Text* text = debugText.get())
    {
        text->SetText(_dLog);
    }
    if (Platform::Text* text = fpsText.get())
    {
        text->SetText("FPS: " + std::to_string(_fps));
    }
}

//--- The panel's controls.

void DevelopmentTool::ToggleDevelopmentToolPanel()
{
    Platform::Log::Info("Debug Mode Active");
    // The flag flips even without a `mainPanel`; the log and frame-rate texts depend on the flag,
    // not on the panel object.
    _devToolActive = !_devToolActive;
    SetDevelopmentToolPanel(_devToolActive);
}

void DevelopmentTool::SetDevelopmentToolPanel(bool active)
{
    Platform::GameObject* panel = mainPanel.get();
    if (panel == nullptr)
    {
        return;
    }
    if (!active)
    {
        // Hiding the panel never leaves the game paused by it.
        time().SetTimeScale(1);
    }
    panel->SetActive(active);
}

void DevelopmentTool::PauseGame(bool pause)
{
    time().SetTimeScale(pause ? 0.0f : 1.0f);
}

bool DevelopmentTool::ReadNumber(const Platform::InputField& field, int& number) const
{
    // On failure `number` stays unchanged, and callers act only when the result is true.
    const std::optional<int> read = field.ReadInt();
    if (!read)
    {
        Platform::Log::Error("DevelopmentTool: '" + field.text + "' in " + field.name() + " is not a whole number");
        return false;
    }
    number = *read;
    return true;
}

void DevelopmentTool::TeleportToSavePoint()
{
    SaveLoadSystem::SavePointManager* manager = thisSavePointManager.get();
    if (!goToSavePointNum || manager == nullptr)
    {
        return;
    }
    int number = 0;
    if (ReadNumber(*goToSavePointNum, number))
    {
        manager->TeleportToSavePoint(number);
    }
}

void DevelopmentTool::goToLevel()
{
    if (!goToLevelNum)
    {
        return;
    }
    // Game time resumes before the number is read, so it runs again even when the field holds no
    // whole number.
    time().SetTimeScale(1);
    int buildIndex = 0;
    if (ReadNumber(*goToLevelNum, buildIndex) && _saveLoadManager)
    {
        _saveLoadManager->OpenLevel(buildIndex);
    }
}

void DevelopmentTool::DisableSaving()
{
    if (SaveLoadSystem::SavePointManager* manager = thisSavePointManager.get())
    {
        manager->DisableSavingOnSavePoints();
    }
}

void DevelopmentTool::DeleteSaveFile()
{
    engine().preferences().SetInt("previousGame", 0);
}

void DevelopmentTool::Reflect(Platform::Reflector& r)
{
    r.Field("thisSavePointManager", &DevelopmentTool::thisSavePointManager);
    r.Field("goToSavePointNum", &DevelopmentTool::goToSavePointNum);
    r.Field("goToLevelNum", &DevelopmentTool::goToLevelNum);
    r.Field("warningText", &DevelopmentTool::warningText);
    r.Field("mainPanel", &DevelopmentTool::mainPanel);
    r.Field("debugText", &DevelopmentTool::debugText);
    r.Field("fpsText", &DevelopmentTool::fpsText);
    // The registered names are string literals, separate from the C++ names: renaming a method
    // leaves its registered name as it was.
    r.Method("ToggleDevelopmentToolPanel", &DevelopmentTool::ToggleDevelopmentToolPanel);
    r.Method("SetDevelopmentToolPanel", &DevelopmentTool::SetDevelopmentToolPanel);
    r.Method("PauseGame", &DevelopmentTool::PauseGame);
    r.Method("TeleportToSavePoint", &DevelopmentTool::TeleportToSavePoint);
    r.Method("goToLevel", &DevelopmentTool::goToLevel);
    r.Method("DisableSaving", &DevelopmentTool::DisableSaving);
    r.Method("DeleteSaveFile", &DevelopmentTool::DeleteSaveFile);
    r.Method("CustomUpdate", &DevelopmentTool::CustomUpdate);
}

WISTMOOR_REGISTER_COMPONENT(DevelopmentTool);

} // namespace Wistmoor::DevelopmentTools

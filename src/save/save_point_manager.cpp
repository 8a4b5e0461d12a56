#include "save/save_point_manager.h"

#include "platform/audio/audio_engine.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/reflection/type_registry.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/services/preferences.h"
#include "platform/timeline/timeline.h"
#include "platform/ui/graphic.h"
#include "player/movement.h"
#include "save/save_point.h"
#include "sound/sound_manager.h"
#include "ui/ui_menu.h"
#include "ui/white_fade_controller.h"

#include <cstdint>

namespace Wistmoor::SaveLoadSystem
{

namespace
{

/// Runs the coordinator's first-frame work. Level events and scenery read "loadGameOnAwake" on their own first frame,
/// and enemies and interactables set themselves up there; the coordinator clears the key and restores the saved game,
/// so it has to come after all of them. Starts run in creation order, and this runner is added while the coordinator
/// wakes, after every component of the scene file was created: its Start is the last first frame of the scene.
class SavePointManagerFirstFrame : public Platform::Component
{
public:
    Platform::Ref<SavePointManager> owner;

    void Start() override
    {
        if (SavePointManager* manager = owner.get())
        {
            manager->FirstFrame();
        }
    }
};

/// The 32 bits of an audio id as the int the preference store keeps, and back.
int IdToInt(Platform::AudioId id)
{
    return static_cast<int>(static_cast<std::int32_t>(id));
}

Platform::AudioId IntToId(int value)
{
    return static_cast<Platform::AudioId>(static_cast<std::uint32_t>(value));
}

} // namespace

void SavePointManager::Awake()
{
    saveLoadManager = std::make_unique<SaveLoadManager>(engine());
    if (Platform::GameObject* ui = scene().FindWithTag("InGameUI"))
    {
        _whiteFadeCtrl = ui->GetComponent<UI::WhiteFadeController>();
    }
    if (Platform::GameObject* player = scene().FindWithTag("Player"))
    {
        _playerMovement = player->GetComponent<Movement>();
    }
    gameObject().AddComponent<SavePointManagerFirstFrame>().owner = this;
}

void SavePointManager::FirstFrame()
{
    if (_firstFrameDone)
    {
        return;
    }
    _firstFrameDone = true;
    Platform::Preferences& prefs = engine().preferences();

    if (prefs.GetInt("previousGame") == 1)
    {
        if (Platform::GameObject* button = scene().FindWithTag("ContinueBtn"))
        {
            if (auto* text = button->GetComponentInChildren<Platform::Text>(true))
            {
                text->SetColor(Platform::Color(1, 1, 1, 1));
            }
        }
    }

    // A request is for the scene it was made for: one left by a process killed while loading the saved scene
    // would restore that scene's records into this one.
    int requestedScene = -1;
    if (prefs.GetInt("loadGameOnAwake") == 1 &&
        (!prefs.TryGetInt("currentScene", requestedScene) || requestedScene != scene().buildIndex()))
    {
        Platform::Log::Info("Save/Load Manager: a request to restore the saved game of scene " +
                            std::to_string(requestedScene) + " reached scene " + std::to_string(scene().buildIndex()) +
                            "; it is dropped");
        prefs.SetInt("loadGameOnAwake", 0);
    }
    if (prefs.GetInt("loadGameOnAwake") == 1)
    {
        if (Platform::TimelinePlayer* timeline = _playableDirector.get())
        {
            timeline->SetTime(timeline->duration());
        }
        prefs.SetInt("loadGameOnAwake", 0);
        if (_mainCam && _cutSceneCam)
        {
            _mainCam->SetEnabled(true);
            _cutSceneCam->SetEnabled(false);
        }
        if (UI::WhiteFadeController* fade = _whiteFadeCtrl.get())
        {
            fade->RaiseFadeEvent();
        }
        // The audio values stay as the scene starts them on this path.
        if (saveLoadManager)
        {
            saveLoadManager->LoadGame(true);
        }
    }

    _uiMenu = nullptr;
    for (UIMenu* menu : scene().FindObjectsOfType<UIMenu>(true))
    {
        // A menu kept across scene loads outlives this coordinator: the handlers check that it is still there.
        Platform::Ref<SavePointManager> self(this);
        menu->continueGameEvent.Add(
            [self]
            {
                if (SavePointManager* manager = self.get())
                {
                    manager->Continue();
                }
            });
        menu->startGameEvent.Add(
            [self]
            {
                if (SavePointManager* manager = self.get())
                {
                    manager->NewGame();
                }
            });
        if (!_uiMenu)
        {
            _uiMenu = menu;
        }
    }
}

UIMenu* SavePointManager::uiMenu() const
{
    return _uiMenu.get();
}

//--- Saving and loading.

void SavePointManager::SaveGame()
{
    if (saveLoadManager)
    {
        saveLoadManager->SaveGame();
    }
    AudioSave();
}

void SavePointManager::SaveGame(Platform::Vector3 pos)
{
    if (saveLoadManager)
    {
        saveLoadManager->SaveGame(pos);
    }
    AudioSave();
}

void SavePointManager::LoadGame()
{
    if (saveLoadManager)
    {
        saveLoadManager->LoadGame();
    }
    AudioLoad();
}

void SavePointManager::ReleasePlayer()
{
    if (Movement* movement = _playerMovement.get())
    {
        movement->Frozen(false);
        movement->SetActive(true);
        movement->SetIsAttacked(false);
    }
}

void SavePointManager::LoadToPreviousCheckpoint()
{
    const int index = previousCheckPoint - 1;
    if (index < 0 || index >= static_cast<int>(savePoints.size()) || !savePoints[static_cast<std::size_t>(index)])
    {
        return;
    }
    if (scene().FindWithTag("Player") == nullptr)
    {
        return;
    }
    // The player goes where the saved game put them (normally the saving point), not to the point's object.
    LoadGame();
    ReleasePlayer();
}

void SavePointManager::TeleportToSavePoint(int savePointNumber)
{
    const int index = savePointNumber - 1;
    if (index < 0 || index >= static_cast<int>(savePoints.size()))
    {
        return;
    }
    Platform::GameObject* point = savePoints[static_cast<std::size_t>(index)].get();
    Platform::GameObject* player = scene().FindWithTag("Player");
    if (point == nullptr || player == nullptr)
    {
        return;
    }
    ReleasePlayer();
    player->transform().SetPosition(point->transform().position() + transform().up());
}

void SavePointManager::DisableSavingOnSavePoints()
{
    for (const Platform::Ref<Platform::GameObject>& entry : savePoints)
    {
        if (!entry)
        {
            continue;
        }
        if (auto* point = entry->GetComponent<SavePoint>())
        {
            point->savingDisabled = true;
        }
    }
}

//--- The menu's calls.

void SavePointManager::RestartStartSounds()
{
    if (Platform::GameObject* master = scene().FindWithTag("Sonvar_Master"))
    {
        if (auto* sounds = master->GetComponent<SoundManager>())
        {
            sounds->StartReset();
        }
    }
}

void SavePointManager::NewGame()
{
    const Platform::Preferences& prefs = engine().preferences();
    if (prefs.GetInt("currentScene") >= 0 && prefs.GetInt("previousGame") == 1)
    {
        RestartStartSounds();
    }
}

void SavePointManager::Continue()
{
    const Platform::Preferences& prefs = engine().preferences();
    if (prefs.GetInt("previousGame") != 1)
    {
        return;
    }
    int saved = 0;
    if (saveLoadManager && saveLoadManager->SavedSceneIndex(saved) && saved != 0)
    {
        saveLoadManager->ContinueGame();
        return;
    }
    // The saved game is in the menu's own scene, or its scene index is damaged: the menu starts the first level
    // like a new game, without loading the records.
    if (_uiMenu)
    {
        _uiMenu->StartGame();
        RestartStartSounds();
    }
}

void SavePointManager::NextLevel()
{
    if (saveLoadManager)
    {
        saveLoadManager->NextLevel();
    }
}

void SavePointManager::ResetLevel()
{
    engine().sceneManager().LoadScene(scene().buildIndex());
}

void SavePointManager::DeleteSave()
{
    engine().preferences().SetInt("previousGame", 0);
}

//--- Audio values.

void SavePointManager::AudioSave()
{
    auto* audio = engine().GetSystem<Platform::AudioEngine>();
    if (audio == nullptr)
    {
        return;
    }
    Platform::Preferences& prefs = engine().preferences();
    if (distanceToMem.IsValid())
    {
        prefs.SetFloat("distanceRTPC", audio->GetRTPCValue(distanceToMem.id));
    }
    if (ambIntensity.IsValid())
    {
        prefs.SetFloat("ambIntensRTPC", audio->GetRTPCValue(ambIntensity.id));
    }
    if (gameState.IsValid())
    {
        prefs.SetInt("gameState", IdToInt(audio->GetState(gameState.groupId)));
    }
    if (levelState.IsValid())
    {
        prefs.SetInt("levelState", IdToInt(audio->GetState(levelState.groupId)));
    }
}

void SavePointManager::AudioLoad()
{
    auto* audio = engine().GetSystem<Platform::AudioEngine>();
    if (audio == nullptr)
    {
        return;
    }
    const Platform::Preferences& prefs = engine().preferences();
    if (distanceToMem.IsValid())
    {
        audio->SetRTPCValue(distanceToMem.id, prefs.GetFloat("distanceRTPC"));
    }
    if (ambIntensity.IsValid())
    {
        audio->SetRTPCValue(ambIntensity.id, prefs.GetFloat("ambIntensRTPC"));
    }
    if (gameState.IsValid())
    {
        audio->SetState(gameState.groupId, IntToId(prefs.GetInt("gameState")));
    }
    if (levelState.IsValid())
    {
        audio->SetState(levelState.groupId, IntToId(prefs.GetInt("levelState")));
    }
}

void SavePointManager::Reflect(Platform::Reflector& r)
{
    r.Field("_playableDirector", &SavePointManager::_playableDirector);
    r.Field("_mainCam", &SavePointManager::_mainCam);
    r.Field("_cutSceneCam", &SavePointManager::_cutSceneCam);
    r.Field("firstSceneBuildIndex", &SavePointManager::firstSceneBuildIndex);
    r.Field("drawGizmos", &SavePointManager::drawGizmos);
    r.Field("setupAudioSave", &SavePointManager::setupAudioSave);
    r.Field("savePoints", &SavePointManager::savePoints);
    r.Field("previousCheckPoint", &SavePointManager::previousCheckPoint);
    r.Field("distanceToMem", &SavePointManager::distanceToMem);
    r.Field("ambIntensity", &SavePointManager::ambIntensity);
    r.Field("gameState", &SavePointManager::gameState);
    r.Field("levelState", &SavePointManager::levelState);
    r.Method("SaveGame", static_cast<void (SavePointManager::*)()>(&SavePointManager::SaveGame));
    r.Method("LoadGame", &SavePointManager::LoadGame);
    r.Method("LoadToPreviousCheckpoint", &SavePointManager::LoadToPreviousCheckpoint);
    r.Method("TeleportToSavePoint", &SavePointManager::TeleportToSavePoint);
    r.Method("DisableSavingOnSavePoints", &SavePointManager::DisableSavingOnSavePoints);
    r.Method("NewGame", &SavePointManager::NewGame);
    r.Method("Continue", &SavePointManager::Continue);
    r.Method("NextLevel", &SavePointManager::NextLevel);
    r.Method("ResetLevel", &SavePointManager::ResetLevel);
    r.Method("DeleteSave", &SavePointManager::DeleteSave);
}

WISTMOOR_REGISTER_COMPONENT(SavePointManager);

} // namespace Wistmoor::SaveLoadSystem

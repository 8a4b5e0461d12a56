#pragma once

#include "platform/audio/audio_types.h"
#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/scene/component.h"
#include "save/save_load_manager.h"

#include <memory>
#include <vector>

namespace Wistmoor
{
class Movement;
class UIMenu;
} // namespace Wistmoor

namespace Wistmoor::UI
{
class WhiteFadeController;
}

namespace Wistmoor::Platform
{
class Camera;
class Reflector;
class TimelinePlayer;
} // namespace Wistmoor::Platform

namespace Wistmoor::SaveLoadSystem
{

/// The level's save-point coordinator: saves at its save points with a few audio values, reloads the last checkpoint
/// after a death, restores a continued game on the scene's first frame and serves the menu's new game and continue.
class SavePointManager : public Platform::Component
{
public:
    /// The save writer and reader of this scene; made on creation.
    std::unique_ptr<SaveLoadManager> saveLoadManager;
    /// The level's opening timeline, skipped when a saved game is restored; optional.
    Platform::Ref<Platform::TimelinePlayer> _playableDirector;
    /// The gameplay camera and the opening timeline's camera; optional.
    Platform::Ref<Platform::Camera> _mainCam;
    Platform::Ref<Platform::Camera> _cutSceneCam;
    /// No effect in play.
    int firstSceneBuildIndex = 0;
    bool drawGizmos = true;
    bool setupAudioSave = false;
    /// The save point objects; save point number n is entry n - 1.
    std::vector<Platform::Ref<Platform::GameObject>> savePoints;
    /// Number (`thisID`) of the save point that saved last.
    int previousCheckPoint = 1;
    /// Saved as "distanceRTPC" and "ambIntensRTPC"; optional.
    Platform::AudioParameterRef distanceToMem;
    Platform::AudioParameterRef ambIntensity;
    /// Their current states saved as "gameState" and "levelState"; optional.
    Platform::AudioStateRef gameState;
    Platform::AudioStateRef levelState;

    /// Saves the game with the player where they stand, then the audio values.
    void SaveGame();

    /// Saves the game with `pos` stored as the player's position, then the audio values.
    void SaveGame(Platform::Vector3 pos);

    /// Restores the saved game without the save points' flags, then the audio values.
    void LoadGame();

    /// The reload after a death: restores the saved game and releases the player. Nothing unless entry
    /// `previousCheckPoint` - 1 of `savePoints` is set and a player exists.
    void LoadToPreviousCheckpoint();

    /// Releases the player and puts them one unit (along this object's up) above save point number
    /// `savePointNumber` (counted from 1); nothing for a number without an entry. Nothing is saved or loaded.
    void TeleportToSavePoint(int savePointNumber);

    /// Switches saving off at the save points listed in `savePoints`.
    void DisableSavingOnSavePoints();

    /// The menu's new game: restarts the level's start sounds when a saved game exists.
    void NewGame();

    /// The menu's continue: loads the saved scene, or starts the game through the menu when it is scene 0.
    void Continue();

    /// Loads the next scene of the build list.
    void NextLevel();

    /// Loads the active scene again.
    void ResetLevel();

    /// Marks the saved game as absent ("previousGame" = 0); the records stay.
    void DeleteSave();

    /// Makes the save writer and finds the fade controller and the player's movement.
    void Awake() override;

    static void Reflect(Platform::Reflector& r);

    /// The first-frame work; run once, after every other first frame of the scene (see the .cpp).
    void FirstFrame();

    UIMenu* uiMenu() const;

private:
    void AudioSave();
    void AudioLoad();
    void ReleasePlayer();
    void RestartStartSounds();

    Platform::Ref<UI::WhiteFadeController> _whiteFadeCtrl;
    Platform::Ref<UIMenu> _uiMenu;
    Platform::Ref<Movement> _playerMovement;
    bool _firstFrameDone = false;
};

} // namespace Wistmoor::SaveLoadSystem

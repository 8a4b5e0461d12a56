#pragma once

#include "platform/core/object.h"
#include "platform/math/math.h"
#include "platform/physics/bounds.h"

#include <string>
#include <vector>

namespace Wistmoor::Platform
{
class Component;
class Engine;
class GameObject;
class Scene;
} // namespace Wistmoor::Platform

namespace Wistmoor::Enemies
{
class Big;
}

namespace Wistmoor::SaveLoadSystem
{

/// The one saved game in the preference store: writes and restores the player, the patrolling enemies, the
/// interactables and the save points' flags of the active scene, and opens levels by build index. Not a component:
/// the save-point coordinator of a scene owns one.
class SaveLoadManager
{
public:
    /// One patrolling enemy's state.
    struct EnemyContainer
    {
        Platform::Vector3 pos;
        Platform::Quaternion rot;
        bool isAggro = false;
        bool alwaysAggro = false;
        bool behaviorInactive = false;
        int currentWayPoint = 0;
        Platform::Vector3 lastSighting;

        template <class V>
        void VisitFields(V& v)
        {
            v("pos", pos);
            v("rot", rot);
            v("isAggro", isAggro);
            v("alwaysAggro", alwaysAggro);
            v("behaviorInactive", behaviorInactive);
            v("currentWayPoint", currentWayPoint);
            v("lastSighting", lastSighting);
        }
    };

    /// One interactable's position and toggle flag.
    struct InteractableContainer
    {
        Platform::Vector3 pos;
        bool toggleState = false;

        template <class V>
        void VisitFields(V& v)
        {
            v("pos", pos);
            v("toggleState", toggleState);
        }
    };

    /// One save point's used flag and number.
    struct SavePointContainer
    {
        bool savePointUsed = false;
        int thisID = 0;

        template <class V>
        void VisitFields(V& v)
        {
            v("savePointUsed", savePointUsed);
            v("thisID", thisID);
        }
    };

    /// Works on the engine running on this thread.
    SaveLoadManager();

    explicit SaveLoadManager(Platform::Engine& engine);

    /// Writes the whole saved game in one commit: every key of it, or none when the store fails.
    void SaveGame();

    /// Saves with `position` stored as the player's position (the origin means the player's own).
    void SaveGame(Platform::Vector3 position);

    /// With true, restores the save points' used flags first; then the rest of the saved game.
    void LoadGame(bool loadSavePointState);

    /// Restores enemies (reset first), big enemies, interactables and the player from the saved game, if there is
    /// one. A damaged record is skipped with an error and its object left as it is.
    void LoadGame();

    /// With a saved game: asks the next scene to restore it and loads the saved scene.
    void ContinueGame();

    /// The build index under "currentScene"; false, with an Error naming the key, when it holds no index of the build
    /// list: the saved game is damaged and is not to be restored.
    bool SavedSceneIndex(int& buildIndex) const;

    /// Loads the scene at that build index; nothing for an index outside the build list.
    void OpenLevel(int atBuildIndex);

    /// Loads the next scene of the build list; in the last one it logs and stays.
    void NextLevel();

    /// Splits at every separator, keeping empty pieces: n records each followed by it give n + 1 pieces.
    static std::vector<std::string> Split(const std::string& text);

private:
    static constexpr const char* SAVE_SEPERATOR = "#SAVE-VALUE#";

    Platform::Scene* ActiveScene() const;
    void LoadSavePointStates();
    void LoadEnemies(Platform::Scene& scene);
    void LoadInteractables(Platform::Scene& scene);
    void LoadPlayer(Platform::GameObject& player);

    Platform::Engine* _engine;
    /// The position to store for the player instead of their own, at the next save.
    Platform::Vector3 _savePointPos;
    bool _useSavePointPos = false;
    /// Where the level's objects lie, grown by a margin: stored positions beyond it are damage. Found at each load.
    Platform::Bounds _levelBounds;
    /// Found at each save or load.
    Platform::Ref<Platform::GameObject> _player;
    std::vector<Platform::Ref<Platform::GameObject>> _enemies;
    std::vector<Platform::Ref<Platform::GameObject>> _interactables;
    std::vector<Platform::Ref<Enemies::Big>> _bigs;
};

} // namespace Wistmoor::SaveLoadSystem

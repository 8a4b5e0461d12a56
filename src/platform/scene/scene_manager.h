#pragma once

#include "platform/scene/scene_services.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class GameObject;
class Scene;

/// The outcome of loading a scene: ok, or an error that names the file, the object and the field.
struct SceneLoadResult
{
    bool ok = true;
    std::string error;
};

/// The build list, the active scene and scene loads (carried out at the end of the frame that asks for them).
class SceneManager
{
public:
    explicit SceneManager(SceneServices services);
    ~SceneManager();

    Scene* activeScene() const { return _active.get(); }

    const SceneServices& services() const { return _services; }

    /// The game's scenes in order; development scenes started by name come after them.
    const std::vector<std::string>& buildList() const { return _buildList; }

    /// The number of scenes in the game's build list (development scenes not counted).
    int sceneCountInBuildSettings() const { return _gameSceneCount; }

    /// Reads resources/scenes/build.json ({"scenes": ["menu", "level1", ...]}); false with an error logged if bad.
    bool LoadBuildList();

    void SetBuildList(std::vector<std::string> names);

    /// Places a scene that is not in the game's list after it for this run; returns its build index.
    int AddDevelopmentScene(const std::string& name);

    /// The build index of a scene name, or -1.
    int BuildIndexOf(const std::string& name) const;

    /// True for the scenes of the game's own build list.
    bool IsInGameBuildList(const std::string& name) const;

    /// Asks for a load by build index at the end of this frame; an unknown index is logged and ignored.
    void LoadScene(int buildIndex);

    /// Asks for a load by name at the end of this frame; a name not in the list is logged and ignored.
    void LoadScene(const std::string& name);

    /// Loads at once (start-up, tests): the current scene is replaced only when the new one loads.
    SceneLoadResult LoadSceneNow(int buildIndex);

    /// Loads a scene described by JSON text at once, as if it were a file of that name (tests).
    SceneLoadResult LoadSceneFromText(const std::string& text, const std::string& name, int buildIndex = -1);

    /// Starts an empty scene (tests that build their objects in code).
    Scene& CreateEmptyScene(const std::string& name = "Test");

    /// Carries out a requested load (frame step 8).
    void ProcessPendingLoad();

    bool loadPending() const { return _pending >= 0; }

    /// Keeps an object (a root object) across scene loads.
    void KeepAcrossLoads(GameObject& object);

    /// Called after every scene load with the new scene; the returned id removes the handler.
    int AddSceneLoadedHandler(std::function<void(Scene&)> handler);

    void RemoveSceneLoadedHandler(int id);

    /// Unloads the active scene (engine shutdown).
    void UnloadAll();

    /// The path of a scene file by scene name: resources/scenes/NAME.json.
    static std::string ScenePath(const std::string& name);

private:
    SceneLoadResult Replace(std::unique_ptr<Scene> next, const std::string& source);
    SceneLoadResult LoadJson(const std::string& text, const std::string& name, int buildIndex, const std::string& path);

    SceneServices _services;
    std::unique_ptr<Scene> _active;
    std::vector<std::string> _buildList;
    int _gameSceneCount = 0;
    int _pending = -1;
    std::vector<std::pair<int, std::function<void(Scene&)>>> _loadedHandlers;
    int _nextHandlerId = 1;
};

} // namespace Wistmoor::Platform

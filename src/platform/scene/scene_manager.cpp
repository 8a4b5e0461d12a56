/*
 * Checks scene requests against the build list and swaps the active scene. A request is held as
 * one pending index until ProcessPendingLoad turns it into a load: LoadSceneNow reads the file,
 * LoadJson parses it and builds a separate scene, and Replace retires the old scene, hands its
 * kept objects to the new one and wakes it. Failures before Replace come back as a SceneLoadResult
 * and leave the active scene alone. The engine systems are told at each stage, so they must still
 * exist when the destructor unloads a scene that is active.
 */
#include "platform/scene/scene_manager.h"

#include "platform/core/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/resources.h"
#include "platform/systems/engine_system.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace Wistmoor::Platform
{

SceneManager::SceneManager(SceneServices services)
    : _services(services)
{
}

SceneManager::~SceneManager()
{
    UnloadAll();
}

std::string SceneManager::ScenePath(const std::string& name)
{
    // The result is relative to the resources folder: "level1" gives "scenes/level1.json". Callers
    // add "resources/" themselves, and only for messages.
    return "scenes/" + name + ".json";
}

bool SceneManager::LoadBuildList()
{
    std::string error;
    auto path = Resources::ResolvePath("scenes/build.json", &error);
    std::ifstream in(path ? *path : std::string(), std::ios::binary);
    if (!path || !in)
    {
        Log::Error("SceneManager: the build list resources/scenes/build.json was not found");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    JsonParseResult parsed = ParseJson(text.str(), "resources/scenes/build.json");
    if (!parsed.ok())
    {
        Log::Error(parsed.error);
        return false;
    }
    // A root that is not an object becomes an empty Json here, so the array check below refuses it
    // too.
    const Json& scenes = parsed.value.is_object() ? parsed.value["scenes"] : Json();
    if (!scenes.is_array())
    {
        Log::Error("resources/scenes/build.json: expected {\"scenes\": [\"name\", ...]}");
        return false;
    }
    // Names are gathered in a local list first, so one bad entry leaves the previous build list in
    // place.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < scenes.size(); ++i)
    {
        if (!scenes[i].is_string())
        {
            Log::Error("resources/scenes/build.json: scenes[" + std::to_string(i) + "]: expected a scene name");
            return false;
        }
        names.push_back(scenes[i].get<std::string>());
    }
    SetBuildList(std::move(names));
    return true;
}

void SceneManager::SetBuildList(std::vector<std::string> names)
{
    _buildList = std::move(names);
    // Replacing the list also drops development scenes added earlier, since the count covers the
    // whole new list.
    _gameSceneCount = static_cast<int>(_buildList.size());
}

int SceneManager::AddDevelopmentScene(const std::string& name)
{
    int existing = BuildIndexOf(name);
    if (existing >= 0)
    {
        return existing;
    }
    // The game scene count stays as it is, which is what marks the scene as outside the game's
    // list. With three game scenes the first development scene gets index 3, and IsInGameBuildList
    // then fails on 3 < 3.
    _buildList.push_back(name);
    return static_cast<int>(_buildList.size()) - 1;
}

int SceneManager::BuildIndexOf(const std::string& name) const
{
    // With duplicate names the first position is returned.
    auto it = std::find(_buildList.begin(), _buildList.end(), name);
    return it == _buildList.end() ? -1 : static_cast<int>(it - _buildList.begin());
}

bool SceneManager::IsInGameBuildList(const std::string& name) const
{
    int index = BuildIndexOf(name);
    return index >= 0 && index < _gameSceneCount;
}

void SceneManager::LoadScene(int buildIndex)
{
    if (buildIndex < 0 || buildIndex >= static_cast<int>(_buildList.size()))
    {
        Log::Error("SceneManager: there is no scene with build index " + std::to_string(buildIndex) +
                   " (the list has " + std::to_string(_buildList.size()) + ")");
        return;
    }
    // There is one slot, so the last valid request before ProcessPendingLoad wins; a refused
    // request leaves an earlier one standing.
    _pending = buildIndex;
}

void SceneManager::LoadScene(const std::string& name)
{
    int index = BuildIndexOf(name);
    if (index < 0)
    {
        Log::Error("SceneManager: the scene \"" + name + "\" is not in the build list");
        return;
    }
    _pending = index;
}

void SceneManager::ProcessPendingLoad()
{
    if (_pending < 0)
    {
        return;
    }
    int index = _pending;
    // Cleared before the load, because Awake code or a loaded handler may ask for another scene
    // meanwhile. That request then stays for the next call instead of being wiped, and a failed
    // load is not retried.
    _pending = -1;
    SceneLoadResult result = LoadSceneNow(index);
    if (!result.ok)
    {
        Log::Error(result.error);
    }
}

SceneLoadResult SceneManager::LoadSceneNow(int buildIndex)
{
    // Checked again because this can be called directly, and because the list may have been
    // replaced since a pending index was accepted.
    if (buildIndex < 0 || buildIndex >= static_cast<int>(_buildList.size()))
    {
        return {false, "there is no scene with build index " + std::to_string(buildIndex)};
    }
    const std::string& name = _buildList[static_cast<std::size_t>(buildIndex)];
    std::string relative = ScenePath(name);
    std::string error;
    auto path = Resources::ResolvePath(relative, &error);
    if (!path)
    {
        return {false, "resources/" + relative + ": " + error};
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in)
    {
        return {false, "resources/" + relative + ": the scene file was not found"};
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadJson(text.str(), name, buildIndex, "resources/" + relative);
}

SceneLoadResult SceneManager::LoadSceneFromText(const std::string& text, const std::string& name, int buildIndex)
{
    // The name doubles as the path, so parse and build errors are reported under it.
    return LoadJson(text, name, buildIndex, name);
}

SceneLoadResult SceneManager::LoadJson(const std::string& text, const std::string& name, int buildIndex,
                                       const std::string& path)
{
    JsonParseResult parsed = ParseJson(text, path);
    if (!parsed.ok())
    {
        return {false, parsed.error};
    }
    // The new scene is built whole before the old one goes, so a broken file leaves the game where it was.
    auto next = std::make_unique<Scene>(*this, name, buildIndex, path);
    SceneLoader loader(*next, path);
    if (!loader.LoadScene(parsed.value))
    {
        return {false, loader.error()};
    }
    return Replace(std::move(next), path);
}

Scene& SceneManager::CreateEmptyScene(const std::string& name)
{
    // Going through Replace gives systems and handlers the same calls as a real load. The scene
    // has build index -1 and no path, and the returned reference lasts until the next replacement
    // or unload.
    Replace(std::make_unique<Scene>(*this, name, -1, std::string()), name);
    return *_active;
}

SceneLoadResult SceneManager::Replace(std::unique_ptr<Scene> next, const std::string&)
{
    std::vector<std::unique_ptr<GameObject>> kept;
    if (_active)
    {
        // Systems hear of the unload while the old scene and its objects still exist.
        for (auto& s : _services.systems)
        {
            s->OnSceneUnloading(*_active);
        }
        // Ownership of the kept objects passes to this list, so they survive the destruction of
        // the old scene on the next line.
        kept = _active->Unload();
        _active.reset();
    }
    _active = std::move(next);
    // Kept objects join before AwakeAll, so they are already part of the new scene when its
    // components wake. OnSceneCreated also comes before AwakeAll, and OnSceneLoaded after it.
    _active->Adopt(std::move(kept));
    for (auto& s : _services.systems)
    {
        s->OnSceneCreated(*_active);
    }
    _active->AwakeAll();
    for (auto& s : _services.systems)
    {
        s->OnSceneLoaded(*_active);
    }
    // The loop runs over a copy, so a handler may add or remove handlers without upsetting it. One
    // added now is first called at the next load; one removed now may still get this call.
    auto handlers = _loadedHandlers;
    for (auto& [id, handler] : handlers)
    {
        handler(*_active);
    }
    return {};
}

void SceneManager::KeepAcrossLoads(GameObject& object)
{
    if (object.transform().parent() != nullptr)
    {
        Log::Warning("KeepAcrossLoads: only root objects are kept across loads; '" + object.name() +
                     "' has a parent. Move it to the root first.");
        return;
    }
    object._keepAcrossLoads = true;
}

int SceneManager::AddSceneLoadedHandler(std::function<void(Scene&)> handler)
{
    int id = _nextHandlerId++;
    _loadedHandlers.emplace_back(id, std::move(handler));
    return id;
}

void SceneManager::RemoveSceneLoadedHandler(int id)
{
    // An unknown id removes nothing.
    std::erase_if(_loadedHandlers, [id](const auto& h) { return h.first == id; });
}

void SceneManager::UnloadAll()
{
    // Makes a second call harmless, such as the destructor running after an explicit shutdown.
    if (!_active)
    {
        return;
    }
    for (auto& s : _services.systems)
    {
        s->OnSceneUnloading(*_active);
    }
    // The keep flags are cleared first because no next scene will adopt what Unload returns.
    for (auto& o : _active->objects())
    {
        o->_keepAcrossLoads = false;
    }
    _active->Unload();
    _active.reset();
}

} // namespace Wistmoor::Platform

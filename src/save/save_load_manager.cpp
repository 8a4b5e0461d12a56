#include "save/save_load_manager.h"

#include "enemies/big.h"
#include "enemies/enemy.h"
#include "interaction/interactable.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/json_record.h"
#include "platform/services/preferences.h"
#include "save/save_point.h"

#include <algorithm>
#include <cmath>

namespace Wistmoor::SaveLoadSystem
{

using Platform::JsonRecord;
using Platform::Quaternion;
using Platform::Vector3;

namespace
{

const char* const prefix = "Save/Load Manager: ";

//--- Reading records. A saved game may have been damaged on disk or edited by hand: every record is checked whole
// before any of it is applied, so an object either gets its stored state or keeps the one it has.

/// Finds the first member of a record (nested records included) that the text leaves out.
struct MissingMember
{
    const Platform::Json& object;
    std::string path;
    std::string& missing;

    template <class N, class M>
    void operator()(const N& name, M& member)
    {
        if (!missing.empty())
        {
            return;
        }
        const std::string key(name);
        auto found = object.find(key);
        if (found == object.end())
        {
            missing = path + key;
            return;
        }
        if constexpr (Platform::JsonRecordDetail::IsRecord<M>)
        {
            if (found->is_object())
            {
                MissingMember inner{*found, path + key + ".", missing};
                Platform::JsonRecordDetail::VisitRecord(member, inner);
            }
        }
    }
};

bool Finite(Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// How far outside everything the level holds a stored position may lie: a player who jumped off an edge stays
// well inside it, a damaged or hand-edited value (3e38 is finite too) does not.
constexpr float levelMargin = 100.0f;

/// The box of the scene's colliders and objects (inactive ones too) and the origin, grown by the margin. What a load
/// moves is left out, so that no chain of loads can walk the box away.
Platform::Bounds LevelBounds(const Platform::Scene& scene)
{
    auto restored = [](const Platform::GameObject& object)
    {
        for (const Platform::Transform* t = &object.transform(); t != nullptr; t = t->parent())
        {
            const std::string& tag = t->gameObject().tag;
            if (tag == "Player" || tag == "Enemy" || tag == "Interactable")
            {
                return true;
            }
        }
        return false;
    };
    Platform::Bounds box(Vector3::zero(), Vector3::zero());
    for (const Platform::GameObject* object : scene.objects())
    {
        if (!restored(*object))
        {
            box.Encapsulate(object->transform().position());
        }
    }
    for (const Platform::Collider* collider : scene.FindObjectsOfType<Platform::Collider>(true))
    {
        if (!restored(collider->gameObject()))
        {
            const Platform::Bounds bounds = collider->bounds();
            box.Encapsulate(bounds.min());
            box.Encapsulate(bounds.max());
        }
    }
    box.extents = box.extents + Vector3::one() * levelMargin;
    return box;
}

/// Why a stored position is none the game can have written, or empty when it is one.
std::string PositionDamage(Vector3 v, const Platform::Bounds& level)
{
    if (!Finite(v))
    {
        return "a position that is not a number";
    }
    if (!level.Contains(v))
    {
        return "a position far outside the level";
    }
    return {};
}

/// A stored rotation made unit length; false for one that is no rotation at all (zero or not finite).
bool ToRotation(Quaternion stored, Quaternion& out)
{
    const double x = stored.x, y = stored.y, z = stored.z, w = stored.w;
    const double length = std::sqrt(x * x + y * y + z * z + w * w);
    if (!std::isfinite(length) || length < 1e-6)
    {
        return false;
    }
    out = Quaternion(static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length),
                     static_cast<float>(w / length));
    return true;
}

/// Reads piece `index` of the text under `key` into `record`; on failure logs why, naming the key and the index.
template <class T>
bool ReadPiece(const std::vector<std::string>& pieces, std::size_t index, const char* key, T& record)
{
    const std::string where = std::string("\"") + key + "\" record " + std::to_string(index);
    if (index >= pieces.size() || pieces[index].empty())
    {
        Platform::Log::Error(prefix + where + " is missing; its object is left as it is");
        return false;
    }
    T read{};
    Platform::RecordResult result = JsonRecord::FromJson(pieces[index], read, where);
    if (!result.ok)
    {
        Platform::Log::Error(prefix + result.error + "; its object is left as it is");
        return false;
    }
    // FromJson keeps defaults for members the text leaves out; a stored record always has them all.
    std::string missing;
    Platform::JsonParseResult parsed = Platform::ParseJson(pieces[index], where);
    MissingMember check{parsed.value, "", missing};
    Platform::JsonRecordDetail::VisitRecord(read, check);
    if (!missing.empty())
    {
        Platform::Log::Error(prefix + where + " has no member '" + missing + "'; its object is left as it is");
        return false;
    }
    record = read;
    return true;
}

/// The records of a text that ends every record with the separator: the pieces without the empty last one.
std::size_t RecordCount(const std::vector<std::string>& pieces)
{
    return !pieces.empty() && pieces.back().empty() ? pieces.size() - 1 : pieces.size();
}

void WarnUnmatched(const char* key, std::size_t records, std::size_t objects, const char* tag)
{
    if (objects > records)
    {
        Platform::Log::Warning(std::string(prefix) + "\"" + key + "\" holds " + std::to_string(records) +
                               " records for " + std::to_string(objects) + " objects tagged \"" + tag + "\"; the " +
                               std::to_string(objects - records) + " without a record are left as they are");
    }
}

void Damaged(const std::string& what)
{
    Platform::Log::Error(prefix + what + "; its object is left as it is");
}

} // namespace

SaveLoadManager::SaveLoadManager()
    : _engine(Platform::Engine::Current())
{
}

SaveLoadManager::SaveLoadManager(Platform::Engine& engine)
    : _engine(&engine)
{
}

Platform::Scene* SaveLoadManager::ActiveScene() const
{
    return _engine != nullptr ? _engine->activeScene() : nullptr;
}

std::vector<std::string> SaveLoadManager::Split(const std::string& text)
{
    const std::string separator = SAVE_SEPERATOR;
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t found = text.find(separator, start);
        if (found == std::string::npos)
        {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

//--- Saving.

void SaveLoadManager::SaveGame(Vector3 position)
{
    _savePointPos = position;
    _useSavePointPos = true;
    SaveGame();
}

void SaveLoadManager::SaveGame()
{
    Platform::Scene* scene = ActiveScene();
    _player = scene != nullptr ? scene->FindWithTag("Player") : nullptr;
    if (!_player)
    {
        Platform::Log::Info("Save/Load Manager: Failed to save the game. Player not found");
        return;
    }
    const std::string separator = SAVE_SEPERATOR;

    Vector3 playerPosition = _player->transform().position();
    if (_savePointPos != Vector3::zero() && _useSavePointPos)
    {
        playerPosition = _savePointPos;
        _useSavePointPos = false;
    }
    const std::string playerSave =
        JsonRecord::ToJson(playerPosition) + separator + JsonRecord::ToJson(_player->transform().rotation());

    std::string enemySave;
    _enemies.clear();
    for (Platform::GameObject* object : scene->FindGameObjectsWithTag("Enemy"))
    {
        _enemies.emplace_back(object);
        EnemyContainer record;
        record.pos = object->transform().position();
        record.rot = object->transform().rotation();
        if (const Enemies::Enemy* enemy = object->GetComponent<Enemies::Enemy>())
        {
            record.isAggro = enemy->GetAggro();
            record.alwaysAggro = enemy->alwaysAggro;
            record.behaviorInactive = enemy->behaviourInactive;
            record.currentWayPoint = enemy->GetCurrentWaypoint();
            record.lastSighting = enemy->GetLastSighting();
        }
        else
        {
            // Its record still goes in, so that the enemies after it keep their places in the order.
            Platform::Log::Error(prefix + object->name() + " is tagged \"Enemy\" but has no Enemy; only its " +
                                 "position and rotation are saved");
        }
        enemySave += JsonRecord::ToJson(record) + separator;
    }

    std::string interactableSave;
    _interactables.clear();
    for (Platform::GameObject* object : scene->FindGameObjectsWithTag("Interactable"))
    {
        _interactables.emplace_back(object);
        InteractableContainer record;
        record.pos = object->transform().position();
        if (const auto* interactable = object->GetComponent<Interaction::Interactable>())
        {
            record.toggleState = interactable->toggleState;
        }
        interactableSave += JsonRecord::ToJson(record) + separator;
    }

    std::string savePointStateSave;
    for (const SavePoint* savePoint : scene->FindObjectsOfType<SavePoint>(false))
    {
        SavePointContainer record;
        record.savePointUsed = savePoint->savePointUsed;
        record.thisID = savePoint->thisID;
        savePointStateSave += separator + JsonRecord::ToJson(record);
    }

    // One commit for the whole save: a crash or a full disk halfway through leaves the previous save whole rather
    // than a mix of two checkpoints.
    Platform::Preferences& prefs = _engine->preferences();
    Platform::Preferences::Transaction transaction = prefs.BeginTransaction();
    prefs.SetString("playerSave", playerSave);
    prefs.SetString("enemySave", enemySave);
    prefs.SetString("interactableSave", interactableSave);
    prefs.SetString("savePointStateSave", savePointStateSave);
    prefs.SetInt("currentScene", scene->buildIndex());
    prefs.SetInt("saveFormat", kSaveFormat);
    prefs.SetInt("previousGame", 1);
    if (!transaction.Commit())
    {
        Platform::Log::Error("Save/Load Manager: Failed to save the game. The previous save is kept");
        return;
    }
    Platform::Trace::Emit("save");
}

//--- Loading.

void SaveLoadManager::LoadGame(bool loadSavePointState)
{
    if (loadSavePointState)
    {
        LoadSavePointStates();
    }
    LoadGame();
}

void SaveLoadManager::LoadGame()
{
    Platform::Scene* scene = ActiveScene();
    if (scene == nullptr)
    {
        return;
    }
    _player = scene->FindWithTag("Player");
    if (_engine->preferences().GetInt("previousGame") != 1)
    {
        return;
    }
    if (!_player)
    {
        Platform::Log::Info("Save/Load Manager: Failed to load the game. Player not found");
        return;
    }
    _levelBounds = LevelBounds(*scene);
    LoadEnemies(*scene);
    _bigs.clear();
    for (Enemies::Big* big : scene->FindObjectsOfType<Enemies::Big>(true))
    {
        _bigs.emplace_back(big);
        big->ResetBig();
    }
    LoadInteractables(*scene);
    LoadPlayer(*_player);
    Platform::Trace::Emit("load");
}

void SaveLoadManager::LoadEnemies(Platform::Scene& scene)
{
    const std::vector<std::string> pieces = Split(_engine->preferences().GetString("enemySave"));
    const std::size_t records = RecordCount(pieces);
    _enemies.clear();
    for (Platform::GameObject* object : scene.FindGameObjectsWithTag("Enemy"))
    {
        _enemies.emplace_back(object);
    }
    for (std::size_t i = 0; i < _enemies.size() && i < records; ++i)
    {
        Platform::GameObject* object = _enemies[i].get();
        EnemyContainer record;
        if (object == nullptr || !ReadPiece(pieces, i, "enemySave", record))
        {
            continue;
        }
        const std::string where = "\"enemySave\" record " + std::to_string(i);
        Quaternion rotation;
        if (!Finite(record.pos) || !Finite(record.lastSighting) || !ToRotation(record.rot, rotation))
        {
            Damaged(where + " holds a position or rotation that is not a number");
            continue;
        }
        if (!_levelBounds.Contains(record.pos) || !_levelBounds.Contains(record.lastSighting))
        {
            Damaged(where + " holds a position far outside the level");
            continue;
        }
        Enemies::Enemy* enemy = object->GetComponent<Enemies::Enemy>();
        if (enemy != nullptr)
        {
            const int wayPoints = static_cast<int>(enemy->wayPoints.size());
            if (record.currentWayPoint < 0 || record.currentWayPoint >= std::max(wayPoints, 1))
            {
                Damaged(where + " names way point " + std::to_string(record.currentWayPoint) + " of " + object->name() +
                        ", which has " + std::to_string(wayPoints));
                continue;
            }
        }
        Platform::NavMeshAgent* agent =
            enemy != nullptr ? enemy->getNavMeshAgent() : object->GetComponent<Platform::NavMeshAgent>();
        if (agent != nullptr)
        {
            agent->Warp(record.pos);
        }
        else
        {
            object->transform().SetPosition(record.pos);
        }
        object->transform().SetRotation(rotation);
        if (enemy == nullptr)
        {
            continue;
        }
        enemy->ResetEnemy();
        // Overwritten at once by SetAlwaysAggro: after a load an enemy is aggressive exactly when it always is.
        enemy->SetAggro(record.isAggro);
        enemy->SetAlwaysAggro(record.alwaysAggro);
        enemy->SetCurrentWaypoint(record.currentWayPoint);
        enemy->SetLastSighting(record.lastSighting);
        // Through the operation, so that the trace reports a restored sleeper as dormant (and a woken one awake).
        enemy->BehaviourInactive(record.behaviorInactive);
    }
    WarnUnmatched("enemySave", records, _enemies.size(), "Enemy");
}

void SaveLoadManager::LoadInteractables(Platform::Scene& scene)
{
    const std::vector<std::string> pieces = Split(_engine->preferences().GetString("interactableSave"));
    const std::size_t records = RecordCount(pieces);
    _interactables.clear();
    for (Platform::GameObject* object : scene.FindGameObjectsWithTag("Interactable"))
    {
        _interactables.emplace_back(object);
    }
    for (std::size_t i = 0; i < _interactables.size() && i < records; ++i)
    {
        Platform::GameObject* object = _interactables[i].get();
        InteractableContainer record;
        if (object == nullptr || !ReadPiece(pieces, i, "interactableSave", record))
        {
            continue;
        }
        if (const std::string damage = PositionDamage(record.pos, _levelBounds); !damage.empty())
        {
            Damaged("\"interactableSave\" record " + std::to_string(i) + " holds " + damage);
            continue;
        }
        // Only the position and the flag: animations, once-only locks and cooldowns stay as they are.
        object->transform().SetPosition(record.pos);
        if (auto* interactable = object->GetComponent<Interaction::Interactable>())
        {
            interactable->toggleState = record.toggleState;
        }
    }
    WarnUnmatched("interactableSave", records, _interactables.size(), "Interactable");
}

void SaveLoadManager::LoadPlayer(Platform::GameObject& player)
{
    const std::vector<std::string> pieces = Split(_engine->preferences().GetString("playerSave"));
    Vector3 position;
    if (ReadPiece(pieces, 0, "playerSave", position))
    {
        if (const std::string damage = PositionDamage(position, _levelBounds); damage.empty())
        {
            player.transform().SetPosition(position);
        }
        else
        {
            Damaged("\"playerSave\" record 0 holds " + damage);
        }
    }
    Quaternion stored;
    if (ReadPiece(pieces, 1, "playerSave", stored))
    {
        Quaternion rotation;
        if (ToRotation(stored, rotation))
        {
            player.transform().SetRotation(rotation);
        }
        else
        {
            Damaged("\"playerSave\" record 1 holds no rotation");
        }
    }
}

void SaveLoadManager::LoadSavePointStates()
{
    if (_engine == nullptr || ActiveScene() == nullptr)
    {
        return;
    }
    const std::vector<std::string> pieces = Split(_engine->preferences().GetString("savePointStateSave"));
    const std::vector<SavePoint*> savePoints = ActiveScene()->FindObjectsOfType<SavePoint>(false);
    // Piece 0 is the empty text before the first separator; every record follows one.
    for (std::size_t i = 1; i < pieces.size(); ++i)
    {
        SavePointContainer record;
        if (!ReadPiece(pieces, i, "savePointStateSave", record))
        {
            continue;
        }
        for (SavePoint* savePoint : savePoints)
        {
            if (savePoint->thisID == record.thisID)
            {
                savePoint->savePointUsed = record.savePointUsed;
            }
        }
    }
}

//--- Levels.

bool SaveLoadManager::MigrateEarlierSave(Platform::Preferences& prefs)
{
    int stored = 0;
    // A "currentScene" that holds no int is damage, which the continue reports; it is left as it is.
    if (prefs.GetInt("previousGame") != 1 || prefs.GetInt("saveFormat") >= kSaveFormat ||
        !prefs.TryGetInt("currentScene", stored))
    {
        return false;
    }
    const int scene = stored + 1;
    Platform::Preferences::Transaction transaction = prefs.BeginTransaction();
    prefs.SetInt("currentScene", scene);
    prefs.SetInt("saveFormat", kSaveFormat);
    if (!transaction.Commit())
    {
        Platform::Log::Error("Save/Load Manager: the saved game of an earlier version could not be brought up to date");
        return false;
    }
    Platform::Log::Info("Save/Load Manager: the saved game of an earlier version continues in scene " +
                        std::to_string(scene));
    return true;
}

void SaveLoadManager::ContinueGame()
{
    if (_engine == nullptr)
    {
        return;
    }
    Platform::Preferences& prefs = _engine->preferences();
    MigrateEarlierSave(prefs);
    if (prefs.GetInt("previousGame") != 1)
    {
        return;
    }
    int scene = 0;
    if (!SavedSceneIndex(scene))
    {
        return;
    }
    prefs.SetInt("loadGameOnAwake", 1);
    _engine->sceneManager().LoadScene(scene);
}

bool SaveLoadManager::SavedSceneIndex(int& buildIndex) const
{
    if (_engine == nullptr)
    {
        return false;
    }
    const Platform::Preferences& prefs = _engine->preferences();
    int stored = 0;
    const int count = _engine->sceneManager().sceneCountInBuildSettings();
    if (!prefs.TryGetInt("currentScene", stored))
    {
        Platform::Log::Error(std::string(prefix) + "the saved game is damaged: \"currentScene\" holds no int; " +
                             "it is not restored");
        return false;
    }
    if (stored < 0 || stored >= count)
    {
        Platform::Log::Error(std::string(prefix) + "the saved game is damaged: \"currentScene\" holds " +
                             std::to_string(stored) + ", which is no scene of the build list (it has " +
                             std::to_string(count) + "); it is not restored");
        return false;
    }
    buildIndex = stored;
    return true;
}

void SaveLoadManager::OpenLevel(int atBuildIndex)
{
    if (_engine == nullptr)
    {
        return;
    }
    if (atBuildIndex >= 0 && atBuildIndex < _engine->sceneManager().sceneCountInBuildSettings())
    {
        _engine->sceneManager().LoadScene(atBuildIndex);
    }
}

void SaveLoadManager::NextLevel()
{
    Platform::Scene* scene = ActiveScene();
    if (scene == nullptr)
    {
        return;
    }
    // Development scenes run after the game's list: from one of them, as from the last level, there is no next.
    const int next = scene->buildIndex() + 1;
    if (next >= _engine->sceneManager().sceneCountInBuildSettings())
    {
        Platform::Log::Info("Error: There is no next scene!");
        return;
    }
    _engine->sceneManager().LoadScene(next);
}

} // namespace Wistmoor::SaveLoadSystem

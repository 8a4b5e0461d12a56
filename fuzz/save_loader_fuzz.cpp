// Feeds arbitrary preference contents to the save loader: the four record texts of a saved game, cut from the input
// at zero bytes, loaded into a small level with a player, enemies on a navigation mesh and interactables.
#include "core/shared_variables.h"
#include "enemies/base_enemy.h"
#include "enemies/enemy.h"
#include "interaction/interactable.h"
#include "platform/assets/asset_store.h"
#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/preferences.h"
#include "save/save_load_manager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{

using namespace Wistmoor;
using namespace Wistmoor::Platform;

// The world that the saves are loaded into. The engine is owned here, while the player is a plain
// pointer to an object of the engine's scene and is valid only as long as that scene is.
struct Level
{
    std::unique_ptr<Engine> engine;
    GameObject* player = nullptr;

    Level()
    {
        Log::SetStderrEnabled(false);
        EngineOptions options;
        // Nothing is loaded from disk lists or asset files, so the enemy kind and the move state
        // are created in code below.
        options.loadAssets = false;
        options.loadBuildList = false;
        engine = std::make_unique<Engine>(options);
        Scene& scene = engine->sceneManager().CreateEmptyScene("Fuzz");
        auto* kind = engine->assets().Create<Enemies::BaseEnemy>("FuzzKind");
        kind->walkSpeed = 2;
        auto* moveState = engine->assets().Create<IntVariable>("FuzzMoveState");

        GameObject& floor = scene.CreateGameObject("Floor");
        // The box is 1 unit high and centred at -0.5, which puts its walkable top at height 0; it
        // spans -10 to 10 in x and z.
        floor.transform().SetPosition({0, -0.5f, 0});
        auto& box = floor.AddComponent<BoxCollider>();
        box.size = {20, 1, 20};
        box.walkable = true;
        player = &scene.CreateGameObject("Player");
        player->tag = "Player";
        player->AddComponent<Rigidbody>().isKinematic = true;
        player->AddComponent<CapsuleCollider>();
        // Comes after the floor's collider is complete, since that is the walkable surface, and
        // before the guards get their agents.
        NavMesh::Rebuild();
        for (int i = 0; i < 2; ++i)
        {
            GameObject& g = scene.CreateGameObject("Guard" + std::to_string(i));
            // The guard stays inactive until its kind, move state and way point are set, so it
            // never becomes active half configured.
            g.SetActive(false);
            g.tag = "Enemy";
            g.transform().SetPosition({2.0f * i, 0, 3});
            g.AddComponent<NavMeshAgent>();
            auto& enemy = g.AddComponent<Enemies::Enemy>();
            enemy.thisEnemy = kind;
            enemy.playerMoveState = moveState;
            enemy.activateOnDistance = false;
            enemy.wayPoints.emplace_back(&scene.CreateGameObject("Point" + std::to_string(i)));
            g.SetActive(true);
        }
        for (int i = 0; i < 2; ++i)
        {
            GameObject& g = scene.CreateGameObject("Lever" + std::to_string(i));
            g.tag = "Interactable";
            g.AddComponent<Interaction::Interactable>();
        }
        // Runs one frame so that the new objects have been through an update before the first save
        // is loaded.
        engine->Frame(0.02f);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Built on the first input and kept for the rest of the process, which spares the cost of a
    // new engine each time. Whatever one input changes in the level is still there for the next.
    static Level level;
    const char* keys[] = {"playerSave", "enemySave", "interactableSave", "savePointStateSave"};
    std::string text(reinterpret_cast<const char*>(data), size);
    Preferences& prefs = level.engine->preferences();
    std::size_t start = 0;
    for (const char* key : keys)
    {
        // Each key takes the text up to the next zero byte. The bytes "a", zero, "b" give "a", "b"
        // and two empty texts; anything after a fourth zero byte is ignored.
        std::size_t end = text.find('\0', start);
        std::string piece =
            start <= text.size() ? text.substr(start, end == std::string::npos ? end : end - start) : "";
        // All four keys are written on each input, empty or not, so no record text from an earlier
        // input remains.
        prefs.SetString(key, piece);
        // One past the size marks the text as used up. The size itself would not do, as it is also
        // the valid start of an empty piece after a final zero byte; substr throws for a start
        // beyond the size, hence the test above.
        start = end == std::string::npos ? text.size() + 1 : end + 1;
    }
    prefs.SetInt("previousGame", 1);
    SaveLoadSystem::SaveLoadManager manager(*level.engine);
    manager.LoadGame(true);
    level.engine->Frame(0.02f);
    // Whatever the text, nothing the loader applied may leave the player off the level: the floor is 20 units wide
    // and the loader takes no position more than 100 units beyond what the level holds.
    const Vector3 p = level.player->transform().position();
    // Far looser than the level needs: the floor ends 10 units from the centre, and 100 more makes
    // about 110.
    const float reach = 1000;
    // Written as a negated "less than" so that NaN is caught too: a comparison with NaN is false,
    // which makes the whole condition true.
    if (!(std::fabs(p.x) < reach && std::fabs(p.y) < reach && std::fabs(p.z) < reach))
    {
        __builtin_trap();
    }
    return 0;
}

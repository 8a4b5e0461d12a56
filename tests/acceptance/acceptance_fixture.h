#pragma once

#include "platform/core/log.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/transform.h"
#include "platform/services/resources.h"
#include "support/input_driver.h"
#include "support/test_world.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace Wistmoor::Testing
{

/// The game's resources with the acceptance scenes and their build list in place of the game's: a temporary folder
/// that links every resource folder but `scenes`, which holds tests/acceptance/data/scenes
/// (found beside this header). Scenes load by build
/// index as the game loads them, so a death, an orb or the menu's continue goes through the real scene loads.
///
/// Build list: 0 acceptance_menu, 1 acceptance_level, 2 acceptance_memory, 3 acceptance_after.
class AcceptanceWorld
{
public:
    AcceptanceWorld()
    {
        namespace fs = std::filesystem;
        const fs::path game = Platform::Resources::Root();
        _root = fs::temp_directory_path() / ("wistmoor-acceptance-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(_root);
        fs::create_directories(_root);
        for (const fs::directory_entry& entry : fs::directory_iterator(game))
        {
            if (entry.path().filename() != "scenes")
            {
                fs::create_directory_symlink(fs::absolute(entry.path()), _root / entry.path().filename());
            }
        }
        fs::copy(fs::path(__FILE__).parent_path() / "data" / "scenes", _root / "scenes", fs::copy_options::recursive);
        Platform::Resources::SetRoot(_root.string());
        world = std::make_unique<TestWorld>(TestWorld::Options{.loadGameAssets = true});
        touches = std::make_unique<InputDriver>(*world);
    }

    ~AcceptanceWorld()
    {
        touches.reset();
        world.reset();
        Platform::Resources::SetRoot("");
        std::error_code ignored;
        std::filesystem::remove_all(_root, ignored);
    }

    AcceptanceWorld(const AcceptanceWorld&) = delete;
    AcceptanceWorld& operator=(const AcceptanceWorld&) = delete;

    TestWorld& w() { return *world; }

    /// Loads a scene of the build list at once and runs its first frame.
    void Enter(int buildIndex)
    {
        const Platform::SceneLoadResult loaded = world->engine().sceneManager().LoadSceneNow(buildIndex);
        ASSERT_TRUE(loaded.ok) << loaded.error << (world->log().empty() ? "" : " / " + world->log().front().message);
        world->StepFrames(1);
    }

    /// Runs frames until `done` holds, at most `seconds`; false when it never did.
    template <class F>
    bool RunUntil(F done, float seconds)
    {
        for (int frame = 0; frame < static_cast<int>(seconds * 50); ++frame)
        {
            if (done())
            {
                return true;
            }
            world->StepFrames(1);
        }
        return done();
    }

    Platform::GameObject& Object(const std::string& name) { return *world->scene().Find(name); }

    /// No error was logged (the messages are printed when one was).
    void ExpectNoErrors() const
    {
        for (const LogEntry& e : world->log())
        {
            EXPECT_NE(e.type, Platform::LogType::Error) << e.message;
        }
    }

    std::unique_ptr<TestWorld> world;
    std::unique_ptr<InputDriver> touches;

private:
    std::filesystem::path _root;
};

} // namespace Wistmoor::Testing

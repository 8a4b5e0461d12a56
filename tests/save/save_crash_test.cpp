#include "save_fixture.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Wistmoor::Testing
{

namespace
{

using Platform::LogType;
using Platform::Vector3;

const char* const databaseVariable = "WISTMOOR_SAVE_LOOP_DATABASE";
const char* const pipeVariable = "WISTMOOR_SAVE_LOOP_PIPE";
const char* const firstVariable = "WISTMOOR_SAVE_LOOP_FIRST";

/// The scene both processes build: the player, two enemies and three interactables. Save number n puts every object
/// at x = n and sets the toggles to n's parity, so that a save mixing two numbers shows at once.
struct CrashScene : SaveFixture
{
    std::vector<Enemies::Enemy*> enemies;
    std::vector<Interaction::Interactable*> interactables;

    explicit CrashScene(const std::string& database)
        : SaveFixture(TestWorld::Options{false, database, false})
    {
        // Each save moves everything a unit along x: a level long enough for every save of the test, so that the
        // loader takes the positions for ones the level can give.
        w.Create("Road").AddComponent<Platform::BoxCollider>().size = {1e6f, 1, 1};
        for (int i = 0; i < 2; ++i)
        {
            enemies.push_back(&AddEnemy("Guard" + std::to_string(i), {0, 0, 10.0f + i}, false));
        }
        for (int i = 0; i < 3; ++i)
        {
            interactables.push_back(&AddInteractable("Lever" + std::to_string(i), {0, 0, 20.0f + i}));
        }
    }

    void Arrange(int n)
    {
        const float x = static_cast<float>(n);
        player->transform().SetPosition({x, 0, 0});
        for (std::size_t i = 0; i < enemies.size(); ++i)
        {
            enemies[i]->transform().SetPosition({x, 0, 10.0f + i});
        }
        for (std::size_t i = 0; i < interactables.size(); ++i)
        {
            interactables[i]->transform().SetPosition({x, 0, 20.0f + i});
            interactables[i]->toggleState = n % 2 == 1;
        }
    }
};

void RemoveDatabase(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    {
        std::remove((path + suffix).c_str());
    }
}

// Run by the test below in a child process of this program, which it kills at a moment of its choosing.
TEST(SaveCrash, ChildProcessSavesInALoopUntilKilled)
{
    const char* database = std::getenv(databaseVariable);
    if (database == nullptr)
    {
        GTEST_SKIP() << "runs only as the child of SaveCrash.AKilledSaveAlwaysLeavesASaveThatLoadsWhole";
    }
    const int out = std::atoi(std::getenv(pipeVariable));
    int n = std::atoi(std::getenv(firstVariable));
    CrashScene scene(database);
    while (true)
    {
        scene.Arrange(n);
        scene.manager.SaveGame();
        const std::int32_t done = n;
        if (write(out, &done, sizeof done) != static_cast<ssize_t>(sizeof done))
        {
            std::_Exit(1);
        }
        ++n;
    }
}

TEST(SaveCrash, AKilledSaveAlwaysLeavesASaveThatLoadsWhole)
{
    const std::string database = testing::TempDir() + "wistmoor_save_crash_" + std::to_string(getpid()) + ".db";
    RemoveDatabase(database);
    std::mt19937 rng(9);
    int next = 1;
    for (int round = 0; round < 100; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        // Everything the child needs is made before the fork: between fork and exec it only calls the system.
        std::vector<std::string> variables;
        for (char** v = environ; *v != nullptr; ++v)
        {
            variables.emplace_back(*v);
        }
        variables.push_back(std::string(databaseVariable) + "=" + database);
        variables.push_back(std::string(pipeVariable) + "=" + std::to_string(ends[1]));
        variables.push_back(std::string(firstVariable) + "=" + std::to_string(next));
        std::vector<char*> environment;
        for (std::string& v : variables)
        {
            environment.push_back(v.data());
        }
        environment.push_back(nullptr);
        std::string program = "wistmoor_save_tests";
        std::string filter = "--gtest_filter=SaveCrash.ChildProcessSavesInALoopUntilKilled";
        char* arguments[] = {program.data(), filter.data(), nullptr};

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(ends[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execve("/proc/self/exe", arguments, environment.data());
            _exit(127);
        }
        close(ends[1]);

        // Let it finish a few saves, then kill it somewhere inside a later one.
        const int acknowledgements = 1 + static_cast<int>(rng() % 4);
        int acknowledged = -1;
        for (int i = 0; i < acknowledgements; ++i)
        {
            std::int32_t done = 0;
            ssize_t got = read(ends[0], &done, sizeof done);
            while (got < 0 && errno == EINTR)
            {
                got = read(ends[0], &done, sizeof done);
            }
            ASSERT_EQ(got, static_cast<ssize_t>(sizeof done)) << "the saving child ended on its own";
            acknowledged = done;
        }
        volatile std::uint32_t spin = 0;
        const std::uint32_t spins = rng() % 200000;
        while (spin < spins)
        {
            spin = spin + 1;
        }
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(ends[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        CrashScene scene(database);
        scene.manager.LoadGame();
        EXPECT_EQ(scene.w.CountLog(LogType::Error, ""), 0);
        EXPECT_EQ(scene.w.CountLog(LogType::Warning, ""), 0);
        const float stored = scene.player->transform().position().x;
        EXPECT_GE(stored, static_cast<float>(acknowledged));
        for (Enemies::Enemy* e : scene.enemies)
        {
            EXPECT_EQ(e->transform().position().x, stored);
        }
        for (Interaction::Interactable* i : scene.interactables)
        {
            EXPECT_EQ(i->transform().position().x, stored);
            EXPECT_EQ(i->toggleState, static_cast<int>(stored) % 2 == 1);
        }
        next = static_cast<int>(stored) + 1;
    }
    RemoveDatabase(database);
}

} // namespace

} // namespace Wistmoor::Testing

#include "support/headless_run.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

namespace
{

std::string Script(const std::string& name)
{
    return (std::filesystem::path(__FILE__).parent_path() / "data" / "play" / name).string();
}

bool Has(const std::vector<std::string>& states, const char* state)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

struct Crossing
{
    const char* scene;
    std::string script;
    const char* enemy;
    /// The states that show the enemy went for the child; a careful crossing shows none of them.
    std::vector<const char*> noticed;
    bool caught;
};

// The two places that teach the stealth rule, crossed carelessly and carefully: the careless child is caught by the
// enemy there, the careful one goes by without it ever noticing her.
TEST(StealthStakes, CarelessGetsTheChildCaughtAndCarefulGetsHerThrough)
{
    const Crossing crossings[] = {
        // Walking the hedge path is heard through the gap in the hedge; the guard comes out and catches her.
        {"prologue", Script("yard_careless.input"), "YardGuard", {"heard", "aggro", "embrace"}, true},
        // Sneaking it, past the gap while the guard looks away, is not.
        {"prologue", Script("yard_careful.input"), "YardGuard", {"heard", "aggro", "embrace"}, false},
        // Straight up the open clearing the watcher spots the child and attacks.
        {"forest", Script("clearing_careless.input"), "Watcher", {"spotted", "attack"}, true},
        // Behind the rocks and the log, as the walkthrough goes, it never sees her.
        {"forest",
         std::string(WISTMOOR_GAME_RESOURCES) + "/demo/walkthrough/forest.input",
         "Watcher",
         {"spotted", "attack"},
         false},
    };
    for (const Crossing& c : crossings)
    {
        SCOPED_TRACE(c.script);
        const HeadlessRun run =
            RunHeadless(WISTMOOR_BINARY, std::string("--scene ") + c.scene +
                                             " --prefs :memory: --seconds 45 --input '" + c.script + "'");
        ASSERT_EQ(run.result.status, 0) << run.result.output;
        const std::vector<std::string> states = run.StatesOf(c.enemy);
        for (const char* state : c.noticed)
        {
            EXPECT_EQ(Has(states, state), c.caught) << state << "\n" << run.result.output;
        }
        EXPECT_EQ(run.Of("death").size(), c.caught ? 1u : 0u) << run.result.output;
    }
}

} // namespace
} // namespace Wistmoor::Testing

/*
 * Loads each level's real scene file with the game's own assets, runs two frames and reads the
 * audio trace to learn which sounds were started on which objects. Only looping events with a
 * range count as placed ambience. A level passes when its expected pairs are among them; further
 * ones are allowed.
 */
#include "platform/audio/audio_engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"
#include "platform/services/resources.h"
#include "support/test_world.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

using namespace Platform;

// The beds that belong to a place come from objects standing there, as positioned loops, so they swell and pan as
// the camera passes them.
TEST(SceneAmbience, TheForestsInsectsAndOwlAndTheMemorysDroneSoundFromObjectsInTheLevel)
{
    struct Case
    {
        const char* scene;
        // Each entry is the event's name, "@" and the name of the object it was posted on, the
        // same form that `placed` is built in below.
        std::vector<std::string> emitters;
    };

    const Case cases[] = {
        {"forest", {"Play_Insects@InsectsFernGlade", "Play_Insects@InsectsClearing", "Play_Owl@OwlInTree"}},
        {"memory", {"Play_Memory_Hum@MemoryAmbience"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        // The game's assets are needed for the event definitions, whose loop flag and range decide
        // below what counts.
        TestWorld w(TestWorld::Options{.loadGameAssets = true});
        std::ifstream in(Resources::Root() + "/scenes/" + c.scene + ".json");
        std::ostringstream text;
        text << in.rdbuf();
        const SceneLoadResult loaded = w.engine().sceneManager().LoadSceneFromText(text.str(), c.scene);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        w.StepFrames(2);

        AudioEngine& audio = *w.engine().GetSystem<AudioEngine>();
        std::vector<std::string> placed;
        for (const TraceEntry& e : w.TraceOf("audio"))
        {
            const EventDef* def = audio.project().FindEvent(AudioIdOf(e.members.value("event", std::string())));
            // Skips other operations, unknown events, one-shot sounds and sounds without a range,
            // such as music heard equally everywhere.
            if (e.members.value("op", std::string()) != "post" || def == nullptr || !def->loop || def->range <= 0)
            {
                continue;
            }
            const std::string object = e.members.value("object", std::string());
            placed.push_back(def->name + "@" + object);
            const GameObject* emitter = w.scene().Find(object);
            ASSERT_NE(emitter, nullptr) << object;
            // More than 1 unit from the world's origin shows that the object was given a place and
            // not left at the default position.
            EXPECT_GT(emitter->transform().position().magnitude(), 1.0f) << object << " stands in the level";
        }
        for (const std::string& wanted : c.emitters)
        {
            EXPECT_NE(std::find(placed.begin(), placed.end(), wanted), placed.end()) << wanted;
        }
    }
}

} // namespace Wistmoor::Testing

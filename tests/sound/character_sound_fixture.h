#pragma once

#include "platform/audio/audio_engine.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// Short events for every character sound, and the character game parameters. Their defaults lie off the
/// values the tests expect to see written, so an untouched parameter shows.
inline const char* const characterSoundProject = R"({
  "parameters": { "Surface": { "min": 0, "max": 16, "default": 9 },
                  "MotionState": { "min": 0, "max": 3, "default": 2 },
                  "EnemySpeed": { "min": -1, "max": 10, "default": -1 },
                  "FallHeight": { "min": -1, "max": 20, "default": -1 },
                  "ChaseDistance": { "min": -1, "max": 100, "default": -1 } },
  "events": {
    "Step": { "sound": { "type": "noise", "duration": 0.1 } },
    "Jump": { "sound": { "type": "tone", "duration": 0.2 } },
    "MiniJump": { "sound": { "type": "tone", "duration": 0.2 } },
    "Land": { "sound": { "type": "noise", "duration": 0.2 } },
    "Push": { "sound": { "type": "noise", "duration": 0.3 } },
    "Spot": { "sound": { "type": "tone", "duration": 0.4 } },
    "Heard": { "sound": { "type": "tone", "duration": 0.4 } },
    "Hold": { "sound": { "type": "tone", "duration": 0.4 } },
    "Onset": { "sound": { "type": "noise", "duration": 0.4 } },
    "Attack": { "sound": { "type": "tone", "duration": 1 } },
    "PushedDown": { "sound": { "type": "tone", "duration": 0.5 } },
    "GetUp": { "sound": { "type": "tone", "duration": 0.5 } } } })";

/// A world with the character project loaded, and readers of what the audio engine was told.
struct CharacterSoundFixture
{
    TestWorld w;

    CharacterSoundFixture()
    {
        EXPECT_TRUE(audio().LoadProjectText(characterSoundProject, "character-sound-project.json"));
    }

    Platform::AudioEngine& audio() { return *w.engine().GetSystem<Platform::AudioEngine>(); }

    static Platform::AudioEventRef Event(const std::string& name)
    {
        return Platform::AudioEventRef{name, Platform::AudioIdOf(name)};
    }

    static Platform::AudioParameterRef Parameter(const std::string& name)
    {
        return Platform::AudioParameterRef{name, Platform::AudioIdOf(name)};
    }

    /// The global value of a game parameter.
    float Global(const std::string& parameter) { return audio().GetRTPCValue(parameter); }

    /// "Event@Object" for every post so far, in order.
    std::vector<std::string> Posts() const
    {
        std::vector<std::string> posts;
        for (const TraceEntry& e : w.TraceOf("audio"))
        {
            if (e.members.value("op", std::string()) == "post")
            {
                posts.push_back(e.members.value("event", std::string()) + "@" +
                                e.members.value("object", std::string()));
            }
        }
        return posts;
    }

    int PostCount() const { return static_cast<int>(Posts().size()); }
};

} // namespace Wistmoor::Testing

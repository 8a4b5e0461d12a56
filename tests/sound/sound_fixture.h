#pragma once

#include "platform/audio/audio_engine.h"
#include "platform/reflection/type_registry.h"
#include "sound/sound_event.h"
#include "sound/sound_manager.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Wistmoor::Testing
{

/// A small audio project: a one-second "Beep" with a marker at 0.5 s, a looping "Hum", a state group, a switch
/// group and three game parameters.
inline const char* const soundProject = R"({
  "parameters": { "Distance": { "min": 0, "max": 100, "default": 50 },
                  "Volume": { "min": 0, "max": 10, "default": 5 },
                  "Speed": { "min": 0, "max": 10, "default": 0 } },
  "buses": { "SFX": {} },
  "states": { "GameState": { "states": ["Menu", "InGame"], "default": "Menu" } },
  "switches": { "Surface": { "switches": ["Grass", "Stone"], "default": "Grass" } },
  "events": {
    "Beep": { "bus": "SFX", "sound": { "type": "tone", "duration": 1 }, "markers": [ { "time": 0.5, "label": "half" } ] },
    "Hum": { "bus": "SFX", "loop": true, "sound": { "type": "noise", "duration": 0.5 } } } })";

/// A world with the project loaded and helpers to build managers and read what the audio engine was told.
struct SoundFixture
{
    TestWorld w;

    SoundFixture() { EXPECT_TRUE(audio().LoadProjectText(soundProject, "sound-test-project.json")); }

    Platform::AudioEngine& audio() { return *w.engine().GetSystem<Platform::AudioEngine>(); }

    /// A manager with these events on a new object; it sets itself up on the next frame.
    SoundManager& Manager(std::vector<SoundEvent> events, const std::string& name = "Speaker")
    {
        SoundManager& m = w.CreateWith<SoundManager>(name);
        m.soundEvents = std::move(events);
        return m;
    }

    /// An event of the given trigger kind that posts "Beep".
    static SoundEvent Beep(SoundEvent::EventTypeEnum kind = SoundEvent::EventTypeEnum::ExternalRaise, float delay = 0)
    {
        SoundEvent e;
        e.triggerTypeSelector = kind;
        e.triggerDelay = delay;
        e.sonvarEvent = EventRef("Beep");
        return e;
    }

    static Platform::AudioEventRef EventRef(const std::string& name)
    {
        return Platform::AudioEventRef{name, Platform::AudioIdOf(name)};
    }

    static Platform::AudioParameterRef ParameterRef(const std::string& name)
    {
        return Platform::AudioParameterRef{name, Platform::AudioIdOf(name)};
    }

    /// The audio operations traced so far with this "op" ("post", "pause", "stopAll", "state", ...).
    std::vector<TraceEntry> Ops(const std::string& op) const
    {
        std::vector<TraceEntry> found;
        for (const TraceEntry& e : w.TraceOf("audio"))
        {
            if (e.members.value("op", std::string()) == op)
            {
                found.push_back(e);
            }
        }
        return found;
    }

    /// The objects that "post" operations named, in order.
    std::vector<std::string> PostedOn() const
    {
        std::vector<std::string> objects;
        for (const TraceEntry& e : Ops("post"))
        {
            objects.push_back(e.members.value("object", std::string()));
        }
        return objects;
    }

    int Posts() const { return static_cast<int>(Ops("post").size()); }
};

} // namespace Wistmoor::Testing

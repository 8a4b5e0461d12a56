/*
 * Posts events of a small test project to the audio engine and checks voices, callbacks, game
 * parameters, states and switches against counted frames. A default frame is 0.02 s, so 50 frames
 * are one second. Most timing tests stop one frame short, check that the voice still plays, then
 * step once more and check that it ended. The fixture loads the project before each test and
 * collects callbacks in one list in the order they arrive. Fades passed to ExecuteActionOnEvent
 * are in milliseconds, while times in the project text are in seconds.
 */
#include "platform/audio/audio_engine.h"
#include "platform/engine/engine.h"
#include "support/test_world.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Wistmoor;
using namespace Wistmoor::Platform;

namespace
{

// Frame counts in the tests follow from these durations: Beep ends after 50 frames, Hum repeats
// every 25, and Stop_Music fades for 50. Step has a case for Stone only, so on Grass it plays its
// own 0.1 s sound. Changing a number here moves the expected frames below.
const char* const projectText = R"({
  "parameters": { "MusicVolume": { "min": 0, "max": 10, "default": 10 },
                  "Distance": { "min": 0, "max": 100, "default": 20 } },
  "buses": { "Music": { "volumeParameter": "MusicVolume" }, "SFX": {} },
  "states": { "GameState": { "states": ["Menu", "InGame"], "default": "Menu" } },
  "switches": { "Surface": { "switches": ["Grass", "Stone"], "default": "Grass" } },
  "events": {
    "Beep": { "bus": "SFX", "sound": { "type": "tone", "duration": 1 },
              "markers": [ { "time": 0.25, "label": "first" }, { "time": 1, "label": "last" } ] },
    "Hum": { "bus": "SFX", "loop": true, "release": 0.5, "sound": { "type": "noise", "duration": 0.5 },
             "markers": [ { "time": 0, "label": "top" } ] },
    "Music": { "bus": "Music", "loop": true, "realTime": true, "sound": { "type": "chirp", "duration": 2 } },
    "Step": { "switchGroup": "Surface", "sound": { "type": "noise", "duration": 0.1 },
              "cases": { "Stone": { "type": "tone", "duration": 0.3 } } },
    "Stop_Music": { "action": "Stop", "target": "Music", "fade": 1, "allObjects": true } } })";

/// Records the callbacks it receives, as type and detail.
struct Received
{
    AudioCallbackType type;
    // Kept by value, because the callback gets only a reference and the tests read the list after
    // the delivery is over.
    AudioCallbackInfo info;
    void* cookie;
};

// Gives each test its own world with the project loaded, and the helpers to record callbacks and
// count them.
class AudioEngineTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against an engine
    // without its project.
    void SetUp() override { ASSERT_TRUE(audio().LoadProjectText(projectText, "test-project.json")); }

    AudioEngine& audio() { return *w.engine().GetSystem<AudioEngine>(); }

    // The returned callback captures the fixture, so several events can share one recorder and
    // their callbacks land in one list.
    AudioCallback Recorder()
    {
        return [this](void* cookie, AudioCallbackType type, const AudioCallbackInfo& info) {
            received.push_back({type, info, cookie});
        };
    }

    int Count(AudioCallbackType type) const
    {
        int n = 0;
        for (const Received& r : received)
        {
            n += r.type == type ? 1 : 0;
        }
        return n;
    }

    Testing::TestWorld w;
    std::vector<Received> received;
    const AudioCallbackMask end = AudioCallbackMask::Of({AudioCallbackType::EndOfEvent});
};

// Beep lasts 1 s: at frame 49 nothing has arrived, at frame 50 the end comes, and 60 more frames
// bring no second one. The event is posted as "beep" but reported as "Beep", the spelling of the
// project, so lookup ignores case.
TEST_F(AudioEngineTest, EndOfEventArrivesOnceAfterTheDurationInGameTime)
{
    int cookie = 7;
    auto& source = w.Create("Speaker");
    const PlayingId id = audio().PostEvent("beep", &source, end, Recorder(), &cookie);
    ASSERT_NE(id, 0u);
    w.StepFrames(49);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(audio().IsPlaying(id));
    w.StepFrames(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].type, AudioCallbackType::EndOfEvent);
    // The engine hands the cookie back as the same pointer; its value 7 plays no part.
    EXPECT_EQ(received[0].cookie, &cookie);
    EXPECT_EQ(received[0].info.playingId, id);
    EXPECT_EQ(received[0].info.eventName, "Beep");
    EXPECT_EQ(received[0].info.gameObject.get(), &source);
    EXPECT_FALSE(audio().IsPlaying(id));
    w.StepFrames(60);
    EXPECT_EQ(received.size(), 1u);
}

// Both ways of pausing must freeze the remaining time. 25 frames play the first half of Beep, 100
// paused frames count for nothing, and the end comes 25 frames after resuming, not sooner.
TEST_F(AudioEngineTest, PausedTimeHoldsTheEndOfEvent)
{
    struct Case
    {
        bool pauseTheGame;
        const char* name;
    };

    for (const Case c : {Case{true, "game paused by time scale 0"}, Case{false, "instance paused by an action"}})
    {
        SCOPED_TRACE(c.name);
        // Both cases run in one fixture, so an end left from the first would make the second count
        // 2.
        received.clear();
        const PlayingId id = audio().PostEvent("Beep", nullptr, end, Recorder());
        w.StepFrames(25);
        if (c.pauseTheGame)
        {
            w.time().SetTimeScale(0);
        }
        else
        {
            audio().ExecuteActionOnEvent("Beep", AudioActionType::Pause, nullptr, 0);
        }
        w.StepFrames(100);
        EXPECT_TRUE(received.empty());
        EXPECT_TRUE(audio().IsPlaying(id));
        if (c.pauseTheGame)
        {
            w.time().SetTimeScale(1);
        }
        else
        {
            audio().ExecuteActionOnEvent("Beep", AudioActionType::Resume, nullptr, 0);
        }
        w.StepFrames(24);
        EXPECT_TRUE(received.empty());
        w.StepFrames(1);
        EXPECT_EQ(Count(AudioCallbackType::EndOfEvent), 1);
    }
}

// Hum loops and would not end by itself, so the end must come from the stop. Over 1000 ms, or 50
// frames, the linear gain is 0.5 after 25; the voice still plays at 49 and ends at 50, with its
// callback in the same frame.
TEST_F(AudioEngineTest, StopWithALinearFadeEndsTheVoiceAfterItsTransition)
{
    const PlayingId id = audio().PostEvent("Hum", nullptr, end, Recorder());
    w.StepFrames(10);
    ASSERT_TRUE(audio().ExecuteActionOnEvent("Hum", AudioActionType::Stop, nullptr, 1000, AudioCurve::Linear));
    w.StepFrames(25);
    EXPECT_NEAR(audio().FadeGain(id), 0.5f, 1e-4f);
    w.StepFrames(24);
    EXPECT_TRUE(audio().IsPlaying(id));
    EXPECT_EQ(Count(AudioCallbackType::EndOfEvent), 0);
    w.StepFrames(1);
    EXPECT_FALSE(audio().IsPlaying(id));
    EXPECT_EQ(Count(AudioCallbackType::EndOfEvent), 1);
}

TEST_F(AudioEngineTest, FadeCurvesRunFromZeroToOneAndRise)
{
    // Walks the enumerators by number from 0 to InvSCurve, so a curve added after that one is
    // tested only if this bound moves with it.
    for (int c = 0; c <= static_cast<int>(AudioCurve::InvSCurve); ++c)
    {
        const auto curve = static_cast<AudioCurve>(c);
        SCOPED_TRACE(AudioCurveName(curve));
        EXPECT_NEAR(EvaluateAudioCurve(curve, 0), 0, 1e-6f);
        EXPECT_NEAR(EvaluateAudioCurve(curve, 1), 1, 1e-6f);
        float previous = 0;
        for (int i = 1; i <= 20; ++i)
        {
            const float v = EvaluateAudioCurve(curve, i / 20.0f);
            // Allows flat stretches but no dip: a fade curve that fell back would be heard as a
            // wobble in the volume.
            EXPECT_GE(v, previous);
            previous = v;
        }
    }
    // Curves that meet at 0 and 1 are told apart halfway: Exp3 lies below the straight line and
    // Log3 above it.
    EXPECT_LT(EvaluateAudioCurve(AudioCurve::Exp3, 0.5f), 0.5f);
    EXPECT_GT(EvaluateAudioCurve(AudioCurve::Log3, 0.5f), 0.5f);
}

TEST_F(AudioEngineTest, BreakAndReleaseEndALoopingVoice)
{
    // Break: the loop of 0.5 s in progress plays out; release: the event's 0.5 s release fades it.
    const PlayingId broken = audio().PostEvent("Hum", nullptr, end, Recorder());
    w.StepFrames(30); // 0.6 s: 0.1 s into the second play
    // The playing id limits the action to this one voice. The play in progress ends at 1.0 s,
    // which is frame 50: 19 more frames reach 49 and one more reaches the end.
    audio().ExecuteActionOnEvent("Hum", AudioActionType::Break, nullptr, 0, AudioCurve::Linear, broken);
    w.StepFrames(19);
    EXPECT_TRUE(audio().IsPlaying(broken));
    w.StepFrames(1);
    EXPECT_FALSE(audio().IsPlaying(broken));

    const PlayingId released = audio().PostEvent("Hum", nullptr, end, Recorder());
    // The 0 passed as transition time does not cut the voice at once: the release time of the
    // event decides, and 0.5 s is 25 frames.
    audio().ExecuteActionOnEvent("Hum", AudioActionType::ReleaseEnvelope, nullptr, 0);
    w.StepFrames(24);
    EXPECT_TRUE(audio().IsPlaying(released));
    w.StepFrames(1);
    EXPECT_FALSE(audio().IsPlaying(released));
    EXPECT_EQ(Count(AudioCallbackType::EndOfEvent), 2);
}

TEST_F(AudioEngineTest, ActionsReachOnlyTheNamedObjectUnlessNoneIsGiven)
{
    auto& a = w.Create("A");
    auto& b = w.Create("B");
    const PlayingId onA = audio().PostEvent("Hum", &a);
    const PlayingId onB = audio().PostEvent("Hum", &b);
    // A stop with a transition of 0 takes effect inside the call, so IsPlaying is checked without
    // stepping a frame.
    audio().ExecuteActionOnEvent("Hum", AudioActionType::Stop, &a, 0);
    EXPECT_FALSE(audio().IsPlaying(onA));
    EXPECT_TRUE(audio().IsPlaying(onB));

    // An action event of the project fades the music on every object.
    const PlayingId music = audio().PostEvent("Music", &b);
    // Posted on A while the music plays on B: "allObjects" in the project lets the action reach
    // it. Its fade of 1 s ends the voice at frame 50.
    audio().PostEvent("Stop_Music", &a);
    w.StepFrames(49);
    EXPECT_TRUE(audio().IsPlaying(music));
    w.StepFrames(1);
    EXPECT_FALSE(audio().IsPlaying(music));
}

TEST_F(AudioEngineTest, MarkersAndDurationAreReportedOnTime)
{
    const auto mask =
        AudioCallbackMask::Of({AudioCallbackType::Marker, AudioCallbackType::Duration, AudioCallbackType::EndOfEvent});
    audio().PostEvent("Beep", nullptr, mask, Recorder());
    w.StepFrames(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].type, AudioCallbackType::Duration);
    EXPECT_FLOAT_EQ(received[0].info.duration, 1);
    w.StepFrames(11); // 0.24 s
    EXPECT_EQ(Count(AudioCallbackType::Marker), 0);
    // The marker at 0.25 s lies between frame 12 at 0.24 s and frame 13 at 0.26 s, and is
    // delivered on the first frame that has passed it.
    w.StepFrames(1);
    ASSERT_EQ(Count(AudioCallbackType::Marker), 1);
    EXPECT_EQ(received.back().info.markerLabel, "first");
    // Makes 50 frames in total. The list then holds the duration, both markers and the end, in
    // that order.
    w.StepFrames(37);
    // The marker at the very end comes with the end of the event, before it.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[2].info.markerLabel, "last");
    EXPECT_EQ(received[3].type, AudioCallbackType::EndOfEvent);

    // A looping sound's marker at its start comes once per play.
    received.clear();
    audio().PostEvent("Hum", nullptr, mask, Recorder());
    w.StepFrames(76); // 1.52 s: plays started at 0, 0.5, 1.0 and 1.5 s
    // Counting by type leaves out the duration callback, which this mask asks for as well.
    EXPECT_EQ(Count(AudioCallbackType::Marker), 4);
}

// Music is marked "realTime", so its 500 ms fade completes in 25 frames even at time scale 0. On
// game time the voice would not have moved at all.
TEST_F(AudioEngineTest, RealTimeEventsKeepPlayingWhileTheGameIsPaused)
{
    const PlayingId music = audio().PostEvent("Music", nullptr);
    w.time().SetTimeScale(0);
    audio().ExecuteActionOnEvent("Music", AudioActionType::Stop, nullptr, 500);
    w.StepFrames(25);
    EXPECT_FALSE(audio().IsPlaying(music));
}

// One voice asks for its end, one for markers only, and one has no callback. StopAll empties the
// count at once. The 60 frames afterwards are longer than Beep, so its markers at 0.25 s and 1 s
// would show up if the voice had lived on.
TEST_F(AudioEngineTest, StopAllEndsEveryVoiceAndNotifiesOnlyThoseThatAskedForTheEnd)
{
    std::vector<AudioCallbackType> markersOnly;
    audio().PostEvent("Hum", nullptr, end, Recorder());
    audio().PostEvent("Beep", nullptr, AudioCallbackMask::Of({AudioCallbackType::Marker}),
                      [&](void*, AudioCallbackType type, const AudioCallbackInfo&) { markersOnly.push_back(type); });
    audio().PostEvent("Music", &w.Create("Radio"));
    ASSERT_EQ(audio().playingCount(), 3);
    audio().StopAll();
    EXPECT_EQ(audio().playingCount(), 0);
    w.StepFrames(60);
    EXPECT_EQ(Count(AudioCallbackType::EndOfEvent), 1);
    EXPECT_TRUE(markersOnly.empty());
}

// A scene's ambience must not hum on in the next scene: its objects go, and with them their sounds, while the
// music on an object kept across loads plays on.
TEST_F(AudioEngineTest, ASceneThatGoesTakesItsObjectsSoundsWithItButKeptObjectsPlayOn)
{
    auto& marsh = w.Create("Marsh");
    auto& master = w.Create("SoundMaster");
    // Has to come before LoadScene, or the music's object would go with the old scene and its
    // sound with it.
    w.engine().sceneManager().KeepAcrossLoads(master);
    const PlayingId hum = audio().PostEvent("hum", &marsh, end, Recorder());
    const PlayingId music = audio().PostEvent("music", &master);
    w.StepFrames(5);
    ASSERT_TRUE(audio().IsPlaying(hum));
    ASSERT_TRUE(w.LoadScene(R"({ "objects": [] })", "Next").ok);
    w.StepFrames(1);
    EXPECT_FALSE(audio().IsPlaying(hum));
    EXPECT_TRUE(received.empty()) << "an unregistered object gets no end-of-event";
    EXPECT_TRUE(audio().IsPlaying(music));
}

TEST_F(AudioEngineTest, StatesReadBackAsHashesOfTheirNames)
{
    // FNV-1a 32 of the lower-case name: "foobar" is 0xbf9cf968 in the published test vectors.
    EXPECT_EQ(AudioIdOf("FooBar"), 0xbf9cf968u);
    EXPECT_EQ(AudioIdOf(""), 2166136261u);

    // State names and their ids are interchangeable here, since the id is the hash of the
    // lower-case name. That is why setting by "InGame" can be read back by the id of "gamestate".
    EXPECT_EQ(audio().GetState("GameState"), AudioIdOf("Menu"));
    audio().SetState("GameState", "InGame");
    EXPECT_EQ(audio().GetState(AudioIdOf("gamestate")), AudioIdOf("ingame"));

    // A saved id restores the state; an id that is not one of the group's states leaves it.
    audio().SetState(AudioIdOf("GameState"), AudioIdOf("Menu"));
    EXPECT_EQ(audio().GetState("GameState"), AudioIdOf("Menu"));
    audio().SetState(AudioIdOf("GameState"), 0);
    EXPECT_EQ(audio().GetState("GameState"), AudioIdOf("Menu"));
    EXPECT_EQ(w.CountLog(LogType::Warning, "state group 'GameState' has no state #0"), 1);

    // An unknown group changes nothing and reads as 0. The set and the get together leave one
    // warning, not two.
    audio().SetState("Weather", "Rain");
    EXPECT_EQ(audio().GetState("Weather"), 0u);
    EXPECT_EQ(w.CountLog(LogType::Warning, "no state group 'Weather' in test-project.json"), 1);
}

// The switch is set on the left foot only; the right one reports the default, Grass. The reported
// durations tell which sound was chosen: 0.3 s for the Stone case, and 0.1 s for the event's own
// sound, because Grass has no case.
TEST_F(AudioEngineTest, SwitchesArePerObjectAndChooseWhatAnEventPlays)
{
    auto& left = w.Create("LeftFoot");
    auto& right = w.Create("RightFoot");
    audio().SetSwitch("Surface", "Stone", &left);
    EXPECT_EQ(audio().GetSwitch(AudioIdOf("Surface"), &left), AudioIdOf("Stone"));
    EXPECT_EQ(audio().GetSwitch(AudioIdOf("Surface"), &right), AudioIdOf("Grass"));

    const auto duration = AudioCallbackMask::Of({AudioCallbackType::Duration});
    audio().PostEvent("Step", &left, duration, Recorder());
    audio().PostEvent("Step", &right, duration, Recorder());
    w.StepFrames(1);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FLOAT_EQ(received[0].info.duration, 0.3f); // the stone case
    EXPECT_FLOAT_EQ(received[1].info.duration, 0.1f); // the event's own sound
}

// A value on an object hides the global one for that object alone: after 5 is set globally and 80
// on the enemy, the other object still reads 5.
TEST_F(AudioEngineTest, GameParameterOnAnObjectLeavesTheGlobalValue)
{
    auto& enemy = w.Create("Enemy");
    auto& other = w.Create("Other");
    EXPECT_FLOAT_EQ(audio().GetRTPCValue("Distance"), 20);
    audio().SetRTPCValue("Distance", 5);
    audio().SetRTPCValue("distance", 80, &enemy);
    EXPECT_FLOAT_EQ(audio().GetRTPCValue("Distance"), 5);
    EXPECT_FLOAT_EQ(audio().GetRTPCValue("Distance", &enemy), 80);
    EXPECT_FLOAT_EQ(audio().GetRTPCValue(AudioIdOf("Distance"), &other), 5); // falls back to the global value

    audio().SetRTPCValue("Distance", 250);
    EXPECT_FLOAT_EQ(audio().GetRTPCValue("Distance"), 100); // clamped to the range

    // The music bus follows its volume parameter, as the settings slider sets it.
    audio().SetRTPCValue("MusicVolume", 2.5f);
    // 2.5 in the range from 0 to 10 is a quarter of the way, so the gain is 0.25.
    EXPECT_FLOAT_EQ(audio().BusGain("Music"), 0.25f);

    // A read of an unknown parameter gives 0 and a write is dropped; the two calls log one warning
    // between them.
    EXPECT_FLOAT_EQ(audio().GetRTPCValue("Nope"), 0);
    audio().SetRTPCValue("Nope", 1);
    EXPECT_EQ(w.CountLog(LogType::Warning, "no game parameter 'Nope'"), 1);
}

// An unknown event gives the playing id 0, and an action on it returns false. The name is used
// twice but its warning may appear once. An event posted by id has no name to print, so its
// warning shows "#" in place of one.
TEST_F(AudioEngineTest, UnknownEventsAreLoggedAndPlayNothing)
{
    EXPECT_EQ(audio().PostEvent("Play_Nothing", nullptr, end, Recorder()), 0u);
    EXPECT_FALSE(audio().ExecuteActionOnEvent("Play_Nothing", AudioActionType::Stop));
    EXPECT_EQ(audio().PostEvent(AudioIdOf("Other"), nullptr), 0u);
    w.StepFrames(5);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(w.CountLog(LogType::Warning, "no event 'Play_Nothing' in test-project.json; nothing plays"), 1);
    EXPECT_EQ(w.CountLog(LogType::Warning, "no event '#"), 1);
}

TEST_F(AudioEngineTest, PostsAndActionsAppearInTheTrace)
{
    auto& player = w.Create("Player");
    audio().PostEvent("Beep", &player);
    audio().ExecuteActionOnEvent("Beep", AudioActionType::Stop, &player, 250, AudioCurve::SCurve);
    audio().SetState("GameState", "InGame");
    const auto trace = w.TraceOf("audio");
    // No frame has been stepped: entries are written when the call is made, in call order. They
    // are compared as exact text, so the order of the keys counts too, and the fade stays in
    // milliseconds.
    ASSERT_EQ(trace.size(), 3u);
    EXPECT_EQ(DumpJson(trace[0].members), R"({"op":"post","event":"Beep","object":"Player"})");
    EXPECT_EQ(DumpJson(trace[1].members),
              R"({"op":"stop","event":"Beep","object":"Player","fade":250,"curve":"SCurve"})");
    EXPECT_EQ(DumpJson(trace[2].members), R"({"op":"state","group":"GameState","state":"InGame"})");
}

TEST_F(AudioEngineTest, CallbacksMayPostFromInsideTheDelivery)
{
    // A chain: each end posts the next beep, then throws; the throw is logged and the engine carries on.
    int ends = 0;
    // Captures itself by reference so that it can post itself again, and so it has to stay alive
    // until the frames below have delivered the last end.
    AudioCallback chain = [&](void*, AudioCallbackType, const AudioCallbackInfo&)
    {
        if (++ends < 3)
        {
            audio().PostEvent("Beep", nullptr, end, chain);
        }
        // Thrown after the new post, so the test also shows that a beep posted in a callback
        // survives the failure of that callback.
        throw std::runtime_error("listener failed");
    };
    audio().PostEvent("Beep", nullptr, end, chain);
    // Three beeps of 50 frames each in a row end at frame 150 at the earliest, so at 149 exactly
    // two have ended. The third end posts nothing, and the chain stops there.
    w.StepFrames(149);
    EXPECT_EQ(ends, 2);
    w.StepFrames(100);
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(w.CountLog(LogType::Exception, "listener failed"), 3);
}

// Each run builds its own world, so nothing carries over from the first to the second. The log
// holds the frame number, type, event and marker label of each callback, so a callback that comes
// a frame late or in another order makes the texts differ.
TEST(AudioEngineRun, SameInputsGiveTheSameCallbacks)
{
    auto run = []
    {
        Testing::TestWorld w;
        auto& audio = *w.engine().GetSystem<AudioEngine>();
        EXPECT_TRUE(audio.LoadProjectText(projectText, "test-project.json"));
        std::string log;
        auto record = [&](void*, AudioCallbackType type, const AudioCallbackInfo& info)
        {
            log += std::to_string(w.time().frameCount()) + ":" + AudioCallbackTypeName(type) + ":" + info.eventName +
                   info.markerLabel + ";";
        };
        const auto all = AudioCallbackMask{0xF};
        audio.PostEvent("Hum", nullptr, all, record);
        // Posts every 7 frames, 0.14 s apart, alternating Step and Beep. Beeps last 1 s and start
        // 0.28 s apart, so several overlap and their order of delivery is put to the test, with
        // Hum looping under them until its stop after frame 91.
        for (int i = 0; i < 20; ++i)
        {
            audio.PostEvent(i % 2 ? "Beep" : "Step", nullptr, all, record);
            w.StepFrames(7);
            if (i == 12)
            {
                audio.ExecuteActionOnEvent("Hum", AudioActionType::Stop, nullptr, 300, AudioCurve::Sine);
            }
        }
        return log;
    };
    const std::string first = run();
    // Two empty logs would be equal as well, so this makes sure that there is something to
    // compare.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, run());
}

} // namespace

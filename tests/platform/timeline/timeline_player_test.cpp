/*
 * Plays timelines in a stepped world and checks what they do to objects, cameras, animators and
 * signal listeners, and how faulty timeline assets are reported. Most tests share the Cutscene
 * fixture, which loads one asset and creates the objects its tracks and signals name. Play starts
 * the player, and each stepped frame then moves it on by 0.02 seconds, so frame counts in the
 * tests stand for times: 25 frames reach 0.5. Signals end up in SignalProbe in the order they
 * fire, and starts and ends are read from the "timeline" trace.
 */
#include "platform/animation/animator.h"
#include "platform/timeline/timeline.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// Counts the calls a timeline's signals make on it.
class SignalProbe : public Component
{
public:
    std::vector<std::string> heard;

    void Ring(std::string what) { heard.push_back(what); }

    // Makes Ring reachable by its name, which is how the "call" entries of signals and AddCall
    // refer to it.
    static void Reflect(Reflector& r) { r.Method("Ring", &SignalProbe::Ring); }
};

// Registration lets the scene JSON further down create the component from "type": "SignalProbe".
WISTMOOR_REGISTER_COMPONENT(SignalProbe);

// Transform keys are [time, x, y, z], so the cart covers 5 units a second. The spans and signal
// times are spread out so that a test can stop between any two events.
const char* cutsceneAssets = R"({"assets": [
    {"type": "TimelineAsset", "name": "Cutscene", "duration": 2,
     "tracks": [{"type": "activation", "target": "Fireflies", "active": [[0.5, 1.5]]},
                {"type": "transform", "target": "Cart", "position": [[0, 0, 0, 0], [2, 10, 0, 0]]},
                {"type": "camera", "shots": [[0, 1, "CamA"], [1, 2, "CamB"]]}],
     "signals": [{"time": 0.5, "target": "Bell", "call": "Ring", "arg": "half"},
                 {"time": 1.2, "target": "Bell", "call": "Ring", "arg": "late"},
                 {"time": 2, "target": "Bell", "call": "Ring", "arg": "end"}]}]})";

struct Cutscene
{
    // The objects carry the very names the asset uses as targets, since no bindings are set here.
    // The pointers refer to objects of the given world, so that world must outlive this struct.
    explicit Cutscene(TestWorld& w)
    {
        // The message after << is evaluated only on failure, so back() is not called on an empty
        // error list when loading succeeds.
        EXPECT_TRUE(w.LoadAssets(cutsceneAssets)) << w.assets().errors().back();
        bell = &w.CreateWith<SignalProbe>("Bell");
        fireflies = &w.Create("Fireflies");
        // Starting inactive makes the activation track's work visible: only the timeline switches
        // this object on.
        fireflies->SetActive(false);
        cart = &w.Create("Cart");
        camA = &w.Create("CamA");
        camB = &w.Create("CamB");
        player = &w.CreateWith<TimelinePlayer>("Director");
        player->timeline = w.assets().Find<TimelineAsset>("Cutscene");
    }

    SignalProbe* bell;
    GameObject* fireflies;
    GameObject* cart;
    GameObject* camA;
    GameObject* camB;
    TimelinePlayer* player;
};

} // namespace

TEST(TimelinePlayer, PlayingDrivesItsTracksFiresEachSignalOnceAndEndsAtItsDuration)
{
    TestWorld w;
    Cutscene c(w);
    EXPECT_DOUBLE_EQ(c.player->duration(), 2);
    c.player->Play();
    w.StepFrames(25);
    // At 0.5 the active span has just begun, so its start counts as inside, and the signal set for
    // the same moment has fired.
    EXPECT_TRUE(c.fireflies->activeSelf());
    EXPECT_NEAR(c.cart->transform().localPosition().x, 2.5f, 1e-4);
    EXPECT_TRUE(c.camA->activeSelf());
    EXPECT_FALSE(c.camB->activeSelf());
    EXPECT_EQ(c.bell->heard, std::vector<std::string>{"half"});
    w.StepFrames(30);
    // 55 frames make 1.1 seconds: still inside the 0.5 to 1.5 span, but past the cut from CamA to
    // CamB at 1.
    EXPECT_TRUE(c.fireflies->activeSelf());
    EXPECT_TRUE(c.camB->activeSelf());
    EXPECT_FALSE(c.camA->activeSelf());
    EXPECT_TRUE(c.player->isPlaying());
    w.StepFrames(45);
    // 100 frames make 2 seconds, the full duration. The signal at exactly 2 must still fire before
    // the player stops.
    EXPECT_FALSE(c.player->isPlaying());
    EXPECT_TRUE(c.player->reachedEnd());
    EXPECT_FALSE(c.fireflies->activeSelf());
    EXPECT_EQ(c.bell->heard, (std::vector<std::string>{"half", "late", "end"}));
    std::vector<TraceEntry> trace = w.TraceOf("timeline");
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].members["state"], "start");
    EXPECT_EQ(trace[0].members["timeline"], "Cutscene");
    EXPECT_EQ(trace[1].members["state"], "end");
    // The tolerance is just over one 0.02 second frame, so the end may be traced one frame off.
    EXPECT_NEAR(trace[1].t, 2.0f, 0.021f);
}

TEST(TimelinePlayer, AJumpSkipsTheSignalsItPassesOverAndPlaysOnFromThere)
{
    TestWorld w;
    Cutscene c(w);
    c.player->Play();
    w.StepFrames(10);
    c.player->SetTime(1.3);
    w.StepFrames(1);
    // The jump lands on 1.3 and the next frame adds 0.02; playback carries on from the new time
    // and not from 0.2.
    EXPECT_NEAR(c.player->time(), 1.32, 1e-6);
    EXPECT_TRUE(c.bell->heard.empty()) << "0.5 and 1.2 lay between the old and the new time";
    // 40 frames would lead to 2.12, beyond the end, so the one signal still ahead, at 2, fires.
    w.StepFrames(40);
    EXPECT_EQ(c.bell->heard, std::vector<std::string>{"end"});
}

TEST(TimelinePlayer, SettingTheTimeToTheEndAndPlayingEndsIt)
{
    TestWorld w;
    Cutscene c(w);
    c.player->SetTime(c.player->duration());
    // Play does not rewind a player that stands at its end; the next frame applies the final state
    // and finishes.
    c.player->Play();
    w.StepFrames(1);
    EXPECT_FALSE(c.player->isPlaying());
    EXPECT_TRUE(c.player->reachedEnd());
    EXPECT_TRUE(c.camB->activeSelf()) << "the end state of the tracks applies";
    // One start and one end, both traced although the run lasted a single frame.
    EXPECT_EQ(w.TraceOf("timeline").size(), 2u);
}

TEST(TimelinePlayer, APlayRequestWhilePlayingLeavesItPlayingWhereItIs)
{
    TestWorld w;
    Cutscene c(w);
    c.player->Play();
    w.StepFrames(20);
    for (int i = 0; i < 5; ++i)
    {
        c.player->Play();
        w.StepFrames(1);
    }
    // 20 + 5 frames give 0.5. Had each Play restarted the timeline, the time would be 0.02 and the
    // trace would hold more than one start.
    EXPECT_NEAR(c.player->time(), 0.5, 1e-6);
    EXPECT_EQ(w.TraceOf("timeline").size(), 1u);
}

TEST(TimelinePlayer, APausedGameHoldsTheTimeline)
{
    TestWorld w;
    Cutscene c(w);
    c.player->Play();
    w.StepFrames(10);
    w.time().SetTimeScale(0);
    // At normal speed these 50 frames would lead to 1.2 and pass the signal at 0.5.
    w.StepFrames(50);
    EXPECT_NEAR(c.player->time(), 0.2, 1e-6);
    EXPECT_TRUE(c.bell->heard.empty());
}

TEST(TimelinePlayer, AnimatorTracksSetTriggersAndSceneResponsesAnswerNamedSignals)
{
    TestWorld w;
    ASSERT_TRUE(w.LoadAssets(R"({"assets": [
        {"type": "AnimatorController", "name": "Waver", "parameters": [{"name": "Wave", "type": "trigger"}],
         "layers": [{"states": [{"name": "Locked"}]}]},
        {"type": "TimelineAsset", "name": "Memory", "duration": 1,
         "tracks": [{"type": "animator", "target": "Kid", "triggers": [[0.3, "Wave"]]}],
         "signals": [{"time": 1, "name": "MemoryEnded"}]}]})"));
    Animator& kid = w.CreateWith<Animator>("Kid");
    kid.SetController(w.assets().Find<AnimatorController>("Waver"));
    SignalProbe& orb = w.CreateWith<SignalProbe>("Orb");
    TimelinePlayer& player = w.CreateWith<TimelinePlayer>("Director");
    player.timeline = w.assets().Find<TimelineAsset>("Memory");
    TimelineSignalResponse response;
    response.signal = "MemoryEnded";
    // The signal has a name but no target, so it reaches Orb only through this response, which
    // supplies its own argument.
    ASSERT_TRUE(response.responses.AddCall(orb, "Ring", std::string("ended")));
    player.signalResponses.push_back(response);
    player.Play();
    // The trigger lies at 0.3, which is frame 15: 14 frames stop at 0.28, and two more reach 0.32.
    w.StepFrames(14);
    EXPECT_FALSE(kid.GetBool("Wave"));
    w.StepFrames(2);
    EXPECT_TRUE(kid.GetBool("Wave"));
    w.StepFrames(40);
    EXPECT_EQ(orb.heard, std::vector<std::string>{"ended"});
}

TEST(TimelinePlayer, ASceneFileBindsTargetsAndSignalResponsesAndCanPlayOnAwake)
{
    TestWorld w;
    ASSERT_TRUE(w.LoadAssets(cutsceneAssets));
    SceneLoadResult loaded = w.LoadScene(R"({"name": "Memory", "objects": [
        {"id": "bell", "name": "Bell", "components": [{"type": "SignalProbe"}]},
        {"id": "wagon", "name": "Wagon"},
        {"id": "director", "name": "Director", "components": [
            {"type": "TimelinePlayer", "timeline": "asset:Cutscene", "playOnAwake": true,
             "bindings": [{"name": "Cart", "object": "obj:wagon"}],
             "signalResponses": []}]}]})");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    w.StepFrames(50);
    // The binding sends the track for "Cart" to the object named Wagon: 50 frames are 1 second,
    // half of the 10 units. Bell has no binding and is found by its name.
    EXPECT_NEAR(w.scene().Find("Wagon")->transform().localPosition().x, 5, 1e-4);
    EXPECT_EQ(w.scene().Find("Bell")->GetComponent<SignalProbe>()->heard, std::vector<std::string>{"half"});
    // The missing target is reported once, not in each of the 50 frames, and the other tracks go
    // on playing.
    EXPECT_EQ(w.CountLog(LogType::Warning, "no object \"Fireflies\""), 1);
}

TEST(TimelineFiles, MistakesInATimelineNameTheFileTheAssetAndThePlace)
{
    struct Case
    {
        const char* json;
        // A part of the expected message; the file and asset prefix is checked separately for each
        // case.
        const char* error;
    };

    const Case cases[] = {
        {R"({"type": "TimelineAsset", "name": "T"})", "asset 'T': field 'duration': a timeline needs a \"duration\""},
        {R"({"type": "TimelineAsset", "name": "T", "duration": 2, "tracks": [{"type": "audio", "target": "X"}]})",
         "field 'tracks[0].type': unknown track type \"audio\""},
        {R"({"type": "TimelineAsset", "name": "T", "duration": 2,
             "tracks": [{"type": "activation", "target": "X", "active": [[1, 3]]}]})",
         "field 'tracks[0].active[0]': the time must lie within the timeline"},
        {R"({"type": "TimelineAsset", "name": "T", "duration": 2, "signals": [{"time": 1, "call": "Ring"}]})",
         "field 'signals[0]': a signal that calls an operation needs both"},
        {R"({"type": "TimelineAsset", "name": "T", "duration": 2,
             "tracks": [{"type": "camera", "shots": [[0, 1]]}]})",
         "field 'tracks[0].shots[0]': expected a shot [start, end, \"CameraObject\"]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        // A fresh world for each case keeps errors of earlier cases out of the list.
        TestWorld w;
        EXPECT_FALSE(w.LoadAssets(c.json, "timeline.json"));
        ASSERT_FALSE(w.assets().errors().empty());
        const std::string& error = w.assets().errors().back();
        // rfind with position 0 matches only at the very start, so this demands a prefix, while
        // the find below accepts the text anywhere.
        EXPECT_EQ(error.rfind("timeline.json: asset 'T'", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

} // namespace Wistmoor::Testing

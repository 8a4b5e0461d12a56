/*
 * Follows a sound event from its trigger through its delay to what it does: post, act on a playing
 * sound, set a switch or state, or exchange a parameter's value with a shared variable. Tests fill
 * in a SoundEvent, hand it to a manager (on an object called "Speaker" unless named otherwise),
 * step one frame and then trigger it. The manager holds its own copy, so later changes go through
 * `soundEvents`. Outcomes are read from the audio trace, the engine's values and the log. A frame
 * lasts 0.02 s, so 25 frames make half a second.
 */
#include "core/shared_variables.h"
#include "sound/sound_event.h"
#include "sound/sound_manager.h"
#include "sound_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;
using Kind = SoundEvent::EventTypeEnum;

namespace
{

/// Records every forwarded audio callback it receives, by its object's name and the callback type.
class CallbackProbe : public Component
{
public:
    // The probes are reached through the engine, so a test passes its list in here. It must be set
    // back to null before that local list goes out of scope, or a later callback would write into
    // a dead vector.
    static inline std::vector<std::pair<std::string, AudioCallbackType>>* received = nullptr;

    void OnSound(EventCallbackMessage* message)
    {
        if (received != nullptr && message != nullptr)
        {
            received->emplace_back(name(), message->type);
        }
    }

    // Callbacks are sent by method name, so the string here must equal the one the tests put in
    // `callbacks`.
    static void Reflect(Reflector& r) { r.Method("OnSound", &CallbackProbe::OnSound); }
};

WISTMOOR_REGISTER_COMPONENT(CallbackProbe);

// The two texts share their beginning and differ in the ending and in log level: the first is a
// warning for parameters, the second an error for posts. Tests that must catch either one search
// for the common part.
const char* const positionalWarning = "SoundManager: Target GameObject is not set! - Using default object instead";
const char* const postError = "SoundManager: Target GameObject is not set! - Playing event from default object instead";

} // namespace

TEST(SoundEventDelay, ZeroAndNegativeDelaysActAtOnceAndPositiveOnesAfterThatMuchGameTime)
{
    struct Case
    {
        float delay;
        // Frames until the post: 0.5 s / 0.02 s = 25. Zero means that it happens inside the
        // triggering call.
        int framesUntilActing;
        const char* name;
    };

    for (const Case c : {Case{0, 0, "no delay"}, Case{-1, 0, "negative delay"}, Case{0.5f, 25, "half a second"}})
    {
        SCOPED_TRACE(c.name);
        SoundFixture f;
        SoundManager& m = f.Manager({SoundFixture::Beep(Kind::ExternalRaise, c.delay)});
        f.w.StepFrames(1);
        m.ExternalRaise();
        // No frame is stepped before this check, so an event that merely waited for the next frame
        // would fail it.
        if (c.framesUntilActing == 0)
        {
            EXPECT_EQ(f.Posts(), 1);
            continue;
        }
        // One frame short of the delay, 24 frames or 0.48 s, nothing may have been posted yet.
        f.w.StepFrames(c.framesUntilActing - 1);
        EXPECT_EQ(f.Posts(), 0);
        f.w.StepFrames(1);
        EXPECT_EQ(f.Posts(), 1);
    }
}

TEST(SoundEventDelay, APausedGameHoldsThePendingDelay)
{
    SoundFixture f;
    SoundManager& m = f.Manager({SoundFixture::Beep(Kind::ExternalRaise, 0.5f)});
    f.w.StepFrames(1);
    m.ExternalRaise();
    f.w.StepFrames(10);
    // 10 frames, or 0.2 s, have passed when time stops. The 100 paused frames add nothing, so 15
    // more are needed afterwards: 14 bring the delay to 0.48 s and the last one to 0.5 s.
    f.w.time().SetTimeScale(0);
    f.w.StepFrames(100);
    EXPECT_EQ(f.Posts(), 0);
    f.w.time().SetTimeScale(1);
    f.w.StepFrames(14);
    EXPECT_EQ(f.Posts(), 0);
    f.w.StepFrames(1);
    EXPECT_EQ(f.Posts(), 1);
}

TEST(SoundEventDelay, ARunOnceEventTriggeredTwiceWithinItsDelayActsOnceWithTheSecondValue)
{
    SoundFixture f;
    SoundEvent e;
    e.triggerTypeSelector = Kind::ExternalRaise;
    e.behaviorSelector = SoundEvent::BehaviorEnum::RTPC;
    e.sonvarRTPC = SoundFixture::ParameterRef("Volume");
    // Chooses writing to the parameter over reading from it; with the next flag, the value written
    // is the one passed to EventRaised.
    e.rtpcRoleBool = true;
    e.useValueFromEvent = true;
    e.runOnce = true;
    e.triggerDelay = 1;
    SoundManager& m = f.Manager({e});
    f.w.StepFrames(1);
    // The manager's copy is the one that acts; changing `e` from here on would have no effect.
    SoundEvent& live = m.soundEvents[0];

    live.EventRaised(2);
    f.w.StepFrames(25);
    live.EventRaised(7);
    // The fired mark is set as soon as the event is triggered, while its delay is still running.
    // That is how the second trigger is kept from starting a delay, though its value replaces the
    // first one.
    EXPECT_TRUE(live.eventFired());
    // 25 + 24 = 49 frames, one short of the 1 s delay. Volume is still at its starting value 5, so
    // neither 2 nor 7 has been written.
    f.w.StepFrames(24);
    EXPECT_FLOAT_EQ(f.audio().GetRTPCValue("Volume"), 5) << "not before the first delay ends";
    f.w.StepFrames(1);
    EXPECT_FLOAT_EQ(f.audio().GetRTPCValue("Volume"), 7);

    // The second trigger started no delay of its own: nothing acts when it would have ended.
    f.audio().SetRTPCValue("Volume", 1);
    // A second delay would have ended 25 frames after the first, so 40 frames cover it. Volume was
    // moved to 1 beforehand because a repeated write of 7 would otherwise go unseen.
    f.w.StepFrames(40);
    EXPECT_FLOAT_EQ(f.audio().GetRTPCValue("Volume"), 1);

    // Clearing the mark lets a run-once event act again, and a delay of 0 makes the result visible
    // without stepping.
    live.ResetEventFired();
    live.triggerDelay = 0;
    live.EventRaised(3);
    EXPECT_FLOAT_EQ(f.audio().GetRTPCValue("Volume"), 3);
}

TEST(SoundEventDelay, AnEventThatIsNotRunOnceActsOnceForEachTriggerWhenItsOwnDelayEnds)
{
    SoundFixture f;
    SoundManager& m = f.Manager({SoundFixture::Beep(Kind::ExternalRaise, 1)});
    f.w.StepFrames(1);
    const float t0 = f.w.time().time();
    m.ExternalRaise();
    f.w.StepFrames(25);
    m.ExternalRaise();
    // 25 + 60 frames are 1.7 s, enough for both delays. The triggers come 0.5 s apart, so the
    // posts are due at 1.0 s and 1.5 s.
    f.w.StepFrames(60);
    const auto posts = f.Ops("post");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_NEAR(posts[0].t - t0, 1.0f, 1e-3f);
    EXPECT_NEAR(posts[1].t - t0, 1.5f, 1e-3f);
}

TEST(SoundEventDelay, APendingDelayEndsUnperformedWhenTheManagerIsDeactivated)
{
    SoundFixture f;
    SoundManager& m = f.Manager({SoundFixture::Beep(Kind::ExternalRaise, 0.5f)});
    f.w.StepFrames(1);
    m.ExternalRaise();
    f.w.StepFrames(5);
    // 5 of the 25 frames have passed. The delay must neither run on during the 50 inactive frames
    // nor pick up again in the 50 after reactivation; each stretch is longer than what was left.
    m.gameObject().SetActive(false);
    f.w.StepFrames(50);
    m.gameObject().SetActive(true);
    f.w.StepFrames(50);
    EXPECT_EQ(f.Posts(), 0);
}

TEST(SoundEventAction, TheFadeTimeCountsOnlyWholeSeconds)
{
    struct Case
    {
        float seconds;
        // The fraction is dropped before converting, so 2.7 s becomes 2 and then 2000 ms, and 0.9
        // s becomes no fade at all. A negative time gives 0, not -1000.
        int milliseconds;
        const char* name;
    };

    for (const Case c :
         {Case{0.9f, 0, "0.9 s"}, Case{1.0f, 1000, "1 s"}, Case{2.7f, 2000, "2.7 s"}, Case{-1.5f, 0, "negative"}})
    {
        SCOPED_TRACE(c.name);
        SoundFixture f;
        SoundEvent e = SoundFixture::Beep();
        e.sonvarEvent = SoundFixture::EventRef("Hum");
        e.useActionOnEvent = true;
        e.actionOnEventType = AudioActionType::Pause;
        e.curveInterpolation = AudioCurve::SCurve;
        e.transitionDuration = c.seconds;
        SoundManager& m = f.Manager({e});
        f.w.StepFrames(1);
        m.ExternalRaise();
        const auto acts = f.Ops("pause");
        ASSERT_EQ(acts.size(), 1u);
        // The fallback of -1 makes a missing fade entry fail, where 0 could pass for a real
        // result.
        EXPECT_EQ(acts[0].members.value("fade", -1), c.milliseconds);
        EXPECT_EQ(acts[0].members.value("object", std::string()), "Speaker");
        EXPECT_EQ(acts[0].members.value("curve", std::string()), "SCurve");
        EXPECT_EQ(f.Posts(), 0) << "an action posts nothing";
    }
}

TEST(SoundEventCallbacks, EachEntryPostsItsOwnInstanceAndEveryCallbackReachesEveryEntryWhoseMaskMatches)
{
    SoundFixture f;
    std::vector<std::pair<std::string, AudioCallbackType>> received;
    CallbackProbe::received = &received;

    // Each post asks the engine only for the callback types in its own entry's mask, but a
    // callback that arrives is passed to every entry whose mask contains its type. The counts at
    // the end depend on both halves of this rule.
    const AudioCallbackMask end = AudioCallbackMask::Of({AudioCallbackType::EndOfEvent});
    const AudioCallbackMask marker = AudioCallbackMask::Of({AudioCallbackType::Marker});
    const AudioCallbackMask both = AudioCallbackMask::Of({AudioCallbackType::EndOfEvent, AudioCallbackType::Marker});
    SoundEvent e = SoundFixture::Beep();
    e.useCallbacks = true;
    for (auto [name, mask] : {std::pair{"A", end}, std::pair{"B", marker}, std::pair{"C", both}})
    {
        GameObject& receiver = f.w.Create(name);
        receiver.AddComponent<CallbackProbe>();
        e.callbacks.push_back({mask, "OnSound", Ref<GameObject>(&receiver)});
    }
    // By-name dispatch reaches every component of the receiver that has the operation.
    f.w.scene().Find("C")->AddComponent<CallbackProbe>();
    SoundManager& m = f.Manager({e});
    f.w.StepFrames(1);
    m.ExternalRaise();
    // With callbacks in use, the sound plays once on each receiver and not on the manager's
    // object.
    EXPECT_EQ(f.PostedOn(), (std::vector<std::string>{"A", "B", "C"}));

    // 1.2 s, long enough for each beep to pass its marker and end.
    f.w.StepFrames(60);
    auto count = [&](const std::string& who, AudioCallbackType type)
    {
        int n = 0;
        for (const auto& [name, t] : received)
        {
            n += name == who && t == type ? 1 : 0;
        }
        return n;
    };
    // Ends come from A's and C's instances, markers from B's and C's.
    EXPECT_EQ(count("A", AudioCallbackType::EndOfEvent), 2);
    EXPECT_EQ(count("A", AudioCallbackType::Marker), 0);
    EXPECT_EQ(count("B", AudioCallbackType::Marker), 2);
    EXPECT_EQ(count("B", AudioCallbackType::EndOfEvent), 0);
    // Two instances report their end and C carries two probes, so 2 x 2 = 4. A has one probe and
    // gets 2. The markers work out the same way for C and B.
    EXPECT_EQ(count("C", AudioCallbackType::EndOfEvent), 4);
    EXPECT_EQ(count("C", AudioCallbackType::Marker), 4);
    CallbackProbe::received = nullptr;
}

TEST(SoundEventCallbacks, NoEntriesPostNothingAndACallbackAfterTheManagerIsGoneReachesNoOne)
{
    SoundFixture f;
    std::vector<std::pair<std::string, AudioCallbackType>> received;
    CallbackProbe::received = &received;

    SoundEvent empty = SoundFixture::Beep();
    // Callbacks switched on with an empty list leave no receiver to play on, so nothing is posted,
    // not even on the manager's object.
    empty.useCallbacks = true;
    SoundEvent one = empty;
    GameObject& receiver = f.w.Create("Receiver");
    receiver.AddComponent<CallbackProbe>();
    one.callbacks.push_back(
        {AudioCallbackMask::Of({AudioCallbackType::EndOfEvent}), "OnSound", Ref<GameObject>(&receiver)});
    SoundManager& silent = f.Manager({empty}, "Silent");
    SoundManager& m = f.Manager({one});
    f.w.StepFrames(1);
    silent.ExternalRaise();
    EXPECT_EQ(f.Posts(), 0);

    m.ExternalRaise();
    // Destroyed while the sound is still playing, so the end of the event comes when there is no
    // manager left to forward it. The receiver itself still exists and would have recorded a call.
    f.w.scene().Destroy(m.gameObject());
    f.w.StepFrames(60);
    EXPECT_TRUE(received.empty());
    CallbackProbe::received = nullptr;
}

TEST(SoundEventPost, TheChosenObjectFallsBackToTheManagersObjectWithTheMessageOfEachBehaviour)
{
    struct Case
    {
        SoundEvent::BehaviorEnum behavior;
        bool withTarget;
        const char* expectedObject;
        LogType level;
        const char* message;
        const char* name;
    };

    // Only posting uses the target. Without one it falls back to the manager's object and logs an
    // error. A switch is set on the manager's object either way, so a missing target isn't worth a
    // message there.
    const Case cases[] = {
        {SoundEvent::BehaviorEnum::Event, true, "Target", LogType::Error, nullptr, "post on the target"},
        {SoundEvent::BehaviorEnum::Event, false, "Speaker", LogType::Error, postError, "post without target"},
        {SoundEvent::BehaviorEnum::Switch, true, "Speaker", LogType::Warning, nullptr, "switch with target"},
        {SoundEvent::BehaviorEnum::Switch, false, "Speaker", LogType::Warning, nullptr, "switch without target"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SoundFixture f;
        GameObject& target = f.w.Create("Target");
        SoundEvent e = SoundFixture::Beep();
        e.behaviorSelector = c.behavior;
        e.sonvarSwitch = AudioSwitchRef{"Surface", "Stone", AudioIdOf("Surface"), AudioIdOf("Stone")};
        e.useOtherGameObject = true;
        e.targetGameObject = c.withTarget ? Ref<GameObject>(&target) : Ref<GameObject>();
        SoundManager& m = f.Manager({e});
        f.w.StepFrames(1);
        m.ExternalRaise();
        const auto ops = f.Ops(c.behavior == SoundEvent::BehaviorEnum::Event ? "post" : "switch");
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].members.value("object", std::string()), c.expectedObject);
        // Counted at both levels, so a message logged at the wrong level or logged twice is
        // noticed too.
        const int messages =
            f.w.CountLog(LogType::Error, "Target GameObject") + f.w.CountLog(LogType::Warning, "Target GameObject");
        if (c.message != nullptr)
        {
            EXPECT_EQ(f.w.CountLog(c.level, c.message), 1);
            EXPECT_EQ(messages, 1);
        }
        else
        {
            EXPECT_EQ(messages, 0);
        }
    }
}

TEST(SoundEventPost, PlayingFromOutsideDoesNothingUnlessTheBehaviourIsEventAndStatesAreGlobal)
{
    SoundFixture f;
    SoundEvent e = SoundFixture::Beep();
    e.behaviorSelector = SoundEvent::BehaviorEnum::State;
    e.sonvarState = AudioStateRef{"GameState", "InGame", AudioIdOf("GameState"), AudioIdOf("InGame")};
    SoundManager& m = f.Manager({e});
    f.w.StepFrames(1);
    // This direct call only posts events, so with State behaviour it does nothing. The trigger
    // below is what carries out the chosen behaviour.
    m.soundEvents[0].PlaySonvarEvent();
    EXPECT_EQ(f.Posts(), 0);

    m.ExternalRaise();
    EXPECT_EQ(f.audio().GetState("GameState"), AudioIdOf("InGame"));
    EXPECT_EQ(f.Posts(), 0);
}

TEST(SoundEventParameter, SetDistanceAndReadModesFollowTheirPrecedenceAndReportAtTheirLevels)
{
    // Speaker at the origin, Target at z 6, Far at z 10; the event is raised with 20, customValue is 70 and the
    // shared variable holds 30. "Distance" starts at 50 globally, 15 on Speaker and 12 on Target.
    struct Case
    {
        std::function<void(SoundEvent&)> configure;
        // The global value of "Distance" after the event; 50 means that it was left alone.
        float global;
        // The shared variable's value afterwards. -1 skips the check, for rows where the event has
        // no variable.
        float variable;
        int warnings;
        const char* name;
    };

    // Turns on the writing role before the row's own changes. The order of preference is the
    // constant 70, then the trigger's 20, then the variable's 30.
    auto set = [](std::function<void(SoundEvent&)> more)
    {
        return [more](SoundEvent& e)
        {
            e.rtpcRoleBool = true;
            more(e);
        };
    };
    // Leaves the role on reading on purpose: a distance is written to the parameter whatever the
    // role says, and the shared variable keeps its 30.
    auto distance = [](std::function<void(SoundEvent&)> more)
    {
        return [more](SoundEvent& e)
        {
            e.objDistanceToRtpc = true;
            more(e);
        };
    };
    auto none = [](SoundEvent&) {};

    // Distances run from the manager, or from the target if chosen, to Far: 10 - 0 = 10 and 10 - 6
    // = 4. If an end is missing, global mode gives 0, while by-name mode warns and measures from
    // the manager instead. The read rows show whose value reaches the variable: 50 global, 12 from
    // Target and 15 from Speaker after the fallback.
    const Case cases[] = {
        {set([](SoundEvent& e) { e.setCustomRtpcFloat = e.useValueFromEvent = true; }), 70, 30, 0,
         "set: the constant wins over the trigger's value"},
        {set([](SoundEvent& e) { e.useValueFromEvent = true; }), 20, 30, 0, "set: the trigger's value"},
        {set(none), 30, 30, 0, "set: the shared variable"},
        {set([](SoundEvent& e) { e.rtpcVariableAsset = nullptr; }), 50, -1, 0, "set: nothing to set"},
        {set(
             [](SoundEvent& e)
             {
                 e.rtpcGlobal = false;
                 e.useValueFromEvent = true;
             }),
         20, 30, 0, "set by name reaches the global value"},
        {distance(none), 10, 30, 0, "distance with the role on read"},
        {distance([](SoundEvent& e) { e.useOtherGameObject = true; }), 4, 30, 0, "distance from the target"},
        {distance(
             [](SoundEvent& e)
             {
                 e.useOtherGameObject = true;
                 e.targetGameObject = nullptr;
             }),
         0, 30, 0, "global distance from a missing target is 0"},
        {distance(
             [](SoundEvent& e)
             {
                 e.rtpcGlobal = false;
                 e.useOtherGameObject = true;
                 e.targetGameObject = nullptr;
             }),
         10, 30, 1, "distance by name falls back to the manager"},
        {distance([](SoundEvent& e) { e.secondGameObject = nullptr; }), 0, 30, 0, "no far end gives 0"},
        {none, 50, 50, 0, "read the global value"},
        {[](SoundEvent& e)
         {
             e.rtpcGlobal = false;
             e.useOtherGameObject = true;
         },
         50, 12, 0, "read on the target"},
        {[](SoundEvent& e)
         {
             e.rtpcGlobal = false;
             e.useOtherGameObject = true;
             e.targetGameObject = nullptr;
         },
         50, 15, 1, "read falls back to the manager's object"},
        {[](SoundEvent& e) { e.rtpcVariableAsset = nullptr; }, 50, -1, 0, "read without a variable"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SoundFixture f;
        FloatVariable& shared = f.w.Asset<FloatVariable>("Shared");
        shared.value = 30;
        GameObject& target = f.w.Create("Target");
        target.transform().SetPosition(Vector3(0, 0, 6));
        GameObject& far = f.w.Create("Far");
        far.transform().SetPosition(Vector3(0, 0, 10));

        SoundEvent e;
        e.triggerTypeSelector = Kind::ExternalRaise;
        e.behaviorSelector = SoundEvent::BehaviorEnum::RTPC;
        e.sonvarRTPC = SoundFixture::ParameterRef("Distance");
        e.rtpcGlobal = true;
        e.customValue = 70;
        e.rtpcVariableAsset = Ref<FloatVariable>(&shared);
        e.targetGameObject = Ref<GameObject>(&target);
        e.secondGameObject = Ref<GameObject>(&far);
        // Runs after the common setup so that a row can override it, for instance by clearing a
        // reference.
        c.configure(e);
        SoundManager& m = f.Manager({e});
        // These two object values have to wait until the manager exists. They differ from each
        // other and from the global 50, so the number that turns up in the variable tells where it
        // was read.
        f.audio().SetRTPCValue("Distance", 15, &m.gameObject());
        f.audio().SetRTPCValue("Distance", 12, &target);
        f.w.StepFrames(1);

        m.soundEvents[0].EventRaised(20);
        EXPECT_NEAR(f.audio().GetRTPCValue("Distance"), c.global, 1e-4f);
        if (c.variable >= 0)
        {
            EXPECT_NEAR(shared.value, c.variable, 1e-4f);
        }
        EXPECT_EQ(f.w.CountLog(LogType::Warning, positionalWarning), c.warnings);
        // A missing target on a parameter is reported as a warning at most; the error belongs to
        // posting.
        EXPECT_EQ(f.w.CountLog(LogType::Error, "Target GameObject"), 0);
    }
}

} // namespace Wistmoor::Testing

/*
 * Runs an EventManager through simulated game time and checks when its events respond, by the
 * times at which the probe was called. Events are filled in before Begin, which moves them into
 * the manager and runs its first frame; set-up follows 0.3 s later, so expected times are that 0.3
 * s plus the event's delay. Later changes go through manager->events or the watched objects. The
 * last tests call the manager's helper methods directly, with small listeners that record what was
 * raised.
 */
#include "core/game_events.h"
#include "interaction/interactable.h"
#include "level_events_fixture.h"
#include "platform/services/preferences.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

// Stands in one source file and not beside the class, because the header with the class is
// included by more than one test file.
WISTMOOR_REGISTER_COMPONENT(ResponseProbe);

namespace
{

using Platform::LogType;

//--- Set-up and the level start.

TEST(LevelEvents, OnStartRespondsAfterTheSetUpDelayOrAtOnceWhenRestoring)
{
    struct Case
    {
        bool restoring;
        float expected;
        const char* name;
    };

    for (const Case& c : {Case{false, 0.3f, "normal start"}, Case{true, 0.0f, "restoring a saved game"}})
    {
        SCOPED_TRACE(c.name);
        EventsFixture f;
        // Must be stored before Begin, since a restoring manager skips the 0.3 s wait and responds
        // right at its start.
        f.w.preferences().SetInt("loadGameOnAwake", c.restoring ? 1 : 0);
        f.Begin({f.Event("Intro", myFuncEnum::OnStart)});
        f.RunUntil(1);
        ExpectTimes(f.Fired(), {c.expected});
    }
}

TEST(LevelEvents, SetUpVisitsEventsInOrderAndSkipsOnlyThoseWithoutNameAndResponse)
{
    EventsFixture f;
    // Has neither a name nor a response, the one combination that set-up passes over.
    ThisEventSystem blank;
    blank.function = myFuncEnum::OnStart;
    ThisEventSystem nameless = f.Event("", myFuncEnum::ExternalFire);
    f.Begin({f.Event("First", myFuncEnum::OnStart), blank, nameless, f.Event("Second", myFuncEnum::OnStart)});
    f.RunUntil(0.5f);

    std::vector<std::string> order;
    for (const TraceEntry& e : f.w.TraceOf("levelEvent"))
    {
        order.push_back(e.members["name"].get<std::string>());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"First", "Second"}));
    // Set-up fills in attachedManager, so an empty one shows that the event was skipped.
    EXPECT_FALSE(f.manager->events[1].attachedManager);
    EXPECT_EQ(f.manager->events[2].attachedManager.get(), &f.manager->gameObject());

    // A nameless event with a response is set up like any other and answers the empty name.
    f.manager->Fire("");
    f.w.StepFrames(2);
    // Two responses from the level start and one from the call above.
    EXPECT_EQ(f.Fired().size(), 3u);
    EXPECT_EQ(f.w.CountLog(LogType::Error, "not found in events"), 0);
}

//--- Fire by name.

TEST(LevelEvents, FireMatchesNamesExactlyAndStartsEveryMatch)
{
    EventsFixture f;
    Platform::GameObject& still = f.w.Create("Still");
    // This watch looks at an object that never moves, so a response from it can only come from
    // Fire.
    ThisEventSystem watch = f.Event("Door", myFuncEnum::OnObjectMoving);
    watch.thisGameObject = &still;
    // Any event answers its name, whatever its own trigger function.
    f.Begin({f.Event("Door", myFuncEnum::ExternalFire), watch});
    f.RunUntil(0.4f);

    f.manager->Fire("door");
    f.w.StepFrames(2);
    EXPECT_TRUE(f.Fired().empty());
    EXPECT_EQ(f.w.CountLog(LogType::Error, "EventManager Error: door not found in events! Please note that event "
                                           "names are case sensitive."),
              1);

    f.manager->Fire("Door");
    f.w.StepFrames(2);
    EXPECT_EQ(f.Fired().size(), 2u);
}

// The first Fire, at 0.4 s, responds at 1.4 s and marks the event as fired; without a cooldown
// nothing clears that mark. The Fire at 0.9 s ends its own delay at 1.9 s and finds the mark, and
// so does the one at 5 s. Fire itself does not refuse the second call: the mark is looked at after
// the delay.
TEST(LevelEvents, AnEventFiredTwiceWithinItsDelayRespondsOnceForTheRestOfTheLevelWithoutCooldown)
{
    EventsFixture f;
    f.Begin({f.Event("Gate", myFuncEnum::ExternalFire, 1)});
    f.RunUntil(0.4f);
    f.manager->Fire("Gate");
    f.RunUntil(0.9f);
    f.manager->Fire("Gate");
    f.RunUntil(5);
    f.manager->Fire("Gate");
    f.RunUntil(8);
    ExpectTimes(f.Fired(), {1.4f});
    EXPECT_TRUE(f.manager->events[0].hasFired);
}

// With a delay of 1 and a cooldown of 2, the first Fire responds at t0 + 1 and keeps the event
// marked until t0 + 3. The second, at t0 + 1.5, ends its delay at t0 + 2.5, finds the mark and
// does not respond, yet still waits its cooldown until t0 + 4.5. The checks lie about 0.1 s either
// side of these moments.
TEST(LevelEvents, ASecondFireDuringTheCooldownFindsTheEventFiredAndEndsAfterItsOwnCooldown)
{
    EventsFixture f;
    f.Begin({f.Event("Bell", myFuncEnum::ExternalFire, 1, 2)});
    f.RunUntil(1);
    // Read back from the clock, because RunUntil stops on a whole frame and not exactly at 1 s.
    const float t0 = f.w.time().time() - f.startTime;
    f.manager->Fire("Bell");
    f.RunUntil(t0 + 1.5f);
    f.manager->Fire("Bell");

    f.RunUntil(t0 + 2.6f);
    EXPECT_TRUE(f.manager->events[0].hasFired);
    f.RunUntil(t0 + 3.1f);
    EXPECT_FALSE(f.manager->events[0].hasFired);
    f.RunUntil(t0 + 4.4f);
    EXPECT_TRUE(f.manager->IsSequenceRunning("ExternalFire"));
    f.RunUntil(t0 + 4.6f);
    EXPECT_FALSE(f.manager->IsSequenceRunning("ExternalFire"));
    ExpectTimes(f.Fired(), {t0 + 1});
}

//--- Watches.

TEST(LevelEvents, TimedEventsRepeatEveryDelayPlusCooldownOrFireOnce)
{
    struct Case
    {
        float cooldown;
        std::vector<float> expected;
        const char* name;
    };

    // The first response comes at 0.3 + 2 = 2.3 s, then one each 2 + 3 = 5 s; the fourth would be
    // due at 17.3 s, after the run ends. A cooldown of 0 means no repeat, not a repeat without a
    // pause.
    for (const Case& c : {Case{3, {2.3f, 7.3f, 12.3f}, "cooldown 3"}, Case{0, {2.3f}, "cooldown 0"}})
    {
        SCOPED_TRACE(c.name);
        EventsFixture f;
        f.Begin({f.Event("Tick", myFuncEnum::TimedEvent, 2, c.cooldown)});
        f.RunUntil(14);
        ExpectTimes(f.Fired(), c.expected);
    }
}

TEST(LevelEvents, AWatchEndsWithItsManagersObjectWhetherInItsDelayOrItsCooldown)
{
    struct Case
    {
        float offAt;
        std::vector<float> expected;
        const char* name;
    };

    // The delay runs from 0.3 to 2.3 s and the cooldown from 2.3 to 5.3 s, so 1 s falls in the
    // first and 4 s in the second.
    for (const Case& c : {Case{1, {}, "in the delay"}, Case{4, {2.3f}, "in the cooldown"}})
    {
        SCOPED_TRACE(c.name);
        EventsFixture f;
        f.Begin({f.Event("Tick", myFuncEnum::TimedEvent, 2, 3)});
        f.RunUntil(c.offAt);
        f.manager->gameObject().SetActive(false);
        // Switched on again at once, so the silence up to 14 s shows that the watch was ended and
        // is not resumed or restarted with the object.
        f.manager->gameObject().SetActive(true);
        f.RunUntil(14);
        ExpectTimes(f.Fired(), c.expected);
        EXPECT_FALSE(f.manager->IsSequenceRunning("TimedEvent"));
    }
}

TEST(LevelEvents, DestroyWatchNoticesWithinItsPollThenWaitsTheDelay)
{
    EventsFixture f;
    Platform::GameObject& vase = f.w.Create("Vase");
    ThisEventSystem e = f.Event("Broken", myFuncEnum::OnObjectDestroy, 1);
    e.thisGameObject = &vase;
    f.Begin({e});
    f.RunUntil(2.05f);
    f.w.scene().Destroy(vase);
    f.RunUntil(5);
    ASSERT_EQ(f.Fired().size(), 1u);
    // The watch polls every 0.3 s, so it notices the loss between 2.05 and 2.35 s and responds one
    // second later; the extra 0.021 allows for one frame.
    EXPECT_GT(f.Fired()[0], 2.05f + 1);
    EXPECT_LE(f.Fired()[0], 2.05f + 0.3f + 1 + 0.021f);
}

TEST(LevelEvents, DestroyWatchOfAnEventAlreadyFiredOnlySaysSo)
{
    EventsFixture f;
    ThisEventSystem e = f.Event("Broken", myFuncEnum::OnObjectDestroy);
    // Marked before the manager starts, so the watch meets an event that is already spent: it logs
    // that and ends without a response.
    e.hasFired = true;
    f.Begin({e});
    f.RunUntil(1);
    EXPECT_EQ(f.w.CountLog(LogType::Log, "Broken event already fired"), 1);
    EXPECT_FALSE(f.manager->IsSequenceRunning("OnObjectDestroy"));
}

TEST(LevelEvents, MovingWatchFiresWhileTheObjectStaysAwayFromWhereItStood)
{
    struct Case
    {
        float cooldown;
        std::size_t expected;
        const char* name;
    };

    // Moved at 1 s: the poll sees it by 1.2 s, the delay 0.5 s; then once per delay + cooldown + poll.
    for (const Case& c : {Case{0, 1, "cooldown 0 fires once"}, Case{1.2f, 3, "cooldown 1.2 repeats"}})
    {
        SCOPED_TRACE(c.name);
        EventsFixture f;
        Platform::GameObject& crate = f.w.Create("Crate");
        crate.transform().SetPosition({1, 0, 1});
        ThisEventSystem e = f.Event("Moved", myFuncEnum::OnObjectMoving, 0.5f, c.cooldown);
        e.thisGameObject = &crate;
        f.Begin({e});
        f.RunUntil(1);
        EXPECT_TRUE(f.Fired().empty());
        // The crate moves once and then stays put. The repeats therefore show that its position is
        // compared with where it stood when the watch began, not with the previous poll.
        crate.transform().SetPosition({1, 0, 3});
        f.RunUntil(6.5f);
        // With a cooldown of 1.2 the responses fall near 1.7, 3.7 and 5.7 s; the next would come
        // at 7.7 s, past the end of the run.
        ASSERT_EQ(f.Fired().size(), c.expected);
        EXPECT_NEAR(f.Fired()[0], 1.2f + 0.5f, 0.021f);
        if (c.expected > 1)
        {
            EXPECT_NEAR(f.Fired()[1] - f.Fired()[0], 0.5f + 1.2f + 0.3f, 0.021f);
        }
    }
}

// A target of 90 accepts headings from 90 up to but not including 91, and 450 counts as 90 after a
// full turn. The lever already stands at its angle, so the dial alone decides each case.
TEST(LevelEvents, RotationTargetMatchesHeadingsFromItsDegreeUpToTheNext)
{
    struct Case
    {
        float heading;
        bool fires;
    };

    for (const Case& c : {Case{89.9f, false}, Case{90.0f, true}, Case{90.5f, true}, Case{90.99f, true},
                          Case{91.0f, false}, Case{450.0f, true}})
    {
        SCOPED_TRACE(c.heading);
        EventsFixture f;
        Platform::GameObject& dial = f.w.Create("Dial");
        Platform::GameObject& lever = f.w.Create("Lever");
        // A rotation set to 43 degrees reads back as 42.9999962: it still has to count as 43.
        lever.transform().SetEulerAngles({0, 43, 0});
        ThisEventSystem e = f.Event("Aligned", myFuncEnum::OnObjectsRotateDirection);
        e.theseGameObjects = {&dial, &lever};
        e.specificRotations = {90, 43};
        f.Begin({e});
        // Turned after Begin but before set-up at 0.3 s, so the watch sees this heading from its
        // first look.
        dial.transform().SetEulerAngles({0, c.heading, 0});
        f.RunUntil(1);
        EXPECT_EQ(f.Fired().size(), c.fires ? 1u : 0u);
    }
}

// Angles are paired with objects by index, and the second object has none. One error over a whole
// second shows that the watch stops instead of reporting at each poll.
TEST(LevelEvents, RotationWatchWithFewerAnglesThanObjectsReportsAndEnds)
{
    EventsFixture f;
    Platform::GameObject& a = f.w.Create("A");
    Platform::GameObject& b = f.w.Create("B");
    ThisEventSystem e = f.Event("Aligned", myFuncEnum::OnObjectsRotateDirection);
    e.theseGameObjects = {&a, &b};
    e.specificRotations = {0};
    f.Begin({e});
    f.RunUntil(1);
    EXPECT_TRUE(f.Fired().empty());
    EXPECT_EQ(f.w.CountLog(LogType::Error, "EventManager Error: event Aligned has 1 specificRotations"), 1);
}

TEST(LevelEvents, InteractablesWatchFiresOnceAllAreToggledAndReportsMissingScripts)
{
    EventsFixture f;
    auto& left = f.w.CreateWith<Interaction::Interactable>("LeftLever");
    auto& right = f.w.CreateWith<Interaction::Interactable>("RightLever");
    Platform::GameObject& plain = f.w.Create("Plain");
    ThisEventSystem both = f.Event("Levers", myFuncEnum::OnInteractablesToggle, 0.5f);
    both.theseGameObjects = {&left.gameObject(), &right.gameObject()};
    ThisEventSystem broken = f.Event("Broken", myFuncEnum::OnInteractablesToggle);
    broken.theseGameObjects = {&left.gameObject(), &plain};
    ThisEventSystem empty = f.Event("Empty", myFuncEnum::OnInteractablesToggle);
    f.Begin({both, broken, empty});
    f.RunUntil(1);
    // One error comes from the list holding an object without an Interactable, the other from the
    // event with no objects. Neither stops the valid event beside them.
    EXPECT_EQ(f.w.CountLog(LogType::Error,
                           "EventManager Error: array null or interactable script missing from some objects! Manager"),
              2);

    left.toggleState = true;
    f.RunUntil(2);
    EXPECT_TRUE(f.Fired().empty());
    // The second lever completes the set at 2 s. The poll sees it within 0.3 s and the delay adds
    // 0.5 s, so the response falls between 2.5 and 2.8 s, give or take a frame.
    right.toggleState = true;
    f.RunUntil(4);
    ASSERT_EQ(f.Fired().size(), 1u);
    EXPECT_GT(f.Fired()[0], 2.5f);
    EXPECT_LE(f.Fired()[0], 2.0f + 0.3f + 0.5f + 0.021f);
}

// The door starts without a checker; set-up adds one and copies the event's settings into it. The
// event without an object is reported and does not keep the other from being set up.
TEST(LevelEvents, CollisionEventsConfigureTheWatchedObjectsCheckerOrReportAMissingObject)
{
    EventsFixture f;
    Platform::GameObject& door = f.w.Create("Door");
    ThisEventSystem tagged = f.Event("Doorway", myFuncEnum::OnCollisionWithTag, 0, 4);
    tagged.thisGameObject = &door;
    tagged.collisionTag = "Player";
    tagged.isTrigger = false;
    tagged.checkMotionState = true;
    ThisEventSystem orphan = f.Event("Nowhere", myFuncEnum::OnCollision);
    f.Begin({tagged, orphan});
    f.RunUntil(0.4f);

    EXPECT_EQ(f.w.CountLog(LogType::Error, "EventSystem Error: No object attached for event Nowhere"), 1);
    ColliderChecker* checker = door.GetComponent<ColliderChecker>();
    ASSERT_NE(checker, nullptr);
    EXPECT_TRUE(checker->isActive);
    EXPECT_EQ(checker->eventToFire, "Doorway");
    // The checker's quiet time comes from the event's cooldown, 4, and not from its delay, which
    // is 0 here.
    EXPECT_EQ(checker->delayTime, 4);
    EXPECT_FALSE(checker->isTrigger);
    EXPECT_EQ(checker->tagName, "Player");
    EXPECT_TRUE(checker->checkMotionState);
    EXPECT_EQ(checker->parentEventManager.get(), f.manager);
}

//--- Helpers for responses.

struct IntCounter : IGameEventListener<std::int32_t>
{
    std::vector<int> values;

    void OnEventRaised(std::int32_t v) override { values.push_back(v); }
};

struct FloatCounter : IGameEventListener<float>
{
    std::vector<float> values;

    void OnEventRaised(float v) override { values.push_back(v); }
};

// The channel carries no value, so the number of raises is all there is to record.
struct VoidCounter : IGameEventListener<Void>
{
    int raises = 0;

    void OnEventRaised(Void) override { ++raises; }
};

TEST(LevelEventHelpers, TeleportMovesThePlayerToThePointAndIgnoresMissingOnes)
{
    EventsFixture f;
    EventManager& m = f.Begin({});
    Platform::GameObject& point = f.w.Create("Point");
    point.transform().SetPosition({4, 1, -2});

    // No player exists yet, so this call must do nothing. The player is created after it, which
    // shows that the manager looks for the tagged object when it is called.
    m.PlayerTeleportToPoint(&point);
    Platform::GameObject& player = f.w.Create("Player");
    player.tag = "Player";
    m.PlayerTeleportToPoint(nullptr);
    EXPECT_EQ(player.transform().position(), Platform::Vector3(0, 0, 0));
    m.PlayerTeleportToPoint(&point);
    EXPECT_EQ(player.transform().position(), Platform::Vector3(4, 1, -2));
}

TEST(LevelEventHelpers, RaiseTheGivenChannelWithItsValueAndIgnoreAMissingOne)
{
    EventsFixture f;
    EventManager& m = f.Begin({});
    auto& voidChannel = f.w.Asset<VoidEvent>("Opened");
    auto& floatChannel = f.w.Asset<FloatEvent>("Level");
    auto& intChannel = f.w.Asset<IntEvent>("Count");
    VoidCounter v;
    FloatCounter fl;
    IntCounter in;
    voidChannel.RegisterListener(&v);
    floatChannel.RegisterListener(&fl);
    intChannel.RegisterListener(&in);

    m.RaiseVoidEvent(nullptr);
    m.RaiseFloatEvent(nullptr, 1);
    m.RaiseIntEvent(nullptr, 1);
    // Called by name, with the channel passed as a plain Object pointer, so the method lookup and
    // the conversion back to the channel type are covered as well.
    EXPECT_TRUE(
        Platform::InvokeMethod(m, "RaiseVoidEvent", Platform::MethodArg(static_cast<Platform::Object*>(&voidChannel))));
    m.RaiseFloatEvent(&floatChannel, 0.25f);
    m.RaiseIntEvent(&intChannel, 7);

    EXPECT_EQ(v.raises, 1);
    EXPECT_EQ(fl.values, std::vector<float>{0.25f});
    EXPECT_EQ(in.values, std::vector<int>{7});
    // The channels keep the listeners' addresses, and the listeners, declared after the fixture,
    // are destroyed before it. Unregistering leaves no channel pointing at a dead listener.
    voidChannel.UnregisterListener(&v);
    floatChannel.UnregisterListener(&fl);
    intChannel.UnregisterListener(&in);
}

} // namespace

} // namespace Wistmoor::Testing

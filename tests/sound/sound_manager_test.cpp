/*
 * Runs SoundManager in a small simulated world and judges it by the audio operations left in the
 * trace. A test hands its sound events to a manager, steps one frame so the manager sets itself
 * up, then raises event channels, calls the trigger-volume methods or moves real physics bodies.
 * Counting the "post" entries shows which events fired, and their object names show where the
 * sound was placed. Events have to be in place before that first frame, because the manager starts
 * listening to its channels only during set-up. Later tests cover resetting, direct calls and
 * loading the same settings from a scene file.
 */
#include "core/game_events.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "sound/sound_event_listener.h"
#include "sound/sound_manager.h"
#include "sound_fixture.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;
using Kind = SoundEvent::EventTypeEnum;

namespace
{

/// A body to hand to the trigger-volume calls.
Collider& Body(TestWorld& w, const std::string& tag)
{
    // The tag sits on the object while the collider is what the callbacks receive, so a tag check
    // has to go from the collider to its owner.
    GameObject& body = w.Create("Body-" + tag);
    body.tag = tag;
    return body.AddComponent<SphereCollider>();
}

} // namespace

// The same bell is raised before and after set-up: the first raise finds no listener and posts
// nothing, the second posts once. In between, a tagged body enters, which a manager holding only a
// channel event must ignore.
TEST(SoundManagerChannels, ChannelEventsFireOnRaisesAndIgnoreBodiesInTheTriggerVolume)
{
    SoundFixture f;
    VoidEvent& bell = f.w.Asset<VoidEvent>("Bell");
    SoundEvent e = SoundFixture::Beep(Kind::VoidEvent);
    e.triggerEvent = Ref<VoidEvent>(&bell);
    SoundManager& m = f.Manager({e});
    bell.Raise();
    EXPECT_EQ(f.Posts(), 0) << "nothing before the manager's first frame";

    f.w.StepFrames(1);
    EXPECT_FALSE(m.collisionActive());
    m.OnTriggerEnter(Body(f.w, "Player"));
    EXPECT_EQ(f.Posts(), 0);
    bell.Raise();
    EXPECT_EQ(f.Posts(), 1);
}

// Each event kind reads its own channel field: triggerFloatEvent for FloatEvent, triggerEvent for
// VoidEvent. The received value is read back through parsedValue().
TEST(SoundManagerChannels, AFloatChannelPassesItsPayloadAndAVoidChannelPassesZero)
{
    struct Case
    {
        float raised;
        float received;
        const char* name;
    };

    // The payload travels as text with seven significant digits, so 1.23456789 comes back as
    // 1.234568. The comparison below is exact, hence the separate expected value.
    for (const Case c : {Case{0.25f, 0.25f, "a quarter"}, Case{-3, -3, "negative"},
                         Case{1.23456789f, 1.234568f, "beyond seven digits, rounded by the text form"}})
    {
        SCOPED_TRACE(c.name);
        SoundFixture f;
        FloatEvent& volume = f.w.Asset<FloatEvent>("Volume");
        VoidEvent& bell = f.w.Asset<VoidEvent>("Bell");
        SoundEvent fromFloat = SoundFixture::Beep(Kind::FloatEvent);
        fromFloat.triggerFloatEvent = Ref<FloatEvent>(&volume);
        SoundEvent fromVoid = SoundFixture::Beep(Kind::VoidEvent);
        fromVoid.triggerEvent = Ref<VoidEvent>(&bell);
        SoundManager& m = f.Manager({fromFloat, fromVoid});
        f.w.StepFrames(1);
        volume.Raise(c.raised);
        EXPECT_EQ(m.soundEvents[0].parsedValue(), c.received);
        // Leaves 9 in the event first. Without it, the zero expected after the bell could simply
        // be the value the event started with.
        m.soundEvents[1].EventRaised(9);
        bell.Raise();
        EXPECT_EQ(m.soundEvents[1].parsedValue(), 0);
    }
}

// Channels are assets that outlive the manager, so a listener left behind would still be called on
// the next raise.
TEST(SoundManagerChannels, ADestroyedManagerWithdrawsItsListenersSoALaterRaiseDoesNothing)
{
    SoundFixture f;
    VoidEvent& bell = f.w.Asset<VoidEvent>("Bell");
    FloatEvent& volume = f.w.Asset<FloatEvent>("Volume");
    SoundEvent onBell = SoundFixture::Beep(Kind::VoidEvent);
    onBell.triggerEvent = Ref<VoidEvent>(&bell);
    SoundEvent onVolume = SoundFixture::Beep(Kind::FloatEvent);
    onVolume.triggerFloatEvent = Ref<FloatEvent>(&volume);
    SoundManager& m = f.Manager({onBell, onVolume});
    f.w.StepFrames(1);
    // Proves that both listeners were registered; otherwise the empty lists below would also pass
    // for a manager that never subscribed.
    ASSERT_EQ(bell.listeners().size(), 1u);
    ASSERT_EQ(volume.listeners().size(), 1u);

    f.w.scene().Destroy(m.gameObject());
    // The lists are checked one frame after the destroy call, so the listeners need not vanish at
    // once.
    f.w.StepFrames(1);
    EXPECT_TRUE(bell.listeners().empty());
    EXPECT_TRUE(volume.listeners().empty());
    bell.Raise();
    volume.Raise(1);
    EXPECT_EQ(f.Posts(), 0);
}

TEST(SoundManagerTriggerVolume, TagChecksDecideWhichBodiesTriggerEnterAndExitEvents)
{
    // The tag field is what the event asks for and bodyTag is what the entering body carries;
    // fires tells whether the event's own callback should post.
    struct Case
    {
        Kind kind;
        bool checkForTag;
        const char* tag;
        const char* bodyTag;
        bool fires;
        const char* name;
    };

    const Case cases[] = {
        {Kind::OnTriggerEnter, true, "Player", "Player", true, "matching tag"},
        {Kind::OnTriggerEnter, true, "Player", "Enemy", false, "other tag"},
        {Kind::OnTriggerEnter, true, "player", "Player", false, "tags are case-sensitive"},
        {Kind::OnTriggerEnter, true, "", "Player", false, "a check without a tag never passes"},
        {Kind::OnTriggerEnter, false, "Player", "Enemy", true, "no check"},
        {Kind::OnTriggerExit, true, "Player", "Player", true, "exit with matching tag"},
        {Kind::OnTriggerExit, true, "Player", "Enemy", false, "exit with other tag"},
    };
    // A new fixture per case starts the post count at zero.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SoundFixture f;
        SoundEvent e = SoundFixture::Beep(c.kind);
        e.checkForTag = c.checkForTag;
        e.tag = c.tag;
        SoundManager& m = f.Manager({e});
        f.w.StepFrames(1);
        Collider& body = Body(f.w, c.bodyTag);
        m.OnTriggerEnter(body);
        // Only enter events may have posted by now; an exit event that posts here reacts to the
        // wrong callback.
        EXPECT_EQ(f.Posts(), c.fires && c.kind == Kind::OnTriggerEnter ? 1 : 0);
        m.OnTriggerExit(body);
        // The count is cumulative. A matching enter case reads 1 and then still 1, a matching exit
        // case reads 0 and then 1.
        EXPECT_EQ(f.Posts(), c.fires ? 1 : 0);
    }
}

// Goes through the physics step instead of calling OnTriggerEnter by hand, which shows that real
// contacts reach the manager. Exactly one post is expected, on the manager's own object.
TEST(SoundManagerTriggerVolume, ABodyFallingIntoTheTriggerVolumeFiresTheEnterEvent)
{
    SoundFixture f;
    SoundManager& m = f.Manager({SoundFixture::Beep(Kind::OnTriggerEnter)});
    BoxCollider& volume = m.gameObject().AddComponent<BoxCollider>();
    // As a trigger the box reports the contact without holding the ball up. It is on the manager's
    // object, so the manager gets the callback.
    volume.isTrigger = true;
    volume.size = Vector3(4, 1, 4);
    GameObject& ball = f.w.Create("Ball");
    ball.transform().SetPosition(Vector3(0, 2, 0));
    ball.AddComponent<Rigidbody>();
    ball.AddComponent<SphereCollider>();
    f.w.StepFrames(60);
    EXPECT_EQ(f.PostedOn(), (std::vector<std::string>{"Speaker"}));
}

// The timer runs freely from set-up and does not restart on entry. The body enters between the
// ticks at 0.9 and 1.5 s and leaves between 2.1 and 2.7 s, so only 1.5 and 2.1 s post.
TEST(SoundManagerTriggerVolume, TheStayTimerTicksFromSetUpAndFiresOnlyWhileAQualifyingBodyIsInside)
{
    SoundFixture f;
    SoundEvent stay = SoundFixture::Beep(Kind::OnTriggerStay);
    stay.checkForTag = true;
    stay.tag = "Player";
    SoundManager& m = f.Manager({stay});
    f.w.StepFrames(1);
    // Read after the set-up frame, so the expected tick times count from here.
    const float t0 = f.w.time().time();
    // Ticks at 0.3, 0.9, 1.5, 2.1, 2.7 s after set-up.
    f.w.StepFrames(50);
    Collider& player = Body(f.w, "Player");
    Collider& enemy = Body(f.w, "Enemy");
    m.OnTriggerEnter(player);
    EXPECT_TRUE(m.customUpdateActive());
    f.w.StepFrames(60);
    // The enemy never entered and has the wrong tag; its exit must not switch off the updates that
    // the player still needs.
    m.OnTriggerExit(enemy);
    EXPECT_TRUE(m.customUpdateActive()) << "a body that does not qualify leaves nothing";
    f.w.StepFrames(5);
    m.OnTriggerExit(player);
    // Runs past the 2.7 s tick with nobody inside, so a timer that kept posting would show up as a
    // third entry.
    f.w.StepFrames(60);

    const auto posts = f.Ops("post");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_NEAR(posts[0].t - t0, 1.5f, 1e-3f);
    EXPECT_NEAR(posts[1].t - t0, 2.1f, 1e-3f);
}

// Separates two run-once events: StartReset re-arms and replays the Start one, while the
// externally raised one stays spent.
TEST(SoundManagerReset, StartResetStopsEverySoundThenReplaysTheLevelStartEventsRunOnceIncluded)
{
    SoundFixture f;
    SoundEvent level = SoundFixture::Beep(Kind::Start);
    level.sonvarEvent = SoundFixture::EventRef("Hum");
    level.runOnce = true;
    SoundEvent external = SoundFixture::Beep(Kind::ExternalRaise);
    external.runOnce = true;
    SoundManager& m = f.Manager({level, external});
    f.w.StepFrames(1);
    EXPECT_EQ(f.PostedOn(), (std::vector<std::string>{"Speaker"}));
    // The count goes from 1 to 2 with this raise. The direct raise on the next line adds nothing,
    // because the start event already fired during set-up.
    m.ExternalRaise();
    m.soundEvents[0].EventRaised(0);
    EXPECT_EQ(f.Posts(), 2) << "the run-once start event has fired";
    EXPECT_EQ(f.audio().playingCount(), 2);

    m.StartReset();
    const auto all = f.w.TraceOf("audio");
    // Guards the index below: size() - 2 is unsigned and would wrap around on a shorter trace.
    ASSERT_GE(all.size(), 2u);
    // Order matters here: a stop issued after the replay would silence the new "Hum" as well.
    EXPECT_EQ(all[all.size() - 2].members.value("op", std::string()), "stopAll");
    EXPECT_EQ(all.back().members.value("event", std::string()), "Hum");
    EXPECT_EQ(f.audio().playingCount(), 1);
    EXPECT_TRUE(m.soundEvents[0].eventFired());
    // Total stays at 3: two posts before the reset and one replay. This raise adds none.
    m.ExternalRaise();
    EXPECT_EQ(f.Posts(), 3) << "other events keep their fired flag";
}

TEST(SoundManagerCalls, ExternalRaiseStopAllAndAttachColliderDoWhatTheySayAndLogTheirLines)
{
    SoundFixture f;
    SoundEvent other = SoundFixture::Beep(Kind::ExternalRaise);
    other.sonvarEvent = SoundFixture::EventRef("Hum");
    SoundManager& m = f.Manager({SoundFixture::Beep(Kind::ExternalRaise), SoundFixture::Beep(Kind::Start), other});
    f.w.StepFrames(1);
    // Drops the post made by the Start event during set-up, leaving only what ExternalRaise
    // causes.
    f.w.ClearTrace();
    m.ExternalRaise();
    const auto posts = f.Ops("post");
    // Of three events the two external ones post, in list order; the Start event between them is
    // skipped.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].members.value("event", std::string()), "Beep");
    EXPECT_EQ(posts[1].members.value("event", std::string()), "Hum");

    m.StopAll();
    EXPECT_EQ(f.w.CountLog(LogType::Log, "Stopping All Sounds"), 1);
    EXPECT_EQ(f.audio().playingCount(), 0);

    // Field and argument differ so their effects can be told apart: the log line names the field's
    // Box, while the argument 4 creates a sphere.
    m.attachCollider = SoundManager::colliderTypes::Box;
    m.AttachCollider(4);
    EXPECT_EQ(f.w.CountLog(LogType::Log, "Attaching Box collider to Speaker"), 1);
    EXPECT_NE(m.GetComponent<SphereCollider>(), nullptr) << "the kind follows the argument";
    EXPECT_EQ(m.GetComponent<BoxCollider>(), nullptr);
    // An argument of 9 adds no collider, so the count stays at one.
    m.AttachCollider(9);
    EXPECT_EQ(m.GetComponents<Collider>().size(), 1u);

    m.ResetEventInstance();
    EXPECT_EQ(m.soundEvents.size(), 3u);
}

TEST(SoundManagerScene, ASceneFileConfiguresSoundEventsByName)
{
    SoundFixture f;
    // The asset is loaded before the scene because the scene refers to it as "asset:Bell".
    ASSERT_TRUE(f.w.LoadAssets(R"({ "assets": [ { "type": "VoidEvent", "name": "Bell" } ] })"));
    // The third event is never raised; it sets many fields at once to show that the loader accepts
    // their names and value forms.
    const auto loaded = f.w.LoadScene(R"({ "name": "SoundScene", "objects": [
      { "id": "listener", "name": "Listener" },
      { "id": "speaker", "name": "Speaker", "components": [
        { "type": "SoundManager", "attachCollider": "Sphere", "soundEvents": [
          { "triggerTypeSelector": "Start", "sonvarEvent": "Hum", "useOtherGameObject": true,
            "targetGameObject": "obj:listener" },
          { "triggerTypeSelector": "VoidEvent", "triggerEvent": "asset:Bell", "useCallbacks": true,
            "sonvarEvent": "Beep",
            "callbacks": [ { "Flags": ["EndOfEvent"], "FunctionName": "OnSound", "GameObject": "obj:listener" } ] },
          { "triggerTypeSelector": "ExternalRaise", "behaviorSelector": "Switch", "sonvarSwitch": "Surface/Stone",
            "useActionOnEvent": true, "actionOnEventType": "ReleaseEnvelope", "curveInterpolation": "Exp3",
            "transitionDuration": 1.5, "triggerDelay": 0.2, "runOnce": true, "checkForTag": true, "tag": "Player",
            "rtpcRoleBool": true, "customValue": 2, "setCustomRtpcFloat": true, "useValueFromEvent": true,
            "objDistanceToRtpc": true, "rtpcGlobal": true, "sonvarRTPC": "Distance", "secondGameObject": null,
            "sonvarState": "GameState/InGame" } ] } ] } ] })");
    ASSERT_TRUE(loaded.ok) << loaded.error;
    // The Start event fires on this frame and posts on its targetGameObject rather than on the
    // speaker.
    f.w.StepFrames(1);
    EXPECT_EQ(f.PostedOn(), (std::vector<std::string>{"Listener"}));
    // The Bell event has no target of its own, yet its post lands on the listener, the object
    // named in its callback.
    f.w.assets().Find<VoidEvent>("Bell")->Raise();
    EXPECT_EQ(f.PostedOn(), (std::vector<std::string>{"Listener", "Listener"}));
    auto* m = f.w.scene().Find("Speaker")->GetComponent<SoundManager>();
    EXPECT_EQ(m->attachCollider, SoundManager::colliderTypes::Sphere);
    EXPECT_EQ(m->soundEvents[2].actionOnEventType, AudioActionType::ReleaseEnvelope);

    // An unknown trigger name fails the load, and the error carries the path down to the array
    // index.
    const auto bad = f.w.LoadScene(R"({ "objects": [ { "name": "S", "components": [
        { "type": "SoundManager", "soundEvents": [ { "triggerTypeSelector": "Sometimes" } ] } ] } ] })");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("soundEvents[0].triggerTypeSelector"), std::string::npos) << bad.error;
}

} // namespace Wistmoor::Testing

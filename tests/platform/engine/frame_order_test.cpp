/*
 * Pins down the order in which the engine calls systems, components, timers and sequences within a
 * frame, and the lifecycle calls around it. Components and a recording system append to one shared
 * journal of "Name.Call@frame" strings, which the tests compare with an exact list. Tests usually
 * create their objects, clear the journal to drop the calls made during creation, step some frames
 * and then compare. The default step is 0.02 s, equal to the physics step, so an unscaled default
 * frame holds one FixedUpdate.
 */
#include "platform/systems/engine_system.h"
#include "recorder.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// Writes the system steps of the frame into the same journal as the components.
class RecordingSystem : public EngineSystem
{
public:
    // Both arguments are kept as references. The engine takes ownership of the system, so the
    // journal has to live longer than that engine.
    explicit RecordingSystem(std::vector<std::string>& journal, Engine& engine)
        : _journal(journal)
        , _engine(engine)
    {
    }

    void BeginFrame(float) override { Note("Input"); }

    void PhysicsStep(float) override { Note("PhysicsStep"); }

    void Animate(float) override { Note("Animate"); }

private:
    void Note(const std::string& what)
    {
        // The frame number is read at the moment of the call. It has already advanced when
        // BeginFrame runs, so the first frame's entry reads "System.Input@1".
        _journal.push_back("System." + what + "@" + std::to_string(_engine.time().frameCount()));
    }

    std::vector<std::string>& _journal;
    Engine& _engine;
};

class Sequencer : public Recorder
{
public:
    using Recorder::Recorder;

    Sequence Waits()
    {
        // Written while StartSequence is still running, at frame 0; the resumed entry comes in the
        // first stepped frame, since a wait of 0 still lasts until the next frame.
        Note("SequenceBegin");
        co_await Wait{0};
        Note("SequenceResumed");
    }
};

} // namespace

TEST(FrameOrder, OneFrameRunsItsStepsInTheDesignedOrder)
{
    std::vector<std::string> journal; // outlives the world, whose shutdown still writes to it
    TestWorld w;
    w.engine().AddSystem(std::make_unique<RecordingSystem>(journal, w.engine()));
    auto& a = w.Create("A").AddComponent<Sequencer>(journal);
    // With no first delay the timer is due in the first frame. Its next call is a second later,
    // far beyond the single 0.02 s step, so it leaves one entry.
    a.Repeat("Tick", 0, 1, [&] { a.Note("Timer"); });
    a.StartSequence("Waits", a.Waits());
    // Drops the Awake, OnEnable and SequenceBegin entries of frame 0, so that the expected list
    // holds the stepped frame alone.
    journal.clear();

    w.StepFrames(1);

    std::vector<std::string> expected = {"System.Input@1",       "A.Start@1",        "A.FixedUpdate@1",
                                         "System.PhysicsStep@1", "A.Update@1",       "A.Timer@1",
                                         "A.SequenceResumed@1",  "System.Animate@1", "A.LateUpdate@1"};
    EXPECT_EQ(journal, expected);
}

TEST(FrameOrder, ComponentsAreCalledInCreationOrder)
{
    std::vector<std::string> journal; // outlives the world, whose shutdown still writes to it
    TestWorld w;
    w.Create("First").AddComponent<Recorder>(journal);
    auto& second = w.Create("Second");
    second.AddComponent<Recorder>(journal);
    w.Create("Third", &second.transform()).AddComponent<Recorder>(journal);
    journal.clear();

    w.StepFrames(1);

    std::vector<std::string> updates;
    for (const auto& entry : journal)
    {
        // The dot matters: "First.FixedUpdate" and "First.LateUpdate" contain "Update" but not
        // ".Update".
        if (entry.find(".Update") != std::string::npos)
        {
            updates.push_back(entry);
        }
    }
    EXPECT_EQ(updates, (std::vector<std::string>{"First.Update@1", "Second.Update@1", "Third.Update@1"}));
}

TEST(FrameOrder, PhysicsStepsFollowTheAccumulatedScaledTime)
{
    struct Case
    {
        float frameSeconds;
        float timeScale;
        int frames;
        long long steps;
        const char* name;
    };

    // Steps are the whole multiples of 0.02 s in the scaled time passed, with the remainder
    // carried to later frames. Four frames of 0.05 s make 0.2 s and so 10 steps, spread as two or
    // three a frame. The one-second frame counts as 0.333 s, which holds 16 steps and a remainder.
    const Case cases[] = {
        {0.02f, 1, 10, 10, "one step a frame"},
        {0.01f, 1, 10, 5, "every other frame"},
        {0.05f, 1, 4, 10, "two or three steps a frame"},
        {0.02f, 0.5f, 10, 5, "half speed"},
        {0.02f, 0, 10, 0, "paused"},
        {1.0f, 1, 1, 16, "a long frame is cut to a third of a second"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        w.time().SetTimeScale(c.timeScale);
        w.StepFrames(c.frames, c.frameSeconds);
        EXPECT_EQ(w.time().physicsStepCount(), c.steps);
    }
}

TEST(FrameOrder, DeltaTimeIsThePhysicsStepInsidePhysicsCalls)
{
    struct Probe : Component
    {
        // No delta time is negative here, so a value still at -1 would show that the hook was not
        // called.
        float inFixed = -1;
        float inUpdate = -1;

        void FixedUpdate() override { inFixed = time().deltaTime(); }

        void Update() override { inUpdate = time().deltaTime(); }
    };

    TestWorld w;
    auto& probe = w.CreateWith<Probe>("Probe");
    // At half speed a 0.04 s frame advances the game by 0.02 s, which Update sees. FixedUpdate
    // also sees 0.02 s, but as the physics step itself, which the time scale does not shrink.
    w.time().SetTimeScale(0.5f);
    w.StepFrames(3, 0.04f);
    EXPECT_FLOAT_EQ(probe.inFixed, 0.02f);
    EXPECT_FLOAT_EQ(probe.inUpdate, 0.02f);
    w.time().SetTimeScale(1);
    w.StepFrames(1, 0.03f);
    EXPECT_FLOAT_EQ(probe.inUpdate, 0.03f);
}

TEST(Lifecycle, DisabledComponentGetsAwakeButNoStartOrUpdateUntilEnabled)
{
    std::vector<std::string> journal; // outlives the world, whose shutdown still writes to it
    TestWorld w;
    auto& go = w.Create("A");
    auto& r = go.AddComponent<Recorder>(journal);
    // The component was added to an active object, so Awake and OnEnable have already run by now.
    // The clear below removes them, leaving the two disabled frames to prove that nothing else
    // comes.
    r.SetEnabled(false);
    journal.clear();
    w.StepFrames(2);
    EXPECT_TRUE(journal.empty());

    r.SetEnabled(true);
    w.StepFrames(1);
    // Enabling calls OnEnable at once, between frames, so it carries the number of the last frame,
    // 2. Start waits for the next frame and comes ahead of that frame's other hooks.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.OnEnable@2", "A.Start@3", "A.FixedUpdate@3", "A.Update@3",
                                                 "A.LateUpdate@3"}));
}

TEST(Lifecycle, InactiveObjectGetsAwakeWhenFirstActivated)
{
    std::vector<std::string> journal; // outlives the world, whose shutdown still writes to it
    TestWorld w;
    auto result = w.LoadScene(R"({"objects": [{"id": "a", "name": "A", "active": false}]})");
    ASSERT_TRUE(result.ok) << result.error;
    auto& go = *w.scene().FindById("a");
    auto& r = go.AddComponent<Recorder>(journal);
    w.StepFrames(1);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(r.awoken());
    // The argument says whether components on inactive objects are included in the search.
    EXPECT_EQ(w.scene().FindObjectOfType<Recorder>(false), nullptr);
    EXPECT_EQ(w.scene().FindObjectOfType<Recorder>(true), &r);

    go.SetActive(true);
    // Activation runs both hooks inside SetActive, without a frame being stepped. The later off
    // and on repeats OnEnable but not Awake, which a component gets once.
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Awake@1", "A.OnEnable@1"}));
    go.SetActive(false);
    go.SetActive(true);
    EXPECT_EQ(journal.back(), "A.OnEnable@1");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "A.Awake@1"), 1);
}

TEST(Lifecycle, DeactivatingAParentDisablesItsActiveChildrenOnly)
{
    std::vector<std::string> journal; // outlives the world, whose shutdown still writes to it
    TestWorld w;
    auto& parent = w.Create("Parent");
    auto& child = w.Create("Child", &parent.transform());
    auto& hidden = w.Create("Hidden", &parent.transform());
    child.AddComponent<Recorder>(journal);
    hidden.SetActive(false);
    // Its object is already inactive, so this component has not been enabled and owes no OnDisable
    // when the parent goes inactive.
    hidden.AddComponent<Recorder>(journal);
    journal.clear();

    parent.SetActive(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"Child.OnDisable@0"}));
    EXPECT_FALSE(child.activeInHierarchy());
    // An object's own flag is kept apart from the state it inherits, which is how the parent's
    // return brings this child back and leaves the hidden one inactive.
    EXPECT_TRUE(child.activeSelf());
    parent.SetActive(true);
    EXPECT_EQ(journal.back(), "Child.OnEnable@0");
    EXPECT_FALSE(hidden.activeInHierarchy());
}

TEST(Lifecycle, DestroyInUpdateTakesEffectAtTheEndOfTheFrameAndEmptiesRefs)
{
    std::vector<std::string> journal; // outlives the world, whose shutdown still writes to it
    TestWorld w;
    auto& victim = w.Create("Victim");
    auto& child = w.Create("Child", &victim.transform());
    auto& victimRecorder = victim.AddComponent<Recorder>(journal);
    child.AddComponent<Recorder>(journal);
    Ref<GameObject> objectRef(victim);
    Ref<Recorder> componentRef(victimRecorder);
    Ref<GameObject> childRef(child);
    bool stillThereInLateUpdate = false;

    struct Killer : Component
    {
        Ref<GameObject> target;
        // Points at a flag in the test. It must be set before the first step, because LateUpdate
        // writes through it without a check.
        bool* seen = nullptr;

        void Update() override
        {
            if (target)
            {
                scene().Destroy(*target.get());
            }
        }

        // Once true the flag stays true, so a later frame with an empty target cannot undo what
        // was seen.
        void LateUpdate() override { *seen = *seen || static_cast<bool>(target); }
    };

    auto& killer = w.CreateWith<Killer>("Killer");
    killer.seen = &stillThereInLateUpdate;
    // The target is still empty in this frame. It uses up the Start calls, so the journal of the
    // next frame holds none.
    w.StepFrames(1);
    killer.target = objectRef;
    journal.clear();

    w.StepFrames(1);

    // The doomed object still exists during LateUpdate of the frame that destroyed it. After the
    // frame the references to the object, its component and its child are all empty.
    EXPECT_TRUE(stillThereInLateUpdate);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(w.scene().Find("Victim"), nullptr);
    // Once doomed they get no more frame calls; they end with OnDisable, then OnDestroy, after LateUpdate.
    std::vector<std::string> expected = {"Victim.FixedUpdate@2", "Child.FixedUpdate@2", "Victim.Update@2",
                                         "Child.Update@2",       "Victim.OnDisable@2",  "Child.OnDisable@2",
                                         "Victim.OnDestroy@2",   "Child.OnDestroy@2"};
    EXPECT_EQ(journal, expected);
}

TEST(Lifecycle, ComponentAddedAtRunTimeGetsAwakeAtOnceAndStartNextFrame)
{
    std::vector<std::string> journal; // outlives the world, whose shutdown still writes to it
    TestWorld w;
    auto& go = w.Create("A");
    w.StepFrames(1);
    go.AddComponent<Recorder>(journal);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Awake@1", "A.OnEnable@1"}));
    w.StepFrames(1);
    // Entries 0 and 1 are the Awake and OnEnable checked above, so index 2 is the first call of
    // the new frame.
    EXPECT_EQ(journal[2], "A.Start@2");
}

TEST(Lifecycle, AnExceptionInAHookIsLoggedAndTheFrameGoesOn)
{
    struct Thrower : Component
    {
        void Update() override { throw std::runtime_error("boom"); }
    };

    std::vector<std::string> journal; // outlives the world, whose shutdown still writes to it
    TestWorld w;
    w.CreateWith<Thrower>("T");
    w.Create("After").AddComponent<Recorder>(journal);
    w.StepFrames(1);
    EXPECT_EQ(w.CountLog(LogType::Exception, "threw in Update: boom"), 1);
    // This component was created after the throwing one, so its Update proves that the loop went
    // on past the exception.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "After.Update@1"), journal.end());
}

// A component call that loads another scene at once ends the old scene's calls for the rest of the frame: its
// components are gone, and the new scene's first calls come in the next frame.
TEST(Lifecycle, ASceneLoadedInsideAPhaseEndsTheOldScenesCallsThatFrame)
{
    enum class Phase
    {
        Start,
        FixedUpdate,
        Update,
        LateUpdate,
    };

    struct Swapper : Recorder
    {
        Swapper(std::vector<std::string>& journal, Phase phase)
            : Recorder(journal)
            , phase(phase)
        {
        }

        // These four hooks replace the recording ones, so a Swapper journals its Awake, OnEnable,
        // OnDisable and OnDestroy but not its frame calls.
        void Start() override { SwapIn(Phase::Start); }

        void FixedUpdate() override { SwapIn(Phase::FixedUpdate); }

        void Update() override { SwapIn(Phase::Update); }

        void LateUpdate() override { SwapIn(Phase::LateUpdate); }

        void SwapIn(Phase now)
        {
            if (now == phase)
            {
                // Ends the scene this component belongs to while its own hook is still running, so
                // nothing after this call may rely on the component.
                engine().sceneManager().CreateEmptyScene("Next");
            }
        }

        Phase phase;
    };

    struct Case
    {
        Phase phase;
        // The frame calls the second object received before the swap, joined by spaces. The
        // swapper was created first, so in the phase of the swap itself the second object is not
        // reached: a swap in Update leaves it with Start and FixedUpdate.
        const char* laterCallsBefore;
        const char* name;
    };

    const Case cases[] = {
        {Phase::Start, "", "in Start"},
        {Phase::FixedUpdate, "Later.Start@1", "in FixedUpdate"},
        {Phase::Update, "Later.Start@1 Later.FixedUpdate@1", "in Update"},
        {Phase::LateUpdate, "Later.Start@1 Later.FixedUpdate@1 Later.Update@1", "in LateUpdate"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> journal; // outlives the world, whose shutdown still writes to it
        TestWorld w;
        w.Create("Swapper").AddComponent<Swapper>(journal, c.phase);
        w.Create("Later").AddComponent<Recorder>(journal);
        journal.clear();
        w.StepFrames(1);

        std::string later;
        for (const std::string& line : journal)
        {
            const bool ending =
                line.find("OnDisable") != std::string::npos || line.find("OnDestroy") != std::string::npos;
            // Finding "Later." at position 0 selects the second object's entries. Its OnDisable
            // and OnDestroy are left out, as they belong to the ending of the scene and come
            // whatever the phase.
            if (line.rfind("Later.", 0) == 0 && !ending)
            {
                later += (later.empty() ? "" : " ") + line;
            }
        }
        EXPECT_EQ(later, c.laterCallsBefore);
        EXPECT_NE(std::find(journal.begin(), journal.end(), "Later.OnDestroy@1"), journal.end());
        EXPECT_EQ(w.scene().name(), "Next");
        // One more frame runs the engine on the new scene after the swap.
        w.StepFrames(1);
    }
}

} // namespace Wistmoor::Testing

/*
 * Tests sequences, which are coroutines run by a component, and the timers beside them. A stepping
 * component supplies small sequences that note what they reach and in which frame; the tests start
 * them, step the world and compare the notes. A sequence's first step runs inside StartSequence,
 * and its later steps run in the frames in which its awaits come due. Most tests use the default
 * step of 0.02 s, so a wait of 0.1 s ends five frames after it began.
 */
#include "recorder.h"
#include "support/test_world.h"

#include <gtest/gtest.h>

namespace Wistmoor::Testing
{

using namespace Platform;

namespace
{

// A component whose sequences note each step with the game time.
class Stepper : public Component
{
public:
    std::vector<std::string> steps;

    // The number after "@" is the frame count, which goes on rising while the time scale is 0.
    void Note(const std::string& what) { steps.push_back(what + "@" + std::to_string(time().frameCount())); }

    // The label is taken by value on purpose of lifetime: the coroutine keeps its own copy,
    // whereas a reference to the caller's temporary would dangle after the first wait.
    Sequence GameWait(std::string label, float seconds)
    {
        Note(label + ".begin");
        co_await Wait{seconds};
        Note(label + ".end");
    }

    Sequence RealWait(float seconds)
    {
        Note("real.begin");
        co_await WaitRealtime{seconds};
        Note("real.end");
    }

    Sequence EveryFrame(int frames)
    {
        // The note comes before the await, so three rounds note three frames, and the sequence
        // ends in the third frame after its start.
        for (int i = 0; i < frames; ++i)
        {
            Note("frame");
            co_await NextFrame{};
        }
    }

    Sequence PhysicsWait()
    {
        co_await NextPhysicsStep{};
        Note("physics");
    }

    Sequence StopsItself()
    {
        Note("self.begin");
        // Stopping the running sequence does not cut it off here. It runs on to its next co_await
        // and is ended there, so the last note is not reached.
        StopSequence("Self");
        co_await Wait{0};
        Note("self.never");
    }

    Sequence Throws()
    {
        // The wait puts the failure into a later frame, so it arises while the engine resumes the
        // sequence and not inside StartSequence.
        co_await Wait{0};
        throw std::runtime_error("broken");
    }

    // A local whose destructor tells whether a stopped sequence cleaned up.
    struct Flag
    {
        bool* destroyed;

        ~Flag() { *destroyed = true; }
    };

    Sequence HoldsFlag(bool* destroyed)
    {
        // Lives in the coroutine's frame. The wait is far longer than the tests run, so a true
        // flag means the frame was destroyed while suspended.
        Flag flag{destroyed};
        co_await Wait{100};
    }

    //--- Sequences that await sequences.

    // `waits` steps of 0.1 s; none finishes at once.
    Sequence Steps(std::string label, int waits)
    {
        Note(label + ".begin");
        // With a count of 0 the loop is skipped and the child ends without suspending, so its
        // parent goes on in the same step.
        for (int i = 0; i < waits; ++i)
        {
            co_await Wait{0.1f};
        }
        Note(label + ".end");
    }

    Sequence AwaitsChild(int childWaits)
    {
        Note("parent.begin");
        co_await Steps("child", childWaits);
        Note("parent.end");
        co_await Wait{0.1f};
        Note("parent.last");
    }

    // Each level awaits the next; the innermost waits 0.1 s, or fails after it when `fails`.
    Sequence Nested(int depth, bool fails)
    {
        Note("in" + std::to_string(depth));
        if (depth > 0)
        {
            co_await Nested(depth - 1, fails);
        }
        else if (fails)
        {
            // The exception leaves the innermost sequence and is thrown again from each co_await
            // above it, so no "out" note is written.
            co_await Throws();
        }
        else
        {
            co_await Wait{0.1f};
        }
        Note("out" + std::to_string(depth));
    }

    Sequence AwaitsHeldFlag(bool* parentDestroyed, bool* childDestroyed)
    {
        // The parent holds a flag of its own while it is suspended on the child, so a test can see
        // that both frames are destroyed.
        Flag flag{parentDestroyed};
        co_await HoldsFlag(childDestroyed);
        Note("parent.never");
    }
};

} // namespace

TEST(Sequences, StartingRunsTheFirstStepInsideTheCaller)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    s.StartSequence("A", s.GameWait("a", 1));
    EXPECT_EQ(s.steps, (std::vector<std::string>{"a.begin@0"}));
    EXPECT_TRUE(s.IsSequenceRunning("A"));
}

TEST(Sequences, WaitsEndAfterTheirTime)
{
    struct Case
    {
        float seconds;
        long long endFrame;
        const char* name;
    };

    // A wait ends in the first frame whose time has reached it. For 0.03 s, frame 1 stands at 0.02
    // s and frame 2 at 0.04 s, so it ends in frame 2.
    const Case cases[] = {
        {0, 1, "zero waits one frame"},
        {0.02f, 1, "one frame of time"},
        {0.1f, 5, "five frames"},
        {1, 50, "a second"},
        {0.03f, 2, "between frames rounds up"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        auto& s = w.CreateWith<Stepper>("S");
        s.StartSequence("A", s.GameWait("a", c.seconds));
        // 60 frames make 1.2 s, enough for the longest wait of 1 s.
        w.StepFrames(60);
        ASSERT_EQ(s.steps.size(), 2u);
        EXPECT_EQ(s.steps[1], "a.end@" + std::to_string(c.endFrame));
    }
}

TEST(Sequences, WaitsAreMeasuredByTheEngineOfTheirComponentWhileAnotherEngineIsNewer)
{
    TestWorld first;
    auto& s = first.CreateWith<Stepper>("S");
    first.StepFrames(50);
    // This world is created last and is not stepped, so its clock stands at 0 while the first
    // world is at 1 s. A wait measured by it could not end at frame 55, which is 50 plus the five
    // frames of 0.1 s.
    TestWorld newer;
    s.StartSequence("A", s.GameWait("a", 0.1f));
    first.StepFrames(10);
    EXPECT_EQ(s.steps, (std::vector<std::string>{"a.begin@50", "a.end@55"}));
}

TEST(Sequences, TimeScaleZeroStopsGameWaitsButNotRealTimeWaitsOrFrames)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    int timerCalls = 0;
    s.Repeat("Timer", 0.1f, 0.1f, [&] { ++timerCalls; });
    s.StartSequence("Game", s.GameWait("game", 0.1f));
    s.StartSequence("Real", s.RealWait(0.1f));
    s.StartSequence("Frames", s.EveryFrame(3));
    // Set before any frame is stepped, so game time stands at 0 for the 20 frames that follow.
    w.time().SetTimeScale(0);

    w.StepFrames(20);

    EXPECT_EQ(w.time().physicsStepCount(), 0);
    EXPECT_EQ(timerCalls, 0);
    EXPECT_TRUE(s.IsSequenceRunning("Game"));
    EXPECT_FALSE(s.IsSequenceRunning("Real"));
    EXPECT_FALSE(s.IsSequenceRunning("Frames"));
    EXPECT_NE(std::find(s.steps.begin(), s.steps.end(), "real.end@5"), s.steps.end());

    w.time().SetTimeScale(1);
    // The game wait still has its whole 0.1 s to go, so five frames at normal speed end it in
    // frame 25. The timer's first call falls due in the same stretch, and its second would need
    // another 0.1 s.
    w.StepFrames(5);
    EXPECT_FALSE(s.IsSequenceRunning("Game"));
    EXPECT_EQ(s.steps.back(), "game.end@25");
    EXPECT_EQ(timerCalls, 1);
}

TEST(Sequences, StoppingByNameEndsEveryRunOfThatNameAndLeavesTheOthers)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    auto& other = w.CreateWith<Stepper>("Other");
    s.StartSequence("Twice", s.GameWait("first", 0.1f));
    s.StartSequence("Twice", s.GameWait("second", 0.2f));
    s.StartSequence("Kept", s.GameWait("kept", 0.1f));
    other.StartSequence("Twice", other.GameWait("elsewhere", 0.1f));

    // Ends both runs that share the name on this component. The run of the same name on the other
    // component is not touched, since names count per component.
    s.StopSequence("Twice");
    w.StepFrames(20);

    EXPECT_EQ(s.steps, (std::vector<std::string>{"first.begin@0", "second.begin@0", "kept.begin@0", "kept.end@5"}));
    EXPECT_EQ(other.steps.back(), "elsewhere.end@5");
}

TEST(Sequences, StopAllLeavesTimersAndDelayedCallsRunning)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    int calls = 0;
    s.After("Later", 0.1f, [&] { ++calls; });
    s.Repeat("Often", 0.1f, 0.1f, [&] { ++calls; });
    s.StartSequence("A", s.GameWait("a", 0.1f));
    s.StartSequence("B", s.GameWait("b", 0.1f));
    s.StopAllSequences();
    w.StepFrames(10);
    EXPECT_FALSE(s.IsSequenceRunning("A"));
    EXPECT_FALSE(s.IsSequenceRunning("B"));
    // Ten frames make 0.2 s: one delayed call at 0.1 s, and repeats at 0.1 s and 0.2 s.
    EXPECT_EQ(calls, 3);
}

TEST(Sequences, DeactivatingOrDestroyingTheObjectEndsItsSequences)
{
    TestWorld w;
    auto& parent = w.Create("Parent");
    auto& s = w.Create("Child", &parent.transform()).AddComponent<Stepper>();
    bool destroyed = false;
    s.StartSequence("Hold", s.HoldsFlag(&destroyed));
    s.StartSequence("A", s.GameWait("a", 0.1f));
    parent.SetActive(false);
    // The suspended coroutine is destroyed inside SetActive, without waiting for a frame.
    EXPECT_TRUE(destroyed);
    parent.SetActive(true);
    w.StepFrames(10);
    // Activating the object again does not bring its sequences back, so the wait that was cut
    // short leaves no end note.
    EXPECT_EQ(s.steps, (std::vector<std::string>{"a.begin@0"}));

    auto& d = w.CreateWith<Stepper>("Doomed");
    destroyed = false;
    d.StartSequence("Hold", d.HoldsFlag(&destroyed));
    w.scene().Destroy(d.gameObject());
    // Unlike deactivation, Destroy takes effect at the end of a frame, so one has to be stepped
    // before the flag is checked.
    w.StepFrames(1);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(w.engine().sequences().Count(), 0u);
}

TEST(Sequences, StartingOnAnInactiveObjectIsRefusedWithAMessage)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    s.gameObject().SetActive(false);
    s.StartSequence("A", s.GameWait("a", 0));
    // Calling GameWait only creates the sequence. Its body starts in StartSequence, so a refused
    // start leaves not even the first note.
    EXPECT_TRUE(s.steps.empty());
    EXPECT_EQ(w.CountLog(LogType::Error, "is inactive"), 1);
}

TEST(Sequences, ASequenceMayStopItselfAndIsEndedAtItsWait)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    s.StartSequence("Self", s.StopsItself());
    w.StepFrames(3);
    EXPECT_EQ(s.steps, (std::vector<std::string>{"self.begin@0"}));
    EXPECT_FALSE(s.IsSequenceRunning("Self"));
}

TEST(Sequences, AFailingSequenceIsEndedAndLogged)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    s.StartSequence("Bad", s.Throws());
    w.StepFrames(2);
    EXPECT_FALSE(s.IsSequenceRunning("Bad"));
    EXPECT_EQ(w.CountLog(LogType::Exception, "Sequence \"Bad\" on 'S' failed and was ended: broken"), 1);
}

TEST(Sequences, NextPhysicsStepResumesAfterAStepAndNotInAFrameWithout)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    s.StartSequence("P", s.PhysicsWait());
    // Half a physics step passes, so no step runs in this frame; the second 0.01 s completes one
    // and the sequence resumes in frame 2.
    w.StepFrames(1, 0.01f);
    EXPECT_TRUE(s.steps.empty());
    w.StepFrames(1, 0.01f);
    EXPECT_EQ(s.steps, (std::vector<std::string>{"physics@2"}));
}

TEST(Timers, RepeatingTimersFireOncePerPeriodPassedEvenWhenBehind)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    std::vector<float> at;
    s.Repeat("Loop", 0.5f, 0.1f, [&] { at.push_back(w.time().time()); });
    w.StepFrames(1, 0.25f);
    EXPECT_TRUE(at.empty());
    // One long frame passes the first call and two periods.
    w.StepFrames(1, 0.30f);
    // The clock stands at 0.55 s: the call due at 0.5 s has been made, and the next is due at 0.6
    // s.
    EXPECT_EQ(at.size(), 1u);
    w.StepFrames(1, 0.2f);
    // The clock is now at 0.75 s, past 0.6 s and 0.7 s, so this one frame makes two calls.
    EXPECT_EQ(at.size(), 3u);
}

TEST(Timers, APeriodTooShortToAdvanceTheClockIsRefused)
{
    // The values cover zero, a negative period and two positive ones below the smallest accepted
    // period, 0.000001 s.
    for (float period : {0.0f, -1.0f, 1e-30f, 1e-7f})
    {
        SCOPED_TRACE(period);
        TestWorld w;
        auto& s = w.CreateWith<Stepper>("S");
        int calls = 0;
        s.Repeat("Loop", 0, period, [&] { ++calls; });
        w.StepFrames(2);
        EXPECT_EQ(calls, 0);
        EXPECT_TRUE(w.LogContains("Repeat \"Loop\" on 'S' needs a period of at least 0.000001 seconds"));
    }
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    int calls = 0;
    s.Repeat("Loop", 0, 0.001f, [&] { ++calls; });
    w.StepFrames(1, 0.02f);
    // Calls fall due at 0, 0.001 and so on up to 0.020 s. Both ends count, which makes 21 and not
    // 20.
    EXPECT_EQ(calls, 21);
}

TEST(Timers, DelayedCallsRunOnceInDueOrderAndKeepRunningWhileDisabled)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    std::vector<std::string> order;
    s.After("Late", 0.2f, [&] { order.push_back("late"); });
    s.After("Early", 0.1f, [&] { order.push_back("early"); });
    s.After("AlsoEarly", 0.1f, [&] { order.push_back("also early"); });
    // Disabling the component does not hold back its delayed calls; the test expects all three to
    // arrive.
    s.SetEnabled(false);
    w.StepFrames(20);
    // The two calls due at 0.1 s run in the order they were requested, and the one requested first
    // comes last because it is due later.
    EXPECT_EQ(order, (std::vector<std::string>{"early", "also early", "late"}));
    EXPECT_FALSE(s.IsTimerPending("Late"));
}

TEST(Timers, TimersEndWithTheirObject)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    int calls = 0;
    s.Repeat("Loop", 0, 0.02f, [&] { ++calls; });
    w.StepFrames(2);
    // Due at 0 and at every 0.02 s: two calls in the first frame, one in each after it, up to the frame of the destroy.
    w.scene().Destroy(s.gameObject());
    w.StepFrames(5);
    // Two calls in frame 1, one in frame 2 and one in frame 3, where the object is removed at the
    // end: 2 + 1 + 1 = 4.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(w.engine().timers().Count(), 0u);
}

TEST(ChildSequences, AParentResumesInTheStepItsChildFinishes)
{
    struct Case
    {
        int childWaits;
        std::vector<std::string> afterStart;
        std::vector<std::string> afterFrames;
        const char* name;
    };

    // In the second case two waits of 0.1 s end the child in frame 10, and the parent's own 0.1 s
    // after it ends in frame 15. In the first the child costs no frame, so the parent's wait ends
    // in frame 5.
    const Case cases[] = {
        {0,
         {"parent.begin@0", "child.begin@0", "child.end@0", "parent.end@0"},
         {"parent.begin@0", "child.begin@0", "child.end@0", "parent.end@0", "parent.last@5"},
         "a child that finishes at once"},
        {2,
         {"parent.begin@0", "child.begin@0"},
         {"parent.begin@0", "child.begin@0", "child.end@10", "parent.end@10", "parent.last@15"},
         "a child that waits twice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWorld w;
        auto& s = w.CreateWith<Stepper>("S");
        s.StartSequence("P", s.AwaitsChild(c.childWaits));
        EXPECT_EQ(s.steps, c.afterStart);
        EXPECT_TRUE(s.IsSequenceRunning("P"));
        w.StepFrames(20);
        EXPECT_EQ(s.steps, c.afterFrames);
        EXPECT_FALSE(s.IsSequenceRunning("P"));
        EXPECT_EQ(w.engine().sequences().Count(), 0u);
    }
}

TEST(ChildSequences, NestedChildrenRunInsideOutWithinOneStep)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    s.StartSequence("N", s.Nested(2, false));
    EXPECT_EQ(s.steps, (std::vector<std::string>{"in2@0", "in1@0", "in0@0"}));
    w.StepFrames(10);
    // One wait of 0.1 s is shared by the whole chain. When the innermost ends in frame 5, each
    // level resumes its parent in the same step, so all three "out" notes carry the same frame.
    EXPECT_EQ(s.steps, (std::vector<std::string>{"in2@0", "in1@0", "in0@0", "out0@5", "out1@5", "out2@5"}));
    EXPECT_EQ(w.engine().sequences().Count(), 0u);
}

TEST(ChildSequences, StoppingTheParentDestroysTheChildWhereItWaits)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    bool parentDestroyed = false;
    bool childDestroyed = false;
    s.StartSequence("P", s.AwaitsHeldFlag(&parentDestroyed, &childDestroyed));
    w.StepFrames(2);
    s.StopSequence("P");
    EXPECT_TRUE(parentDestroyed);
    EXPECT_TRUE(childDestroyed);
    w.StepFrames(2);
    EXPECT_TRUE(s.steps.empty());
    EXPECT_EQ(w.engine().sequences().Count(), 0u);

    // Deactivating the object ends a child that awaits a grandchild the same way.
    s.StartSequence("N", s.Nested(2, false));
    // Four frames have been stepped so far, hence "@4" in the notes. The object is active again at
    // once, so only the destruction of the chain can explain that no "out" note follows.
    s.gameObject().SetActive(false);
    s.gameObject().SetActive(true);
    w.StepFrames(10);
    EXPECT_EQ(s.steps, (std::vector<std::string>{"in2@4", "in1@4", "in0@4"}));
}

TEST(ChildSequences, AFailingChildEndsEveryParentAndIsLoggedOnceUnderTheStartedName)
{
    TestWorld w;
    auto& s = w.CreateWith<Stepper>("S");
    s.StartSequence("Deep", s.Nested(1, true));
    w.StepFrames(3);
    EXPECT_EQ(s.steps, (std::vector<std::string>{"in1@0", "in0@0"}));
    EXPECT_FALSE(s.IsSequenceRunning("Deep"));
    // The log names the sequence that was started, not the nested one that threw. The second
    // count, with a wider text, shows that the levels in between logged nothing of their own.
    EXPECT_EQ(w.CountLog(LogType::Exception, "Sequence \"Deep\" on 'S' failed and was ended: broken"), 1);
    EXPECT_EQ(w.CountLog(LogType::Exception, "failed"), 1);
}

} // namespace Wistmoor::Testing

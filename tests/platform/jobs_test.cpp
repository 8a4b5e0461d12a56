/*
 * Checks the job pool: which thread runs a job, what completing a handle guarantees, the order of
 * dependent jobs, and how exceptions and bad arguments are reported. Tests schedule work on the
 * one shared pool, hold jobs at a gate where timing matters, and complete the handles before
 * reading results. The gate has to open before a thread completes a job held at it, or that thread
 * would wait forever.
 */
#include "platform/core/log.h"
#include "platform/services/jobs.h"
#include "platform/services/native_array.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Wistmoor::Platform;

namespace
{

struct LogEntry
{
    LogType type;
    std::string message;
    std::thread::id thread;
};

// Collects log messages with the thread they were logged on, while stderr output is off. The mutex
// is needed because a hook may be called from a worker. The hook holds a pointer to this object,
// so the destructor removes it before the members go away.
class LogCapture
{
public:
    LogCapture()
    {
        Log::SetStderrEnabled(false);
        _hook = Log::AddHook(
            [this](const std::string& message, const std::string&, LogType type)
            {
                std::lock_guard lock(_mutex);
                _entries.push_back(LogEntry{type, message, std::this_thread::get_id()});
            });
    }

    ~LogCapture()
    {
        Log::RemoveHook(_hook);
        Log::SetStderrEnabled(true);
    }

    std::vector<LogEntry> Entries()
    {
        std::lock_guard lock(_mutex);
        return _entries;
    }

private:
    std::mutex _mutex;
    std::vector<LogEntry> _entries;
    int _hook = 0;
};

// Holds a job at a known point until the test lets it go, so that ordering is forced rather than hoped for.
class Gate
{
public:
    void Open()
    {
        {
            std::lock_guard lock(_mutex);
            _open = true;
        }
        _changed.notify_all();
    }

    void Wait()
    {
        std::unique_lock lock(_mutex);
        // The gate stays open once opened, so testing the flag lets a late caller pass at once and
        // sends a spurious wakeup back to waiting.
        _changed.wait(lock, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _open = false;
};

// A job struct in the usual shape: native arrays by value, the work in Execute().
struct FillJob
{
    // Copies share the same storage: the job fills its own copy, and the test reads the results
    // through the array it kept.
    NativeArray<int> output;
    std::shared_ptr<Gate> gate;

    void Execute()
    {
        gate->Wait();
        for (int i = 0; i < output.Length(); ++i)
        {
            output[i] = i * i;
        }
    }
};

} // namespace

TEST(JobSystem, AJobNobodyWaitsForRunsOnAWorkerAndOneWaitedForBeforeAnyWorkerStartsRunsOnTheWaitingThread)
{
    JobSystem& jobs = JobSystem::Instance();
    std::atomic<bool> ranOnWorker{false};
    JobHandle alone = jobs.Schedule([&] { ranOnWorker = JobSystem::IsWorkerThread(); });
    // Polls instead of calling Complete, because a thread that waits may run the job itself, and
    // then no worker would need to.
    while (!alone.IsCompleted())
    {
        std::this_thread::yield();
    }
    alone.Complete();
    EXPECT_TRUE(ranOnWorker);

    // Every worker held at a gate: the next job can only start when someone waits for it.
    auto gate = std::make_shared<Gate>();
    std::atomic<int> held{0};
    std::vector<JobHandle> blockers;
    for (int i = 0; i < jobs.WorkerCount(); ++i)
    {
        blockers.push_back(jobs.Schedule(
            [&held, gate]
            {
                ++held;
                gate->Wait();
            }));
    }
    // A worker inside a blocker cannot take another job, so once held equals the worker count,
    // none is free.
    while (held.load() < jobs.WorkerCount())
    {
        std::this_thread::yield();
    }
    std::thread::id ranOn;
    bool inWorker = true;
    JobHandle waited = jobs.Schedule(
        [&]
        {
            ranOn = std::this_thread::get_id();
            inWorker = JobSystem::IsWorkerThread();
        });
    // The gate is still closed, so this returns only if the calling thread runs the job itself.
    waited.Complete();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(inWorker);
    gate->Open();
    for (const JobHandle& blocker : blockers)
    {
        blocker.Complete();
    }
    EXPECT_FALSE(JobSystem::IsWorkerThread());
    EXPECT_GE(jobs.WorkerCount(), 1);
}

TEST(JobSystem, CompleteWaitsUntilTheJobHasWrittenEverything)
{
    NativeArray<int> output(1000, Allocator::TempJob);
    auto gate = std::make_shared<Gate>();
    JobHandle handle = JobSystem::Instance().ScheduleJob(FillJob{output, gate});
    // The job is held at the gate, so it cannot have finished yet.
    EXPECT_FALSE(handle.IsCompleted());
    gate->Open();
    handle.Complete();
    EXPECT_TRUE(handle.IsCompleted());
    for (int i = 0; i < output.Length(); ++i)
    {
        ASSERT_EQ(output[i], i * i) << "index " << i;
    }
    handle.Complete();
    JobHandle().Complete();
    EXPECT_TRUE(JobHandle().IsCompleted());
    // Comes after Complete because the job writes to this storage through its copy.
    output.Dispose();
}

TEST(JobSystem, ParallelForVisitsEveryIndexExactlyOnce)
{
    struct Case
    {
        int length;
        int batchSize;
        const char* name;
    };

    // 10007 items in batches of 64 make 156 full batches, 9984 items, and a last one of 23. A
    // length of 0 must still give a handle that completes.
    const Case cases[] = {
        {10007, 64, "many batches, the last one short"},
        {5, 64, "fewer items than one batch"},
        {64, 1, "one item a batch"},
        {0, 16, "nothing to do"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::atomic<int>> visits(static_cast<std::size_t>(c.length));
        JobHandle handle = JobSystem::Instance().ScheduleParallel(
            c.length, c.batchSize, [&visits](int index) { visits[static_cast<std::size_t>(index)].fetch_add(1); });
        handle.Complete();
        int wrong = 0;
        for (const auto& count : visits)
        {
            wrong += count.load() == 1 ? 0 : 1;
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The chain runs first, second, fill, third. The order vector has no lock; the dependencies alone
// keep its writers apart. The third job counts correct squares, so 256 shows that all 8 batches of
// 32 were finished before it started.
TEST(JobSystem, ADependentJobStartsOnlyAfterItsDependencyFinished)
{
    auto gate = std::make_shared<Gate>();
    std::vector<std::string> order;
    JobSystem& jobs = JobSystem::Instance();
    JobHandle first = jobs.Schedule(
        [&]
        {
            gate->Wait();
            order.push_back("first");
        });
    JobHandle second = jobs.Schedule([&] { order.push_back("second"); }, first);
    NativeArray<int> squares(256, Allocator::TempJob);
    JobHandle fill = jobs.ScheduleParallel(
        squares.Length(), 32, [squares](int i) { squares[i] = i * i; }, second);
    JobHandle third = jobs.Schedule(
        [&, squares]
        {
            int sum = 0;
            for (int i = 0; i < squares.Length(); ++i)
            {
                sum += squares[i] == i * i ? 1 : 0;
            }
            order.push_back("third saw " + std::to_string(sum));
        },
        fill);

    EXPECT_FALSE(second.IsCompleted());
    EXPECT_FALSE(third.IsCompleted());
    gate->Open();
    third.Complete();
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_TRUE(fill.IsCompleted());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third saw 256"}));
    squares.Dispose();
}

// A failed dependency does not cancel the jobs after it. The exception is kept until a handle is
// completed and is then logged on that thread, not on the worker, which the recorded thread id
// confirms.
TEST(JobSystem, AJobThatThrowsIsReportedOnceByCompleteOnTheCallingThread)
{
    LogCapture log;
    JobSystem& jobs = JobSystem::Instance();
    JobHandle failing = jobs.Schedule([] { throw std::runtime_error("the guard lost its path"); });
    bool dependentRan = false;
    JobHandle dependent = jobs.Schedule([&] { dependentRan = true; }, failing);

    // Completing the dependent reports what its dependency threw; the failing handle then has nothing new to say.
    dependent.Complete();
    failing.Complete();
    EXPECT_TRUE(dependentRan);
    std::vector<LogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, LogType::Exception);
    EXPECT_EQ(entries[0].message, "A job threw an exception: the guard lost its path");
    EXPECT_EQ(entries[0].thread, std::this_thread::get_id());

    // The workers survived: the pool still runs jobs.
    std::atomic<int> ran{0};
    jobs.ScheduleParallel(100, 7, [&](int) { ran.fetch_add(1); }).Complete();
    EXPECT_EQ(ran.load(), 100);
}

TEST(JobSystem, AJobCanCompleteJobsItScheduledWithoutStallingThePool)
{
    // More outer jobs than workers, each waiting on inner work: this only finishes if waiting workers run queued
    // jobs themselves.
    JobSystem& jobs = JobSystem::Instance();
    int outerCount = jobs.WorkerCount() * 3;
    std::atomic<int> innerRuns{0};
    std::vector<JobHandle> outers;
    for (int i = 0; i < outerCount; ++i)
    {
        outers.push_back(jobs.Schedule(
            [&innerRuns]
            {
                JobSystem& pool = JobSystem::Instance();
                pool.ScheduleParallel(8, 1, [&innerRuns](int) { innerRuns.fetch_add(1); }).Complete();
            }));
    }
    for (const JobHandle& outer : outers)
    {
        outer.Complete();
    }
    // With 4 workers, for example, 12 outer jobs wait on 8 inner calls each, which makes 96.
    EXPECT_EQ(innerRuns.load(), outerCount * 8);
}

// A negative length logs an error and runs nothing, a batch size of 0 logs a warning but still
// visits its 3 items, and an empty function logs an error. The count is therefore 0 + 3, and the
// entries follow the order of the calls.
TEST(JobSystem, MisuseIsLoggedAndStillGivesAHandleThatCompletes)
{
    LogCapture log;
    JobSystem& jobs = JobSystem::Instance();
    std::atomic<int> ran{0};
    jobs.ScheduleParallel(-3, 4, [&](int) { ran.fetch_add(1); }).Complete();
    jobs.ScheduleParallel(3, 0, [&](int) { ran.fetch_add(1); }).Complete();
    jobs.Schedule(std::function<void()>()).Complete();
    EXPECT_EQ(ran.load(), 3);
    std::vector<LogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].type, LogType::Error);
    EXPECT_EQ(entries[1].type, LogType::Warning);
    EXPECT_EQ(entries[2].type, LogType::Error);
}

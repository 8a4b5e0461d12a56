#include "platform/services/jobs.h"

#include "platform/core/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Wistmoor::Platform
{

namespace JobDetail
{

/// What one job threw. Shared between the job and the jobs that depend on it, so that whichever handle is completed
/// first reports it, and only once.
struct Failure
{
    explicit Failure(std::string text)
        : message(std::move(text))
    {
    }

    ~Failure()
    {
        // A job nobody completes must not fail silently: the last handle to go reports it.
        if (!reported.exchange(true))
        {
            Log::Exception(message + " (reported when its handle was dropped; call Complete() on job handles)");
        }
    }

    std::string message;
    std::atomic<bool> reported{false};
};

struct JobState
{
    std::function<void(int part)> work;
    int parts = 1;
    // Parts are claimed one at a time by the job's runners, so a parallel job costs one queue entry per worker rather
    // than one per batch, and a slow batch does not hold back the others.
    std::atomic<int> nextPart{0};
    // The rest is guarded by the pool's mutex. `remaining` counts runners still going.
    int remaining = 0;
    std::vector<std::shared_ptr<JobState>> dependents;
    std::vector<std::shared_ptr<Failure>> failures;
    // Set under the mutex with release; once it reads true, `failures` no longer changes.
    std::atomic<bool> done{false};
};

} // namespace JobDetail

using JobDetail::Failure;
using JobDetail::JobState;

namespace
{

thread_local bool isWorkerThread = false;

// Runs `work` and gives what it threw, as the message Complete() logs, or "" when it returned.
template <class F>
std::string Caught(F&& work)
{
    try
    {
        work();
    }
    catch (const std::exception& e)
    {
        return std::string("A job threw an exception: ") + e.what();
    }
    catch (...)
    {
        return "A job threw an exception that is not a std::exception";
    }
    return {};
}

// One runner of a job: it runs parts until none are left.
struct QueueEntry
{
    std::shared_ptr<JobState> job;
};

// What a finished job leaves behind, destroyed only after the pool's mutex is released: the closure's captures and
// the job's last reference may run destructors that schedule jobs or log.
struct Graveyard
{
    std::vector<std::function<void(int)>> work;
    std::vector<std::shared_ptr<JobState>> jobs;
};

} // namespace

struct JobSystem::Impl
{
    std::mutex mutex;
    // Idle workers wait for work; Complete() waits for a finished job. Two variables, so that handing one small job
    // to the pool wakes one worker instead of all of them.
    std::condition_variable workAvailable;
    std::condition_variable jobFinished;
    std::deque<QueueEntry> queue;
    std::vector<std::thread> workers;
    // Threads inside Wait(), and the workers among them: those also take queued work, so new work must wake them.
    int waiters = 0;
    int helpers = 0;
    bool stopping = false;

    // Whom to wake once the mutex is released: a woken thread that finds the mutex still held would only block on it
    // again, which on a busy machine costs more than a small job.
    struct Wake
    {
        std::size_t queued = 0;
        bool finished = false;
    };

    void Notify(const Wake& wake)
    {
        if (wake.queued == 1)
        {
            workAvailable.notify_one();
        }
        else if (wake.queued > 1)
        {
            workAvailable.notify_all();
        }
        if (wake.finished)
        {
            jobFinished.notify_all();
        }
    }

    // Called with the mutex held; Notify(wake) after releasing it.
    void MakeRunnable(const std::shared_ptr<JobState>& job, Graveyard& graveyard, Wake& wake)
    {
        // A worklist instead of recursion: a long chain of empty jobs must not grow the stack.
        std::vector<std::shared_ptr<JobState>> ready{job};
        std::size_t queued = 0;
        bool finished = false;
        while (!ready.empty())
        {
            std::shared_ptr<JobState> next = std::move(ready.back());
            ready.pop_back();
            if (next->parts > 0)
            {
                int runners = std::min(next->parts, static_cast<int>(workers.size()));
                next->remaining = runners;
                for (int i = 0; i < runners; ++i)
                {
                    queue.push_back(QueueEntry{next});
                }
                queued += static_cast<std::size_t>(runners);
                continue;
            }
            // Nothing to run (an empty parallel range): it finishes as soon as it may start.
            Finish(*next, graveyard, ready);
            graveyard.jobs.push_back(std::move(next));
            finished = true;
        }
        wake.queued += queued;
        wake.finished = wake.finished || (finished && waiters > 0) || (queued > 0 && helpers > 0);
    }

    void Finish(JobState& job, Graveyard& graveyard, std::vector<std::shared_ptr<JobState>>& ready)
    {
        graveyard.work.push_back(std::move(job.work));
        job.work = nullptr;
        for (auto& dependent : job.dependents)
        {
            dependent->failures.insert(dependent->failures.end(), job.failures.begin(), job.failures.end());
            ready.push_back(std::move(dependent));
        }
        job.dependents.clear();
        job.done.store(true, std::memory_order_release);
    }

    // Runs parts of a job without the mutex until none are left, then books the result under it.
    void Run(QueueEntry entry)
    {
        JobState& job = *entry.job;
        std::vector<std::string> failures;
        for (int part = job.nextPart.fetch_add(1); part < job.parts; part = job.nextPart.fetch_add(1))
        {
            std::string failure = Caught([&] { job.work(part); });
            if (!failure.empty())
            {
                failures.push_back(std::move(failure));
            }
        }
        Graveyard graveyard;
        Wake wake;
        {
            std::lock_guard lock(mutex);
            for (std::string& failure : failures)
            {
                job.failures.push_back(std::make_shared<Failure>(std::move(failure)));
            }
            if (--job.remaining == 0)
            {
                std::vector<std::shared_ptr<JobState>> ready;
                Finish(job, graveyard, ready);
                for (auto& dependent : ready)
                {
                    MakeRunnable(dependent, graveyard, wake);
                }
                wake.finished = wake.finished || waiters > 0;
            }
        }
        Notify(wake);
    }

    void WorkerLoop()
    {
        isWorkerThread = true;
        std::unique_lock lock(mutex);
        while (true)
        {
            workAvailable.wait(lock, [this] { return stopping || !queue.empty(); });
            // Drain the queue before stopping, so that jobs scheduled just before exit still run.
            if (queue.empty())
            {
                return;
            }
            QueueEntry entry = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            Run(std::move(entry));
            lock.lock();
        }
    }

    JobHandle Schedule(std::function<void(int)> work, int parts, const JobHandle& dependsOn)
    {
        auto job = std::make_shared<JobState>();
        job->work = std::move(work);
        job->parts = parts;
        Graveyard graveyard;
        Wake wake;
        {
            std::lock_guard lock(mutex);
            const std::shared_ptr<JobState>& dependency = dependsOn._state;
            if (dependency != nullptr && !dependency->done.load(std::memory_order_acquire))
            {
                dependency->dependents.push_back(job);
            }
            else
            {
                if (dependency != nullptr)
                {
                    job->failures = dependency->failures;
                }
                MakeRunnable(job, graveyard, wake);
            }
        }
        Notify(wake);
        return JobHandle(job);
    }

    // Releases the mutex and watches `job` for a few tens of microseconds; true when it finished meanwhile. The
    // mutex is held again on return.
    static bool SpinUntilDone(const JobState& job, std::unique_lock<std::mutex>& lock)
    {
        constexpr auto spinFor = std::chrono::microseconds(30);
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + spinFor;
        bool done = job.done.load(std::memory_order_acquire);
        while (!done && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::yield();
            done = job.done.load(std::memory_order_acquire);
        }
        lock.lock();
        // Read again under the mutex: a finish booked after the last look above was also notified before this
        // thread waits, and would be missed.
        return done || job.done.load(std::memory_order_acquire);
    }

    void Wait(const std::shared_ptr<JobState>& job)
    {
        if (!job->done.load(std::memory_order_acquire))
        {
            std::unique_lock lock(mutex);
            ++waiters;
            helpers += isWorkerThread ? 1 : 0;
            while (!job->done.load(std::memory_order_acquire))
            {
                // A job no worker has picked up yet runs here at once: the waiting thread would only sleep until a
                // worker woke for it, which costs more than a small job itself.
                const auto own = std::find_if(queue.begin(), queue.end(),
                                              [&job](const QueueEntry& entry) { return entry.job == job; });
                if (own != queue.end())
                {
                    QueueEntry entry = std::move(*own);
                    queue.erase(own);
                    lock.unlock();
                    Run(std::move(entry));
                    lock.lock();
                    continue;
                }
                // A worker that waits would otherwise hold its thread idle, and a job that completes another job
                // on a pool of one would never finish. The game thread takes no other job than the one it waits
                // for, so no unrelated job runs in the middle of the frame code that waits.
                if (isWorkerThread && !queue.empty())
                {
                    QueueEntry entry = std::move(queue.front());
                    queue.pop_front();
                    lock.unlock();
                    Run(std::move(entry));
                    lock.lock();
                    continue;
                }
                // A worker has it: a small job ends within microseconds, sooner than this thread could be woken.
                if (SpinUntilDone(*job, lock))
                {
                    continue;
                }
                jobFinished.wait(lock);
            }
            --waiters;
            helpers -= isWorkerThread ? 1 : 0;
        }
        for (const auto& failure : job->failures)
        {
            if (!failure->reported.exchange(true))
            {
                Log::Exception(failure->message);
            }
        }
    }
};

void JobHandle::Complete() const
{
    if (_state != nullptr)
    {
        JobSystem::Instance()._impl->Wait(_state);
    }
}

bool JobHandle::IsCompleted() const
{
    return _state == nullptr || _state->done.load(std::memory_order_acquire);
}

JobSystem::JobSystem()
    : _impl(std::make_unique<Impl>())
{
    // Touch the log before the pool exists: statics are destroyed in reverse order, so the log then outlives the
    // workers that may still write to it while they drain the queue at exit. Hook id 0 is never handed out.
    Log::RemoveHook(0);
    unsigned hardware = std::thread::hardware_concurrency();
    int count = std::max(1, static_cast<int>(hardware) - 1);
    _impl->workers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        _impl->workers.emplace_back([impl = _impl.get()] { impl->WorkerLoop(); });
    }
}

JobSystem::~JobSystem()
{
    {
        std::lock_guard lock(_impl->mutex);
        _impl->stopping = true;
    }
    _impl->workAvailable.notify_all();
    for (std::thread& worker : _impl->workers)
    {
        worker.join();
    }
}

JobSystem& JobSystem::Instance()
{
    static JobSystem instance;
    return instance;
}

JobHandle JobSystem::Schedule(std::function<void()> work, JobHandle dependsOn)
{
    if (!work)
    {
        Log::Error("JobSystem::Schedule was given no work; pass a function or a job struct");
        return _impl->Schedule(nullptr, 0, dependsOn);
    }
    return _impl->Schedule([work = std::move(work)](int) { work(); }, 1, dependsOn);
}

JobHandle JobSystem::RunInline(std::function<void()> work)
{
    auto job = std::make_shared<JobState>();
    job->parts = 0;
    if (!work)
    {
        Log::Error("JobSystem::RunInline was given no work; pass a function or a job struct");
    }
    else if (std::string failure = Caught(work); !failure.empty())
    {
        job->failures.push_back(std::make_shared<Failure>(std::move(failure)));
    }
    job->done.store(true, std::memory_order_release);
    return JobHandle(job);
}

JobHandle JobSystem::ScheduleParallel(int length, int batchSize, std::function<void(int index)> body,
                                      JobHandle dependsOn)
{
    if (!body)
    {
        Log::Error("JobSystem::ScheduleParallel was given no body; pass a function of the index");
        return _impl->Schedule(nullptr, 0, dependsOn);
    }
    if (length < 0)
    {
        Log::Error("JobSystem::ScheduleParallel was given the negative length " + std::to_string(length) +
                   "; nothing runs");
        length = 0;
    }
    if (batchSize < 1)
    {
        Log::Warning("JobSystem::ScheduleParallel was given the batch size " + std::to_string(batchSize) + "; using 1");
        batchSize = 1;
    }
    // 64-bit so that a length near INT_MAX does not overflow the rounding up.
    std::int64_t parts = (static_cast<std::int64_t>(length) + batchSize - 1) / batchSize;
    auto work = [body = std::move(body), length, batchSize](int part)
    {
        std::int64_t begin = static_cast<std::int64_t>(part) * batchSize;
        std::int64_t end = std::min<std::int64_t>(length, begin + batchSize);
        for (std::int64_t index = begin; index < end; ++index)
        {
            body(static_cast<int>(index));
        }
    };
    return _impl->Schedule(std::move(work), static_cast<int>(parts), dependsOn);
}

bool JobSystem::IsWorkerThread()
{
    return isWorkerThread;
}

int JobSystem::WorkerCount() const
{
    return static_cast<int>(_impl->workers.size());
}

} // namespace Wistmoor::Platform

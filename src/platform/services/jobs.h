#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace Wistmoor::Platform
{

namespace JobDetail
{
struct JobState;
}

/// A scheduled job: copy it freely, Complete() it before reading what the job wrote.
class JobHandle
{
public:
    /// An empty handle: it counts as completed and Complete() returns at once.
    JobHandle() = default;

    /// Waits until the job (and so every job it depends on) has finished, then logs as an Exception, on the calling
    /// thread, whatever those jobs threw and nobody has reported yet; safe to call again and on an empty handle. A job
    /// that no worker has started yet runs on the calling thread instead of waiting for one to wake.
    void Complete() const;

    /// True once the job has finished; does not wait and reports nothing.
    bool IsCompleted() const;

private:
    friend class JobSystem;

    explicit JobHandle(std::shared_ptr<JobDetail::JobState> state)
        : _state(std::move(state))
    {
    }

    std::shared_ptr<JobDetail::JobState> _state;
};

/// The process-wide pool of worker threads (one fewer than the hardware threads, at least one), started on first use
/// and joined at exit after the queued jobs have run.
class JobSystem
{
public:
    static JobSystem& Instance();

    /// Runs `work` on a worker once `dependsOn` has finished; an exception it throws is caught and reported by
    /// Complete(). A job whose dependency threw still runs.
    JobHandle Schedule(std::function<void()> work, JobHandle dependsOn = {});

    /// Copies the job struct (with the native arrays it holds) and calls its Execute() on a worker.
    template <class J>
    JobHandle ScheduleJob(J job, JobHandle dependsOn = {})
    {
        return Schedule([job = std::move(job)]() mutable { job.Execute(); }, std::move(dependsOn));
    }

    /// Runs `work` at once on the calling thread, for a job too small to be worth a worker's wake-up; the handle is
    /// completed, and Complete() reports what it threw as for a scheduled job.
    JobHandle RunInline(std::function<void()> work);

    /// Calls the job struct's Execute() at once on the calling thread, as RunInline does.
    template <class J>
    JobHandle RunJobInline(J& job)
    {
        return RunInline([&job] { job.Execute(); });
    }

    /// Calls `body` once for every index in [0, length), in batches of `batchSize` consecutive indices spread over the
    /// workers; a batch whose body throws stops there and is reported. A batch size below 1 logs a Warning and uses 1.
    JobHandle ScheduleParallel(int length, int batchSize, std::function<void(int index)> body,
                               JobHandle dependsOn = {});

    /// True on the pool's own threads, including while a worker runs a job inside another job's Complete(); false
    /// in a job that Complete() runs on the game thread.
    static bool IsWorkerThread();

    /// The number of worker threads [Limit: >= 1].
    int WorkerCount() const;

    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;
    ~JobSystem();

private:
    friend class JobHandle;

    struct Impl;

    JobSystem();

    std::unique_ptr<Impl> _impl;
};

} // namespace Wistmoor::Platform

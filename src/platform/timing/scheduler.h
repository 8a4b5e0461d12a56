#pragma once

#include "platform/timing/sequence.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Wistmoor::Platform
{

class Object;
class Time;

/// One run of a timed sequence.
struct SequenceEntry
{
    Object* owner = nullptr;
    std::string name;
    Sequence::Handle handle;
    bool running = false;
    bool stopRequested = false;
    bool finished = false;
};

/// Runs the timed sequences of every component, in start order.
class SequenceScheduler
{
public:
    explicit SequenceScheduler(Time& time);
    ~SequenceScheduler();

    /// Runs the sequence at once up to its first wait; it stays scheduled while it waits.
    void Start(Object& owner, const std::string& name, Sequence sequence);

    void Stop(Object& owner, const std::string& name);

    void StopAll(Object& owner);

    bool IsRunning(const Object& owner, const std::string& name) const;

    /// Resumes the sequences whose game-time, real-time or next-frame wait is over (frame step 5).
    void TickFrame();

    /// Resumes the sequences waiting for a physics step (after each step).
    void TickPhysicsStep();

    /// Ends everything (engine shutdown).
    void Clear();

    std::size_t Count() const;

    /// The stamp waits record: the frame count, or the physics step count for physics waits.
    long long Stamp(WaitKind kind) const;

    double Now(WaitKind kind) const;

private:
    void Resume(SequenceEntry& entry);
    /// Ends the owner's sequences of that name, or all of them when `name` is null.
    void StopMatching(const Object& owner, const std::string* name);
    void Tick(bool physics);
    void Compact();
    void Finish(SequenceEntry& entry);

    Time& _time;
    std::vector<std::unique_ptr<SequenceEntry>> _entries;
    int _tickDepth = 0;
};

/// Delayed calls and repeating timers in game time.
class TimerQueue
{
public:
    explicit TimerQueue(Time& time);

    void After(Object& owner, const std::string& name, float seconds, std::function<void()> fn);

    void Repeat(Object& owner, const std::string& name, float first, float period, std::function<void()> fn);

    void Cancel(const Object& owner, const std::string& name);

    /// Ends every timer of a component (its object is destroyed).
    void RemoveOwner(const Object& owner);

    bool IsPending(const Object& owner, const std::string& name) const;

    /// Fires what is due, earliest first; a timer that fell behind fires once per period passed (frame step 5).
    void Tick();

    void Clear();

    std::size_t Count() const;

private:
    struct Timer
    {
        const Object* owner;
        std::string name;
        double due;
        double period;
        long long order;
        std::function<void()> fn;
        bool cancelled = false;
    };

    Time& _time;
    std::vector<std::unique_ptr<Timer>> _timers;
    long long _nextOrder = 0;
};

} // namespace Wistmoor::Platform

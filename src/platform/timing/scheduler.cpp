/*
 * Drives coroutine sequences and delayed callbacks from the engine's clocks. Starting a sequence
 * runs it to its first co_await, where BeginWait stores a deadline and a frame or physics step
 * stamp in the promise; later passes compare both with Time and resume what is due. BeginWait
 * finds its clock through a thread-local pointer that Resume sets around the resumed code. Ended
 * sequences and cancelled timers are flagged first and erased later, because the code they run may
 * start or stop others meanwhile. Time has to advance before a pass, or no frame wait comes due.
 */
#include "platform/timing/scheduler.h"

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/timing/time.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Wistmoor::Platform
{

namespace
{

// Frame times are rounded to microseconds, so a tolerance of a microsecond absorbs the rounding of long waits.
constexpr double kTimeTolerance = 1e-6;

// The scheduler whose sequence runs on this thread; the waits a sequence begins are measured by it.
thread_local SequenceScheduler* resumingScheduler = nullptr;

} // namespace

namespace Detail
{

void BeginWait(Sequence::promise_type& promise, WaitKind kind, double seconds)
{
    SequenceScheduler* scheduler = resumingScheduler;
    promise.waitKind = kind;
    if (scheduler == nullptr)
    {
        // Resumed outside a scheduler there is no clock to read; zeros make the wait due at the
        // first matching pass once its counter is above 0.
        promise.until = 0;
        promise.waitStamp = 0;
        return;
    }
    promise.until = scheduler->Now(kind) + (seconds > 0 ? seconds : 0);
    promise.waitStamp = scheduler->Stamp(kind);
}

} // namespace Detail

SequenceScheduler::SequenceScheduler(Time& time)
    : _time(time)
{
}

SequenceScheduler::~SequenceScheduler()
{
    Clear();
}

long long SequenceScheduler::Stamp(WaitKind kind) const
{
    return kind == WaitKind::NextPhysicsStep ? _time.physicsStepCount() : _time.frameCount();
}

double SequenceScheduler::Now(WaitKind kind) const
{
    return kind == WaitKind::RealTime ? _time.unscaledTimeAsDouble() : _time.timeAsDouble();
}

void SequenceScheduler::Start(Object& owner, const std::string& name, Sequence sequence)
{
    if (!sequence.valid())
    {
        return;
    }
    auto entry = std::make_unique<SequenceEntry>();
    entry->owner = &owner;
    entry->name = name;
    entry->handle = sequence.Release();
    SequenceEntry& ref = *entry;
    // The entry lives on the heap, so `ref` stays valid when a nested Start makes the vector grow.
    _entries.push_back(std::move(entry));
    // Holds off Compact while the sequence runs; a Stop called from inside it would otherwise
    // erase entries still in use here.
    ++_tickDepth;
    Resume(ref);
    --_tickDepth;
    Compact();
}

void SequenceScheduler::Finish(SequenceEntry& entry)
{
    // The flag is set and the handle cleared before destroy, so a local's destructor that calls
    // Stop finds this entry already finished and does not destroy the frame twice.
    entry.finished = true;
    if (entry.handle)
    {
        // Destroying the frame runs the destructors of its locals: cleanup lives there, never after a co_await.
        auto handle = entry.handle;
        entry.handle = {};
        handle.destroy();
    }
}

void SequenceScheduler::Resume(SequenceEntry& entry)
{
    entry.running = true;
    // The previous scheduler is restored afterwards because a running sequence may start another,
    // which nests a second Resume inside this one.
    SequenceScheduler* outer = std::exchange(resumingScheduler, this);
    Sequence::Innermost(entry.handle).resume();
    resumingScheduler = outer;
    entry.running = false;
    auto& promise = entry.handle.promise();
    // Looking at the root is enough: a child's error is rethrown into its parent, and reaches this
    // promise if nobody on the way catches it.
    if (promise.error)
    {
        std::string what = "an unknown exception";
        try
        {
            std::rethrow_exception(promise.error);
        }
        catch (const std::exception& e)
        {
            what = e.what();
        }
        catch (...)
        {
        }
        Log::Exception("Sequence \"" + entry.name + "\" on " + entry.owner->LogName() +
                       " failed and was ended: " + what);
        Finish(entry);
        return;
    }
    // The final step always suspends, so a completed frame stays allocated until Finish destroys
    // it.
    if (entry.handle.done() || entry.stopRequested)
    {
        Finish(entry);
    }
}

void SequenceScheduler::Stop(Object& owner, const std::string& name)
{
    StopMatching(owner, &name);
}

void SequenceScheduler::StopAll(Object& owner)
{
    StopMatching(owner, nullptr);
}

void SequenceScheduler::StopMatching(const Object& owner, const std::string* name)
{
    for (std::size_t i = 0; i < _entries.size(); ++i)
    {
        SequenceEntry& e = *_entries[i];
        if (e.owner != &owner || e.finished || (name != nullptr && e.name != *name))
        {
            continue;
        }
        // A sequence that stops itself is ended by the scheduler once it suspends.
        if (e.running)
        {
            e.stopRequested = true;
        }
        else
        {
            Finish(e);
        }
    }
    Compact();
}

bool SequenceScheduler::IsRunning(const Object& owner, const std::string& name) const
{
    for (const auto& e : _entries)
    {
        // A sequence that asked for its own stop no longer counts here, although it still executes
        // up to its next suspension and Count still includes it.
        if (e->owner == &owner && !e->finished && !e->stopRequested && e->name == name)
        {
            return true;
        }
    }
    return false;
}

void SequenceScheduler::TickFrame()
{
    Tick(false);
}

void SequenceScheduler::TickPhysicsStep()
{
    Tick(true);
}

void SequenceScheduler::Tick(bool physics)
{
    ++_tickDepth;
    // Sequences started during this pass wait at least until the next one.
    std::size_t count = _entries.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        SequenceEntry& e = *_entries[i];
        if (e.finished || e.running || !e.handle)
        {
            continue;
        }
        // A parent waits for its child: the innermost sequence's wait decides.
        const auto& p = Sequence::Innermost(e.handle).promise();
        bool due = false;
        switch (p.waitKind)
        {
            case WaitKind::NextPhysicsStep:
                // Begun after step 7, the wait ends in the pass after step 8; frame passes leave
                // it alone.
                due = physics && _time.physicsStepCount() > p.waitStamp;
                break;
            case WaitKind::GameTime:
                // The stamp test makes a zero wait last one frame instead of none. It also lets a
                // zero wait end at time scale 0, where the frame count still grows but game time
                // stands still.
                due = !physics && _time.frameCount() > p.waitStamp && _time.timeAsDouble() + kTimeTolerance >= p.until;
                break;
            case WaitKind::RealTime:
                due = !physics && _time.frameCount() > p.waitStamp &&
                      _time.unscaledTimeAsDouble() + kTimeTolerance >= p.until;
                break;
            case WaitKind::NextFrame:
            case WaitKind::None:
                due = !physics && _time.frameCount() > p.waitStamp;
                break;
        }
        if (due)
        {
            Resume(e);
        }
    }
    --_tickDepth;
    Compact();
}

void SequenceScheduler::Compact()
{
    // Entries are only removed when no pass walks the list and no sequence is inside a resume.
    if (_tickDepth > 0)
    {
        return;
    }
    std::erase_if(_entries, [](const std::unique_ptr<SequenceEntry>& e) { return e->finished; });
}

void SequenceScheduler::Clear()
{
    // Entries hold plain coroutine handles, so dropping them alone would leak the frames; Finish
    // destroys those first.
    for (auto& e : _entries)
    {
        if (!e->running)
        {
            Finish(*e);
        }
    }
    _entries.clear();
}

std::size_t SequenceScheduler::Count() const
{
    std::size_t n = 0;
    for (const auto& e : _entries)
    {
        n += e->finished ? 0 : 1;
    }
    return n;
}

TimerQueue::TimerQueue(Time& time)
    : _time(time)
{
}

// A period of 0 marks a single call. Names need not be unique: a second timer of the same name
// runs beside the first. With no delay, a timer added by a callback is already due and fires
// within the same Tick.
void TimerQueue::After(Object& owner, const std::string& name, float seconds, std::function<void()> fn)
{
    auto timer = std::make_unique<Timer>(
        Timer{&owner, name, _time.timeAsDouble() + std::max(0.0f, seconds), 0.0, _nextOrder++, std::move(fn)});
    _timers.push_back(std::move(timer));
}

// `first` delays only the first call. The negated comparison also turns away a NaN period.
void TimerQueue::Repeat(Object& owner, const std::string& name, float first, float period, std::function<void()> fn)
{
    // Due times within the tolerance are one moment; a shorter period would fire without end in one frame (and
    // below a due time's rounding step, `due += period` stops moving at all).
    if (!(period >= kTimeTolerance))
    {
        Log::Error("Repeat \"" + name + "\" on " + owner.LogName() +
                   " needs a period of at least 0.000001 seconds; the timer was not started.");
        return;
    }
    auto timer = std::make_unique<Timer>(Timer{&owner, name, _time.timeAsDouble() + std::max(0.0f, first),
                                               static_cast<double>(period), _nextOrder++, std::move(fn)});
    _timers.push_back(std::move(timer));
}

// Marks every timer of that name; IsPending and Count ignore them at once, and the next Tick
// erases them. A repeating timer cancelled by its own callback does not fire again, even if it was
// behind.
void TimerQueue::Cancel(const Object& owner, const std::string& name)
{
    for (auto& t : _timers)
    {
        if (t->owner == &owner && t->name == name)
        {
            t->cancelled = true;
        }
    }
}

// Timers keep a plain pointer to the owner, so this has to run before the owner is gone.
void TimerQueue::RemoveOwner(const Object& owner)
{
    for (auto& t : _timers)
    {
        if (t->owner == &owner)
        {
            t->cancelled = true;
        }
    }
}

bool TimerQueue::IsPending(const Object& owner, const std::string& name) const
{
    for (const auto& t : _timers)
    {
        if (t->owner == &owner && t->name == name && !t->cancelled)
        {
            return true;
        }
    }
    return false;
}

void TimerQueue::Tick()
{
    const double now = _time.timeAsDouble() + kTimeTolerance;
    while (true)
    {
        Timer* next = nullptr;
        // The search restarts after each call, so timers the callback added or cancelled are taken
        // into account. Equal due times fire in the order they were created.
        for (auto& t : _timers)
        {
            if (!t->cancelled && t->due <= now &&
                (next == nullptr || t->due < next->due || (t->due == next->due && t->order < next->order)))
            {
                next = t.get();
            }
        }
        if (next == nullptr)
        {
            break;
        }
        // Copy the callback: it may add or cancel timers, which can move this one.
        std::function<void()> fn = next->fn;
        std::string name = next->name;
        const Object* owner = next->owner;
        if (next->period > 0)
        {
            // Counting from the old due time avoids drift. With period 0.1, due 1.0 and time 1.25,
            // it fires for 1.0, 1.1 and 1.2, and is left due at 1.3; another timer due at 1.15
            // fires in between.
            next->due += next->period;
        }
        else
        {
            // Done before the call, so inside its own callback a single timer is no longer pending
            // and may be set again under the same name.
            next->cancelled = true;
        }
        try
        {
            fn();
        }
        catch (const std::exception& e)
        {
            Log::Exception("Timer \"" + name + "\" on " + owner->LogName() + " threw: " + e.what());
        }
    }
    std::erase_if(_timers, [](const std::unique_ptr<Timer>& t) { return t->cancelled; });
}

void TimerQueue::Clear()
{
    _timers.clear();
}

std::size_t TimerQueue::Count() const
{
    std::size_t n = 0;
    for (const auto& t : _timers)
    {
        n += t->cancelled ? 0 : 1;
    }
    return n;
}

} // namespace Wistmoor::Platform

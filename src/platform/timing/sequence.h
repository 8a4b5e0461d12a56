#pragma once

#include <coroutine>
#include <exception>
#include <string>
#include <utility>

namespace Wistmoor::Platform
{

class Component;
struct SequenceEntry;

namespace Detail
{
struct ChildAwaiter;
}

/// How a suspended sequence waits.
enum class WaitKind
{
    None,
    GameTime,
    RealTime,
    NextFrame,
    NextPhysicsStep,
};

/// A timed sequence: a coroutine of a component that runs in steps separated by waits.
///
/// Start it with `Component::StartSequence(name, Routine())`; it runs at once, inside the caller, up to its first wait.
/// A sequence may also `co_await Child()`: the child runs at once up to its first wait, the parent resumes when the
/// child has finished, a failure of the child fails the parent, and stopping the parent destroys the child where it
/// waits.
class Sequence
{
public:
    struct promise_type
    {
        /// Hands control back to the awaiting parent at the end; a sequence of its own returns to the scheduler.
        struct FinalStep
        {
            bool await_ready() const noexcept { return false; }

            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> done) const noexcept
            {
                if (std::coroutine_handle<promise_type> parent = done.promise().parent)
                {
                    return parent;
                }
                return std::noop_coroutine();
            }

            void await_resume() const noexcept {}
        };

        WaitKind waitKind = WaitKind::None;
        /// Game or real time in seconds at which the wait is over.
        double until = 0;
        /// The frame or physics step in which the wait began; a wait ends in a later one.
        long long waitStamp = 0;
        std::exception_ptr error;
        /// The sequence awaiting this one, and the child this one awaits; the scheduler resumes the innermost.
        std::coroutine_handle<promise_type> parent;
        std::coroutine_handle<promise_type> child;

        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }

        std::suspend_always initial_suspend() noexcept { return {}; }

        FinalStep final_suspend() noexcept { return {}; }

        void return_void() {}

        void unhandled_exception() { error = std::current_exception(); }
    };

    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;

    explicit Sequence(Handle handle)
        : _handle(handle)
    {
    }

    Sequence(Sequence&& other) noexcept
        : _handle(std::exchange(other._handle, {}))
    {
    }

    Sequence& operator=(Sequence&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }

    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    ~Sequence() { Reset(); }

    /// Gives up ownership of the coroutine frame to the scheduler.
    Handle Release() { return std::exchange(_handle, {}); }

    bool valid() const { return static_cast<bool>(_handle); }

    /// The sequence that runs when `root` is resumed: the deepest child it awaits, or `root` itself.
    static Handle Innermost(Handle root)
    {
        while (Handle child = root.promise().child)
        {
            root = child;
        }
        return root;
    }

    /// Runs the child at once; see the class comment.
    Detail::ChildAwaiter operator co_await() &&;

private:
    friend struct Detail::ChildAwaiter;

    void Reset()
    {
        if (_handle)
        {
            _handle.destroy();
            _handle = {};
        }
    }

    Handle _handle;
};

namespace Detail
{

/// Awaits a child sequence; it lives in the parent's frame, so destroying the parent destroys the child.
struct ChildAwaiter
{
    Sequence child;
    Sequence::Handle parent;

    bool await_ready() const noexcept { return !child.valid(); }

    Sequence::Handle await_suspend(Sequence::Handle awaiting) noexcept
    {
        parent = awaiting;
        awaiting.promise().child = child._handle;
        child._handle.promise().parent = awaiting;
        return child._handle;
    }

    void await_resume()
    {
        if (!child.valid())
        {
            return;
        }
        parent.promise().child = {};
        std::exception_ptr error = std::exchange(child._handle.promise().error, {});
        child = Sequence();
        if (error)
        {
            std::rethrow_exception(error);
        }
    }
};

/// Records a wait in the awaiting sequence's promise; the scheduler resumes it when the wait is over.
void BeginWait(Sequence::promise_type& promise, WaitKind kind, double seconds);

template <WaitKind Kind>
struct WaitAwaiter
{
    double seconds = 0;

    bool await_ready() const noexcept { return false; }

    void await_suspend(Sequence::Handle handle) const { BeginWait(handle.promise(), Kind, seconds); }

    void await_resume() const noexcept {}
};

} // namespace Detail

inline Detail::ChildAwaiter Sequence::operator co_await() &&
{
    return Detail::ChildAwaiter{std::move(*this), {}};
}

/// Waits `seconds` of game time (stops while the time scale is 0); 0 waits one frame.
struct Wait
{
    float seconds = 0;

    Detail::WaitAwaiter<WaitKind::GameTime> operator co_await() const { return {seconds}; }
};

/// Waits `seconds` of real time, which runs on while the game is paused.
struct WaitRealtime
{
    float seconds = 0;

    Detail::WaitAwaiter<WaitKind::RealTime> operator co_await() const { return {seconds}; }
};

/// Waits until the next frame's sequence pass.
struct NextFrame
{
    Detail::WaitAwaiter<WaitKind::NextFrame> operator co_await() const { return {0}; }
};

/// Waits until after the next physics step.
struct NextPhysicsStep
{
    Detail::WaitAwaiter<WaitKind::NextPhysicsStep> operator co_await() const { return {0}; }
};

} // namespace Wistmoor::Platform

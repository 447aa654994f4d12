#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace orbit {

class Behaviour;

/// Wait this many seconds of game time (`co_await WaitSeconds{0.3f}`).
struct WaitSeconds {
    float seconds;
};
/// Wait until the next frame (`co_await NextFrame{}`).
struct NextFrame {};

/// A resumable routine: a C++20 coroutine that waits in game time. Start it with
/// `Behaviour::StartRoutine`; it belongs to that behaviour and dies with it.
class Routine {
public:
    struct promise_type {
        double wakeTime = 0.0;
        long long wakeFrame = -1;
        bool waitSeconds = false;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
        std::suspend_always await_transform(WaitSeconds w);
        std::suspend_always await_transform(NextFrame);

        // Frames come from blocks kept for reuse: a routine started in steady play allocates
        // nothing once as many as run at once have been made.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (handle_)
            handle_.destroy();
    }
    /// Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

}  // namespace orbit

// The game's coroutines: the rules read as straight-line code, and every key read hands
// control back to whoever steps the game (its host), which resumes it when the key is due.
//
// A Task<T> starts when it is awaited (or, at the top, when its stepper first resumes it)
// and resumes its awaiter when it returns. Frames come from a stack-like arena, so a
// frame loop that calls coroutines allocates nothing. No transfer relies on tail calls
// (the browser build has none): a task that returns while its awaiter is still starting
// it hands back at once; one that returns later, when its host resumed it, resumes its
// awaiter from there, a few frames deep at most.
#pragma once

#include "machine/coroutine.hpp"
#include <cstddef>
#include <exception>
#include <utility>

namespace platform {

// Coroutine frames, last in first out; a frame freed out of order is reclaimed when the
// frames above it are. Frames that do not fit go to the heap (never in a normal run).
namespace frame_arena {
// Makes this thread's arena now (else its first frame does), so a frame loop that follows
// allocates nothing.
void reserve();
void* allocate(std::size_t size);
void release(void* frame) noexcept;
// Bytes in use now, and the most ever in use (for tests and benchmarks).
std::size_t inUse();
std::size_t heapFrames();
}  // namespace frame_arena

namespace detail {

struct PromiseBase {
    coro::coroutine_handle<> continuation;  // the awaiting coroutine; none at the top
    bool starting = false;                  // the awaiter is inside its start of this task
    std::exception_ptr error;

    static void* operator new(std::size_t size) { return frame_arena::allocate(size); }
    static void operator delete(void* frame) noexcept { frame_arena::release(frame); }

    coro::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <typename P>
        void await_suspend(coro::coroutine_handle<P> done) noexcept {
            PromiseBase& p = done.promise();
            if (p.continuation && !p.starting) p.continuation.resume();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
    T value{};
    void return_value(T v) { value = std::move(v); }
    T take() {
        if (error) std::rethrow_exception(error);
        return std::move(value);
    }
};

template <>
struct Promise<void> : PromiseBase {
    void return_void() noexcept {}
    void take() {
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::Promise<T> {
        Task get_return_object() { return Task(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Task() = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Awaiting runs the task inside the awaiter; its result (or its exception) comes back.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(coro::coroutine_handle<> awaiter) noexcept {
        auto& p = handle_.promise();
        p.continuation = awaiter;
        p.starting = true;
        handle_.resume();
        p.starting = false;
        return !handle_.done();  // returned already: the awaiter goes straight on
    }
    T await_resume() { return handle_.promise().take(); }

    // For the stepper at the top: the handle to resume first, and whether it has returned.
    Handle handle() const noexcept { return handle_; }
    bool valid() const noexcept { return static_cast<bool>(handle_); }
    bool done() const noexcept { return !handle_ || handle_.done(); }
    // The result of a task that has returned; rethrows what ended it otherwise.
    T result() { return handle_.promise().take(); }

private:
    explicit Task(Handle h) : handle_(h) {}
    void reset() noexcept {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

}  // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// moc reads no coroutines, and cannot parse the standard headers they need.
#ifndef Q_MOC_RUN

#include <coroutine>
#include <cstddef>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <utility>

namespace core {

// A sequence of exchanges written as one function that waits with
// co_await, in place of a nested event loop: the function returns to the
// event loop at each wait and goes on where it left off when what it waits
// for arrives. A task starts when it is awaited (by another task, which goes
// on when it ends) or when start() is called on it (by its owner, which hears
// of its end by the callback). Destroying a task that waits ends it there:
// its locals are destroyed, what it waited for never resumes it.
//
// Contract: a task is owned by one object, that keeps it at least until it
// ends; reference parameters of a task must outlive it (a task that is
// started, not awaited, takes its parameters by value).
template <typename T = void> class [[nodiscard]] Task;

namespace detail {

// The frames of the tasks that end and start again all the time (an
// exchange and a pause each poll) are kept for the next task of the same
// size instead of going back to the heap: a few per thread, freed with it.
class FrameCache {
public:
    static void* take(std::size_t size) {
        for (Slot& s : cache().m_slots)
            if (s.frame && s.size == size)
                return std::exchange(s.frame, nullptr);
        return ::operator new(size);
    }
    static void give(void* frame, std::size_t size) noexcept {
        for (Slot& s : cache().m_slots)
            if (!s.frame) {
                s = {frame, size};
                return;
            }
        ::operator delete(frame);
    }
    ~FrameCache() {
        for (Slot& s : m_slots)
            if (s.frame)
                ::operator delete(s.frame);
    }

private:
    struct Slot {
        void* frame = nullptr;
        std::size_t size = 0;
    };
    static FrameCache& cache() {
        thread_local FrameCache c;
        return c;
    }
    Slot m_slots[8];
};

struct PromiseBase {
    static void* operator new(std::size_t size) { return FrameCache::take(size); }
    static void operator delete(void* frame, std::size_t size) noexcept {
        FrameCache::give(frame, size);
    }

    std::coroutine_handle<> continuation;
    // A started task's end, told once.
    std::function<void()> ended;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Final {
        bool await_ready() noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (p.continuation)
                return p.continuation;
            // The callback may destroy the task, and this frame with it:
            // nothing of the frame is touched after it.
            if (std::function<void()> told = std::move(p.ended))
                told();
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { std::terminate(); }
};

template <typename T> struct Promise : PromiseBase {
    std::optional<T> value;
    Task<T> get_return_object() noexcept;
    template <typename V> void return_value(V&& v) { value.emplace(std::forward<V>(v)); }
    T take() { return std::move(*value); }
};

template <> struct Promise<void> : PromiseBase {
    Task<void> get_return_object() noexcept;
    void return_void() noexcept {}
    void take() noexcept {}
};

} // namespace detail

template <typename T> class [[nodiscard]] Task {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) noexcept : m_h(h) {}
    Task(Task&& other) noexcept : m_h(std::exchange(other.m_h, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            reset();
            m_h = std::exchange(other.m_h, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // Holds a task (started or not) that has not been destroyed.
    bool valid() const noexcept { return bool(m_h); }
    bool done() const noexcept { return m_h && m_h.done(); }
    // The task ends here, where it waits, or before it began.
    void reset() noexcept {
        if (m_h)
            std::exchange(m_h, {}).destroy();
    }

    // Runs the task up to its first wait; `ended` is called with its result
    // when it ends (perhaps before start() returns). Once.
    template <typename F> void start(F ended) {
        if constexpr (std::is_void_v<T>) {
            m_h.promise().ended = std::move(ended);
        } else {
            m_h.promise().ended = [h = m_h, ended = std::move(ended)]() mutable {
                ended(h.promise().take());
            };
        }
        m_h.resume();
    }
    void start() { m_h.resume(); }

    // Awaited by another task: this one runs, and the other goes on with its
    // result when it ends.
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        m_h.promise().continuation = awaiting;
        return m_h;
    }
    T await_resume() { return m_h.promise().take(); }

private:
    Handle m_h;
};

namespace detail {

template <typename T> Task<T> Promise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}

inline Task<void> Promise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}

} // namespace detail

} // namespace core

#endif // Q_MOC_RUN

#pragma once

#include <coroutine>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace Engine {

// The two points of a frame at which routines resume.
enum class RoutineStage {
    Frame,      // after Update: frame, seconds, condition and routine waits
    EndOfFrame, // after rendering: end-of-frame waits
};

enum class RoutineState { Running, Finished, Aborted };

// The clock a routine is ticked with. The runtime passes the frame's values; a
// test may tick a routine by hand with any values.
struct RoutineClock {
    long frame{0};
    double time{0.0};         // scaled seconds
    double unscaledTime{0.0}; // real (or, headless, virtual unscaled) seconds
};

class RoutineRunner;

// The return type of a routine:
//     Engine::Routine Fade() { while (busy) co_await Engine::NextFrame(); }
// A routine does nothing until it is started (Component::StartRoutine or
// RoutineRunner::Start). Awaiting another Routine runs it in place until it ends.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle handle) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineRunner* runner{nullptr};
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    struct NestedAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept;
        void await_resume() const noexcept {}
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : m_Handle(std::exchange(other.m_Handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    explicit operator bool() const { return static_cast<bool>(m_Handle); }

    // Runs this routine inside the awaiting one; the awaiter resumes when it ends.
    NestedAwaiter operator co_await() && { return NestedAwaiter{m_Handle}; }

    Handle Release() { return std::exchange(m_Handle, {}); }

private:
    explicit Routine(Handle handle) : m_Handle(handle) {}
    Handle m_Handle;
};

// The explicit state machine under a started routine (running, finished or
// aborted). It owns the coroutine frame and can be ticked without a frame loop.
class RoutineRunner {
public:
    enum class WaitKind { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, Until, Other };

    // Starts the routine: it runs at once up to its first wait.
    static std::shared_ptr<RoutineRunner> Start(Routine routine, const RoutineClock& clock);

    // A runner that has not run yet; Begin runs it up to its first wait.
    explicit RoutineRunner(Routine::Handle root);
    void Begin(const RoutineClock& clock) { Resume(clock); }
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;
    ~RoutineRunner();

    RoutineState State() const { return *m_Outcome; }
    bool IsRunning() const { return *m_Outcome == RoutineState::Running; }

    // Resumes the routine if its wait is over at this stage and clock.
    void Tick(RoutineStage stage, const RoutineClock& clock);
    // Whether its current wait can end at this stage (a cheap test before Tick).
    bool WaitsAt(RoutineStage stage) const {
        return m_Wait == WaitKind::Other ||
               (m_Wait == WaitKind::EndOfFrame) == (stage == RoutineStage::EndOfFrame);
    }
    // Stops the routine; it never resumes. Safe to call from inside it.
    void Abort();

    // --- used by the awaiters ---
    void SetWait(WaitKind kind, std::coroutine_handle<> leaf);
    void SetSecondsWait(double seconds, bool realtime, std::coroutine_handle<> leaf);
    void SetUntilWait(std::function<bool()> predicate, std::coroutine_handle<> leaf);
    void SetOtherWait(std::shared_ptr<RoutineRunner> other, std::coroutine_handle<> leaf);
    void SetLeaf(std::coroutine_handle<> leaf) { m_Leaf = leaf; }
    // The routine ran to its end: finished, or aborted if it threw on the way.
    void MarkEnded() { SetState(m_Failed ? RoutineState::Aborted : RoutineState::Finished); }
    void MarkFailed(std::string message);
    bool Failed() const { return m_Failed; }
    // What the exception that ended the routine said.
    const std::string& FailureMessage() const { return m_FailureMessage; }
    const RoutineClock& Clock() const { return m_Clock; }
    // Shared with the handles, so they still tell finished from aborted once
    // the runner is gone.
    std::shared_ptr<const RoutineState> Outcome() const { return m_Outcome; }

private:
    bool Due(RoutineStage stage, const RoutineClock& clock) const;
    void Resume(const RoutineClock& clock);
    void DestroyFrame();
    void SetState(RoutineState state) { *m_Outcome = state; }

    Routine::Handle m_Root;
    std::coroutine_handle<> m_Leaf;
    std::shared_ptr<RoutineState> m_Outcome{std::make_shared<RoutineState>(RoutineState::Running)};
    bool m_Resuming{false};
    bool m_Failed{false};
    std::string m_FailureMessage;
    RoutineClock m_Clock;
    WaitKind m_Wait{WaitKind::None};
    long m_WaitFrame{0};
    double m_WaitUntil{0.0};
    std::function<bool()> m_Predicate;
    std::shared_ptr<RoutineRunner> m_Other;
};

// A weak view of a started routine, returned by Component::StartRoutine. It
// keeps reading Finished or Aborted after the routine has gone.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(const std::shared_ptr<RoutineRunner>& runner)
        : m_Runner(runner), m_Outcome(runner ? runner->Outcome() : nullptr) {}

    bool IsRunning() const { return State() == RoutineState::Running; }
    // An empty handle reads Aborted.
    RoutineState State() const { return m_Outcome ? *m_Outcome : RoutineState::Aborted; }
    // True while the runner exists (running, or ended in this frame).
    explicit operator bool() const { return !m_Runner.expired(); }
    std::shared_ptr<RoutineRunner> Lock() const { return m_Runner.lock(); }
    void Reset() {
        m_Runner.reset();
        m_Outcome.reset();
    }

    // Handles of the same started routine are equal; so are empty ones.
    friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) {
        return a.m_Outcome == b.m_Outcome;
    }

    struct Awaiter {
        std::shared_ptr<RoutineRunner> other;
        bool await_ready() const noexcept { return !other || !other->IsRunning(); }
        void await_suspend(Routine::Handle handle) const;
        void await_resume() const noexcept {}
    };
    // Waits until that routine has finished or was stopped.
    Awaiter operator co_await() const { return Awaiter{m_Runner.lock()}; }

private:
    std::weak_ptr<RoutineRunner> m_Runner;
    std::shared_ptr<const RoutineState> m_Outcome;
};

// --- waits ---
// Every wait but EndOfFrame resumes in a later frame than the one it began in.

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};

// Scaled seconds (Time::TimeScale applies).
struct WaitSeconds {
    double seconds{0.0};
    explicit WaitSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};

// Unscaled seconds.
struct WaitSecondsRealtime {
    double seconds{0.0};
    explicit WaitSecondsRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};

// After this frame has been rendered, before deferred destroys.
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const;
    void await_resume() const noexcept {}
};

// Checked once per frame after Update, starting with the next frame.
//
// FIXME(gcc 12): gcc 12 destroys a temporary made inside a co_await expression
// twice (docs/engine.md, "Routines and gcc 12"), so a predicate that owns something (a lambda capturing a shared_ptr or a string
// by value, a std::function) must be a named variable:
//     auto loaded = [load] { return load->IsDone(); };
//     co_await Engine::WaitUntil(loaded);
// Lambdas capturing nothing or only references may stay inline.
struct WaitUntil {
    std::function<bool()> predicate;
    template <class F>
    requires std::is_invocable_r_v<bool, F&>
    explicit WaitUntil(F&& p) : predicate(std::forward<F>(p)) {
        static_assert(std::is_lvalue_reference_v<F> ||
                          std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                      "name this predicate first: gcc 12 destroys a temporary that owns "
                      "something twice inside co_await (see WaitUntil)");
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle);
    void await_resume() const noexcept {}
};

} // namespace Engine

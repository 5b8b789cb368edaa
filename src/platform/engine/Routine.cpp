/*
 * Runs coroutines that wait across frames. A RoutineRunner owns the root frame and tracks the
 * leaf, the innermost routine, which is the one to resume. Awaiting something records a wait on
 * the runner; Tick later checks it with Due, and Resume continues the leaf. Nested routines pass
 * control directly to their parent and back within one Resume. Frames are destroyed only while the
 * coroutine is suspended.
 */
#include "platform/engine/Routine.h"

#include <exception>

namespace Engine {

namespace {
// Float frame deltas summed in double can land a hair below an exact target.
constexpr double TimeEpsilon = 1e-6;
} // namespace

// Runs when a routine's body is over. The returned handle is resumed next: the waiting parent, or
// a no-op that lets control return to RoutineRunner::Resume.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle handle) noexcept {
    auto& promise = handle.promise();
    // A routine that threw does not hand control back to its parent.
    if (promise.continuation && !(promise.runner && promise.runner->Failed())) {
        if (promise.runner)
            promise.runner->SetLeaf(promise.continuation);
        return promise.continuation;
    }
    if (promise.runner)
        promise.runner->MarkEnded();
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    // A throwing routine ends as aborted rather than taking the frame loop down.
    if (!runner)
        return;
    try {
        // Rethrows the exception being handled, so that the handlers below can tell its type and
        // read its message.
        throw;
    } catch (const std::exception& e) {
        runner->MarkFailed(e.what());
    } catch (...) {
        runner->MarkFailed("an exception that is not a std::exception");
    }
}

void RoutineRunner::MarkFailed(std::string message) {
    // The first failure keeps its message; later ones don't replace it.
    if (!m_Failed)
        m_FailureMessage = std::move(message);
    m_Failed = true;
}

// The child takes over the parent's runner and remembers the parent as its continuation. Returning
// the child's handle starts it at once, without waiting for a frame.
std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
    auto& promise = child.promise();
    promise.runner = parent.promise().runner;
    promise.continuation = parent;
    if (promise.runner)
        promise.runner->SetLeaf(child);
    return child;
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (m_Handle)
            m_Handle.destroy();
        // Emptying the other routine leaves one owner, so the frame is not destroyed twice.
        m_Handle = std::exchange(other.m_Handle, {});
    }
    return *this;
}

Routine::~Routine() {
    if (m_Handle)
        m_Handle.destroy();
}

std::shared_ptr<RoutineRunner> RoutineRunner::Start(Routine routine, const RoutineClock& clock) {
    auto runner = std::make_shared<RoutineRunner>(routine.Release());
    // Runs the body up to its first wait right away, so the returned runner may already have
    // ended.
    runner->Resume(clock);
    return runner;
}

RoutineRunner::RoutineRunner(Routine::Handle root) : m_Root(root), m_Leaf(root) {
    if (m_Root)
        m_Root.promise().runner = this;
    else
        SetState(RoutineState::Finished);
}

RoutineRunner::~RoutineRunner() {
    DestroyFrame();
}

void RoutineRunner::DestroyFrame() {
    if (m_Root) {
        // Destroying the root frame also destroys any nested routine it awaits.
        auto root = std::exchange(m_Root, {});
        root.destroy();
    }
    m_Leaf = {};
    m_Predicate = nullptr;
    m_Other.reset();
}

void RoutineRunner::Abort() {
    if (IsRunning())
        SetState(RoutineState::Aborted);
    // A routine may abort its own runner while its body is executing, when its frame must not be
    // destroyed. Resume then does it once control is back.
    if (!m_Resuming)
        DestroyFrame();
}

void RoutineRunner::Tick(RoutineStage stage, const RoutineClock& clock) {
    // m_Resuming stops a tick made from inside the body, since resuming a coroutine that is not
    // suspended is undefined behaviour.
    if (!IsRunning() || m_Resuming || !Due(stage, clock))
        return;
    Resume(clock);
}

bool RoutineRunner::Due(RoutineStage stage, const RoutineClock& clock) const {
    // A wait set in frame 10 is not met before frame 11, so even a wait of zero seconds lasts
    // until the next frame.
    bool later = clock.frame > m_WaitFrame;
    switch (m_Wait) {
    case WaitKind::None:
        return false;
    case WaitKind::NextFrame:
        return stage == RoutineStage::Frame && later;
    case WaitKind::Seconds:
        // A 0.5 second wait set at time 2.0 ends at 2.5, and a clock reading 2.4999995 already
        // counts as due.
        return stage == RoutineStage::Frame && later && clock.time + TimeEpsilon >= m_WaitUntil;
    case WaitKind::SecondsRealtime:
        return stage == RoutineStage::Frame && later &&
               clock.unscaledTime + TimeEpsilon >= m_WaitUntil;
    case WaitKind::EndOfFrame:
        // Uses >= so that a wait set earlier in a frame can end in that same frame's last stage.
        return stage == RoutineStage::EndOfFrame && clock.frame >= m_WaitFrame;
    case WaitKind::Until:
        // The predicate comes last, so it is not called in other stages or in the frame that set
        // the wait.
        return stage == RoutineStage::Frame && later && m_Predicate && m_Predicate();
    case WaitKind::Other:
        // Checks neither stage nor frame, so the routine goes on at the first tick after the other
        // one ends. A null runner counts as ended.
        return !m_Other || !m_Other->IsRunning();
    }
    return false;
}

void RoutineRunner::Resume(const RoutineClock& clock) {
    if (!m_Leaf || !IsRunning())
        return;
    // The clock is stored and the old wait cleared before resuming, because the body sets its next
    // wait during resume() and SetWait reads m_Clock. Clearing afterwards would erase the new
    // wait.
    m_Clock = clock;
    m_Wait = WaitKind::None;
    m_Predicate = nullptr;
    m_Other.reset();
    m_Resuming = true;
    m_Leaf.resume();
    m_Resuming = false;
    if (m_Failed && IsRunning())
        SetState(RoutineState::Aborted);
    // The coroutine is suspended again here, so this also carries out an Abort made from inside
    // the body.
    if (!IsRunning())
        DestroyFrame();
}

void RoutineRunner::SetWait(WaitKind kind, std::coroutine_handle<> leaf) {
    m_Wait = kind;
    m_WaitFrame = m_Clock.frame;
    m_Leaf = leaf;
}

void RoutineRunner::SetSecondsWait(double seconds, bool realtime, std::coroutine_handle<> leaf) {
    SetWait(realtime ? WaitKind::SecondsRealtime : WaitKind::Seconds, leaf);
    // Counts from the clock of the latest Resume, scaled or unscaled to match what Due compares.
    m_WaitUntil = (realtime ? m_Clock.unscaledTime : m_Clock.time) + seconds;
}

void RoutineRunner::SetUntilWait(std::function<bool()> predicate, std::coroutine_handle<> leaf) {
    SetWait(WaitKind::Until, leaf);
    m_Predicate = std::move(predicate);
}

void RoutineRunner::SetOtherWait(std::shared_ptr<RoutineRunner> other,
                                 std::coroutine_handle<> leaf) {
    SetWait(WaitKind::Other, leaf);
    m_Other = std::move(other);
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle handle) const {
    if (auto* runner = handle.promise().runner)
        runner->SetOtherWait(other, handle);
}

// Returning void keeps the routine suspended and hands control back to Resume; the other timed
// waits do the same.
void NextFrame::await_suspend(Routine::Handle handle) const {
    if (auto* runner = handle.promise().runner)
        runner->SetWait(RoutineRunner::WaitKind::NextFrame, handle);
}

void WaitSeconds::await_suspend(Routine::Handle handle) const {
    if (auto* runner = handle.promise().runner)
        runner->SetSecondsWait(seconds, false, handle);
}

void WaitSecondsRealtime::await_suspend(Routine::Handle handle) const {
    if (auto* runner = handle.promise().runner)
        runner->SetSecondsWait(seconds, true, handle);
}

void EndOfFrame::await_suspend(Routine::Handle handle) const {
    if (auto* runner = handle.promise().runner)
        runner->SetWait(RoutineRunner::WaitKind::EndOfFrame, handle);
}

// Not const like the other waits, because the predicate is moved out into the runner.
void WaitUntil::await_suspend(Routine::Handle handle) {
    if (auto* runner = handle.promise().runner)
        runner->SetUntilWait(std::move(predicate), handle);
}

} // namespace Engine

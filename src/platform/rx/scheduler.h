#pragma once

// The clock and the queues behind the time and frame operators (rx/time.h).
//
// The engine owns one Scheduler, makes it current and drives it every frame:
//   BeginFrame(gameTime, frameCount)  at the clock-advance step,
//   RunFrameStep()                    at the frame step, after the components' frame callbacks.
// RunFrameStep runs, in this order:
//   1. the every-frame streams, in subscription order;
//   2. timers, intervals and time delays whose due time the game time has reached, in due
//      order and then arrival order (a periodic timer at most once per frame step);
//   3. values delayed or throttled by frames that are due in this frame, likewise ordered.
// Items scheduled while a phase runs wait for the next frame step, even if already due.
// Time is scaled game time in seconds: a time scale of 0 (no advance) pauses every timer,
// while frame counts keep counting rendered frames.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/rx/detail/observer_list.h"
#include "platform/rx/observable.h"

namespace arena::rx {

class Scheduler;

namespace detail {

// Lets scheduled items outlive their scheduler safely: the pointer is cleared when the
// scheduler goes.
class SchedulerLink final : public Node {
public:
    explicit SchedulerLink(Scheduler* s) : scheduler(s) {}
    Scheduler* scheduler;
};

// Something the scheduler runs at a due time or frame. One action may be queued several
// times (a delay queues each value); Cancel drops all its queued runs for good.
class ScheduledAction : public Node {
public:
    explicit ScheduledAction(Scheduler& scheduler);

    virtual void Run() = 0;

    void ScheduleAt(double dueTime);
    void ScheduleAtFrame(std::uint64_t dueFrame);
    void Cancel();

    // The scheduler this action belongs to; asserts that it still exists.
    Scheduler& Owner() const;

private:
    friend class arena::rx::Scheduler;
    Ref<SchedulerLink> link_;
    std::uint32_t queued_ = 0;
    bool cancelled_ = false;
};

}  // namespace detail

class Scheduler {
public:
    // Due times within this margin of the game time count as reached, so that sums of frame
    // steps that should meet a due time exactly do not miss it by a rounding error.
    static constexpr double kTimeEpsilon = 1e-9;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The scheduler that time and frame operators use when they are subscribed; asserts
    // that one was made current.
    static Scheduler& Current();
    static Scheduler* CurrentOrNull();
    // Makes this the current scheduler (until another is made current or this one goes).
    void MakeCurrent();

    // Makes a scheduler current for a scope and restores the previous one afterwards.
    class [[nodiscard]] CurrentScope {
    public:
        explicit CurrentScope(Scheduler& scheduler);
        ~CurrentScope();
        CurrentScope(const CurrentScope&) = delete;
        CurrentScope& operator=(const CurrentScope&) = delete;

    private:
        Scheduler* previous_;
    };

    // Scaled game time in seconds, as of the last BeginFrame.
    double Now() const { return now_; }
    // Rendered frame count, as of the last BeginFrame.
    std::uint64_t Frame() const { return frame_; }

    // Sets the clock for the frame; neither value may go back.
    void BeginFrame(double now, std::uint64_t frame);
    // Runs the frame step (see the top of this file).
    void RunFrameStep();

    // Adds an observer of the every-frame stream; it gets the frame count at each frame step.
    Subscription SubscribeEveryFrame(ObserverRef<std::uint64_t> observer);

    // Keeps a pipeline that is bound to no object until it ends on its own (see
    // Subscription::Detach, which calls this on the current scheduler). Ended pipelines are
    // let go every kDetachedSweepFrames frame steps; the ones still running when the
    // scheduler goes are disposed first thing in its destructor.
    void KeepUntilEnd(Subscription subscription);
    // Pipelines kept by KeepUntilEnd, ended ones not yet let go included.
    std::size_t KeptUntilEnd() const { return detached_.Size(); }
    static constexpr std::uint64_t kDetachedSweepFrames = 64;

    // Queue sizes, cancelled entries not yet dropped included (for tests and diagnostics).
    std::size_t QueuedTimeEntries() const { return timeQueue_.size(); }
    std::size_t QueuedFrameEntries() const { return frameQueue_.size(); }
    std::size_t EveryFrameObservers() const { return everyFrame_.Count(); }

private:
    friend class detail::ScheduledAction;

    template <class Key>
    struct Entry {
        Key due;
        std::uint64_t seq;
        detail::Ref<detail::ScheduledAction> action;
    };
    template <class Key>
    using Queue = std::vector<Entry<Key>>;

    template <class Key>
    void Push(Queue<Key>& queue, Key due, detail::ScheduledAction& action);
    template <class Key, class IsDue>
    void RunDue(Queue<Key>& queue, Queue<Key>& deferred, IsDue isDue);
    void OnCancelled(detail::ScheduledAction& action);
    void CompactIfWorthIt();

    detail::Ref<detail::SchedulerLink> link_;
    DisposeBag detached_;
    detail::ObserverList<std::uint64_t> everyFrame_;
    Queue<double> timeQueue_;
    Queue<std::uint64_t> frameQueue_;
    Queue<double> deferredTime_;
    Queue<std::uint64_t> deferredFrames_;
    double now_ = 0.0;
    std::uint64_t frame_ = 0;
    std::uint64_t nextSeq_ = 0;
    std::size_t cancelledEntries_ = 0;
    bool running_ = false;
};

}  // namespace arena::rx

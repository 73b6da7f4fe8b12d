/*
 * Builds the tick streams on top of the scheduler. One-shot and periodic timers share a state
 * object that emits a running count and queues itself again after each tick, or completes after
 * the first when the period is zero. The every-frame stream uses no queue entry and joins the
 * scheduler's observer list directly.
 */
#include "platform/rx/time.h"

namespace arena::rx {

namespace {

class TimerState final : public detail::Forwarder<std::uint64_t, detail::ScheduledAction> {
public:
    // A negative due is raised to zero, so later ticks count from the subscription: due -3 and
    // period 2 tick at 0, 2 and 4 seconds.
    TimerState(ObserverRef<std::uint64_t> down, Scheduler& scheduler, double due, double period)
        : Forwarder(std::move(down), scheduler), due_(std::max(due, 0.0)), period_(period) {}

    void Start() {
        start_ = Owner().Now();
        if (due_ <= 0.0) {
            Tick();
        } else {
            ScheduleAt(start_ + due_);
        }
    }

    void Run() override {
        if (!stopped_) {
            Tick();
        }
    }

private:
    void Tick() {
        // Advanced first, so count_ already numbers the next tick when its time is worked out:
        // with start 10, due 1 and period 0.5, tick 1 is set for 10 + 1 + 0.5 * 1 = 11.5.
        const std::uint64_t index = count_++;
        down_->OnNext(index);
        // The subscriber may have ended the pipeline during the delivery; scheduling after the
        // Cancel in Cleanup would trip the assertion in ScheduleAt.
        if (stopped_) {
            return;
        }
        if (period_ <= 0.0) {
            CompleteDown();
            return;
        }
        // From the start time, so that rounding does not add up over many periods.
        ScheduleAt(start_ + due_ + period_ * static_cast<double>(count_));
    }

    void Cleanup() override { Cancel(); }

    double due_;
    double period_;
    double start_ = 0.0;
    std::uint64_t count_ = 0;
};

Observable<std::uint64_t> MakeTimer(double due, double period) {
    return detail::MakeObservable<std::uint64_t>([due, period](ObserverRef<std::uint64_t> down) {
        auto state =
            detail::MakeRef<TimerState>(std::move(down), Scheduler::Current(), due, period);
        state->Start();
        return Subscription(std::move(state));
    });
}

}  // namespace

Observable<std::uint64_t> Timer(double due) {
    return MakeTimer(due, 0.0);
}

Observable<std::uint64_t> Timer(double due, double period) {
    ARENA_ASSERT(period > 0.0, "a periodic Timer needs a period above zero");
    return MakeTimer(due, period);
}

Observable<std::uint64_t> Interval(double period) {
    ARENA_ASSERT(period > 0.0, "Interval needs a period above zero");
    return MakeTimer(period, period);
}

Observable<std::uint64_t> EveryFrame() {
    return detail::MakeObservable<std::uint64_t>([](ObserverRef<std::uint64_t> observer) {
        return Scheduler::Current().SubscribeEveryFrame(std::move(observer));
    });
}

}  // namespace arena::rx

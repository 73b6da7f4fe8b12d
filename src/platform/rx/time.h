#pragma once

// Time and frame operators. They take their clock from Scheduler::Current() when they are
// subscribed and run at the scheduler's frame step (see rx/scheduler.h for the order).
// Disposing any of them drops what it still holds: pending values, pending ticks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "platform/rx/detail/forwarder.h"
#include "platform/rx/observable.h"
#include "platform/rx/scheduler.h"

namespace arena::rx {

// One tick (value 0) `due` seconds of game time after subscription, then completion. With
// due <= 0 the tick comes at once, inside the subscribe call.
Observable<std::uint64_t> Timer(double due);
// Ticks 0, 1, 2, ... at `due` after subscription and then every `period` (> 0) seconds; each
// tick in the first frame step that reaches it, at most one per frame step (a tick that
// falls behind comes in the following steps). With due <= 0 the first tick comes at once.
Observable<std::uint64_t> Timer(double due, double period);
// Timer(period, period): the first tick one period after subscription.
Observable<std::uint64_t> Interval(double period);
// The frame count at every frame step, in subscription order.
Observable<std::uint64_t> EveryFrame();

namespace detail {

// FIFO on a growing ring of slots; reuses its storage, so steady traffic allocates nothing.
template <class T>
class RingQueue {
public:
    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }

    void Push(const T& value) {
        if (size_ == slots_.size()) {
            Grow();
        }
        slots_[(head_ + size_) % slots_.size()].emplace(value);
        ++size_;
    }

    T Pop() {
        std::optional<T>& slot = slots_[head_];
        T value = std::move(*slot);
        slot.reset();
        head_ = (head_ + 1) % slots_.size();
        --size_;
        return value;
    }

    void Clear() {
        while (size_ > 0) {
            static_cast<void>(Pop());
        }
    }

private:
    void Grow() {
        std::vector<std::optional<T>> bigger(std::max<std::size_t>(4, slots_.size() * 2));
        for (std::size_t i = 0; i < size_; ++i) {
            bigger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
        }
        slots_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<std::optional<T>> slots_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

// Delays each value by a time span or by a number of frames. Completion waits for the values
// still pending; an error passes at once and drops them.
template <class T, bool ByFrames>
class DelayState final : public Forwarder<T, ScheduledAction> {
public:
    DelayState(ObserverRef<T> down, Scheduler& scheduler, double seconds, std::uint64_t frames)
        : Forwarder<T, ScheduledAction>(std::move(down), scheduler),
          seconds_(seconds),
          frames_(frames) {}

    void Start(const Observable<T>& source) {
        this->Keep(upstream_, source.Subscribe(MakeInput<0, T>(this)));
    }

    void OnInput(Port<0>, std::size_t, const T& value) {
        if (this->stopped_) {
            return;
        }
        pending_.Push(value);
        if constexpr (ByFrames) {
            this->ScheduleAtFrame(this->Owner().Frame() + frames_);
        } else {
            this->ScheduleAt(this->Owner().Now() + seconds_);
        }
    }
    void OnInputError(Port<0>, std::size_t, std::exception_ptr error) {
        if (!this->stopped_) {
            this->ErrorDown(std::move(error));
        }
    }
    void OnInputCompleted(Port<0>, std::size_t) {
        if (this->stopped_) {
            return;
        }
        this->stopped_ = true;
        if (pending_.Empty()) {
            this->CompleteDown();
        }
    }

    void Run() override {
        if (this->finished_ || pending_.Empty()) {
            return;
        }
        const T value = pending_.Pop();
        this->down_->OnNext(value);
        if (this->stopped_ && pending_.Empty()) {
            this->CompleteDown();  // no-op if the delivery ended the pipeline
        }
    }

private:
    void Cleanup() override {
        upstream_.Dispose();
        this->Cancel();
        pending_.Clear();
    }

    Subscription upstream_;
    RingQueue<T> pending_;
    double seconds_;
    std::uint64_t frames_;
};

// Keeps the last value and delivers it once `frames` frames passed without a newer one.
// Completion delivers a value still held at once, then completes.
template <class T>
class ThrottleFramesState final : public Forwarder<T, ScheduledAction> {
public:
    ThrottleFramesState(ObserverRef<T> down, Scheduler& scheduler, std::uint64_t frames)
        : Forwarder<T, ScheduledAction>(std::move(down), scheduler), frames_(frames) {}

    void Start(const Observable<T>& source) {
        this->Keep(upstream_, source.Subscribe(MakeInput<0, T>(this)));
    }

    void OnInput(Port<0>, std::size_t, const T& value) {
        if (this->stopped_) {
            return;
        }
        latest_ = value;
        dueFrame_ = this->Owner().Frame() + frames_;
        if (!armed_) {
            armed_ = true;
            this->ScheduleAtFrame(dueFrame_);
        }
    }
    void OnInputError(Port<0>, std::size_t, std::exception_ptr error) {
        if (!this->stopped_) {
            this->ErrorDown(std::move(error));
        }
    }
    void OnInputCompleted(Port<0>, std::size_t) {
        if (this->stopped_) {
            return;
        }
        this->stopped_ = true;
        if (latest_) {
            const T value = std::move(*latest_);
            latest_.reset();
            this->down_->OnNext(value);
        }
        this->CompleteDown();
    }

    void Run() override {
        armed_ = false;
        if (this->finished_ || !latest_) {
            return;
        }
        if (dueFrame_ > this->Owner().Frame()) {  // a newer value moved the due frame
            armed_ = true;
            this->ScheduleAtFrame(dueFrame_);
            return;
        }
        const T value = std::move(*latest_);
        latest_.reset();
        this->down_->OnNext(value);
    }

private:
    void Cleanup() override {
        upstream_.Dispose();
        this->Cancel();
        latest_.reset();
    }

    Subscription upstream_;
    std::optional<T> latest_;
    std::uint64_t frames_;
    std::uint64_t dueFrame_ = 0;
    bool armed_ = false;
};

template <class State, class... Args>
auto TimeOperator(Args... args) {
    return [args...]<class T>(const Observable<T>& source) -> Observable<T> {
        return MakeObservable<T>([source, args...](ObserverRef<T> down) {
            using S = typename State::template For<T>;
            auto state = MakeRef<S>(std::move(down), Scheduler::Current(), args...);
            state->Start(source);
            return Subscription(std::move(state));
        });
    };
}

struct DelayTime {
    template <class T>
    using For = DelayState<T, false>;
};
struct DelayFrameCount {
    template <class T>
    using For = DelayState<T, true>;
};
struct ThrottleFrameCount {
    template <class T>
    using For = ThrottleFramesState<T>;
};

}  // namespace detail

// Each value `seconds` of game time after it arrived, in the first frame step that reaches
// that time, in arrival order.
inline auto Delay(double seconds) {
    return detail::TimeOperator<detail::DelayTime>(seconds, std::uint64_t{0});
}

// A value that arrives during frame F comes out in frame F + frames, at the frame step.
inline auto DelayFrames(std::uint64_t frames) {
    return detail::TimeOperator<detail::DelayFrameCount>(0.0, frames);
}

// Of a burst of values only the last, delivered at the frame step once `frames` frames
// passed without a newer one (a value in frame F with no newer one comes out in F + frames).
inline auto ThrottleFrames(std::uint64_t frames) {
    return detail::TimeOperator<detail::ThrottleFrameCount>(frames);
}

}  // namespace arena::rx

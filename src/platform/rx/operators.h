#pragma once

// Stream operators and plain factories, all pipeable with `|`. Time and frame operators are in
// rx/time.h.
//
// Every operator passes errors and completion on. An exception thrown by a user function
// given to Filter, Map, Do, First, TakeWhile or SwitchToLatest(f) ends the pipeline with
// OnError downstream. Functions may take the value (as const T&) or nothing.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rx/detail/forwarder.h"
#include "platform/rx/observable.h"

namespace arena::rx {

namespace detail {

// ---- Subscribe -------------------------------------------------------------------------

struct UnhandledError {
    void operator()(std::exception_ptr error) const { ReportUnhandledError(std::move(error)); }
};
struct IgnoreCompletion {
    void operator()() const {}
};

template <class T, class OnNextF, class OnErrorF, class OnCompletedF>
class LambdaSink final : public Observer<T> {
public:
    LambdaSink(OnNextF onNext, OnErrorF onError, OnCompletedF onCompleted)
        : onNext_(std::move(onNext)),
          onError_(std::move(onError)),
          onCompleted_(std::move(onCompleted)) {}

    // An exception thrown by onNext is an error inside the pipeline: it ends the pipeline,
    // and the error handler gets it (without one, the unhandled-error hook). The emitter
    // sees no exception.
    void OnNext(const T& value) override {
        if (stopped_) {
            return;
        }
        try {
            static_cast<void>(InvokeWith(onNext_, value));
        } catch (...) {
            OnError(std::current_exception());
        }
    }
    void OnError(std::exception_ptr error) override {
        if (stopped_) {
            return;
        }
        Dispose();
        onError_(std::move(error));
    }
    void OnCompleted() override {
        if (stopped_) {
            return;
        }
        Dispose();
        onCompleted_();
    }
    void Dispose() override {
        stopped_ = true;
        upstream_.Dispose();
    }
    bool IsStopped() const override { return stopped_; }

    void SetUpstream(Subscription subscription) {
        if (stopped_) {
            subscription.Dispose();
        } else {
            upstream_ = std::move(subscription);
        }
    }

private:
    OnNextF onNext_;
    OnErrorF onError_;
    OnCompletedF onCompleted_;
    Subscription upstream_;
    bool stopped_ = false;
};

template <class OnNextF, class OnErrorF, class OnCompletedF>
struct SubscribeOp {
    OnNextF onNext;
    OnErrorF onError;
    OnCompletedF onCompleted;

    template <class T>
    Subscription operator()(const Observable<T>& source) const {
        auto sink =
            MakeRef<LambdaSink<T, OnNextF, OnErrorF, OnCompletedF>>(onNext, onError, onCompleted);
        sink->SetUpstream(source.Subscribe(sink));
        return Subscription(std::move(sink));
    }
};

// A subscription that is detached as soon as it is made (see Subscription::Detach).
template <class Op>
struct DetachedSubscribeOp {
    Op op;
    template <class T>
    void operator()(const Observable<T>& source) const {
        op(source).Detach();
    }
};

template <class Op>
DetachedSubscribeOp<Op> Detached(Op op) {
    return {std::move(op)};
}

// ---- One-input operators ---------------------------------------------------------------

// A pipe that asks a user predicate about each value; a predicate that throws ends the pipe
// with that error.
template <class T, class F>
class PredicatePipe : public Pipe<T, T> {
protected:
    PredicatePipe(ObserverRef<T> down, F predicate)
        : Pipe<T, T>(std::move(down)), predicate_(std::move(predicate)) {}

    // The predicate's answer, or nothing once it threw (the error has gone downstream).
    std::optional<bool> Test(const T& value) {
        try {
            return static_cast<bool>(InvokeWith(predicate_, value));
        } catch (...) {
            this->ErrorDown(std::current_exception());
            return std::nullopt;
        }
    }

private:
    F predicate_;
};

template <class T, class F>
class FilterPipe final : public PredicatePipe<T, F> {
public:
    FilterPipe(ObserverRef<T> down, F predicate)
        : PredicatePipe<T, F>(std::move(down), std::move(predicate)) {}

    void OnNext(const T& value) override {
        if (this->stopped_) {
            return;
        }
        if (this->Test(value) == true) {
            this->down_->OnNext(value);
        }
    }
};

template <class In, class Out, class F>
class MapPipe final : public Pipe<In, Out> {
public:
    MapPipe(ObserverRef<Out> down, F f) : Pipe<In, Out>(std::move(down)), f_(std::move(f)) {}

    void OnNext(const In& value) override {
        if (this->stopped_) {
            return;
        }
        std::optional<Out> mapped;
        try {
            mapped.emplace(InvokeWith(f_, value));
        } catch (...) {
            this->ErrorDown(std::current_exception());
            return;
        }
        this->down_->OnNext(*mapped);
    }

private:
    F f_;
};

template <class T, class F>
class DoPipe final : public Pipe<T, T> {
public:
    DoPipe(ObserverRef<T> down, F f) : Pipe<T, T>(std::move(down)), f_(std::move(f)) {}

    void OnNext(const T& value) override {
        if (this->stopped_) {
            return;
        }
        try {
            static_cast<void>(InvokeWith(f_, value));
        } catch (...) {
            this->ErrorDown(std::current_exception());
            return;
        }
        this->down_->OnNext(value);
    }

private:
    F f_;
};

// First value that passes, then completion. Completion of the source without such a value
// completes without one.
template <class T, class F>
class FirstPipe final : public PredicatePipe<T, F> {
public:
    FirstPipe(ObserverRef<T> down, F predicate)
        : PredicatePipe<T, F>(std::move(down), std::move(predicate)) {}

    void OnNext(const T& value) override {
        if (this->stopped_) {
            return;
        }
        if (this->Test(value) == true) {
            this->stopped_ = true;
            this->down_->OnNext(value);
            this->CompleteDown();
        }
    }
};

template <class T, class F>
class TakeWhilePipe final : public PredicatePipe<T, F> {
public:
    TakeWhilePipe(ObserverRef<T> down, F predicate)
        : PredicatePipe<T, F>(std::move(down), std::move(predicate)) {}

    void OnNext(const T& value) override {
        if (this->stopped_) {
            return;
        }
        std::optional<bool> pass = this->Test(value);
        if (pass == true) {
            this->down_->OnNext(value);
        } else if (pass == false) {
            this->CompleteDown();
        }
    }
};

template <class T>
class TakePipe final : public Pipe<T, T> {
public:
    TakePipe(ObserverRef<T> down, std::size_t count)
        : Pipe<T, T>(std::move(down)), remaining_(count) {}

    void OnNext(const T& value) override {
        if (this->stopped_) {
            return;
        }
        if (--remaining_ == 0) {
            this->stopped_ = true;
            this->down_->OnNext(value);
            this->CompleteDown();
        } else {
            this->down_->OnNext(value);
        }
    }

private:
    std::size_t remaining_;
};

template <class T>
class SkipPipe final : public Pipe<T, T> {
public:
    SkipPipe(ObserverRef<T> down, std::size_t count)
        : Pipe<T, T>(std::move(down)), remaining_(count) {}

    void OnNext(const T& value) override {
        if (this->stopped_) {
            return;
        }
        if (remaining_ > 0) {
            --remaining_;
            return;
        }
        this->down_->OnNext(value);
    }

private:
    std::size_t remaining_;
};

// Builds the operator object for a pipe class template taking (down, arg).
template <template <class...> class PipeT, class Arg>
struct PipeOp {
    Arg arg;
    template <class T>
    Observable<T> operator()(const Observable<T>& source) const {
        return MakeObservable<T>([source, arg = arg](ObserverRef<T> down) {
            return Attach(source, MakeRef<PipeT<T, Arg>>(std::move(down), arg));
        });
    }
};

template <class F>
struct MapOp {
    F f;
    template <class T>
    auto operator()(const Observable<T>& source) const {
        using Out = InvokeResult<F, T>;
        static_assert(!std::is_void_v<Out>, "Map needs a function that returns a value");
        return MakeObservable<Out>([source, f = f](ObserverRef<Out> down) {
            return Attach(source, MakeRef<MapPipe<T, Out, F>>(std::move(down), f));
        });
    }
};

template <template <class> class PipeT>
struct CountOp {
    std::size_t count;
    template <class T>
    Observable<T> operator()(const Observable<T>& source) const {
        return MakeObservable<T>([source, count = count](ObserverRef<T> down) {
            return Attach(source, MakeRef<PipeT<T>>(std::move(down), count));
        });
    }
};

struct Always {
    bool operator()() const { return true; }
};

// ---- Multi-input operators -------------------------------------------------------------

template <class T, class U>
class TakeUntilState final : public Forwarder<T, Node> {
public:
    explicit TakeUntilState(ObserverRef<T> down) : Forwarder<T, Node>(std::move(down)) {}

    void Start(const Observable<T>& source, const Observable<U>& other) {
        this->Keep(other_, other.Subscribe(MakeInput<1, U>(this)));
        if (!this->disposed_) {
            this->Keep(main_, source.Subscribe(MakeInput<0, T>(this)));
        }
    }

    void OnInput(Port<0>, std::size_t, const T& value) {
        if (!this->stopped_) {
            this->down_->OnNext(value);
        }
    }
    void OnInputError(Port<0>, std::size_t, std::exception_ptr error) {
        if (!this->stopped_) {
            this->ErrorDown(std::move(error));
        }
    }
    void OnInputCompleted(Port<0>, std::size_t) {
        if (!this->stopped_) {
            this->CompleteDown();
        }
    }
    void OnInput(Port<1>, std::size_t, const U&) {
        if (!this->stopped_) {
            this->CompleteDown();
        }
    }
    void OnInputError(Port<1>, std::size_t, std::exception_ptr error) {
        if (!this->stopped_) {
            this->ErrorDown(std::move(error));
        }
    }
    // The other stream ending without a value leaves the pipeline running.
    void OnInputCompleted(Port<1>, std::size_t) { other_.Dispose(); }

private:
    void Cleanup() override {
        main_.Dispose();
        other_.Dispose();
    }

    Subscription main_;
    Subscription other_;
};

template <class U>
struct TakeUntilOp {
    Observable<U> other;
    template <class T>
    Observable<T> operator()(const Observable<T>& source) const {
        return MakeObservable<T>([source, other = other](ObserverRef<T> down) {
            auto state = MakeRef<TakeUntilState<T, U>>(std::move(down));
            state->Start(source, other);
            return Subscription(std::move(state));
        });
    }
};

template <class T>
class MergeState final : public Forwarder<T, Node> {
public:
    explicit MergeState(ObserverRef<T> down) : Forwarder<T, Node>(std::move(down)) {}

    void Start(const std::vector<Observable<T>>& sources) {
        active_ = sources.size();
        if (active_ == 0) {
            this->CompleteDown();
            return;
        }
        subscriptions_.reserve(sources.size());
        for (std::size_t i = 0; i < sources.size(); ++i) {
            Subscription subscription = sources[i].Subscribe(MakeInput<0, T>(this, i));
            if (this->disposed_) {
                subscription.Dispose();
                return;
            }
            subscriptions_.push_back(std::move(subscription));
        }
    }

    void OnInput(Port<0>, std::size_t, const T& value) {
        if (!this->stopped_) {
            this->down_->OnNext(value);
        }
    }
    void OnInputError(Port<0>, std::size_t, std::exception_ptr error) {
        if (!this->stopped_) {
            this->ErrorDown(std::move(error));
        }
    }
    void OnInputCompleted(Port<0>, std::size_t) {
        if (!this->stopped_ && --active_ == 0) {
            this->CompleteDown();
        }
    }

private:
    void Cleanup() override {
        for (Subscription& subscription : subscriptions_) {
            subscription.Dispose();
        }
    }

    std::vector<Subscription> subscriptions_;
    std::size_t active_ = 0;
};

template <class T>
class CombineLatestState final : public Forwarder<std::vector<T>, Node> {
public:
    explicit CombineLatestState(ObserverRef<std::vector<T>> down)
        : Forwarder<std::vector<T>, Node>(std::move(down)) {}

    void Start(const std::vector<Observable<T>>& sources) {
        const std::size_t n = sources.size();
        if (n == 0) {
            this->CompleteDown();
            return;
        }
        pending_.resize(n);
        missing_ = n;
        active_ = n;
        subscriptions_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            Subscription subscription = sources[i].Subscribe(MakeInput<0, T>(this, i));
            if (this->disposed_) {
                subscription.Dispose();
                return;
            }
            subscriptions_.push_back(std::move(subscription));
        }
    }

    void OnInput(Port<0>, std::size_t index, const T& value) {
        if (this->stopped_) {
            return;
        }
        if (ready_) {
            values_[index] = value;
            this->down_->OnNext(values_);
            return;
        }
        if (!pending_[index]) {
            --missing_;
        }
        pending_[index] = value;
        if (missing_ > 0) {
            return;
        }
        values_.reserve(pending_.size());
        for (std::optional<T>& latest : pending_) {
            values_.push_back(std::move(*latest));
        }
        pending_.clear();
        ready_ = true;
        this->down_->OnNext(values_);
    }
    void OnInputError(Port<0>, std::size_t, std::exception_ptr error) {
        if (!this->stopped_) {
            this->ErrorDown(std::move(error));
        }
    }
    void OnInputCompleted(Port<0>, std::size_t index) {
        if (this->stopped_) {
            return;
        }
        // A stream that ends before its first value means no list can ever be built.
        if ((!ready_ && !pending_[index]) || --active_ == 0) {
            this->CompleteDown();
        }
    }

private:
    void Cleanup() override {
        for (Subscription& subscription : subscriptions_) {
            subscription.Dispose();
        }
    }

    std::vector<Subscription> subscriptions_;
    std::vector<std::optional<T>> pending_;
    std::vector<T> values_;
    std::size_t missing_ = 0;
    std::size_t active_ = 0;
    bool ready_ = false;
};

template <class T>
class SwitchState final : public Forwarder<T, Node> {
public:
    explicit SwitchState(ObserverRef<T> down) : Forwarder<T, Node>(std::move(down)) {}

    void Start(const Observable<Observable<T>>& outer) {
        this->Keep(outer_, outer.Subscribe(MakeInput<0, Observable<T>>(this)));
    }

    void OnInput(Port<0>, std::size_t, const Observable<T>& inner) {
        if (this->stopped_) {
            return;
        }
        const std::size_t id = ++innerId_;
        innerActive_ = true;
        inner_.Dispose();
        Subscription subscription = inner.Subscribe(MakeInput<1, T>(this, id));
        if (this->disposed_ || id != innerId_) {
            subscription.Dispose();
            return;
        }
        inner_ = std::move(subscription);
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
        outerDone_ = true;
        if (!innerActive_) {
            this->CompleteDown();
        }
    }

    void OnInput(Port<1>, std::size_t id, const T& value) {
        if (!this->stopped_ && id == innerId_) {
            this->down_->OnNext(value);
        }
    }
    void OnInputError(Port<1>, std::size_t id, std::exception_ptr error) {
        if (!this->stopped_ && id == innerId_) {
            this->ErrorDown(std::move(error));
        }
    }
    void OnInputCompleted(Port<1>, std::size_t id) {
        if (this->stopped_ || id != innerId_) {
            return;
        }
        innerActive_ = false;
        if (outerDone_) {
            this->CompleteDown();
        }
    }

private:
    void Cleanup() override {
        outer_.Dispose();
        inner_.Dispose();
    }

    Subscription outer_;
    Subscription inner_;
    std::size_t innerId_ = 0;
    bool innerActive_ = false;
    bool outerDone_ = false;
};

struct SwitchToLatestOp {
    template <class T>
    Observable<T> operator()(const Observable<Observable<T>>& outer) const {
        return MakeObservable<T>([outer](ObserverRef<T> down) {
            auto state = MakeRef<SwitchState<T>>(std::move(down));
            state->Start(outer);
            return Subscription(std::move(state));
        });
    }
};

template <class F>
struct SwitchMapOp {
    F f;
    template <class T>
    auto operator()(const Observable<T>& source) const {
        static_assert(IsObservable<InvokeResult<F, T>>::value,
                      "SwitchToLatest(f) needs a function that returns an Observable");
        return source | MapOp<F>{f} | SwitchToLatestOp{};
    }
};

}  // namespace detail

// ---- Subscribing -----------------------------------------------------------------------

// Ends a pipeline: onNext for each value. Without an onError handler an error ends the
// pipeline quietly (see SetUnhandledErrorHook).
template <class OnNextF>
auto Subscribe(OnNextF onNext) {
    return detail::SubscribeOp<std::decay_t<OnNextF>, detail::UnhandledError,
                               detail::IgnoreCompletion>{std::move(onNext), {}, {}};
}

// The second function is the error handler if it takes a std::exception_ptr, else the
// completion handler.
template <class OnNextF, class SecondF>
auto Subscribe(OnNextF onNext, SecondF second) {
    using S = std::decay_t<SecondF>;
    if constexpr (std::is_invocable_v<S&, std::exception_ptr>) {
        return detail::SubscribeOp<std::decay_t<OnNextF>, S, detail::IgnoreCompletion>{
            std::move(onNext), std::move(second), {}};
    } else {
        static_assert(std::is_invocable_v<S&>,
                      "the second handler takes a std::exception_ptr (error) or nothing "
                      "(completion)");
        return detail::SubscribeOp<std::decay_t<OnNextF>, detail::UnhandledError, S>{
            std::move(onNext), {}, std::move(second)};
    }
}

template <class OnNextF, class OnErrorF, class OnCompletedF>
auto Subscribe(OnNextF onNext, OnErrorF onError, OnCompletedF onCompleted) {
    return detail::SubscribeOp<std::decay_t<OnNextF>, std::decay_t<OnErrorF>,
                               std::decay_t<OnCompletedF>>{std::move(onNext), std::move(onError),
                                                           std::move(onCompleted)};
}

// Like Subscribe, with the same handlers, but for a pipeline bound to no object that lives
// until its stream ends (completes or fails) or an operator ends it: nothing to keep, the
// current Scheduler holds it (see Subscription::Detach). Its callbacks may touch only what
// lives as long as the stream; bind anything else with Subscribe(...).AddTo(a, b) instead.
template <class... Handlers>
auto SubscribeUntilEnd(Handlers... handlers) {
    return detail::Detached(Subscribe(std::move(handlers)...));
}

// ---- Operators -------------------------------------------------------------------------

// Passes the values for which predicate(value) is true.
template <class F>
auto Filter(F predicate) {
    return detail::PipeOp<detail::FilterPipe, std::decay_t<F>>{std::move(predicate)};
}

// Replaces each value by f(value).
template <class F>
auto Map(F f) {
    return detail::MapOp<std::decay_t<F>>{std::move(f)};
}

// Runs f(value) for each value, then passes it on.
template <class F>
auto Do(F f) {
    return detail::PipeOp<detail::DoPipe, std::decay_t<F>>{std::move(f)};
}

// The first value (that passes predicate), then completion.
inline auto First() {
    return detail::PipeOp<detail::FirstPipe, detail::Always>{{}};
}
template <class F>
auto First(F predicate) {
    return detail::PipeOp<detail::FirstPipe, std::decay_t<F>>{std::move(predicate)};
}

// Values while predicate holds; the first value that fails it completes the stream.
template <class F>
auto TakeWhile(F predicate) {
    return detail::PipeOp<detail::TakeWhilePipe, std::decay_t<F>>{std::move(predicate)};
}

// The first `count` values, then completion. Take(0) completes at once without subscribing.
inline auto Take(std::size_t count) {
    return [count]<class T>(const Observable<T>& source) -> Observable<T> {
        if (count == 0) {
            return detail::MakeObservable<T>([](ObserverRef<T> down) {
                down->OnCompleted();
                return Subscription();
            });
        }
        return detail::CountOp<detail::TakePipe>{count}(source);
    };
}

// Drops the first `count` values.
inline auto Skip(std::size_t count) {
    return detail::CountOp<detail::SkipPipe>{count};
}

// Passes values until `other` emits, then completes; disposing the upstream drops values
// still waiting in its delays. `other` is subscribed first; its completion without a value
// changes nothing.
template <class U>
auto TakeUntil(Observable<U> other) {
    return detail::TakeUntilOp<U>{std::move(other)};
}

// Each inner stream replaces the subscription to the previous one. Completes once the outer
// stream and the current inner one have completed.
inline auto SwitchToLatest() {
    return detail::SwitchToLatestOp{};
}
// Map(f) followed by SwitchToLatest().
template <class F>
auto SwitchToLatest(F f) {
    return detail::SwitchMapOp<std::decay_t<F>>{std::move(f)};
}

// ---- Combining -------------------------------------------------------------------------

// Values of all streams as they come; completes when all have completed.
template <class T>
Observable<T> Merge(std::vector<Observable<T>> sources) {
    return detail::MakeObservable<T>([sources = std::move(sources)](ObserverRef<T> down) {
        auto state = detail::MakeRef<detail::MergeState<T>>(std::move(down));
        state->Start(sources);
        return Subscription(std::move(state));
    });
}
template <class T, class... Rest>
requires(std::same_as<Rest, Observable<T>>&&...) Observable<T> Merge(const Observable<T>& first,
                                                                     const Rest&... rest) {
    return Merge(std::vector<Observable<T>>{first, rest...});
}

// The list of the latest values, in stream order, once every stream has emitted and again
// whenever one emits. The list passed to the observer is the operator's own buffer: copy it
// to keep it. Completes when all streams have completed, or at once if one completes before
// its first value; an empty list of streams completes at once.
template <class T>
Observable<std::vector<T>> CombineLatest(std::vector<Observable<T>> sources) {
    return detail::MakeObservable<std::vector<T>>(
        [sources = std::move(sources)](ObserverRef<std::vector<T>> down) {
            auto state = detail::MakeRef<detail::CombineLatestState<T>>(std::move(down));
            state->Start(sources);
            return Subscription(std::move(state));
        });
}

// ---- Factories -------------------------------------------------------------------------

// One value at once (inside the subscribe call), then completion.
template <class T>
Observable<std::decay_t<T>> Return(T&& value) {
    using V = std::decay_t<T>;
    return detail::MakeObservable<V>([value = V(std::forward<T>(value))](ObserverRef<V> down) {
        down->OnNext(value);
        down->OnCompleted();
        return Subscription();
    });
}
template <class T>
Observable<std::decay_t<T>> Just(T&& value) {
    return Return(std::forward<T>(value));
}
// The single immediate empty signal.
inline Observable<Unit> Just() {
    return Return(Unit{});
}

template <class T>
Observable<T> Empty() {
    return detail::MakeObservable<T>([](ObserverRef<T> down) {
        down->OnCompleted();
        return Subscription();
    });
}

template <class T>
Observable<T> Never() {
    return detail::MakeObservable<T>([](ObserverRef<T>) { return Subscription(); });
}

template <class T>
Observable<T> Throw(std::exception_ptr error) {
    ARENA_ASSERT(error != nullptr, "Throw needs an exception");
    return detail::MakeObservable<T>([error](ObserverRef<T> down) {
        down->OnError(error);
        return Subscription();
    });
}

}  // namespace arena::rx

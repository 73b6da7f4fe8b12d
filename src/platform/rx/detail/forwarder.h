#pragma once

// Building blocks of operator implementations.

#include <cstddef>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/rx/observable.h"

namespace arena::rx::detail {

// Calls f with the value, or without arguments when f takes none (handy for Unit streams).
template <class F, class T>
decltype(auto) InvokeWith(F& f, const T& value) {
    if constexpr (std::is_invocable_v<F&, const T&>) {
        return std::invoke(f, value);
    } else {
        static_assert(std::is_invocable_v<F&>,
                      "the function must take the stream's value (as const T&) or nothing");
        return std::invoke(f);
    }
}

template <class F, class T>
using InvokeResult =
    std::decay_t<decltype(InvokeWith(std::declval<F&>(), std::declval<const T&>()))>;

// A node that sends to one downstream observer. `stopped_` ends the intake of values,
// `finished_` guards the single terminal event, `disposed_` marks that Cleanup ran.
template <class Out, class Base>
class Forwarder : public Base {
public:
    void Dispose() final {
        if (disposed_) {
            return;
        }
        disposed_ = stopped_ = finished_ = true;
        Cleanup();
    }
    bool IsStopped() const final { return finished_; }

protected:
    template <class... BaseArgs>
    explicit Forwarder(ObserverRef<Out> down, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...), down_(std::move(down)) {}

    // Releases what the node runs: upstream subscriptions, scheduled items. Runs once.
    virtual void Cleanup() {}

    void CompleteDown() {
        if (finished_) {
            return;
        }
        finished_ = stopped_ = true;
        down_->OnCompleted();
        Dispose();
    }

    void ErrorDown(std::exception_ptr error) {
        if (finished_) {
            return;
        }
        finished_ = stopped_ = true;
        down_->OnError(std::move(error));
        Dispose();
    }

    // Stores an upstream subscription, or disposes it at once if this node already ended
    // (a source may finish the node synchronously inside its subscribe call).
    void Keep(Subscription& slot, Subscription subscription) {
        if (disposed_) {
            subscription.Dispose();
        } else {
            slot = std::move(subscription);
        }
    }

    Ref<Observer<Out>> down_;
    bool stopped_ = false;
    bool finished_ = false;
    bool disposed_ = false;
};

// A one-input operator that is itself the observer of its upstream.
template <class In, class Out>
class Pipe : public Forwarder<Out, Observer<In>> {
public:
    void OnError(std::exception_ptr error) override {
        if (!this->stopped_) {
            this->ErrorDown(std::move(error));
        }
    }
    void OnCompleted() override {
        if (!this->stopped_) {
            this->CompleteDown();
        }
    }

    void SetUpstream(Subscription subscription) { this->Keep(upstream_, std::move(subscription)); }

protected:
    explicit Pipe(ObserverRef<Out> down) : Forwarder<Out, Observer<In>>(std::move(down)) {}
    void Cleanup() override { upstream_.Dispose(); }

    Subscription upstream_;
};

// Subscribes a pipe to its source and returns the pipe as the subscription.
template <class In, class PipeT>
Subscription Attach(const Observable<In>& source, Ref<PipeT> pipe) {
    pipe->SetUpstream(source.Subscribe(pipe));
    return Subscription(std::move(pipe));
}

template <int N>
struct Port {};

// Observer that relays one input of a multi-input node to it, tagged by port and index.
template <class In, class State, int PortN = 0>
class InputSink final : public Observer<In> {
public:
    InputSink(Ref<State> state, std::size_t index) : state_(std::move(state)), index_(index) {}
    void OnNext(const In& value) override { state_->OnInput(Port<PortN>{}, index_, value); }
    void OnError(std::exception_ptr error) override {
        state_->OnInputError(Port<PortN>{}, index_, std::move(error));
    }
    void OnCompleted() override { state_->OnInputCompleted(Port<PortN>{}, index_); }

private:
    Ref<State> state_;
    std::size_t index_;
};

template <int PortN, class In, class State>
ObserverRef<In> MakeInput(State* state, std::size_t index = 0) {
    return MakeRef<InputSink<In, State, PortN>>(Ref<State>(state), index);
}

}  // namespace arena::rx::detail

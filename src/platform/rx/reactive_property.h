#pragma once

#include <concepts>
#include <cstdint>
#include <utility>

#include "platform/rx/detail/observer_list.h"
#include "platform/rx/observable.h"

namespace arena::rx {

namespace detail {

template <class T>
class PropertyCore final : public Source<T> {
public:
    explicit PropertyCore(T initial) : value(std::move(initial)) {}

    Subscription Subscribe(ObserverRef<T> observer) override {
        Subscription subscription = observers.Add(observer);
        if (subscription.IsHeld()) {
            const T current = value;  // a copy: the subscriber may assign the property
            observer->OnNext(current);
        }
        return subscription;
    }

    void Set(const T& next) {
        if (value == next) {
            return;
        }
        value = next;
        const std::uint64_t version = ++version_;
        const T delivered = value;
        observers.EmitWhile(delivered, [this, version] { return version_ == version; });
    }

    ObserverList<T> observers;
    T value;

private:
    std::uint64_t version_ = 0;
};

}  // namespace detail

// Holds one value. A new subscriber gets the current value at once (inside the subscribe
// call); afterwards an assignment of a value that differs (operator==) from the held one is
// delivered synchronously inside the assignment, in subscription order. An assignment made
// by a subscriber during a delivery supersedes it: the newer value reaches every subscriber
// at once, and subscribers the older delivery had not reached yet never get the older value.
template <class T>
requires std::equality_comparable<T>
class ReactiveProperty {
public:
    ReactiveProperty() : ReactiveProperty(T{}) {}
    explicit ReactiveProperty(T initial)
        : core_(detail::MakeRef<detail::PropertyCore<T>>(std::move(initial))) {}
    ReactiveProperty(const ReactiveProperty&) = delete;
    ReactiveProperty& operator=(const ReactiveProperty&) = delete;
    ~ReactiveProperty() { core_->observers.DetachAll(); }

    const T& Value() const { return core_->value; }
    void SetValue(const T& value) {
        const detail::Ref<detail::PropertyCore<T>> keep = core_;
        keep->Set(value);
    }
    ReactiveProperty& operator=(const T& value) {
        SetValue(value);
        return *this;
    }

    Observable<T> AsObservable() const { return Observable<T>(core_); }
    bool HasObservers() const { return core_->observers.Count() > 0; }

private:
    detail::Ref<detail::PropertyCore<T>> core_;
};

// `property | Filter(...)` reads as `property.AsObservable() | Filter(...)`.
template <class T, class Op>
requires std::invocable < Op, const Observable<T>
& > [[nodiscard]] auto operator|(const ReactiveProperty<T>& property, Op&& op) {
    return std::forward<Op>(op)(property.AsObservable());
}

}  // namespace arena::rx

#pragma once

// Hot sources that their owner feeds by hand. Keep the subject private and hand out
// AsObservable(): only the owner emits.
//
// Delivery rules shared by every subject here:
// - values go synchronously to the current subscribers, in subscription order;
// - a subscription made during an emission gets later values, not the one under way;
// - a subscriber disposed during an emission gets nothing more, not even the value under way;
// - after OnCompleted or OnError nothing more is delivered and a late subscriber gets the
//   terminal event at once;
// - destroying the subject completes nothing: its subscribers simply hear no more.

#include <exception>
#include <optional>

#include "platform/rx/detail/observer_list.h"
#include "platform/rx/observable.h"

namespace arena::rx {

namespace detail {

template <class T>
class SubjectCore final : public Source<T> {
public:
    Subscription Subscribe(ObserverRef<T> observer) override {
        return observers.Add(std::move(observer));
    }
    ObserverList<T> observers;
};

// Keeps the last value; a new subscriber gets it at once, then later values.
template <class T>
class ReplayCore final : public Source<T> {
public:
    Subscription Subscribe(ObserverRef<T> observer) override {
        if (observers.IsTerminated()) {
            if (last) {
                const T replayed = *last;
                observer->OnNext(replayed);
            }
            return observers.Add(std::move(observer));  // delivers the terminal event
        }
        Subscription subscription = observers.Add(observer);
        if (last && subscription.IsHeld()) {
            const T replayed = *last;  // a copy: the replay may re-enter and assign `last`
            observer->OnNext(replayed);
        }
        return subscription;
    }
    ObserverList<T> observers;
    std::optional<T> last;
};

}  // namespace detail

// Emits only to its current subscribers.
template <class T>
class Subject {
public:
    Subject() : core_(detail::MakeRef<detail::SubjectCore<T>>()) {}
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;
    ~Subject() { core_->observers.DetachAll(); }

    void OnNext(const T& value) {
        const detail::Ref<detail::SubjectCore<T>> keep = core_;
        keep->observers.Emit(value);
    }
    void OnCompleted() {
        const detail::Ref<detail::SubjectCore<T>> keep = core_;
        keep->observers.Complete();
    }
    void OnError(std::exception_ptr error) {
        const detail::Ref<detail::SubjectCore<T>> keep = core_;
        keep->observers.Error(std::move(error));
    }

    Observable<T> AsObservable() const { return Observable<T>(core_); }
    bool HasObservers() const { return core_->observers.Count() > 0; }

private:
    detail::Ref<detail::SubjectCore<T>> core_;
};

// A subject that also replays its last value (a buffer of one) to each new subscriber,
// inside the subscribe call. After completion a late subscriber gets the last value, then
// the terminal event.
template <class T>
class ReplaySubject {
public:
    ReplaySubject() : core_(detail::MakeRef<detail::ReplayCore<T>>()) {}
    ReplaySubject(const ReplaySubject&) = delete;
    ReplaySubject& operator=(const ReplaySubject&) = delete;
    ~ReplaySubject() { core_->observers.DetachAll(); }

    void OnNext(const T& value) {
        const detail::Ref<detail::ReplayCore<T>> keep = core_;
        if (keep->observers.IsTerminated()) {
            return;
        }
        keep->last = value;
        keep->observers.Emit(value);
    }
    void OnCompleted() {
        const detail::Ref<detail::ReplayCore<T>> keep = core_;
        keep->observers.Complete();
    }
    void OnError(std::exception_ptr error) {
        const detail::Ref<detail::ReplayCore<T>> keep = core_;
        keep->observers.Error(std::move(error));
    }

    Observable<T> AsObservable() const { return Observable<T>(core_); }
    bool HasObservers() const { return core_->observers.Count() > 0; }
    // The value a new subscriber would get replayed, if any.
    const std::optional<T>& Last() const { return core_->last; }

private:
    detail::Ref<detail::ReplayCore<T>> core_;
};

}  // namespace arena::rx

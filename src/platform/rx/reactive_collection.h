#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/rx/observable.h"
#include "platform/rx/reactive_property.h"
#include "platform/rx/subject.h"

namespace arena::rx {

template <class T>
struct CollectionAddEvent {
    std::size_t index;  // where the element now sits
    T value;
    friend bool operator==(const CollectionAddEvent&, const CollectionAddEvent&) = default;
};

template <class T>
struct CollectionRemoveEvent {
    std::size_t index;  // where the element sat before its removal
    T value;
    friend bool operator==(const CollectionRemoveEvent&, const CollectionRemoveEvent&) = default;
};

// A list that announces its changes. Each change first updates the list, then emits its
// add or remove event, then the new count.
template <class T>
class ReactiveCollection {
public:
    ReactiveCollection() = default;
    ReactiveCollection(const ReactiveCollection&) = delete;
    ReactiveCollection& operator=(const ReactiveCollection&) = delete;

    void Add(T value) {
        items_.push_back(std::move(value));
        const std::size_t index = items_.size() - 1;
        added_.OnNext(CollectionAddEvent<T>{index, items_[index]});
        PublishCount();
    }

    // Removes the first element equal to value; false if there was none.
    bool Remove(const T& value) {
        const auto it = std::find(items_.begin(), items_.end(), value);
        if (it == items_.end()) {
            return false;
        }
        RemoveAt(static_cast<std::size_t>(it - items_.begin()));
        return true;
    }

    void RemoveAt(std::size_t index) {
        ARENA_ASSERT(index < items_.size(), "ReactiveCollection::RemoveAt index out of range");
        T removed = std::move(items_[index]);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
        removed_.OnNext(CollectionRemoveEvent<T>{index, std::move(removed)});
        PublishCount();
    }

    // Removes every element, last first, with one remove event each; the count is published
    // once, at the end.
    void Clear() {
        while (!items_.empty()) {
            const std::size_t index = items_.size() - 1;
            T removed = std::move(items_.back());
            items_.pop_back();
            removed_.OnNext(CollectionRemoveEvent<T>{index, std::move(removed)});
        }
        PublishCount();
    }

    bool Contains(const T& value) const {
        return std::find(items_.begin(), items_.end(), value) != items_.end();
    }
    const T& operator[](std::size_t index) const {
        ARENA_ASSERT(index < items_.size(), "ReactiveCollection index out of range");
        return items_[index];
    }
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    const std::vector<T>& Items() const { return items_; }

    Observable<CollectionAddEvent<T>> ObserveAdd() const { return added_.AsObservable(); }
    Observable<CollectionRemoveEvent<T>> ObserveRemove() const { return removed_.AsObservable(); }
    // The current count at once, then the new count after each change.
    Observable<int> ObserveCountChanged() const { return count_.AsObservable(); }

private:
    void PublishCount() { count_.SetValue(static_cast<int>(items_.size())); }

    std::vector<T> items_;
    Subject<CollectionAddEvent<T>> added_;
    Subject<CollectionRemoveEvent<T>> removed_;
    ReactiveProperty<int> count_{0};
};

}  // namespace arena::rx

#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <vector>

#include "platform/rx/observable.h"

namespace arena::rx::detail {

// The subscribers of one hot source, in subscription order.
//
// An emission walks the entries by index and skips disposed ones. Entries added during an
// emission sit past the end the walk took at its start, so they get later values only.
// Disposed entries stay in place as tombstones until the outermost emission has returned,
// then they are removed. Emitting allocates nothing.
template <class T>
class ObserverList {
public:
    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    ~ObserverList() {
        ARENA_ASSERT(depth_ == 0, "a stream source was destroyed during its own emission");
        ClearAll();
    }

    // Appends an observer. A terminated list hands it the terminal event at once instead;
    // a detached one ignores it.
    Subscription Add(ObserverRef<T> observer) {
        if (terminated_) {
            if (error_) {
                observer->OnError(error_);
            } else {
                observer->OnCompleted();
            }
            return Subscription();
        }
        if (detached_) {
            return Subscription();
        }
        Ref<Entry> entry = MakeRef<Entry>();
        entry->observer = std::move(observer);
        entry->owner = this;
        entries_.push_back(entry);
        return Subscription(std::move(entry));
    }

    void Emit(const T& value) {
        EmitWhile(value, [] { return true; });
    }

    // Emits to the entries in order, stopping early once keepGoing() turns false (checked
    // after each delivery) or the list is terminated or detached meanwhile.
    template <class KeepGoing>
    void EmitWhile(const T& value, KeepGoing keepGoing) {
        if (terminated_ || detached_) {
            return;
        }
        EmitScope scope(*this);
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Long lists (the every-frame stream) are spread over the heap: the entries a few
            // places ahead, and the observers of those nearer, are fetched while this one runs.
            if (i + kPrefetchAhead < n) {
                Prefetch(entries_[i + kPrefetchAhead].get());
                Prefetch(entries_[i + kPrefetchAhead / 2]->observer.get());
            }
            Entry* entry = entries_[i].get();
            if (!entry->alive) {
                continue;
            }
            entry->observer->OnNext(value);
            if (terminated_ || detached_ || !keepGoing()) {
                break;
            }
        }
    }

    void Complete() { Terminate(nullptr); }
    void Error(std::exception_ptr error) {
        ARENA_ASSERT(error != nullptr, "OnError needs an exception");
        Terminate(std::move(error));
    }

    // Drops every subscriber without a terminal event; later Adds are ignored.
    void DetachAll() {
        detached_ = true;
        if (depth_ == 0) {
            ClearAll();
            return;
        }
        for (Ref<Entry>& entry : entries_) {
            entry->alive = false;
        }
    }

    bool IsTerminated() const { return terminated_; }
    std::exception_ptr TerminalError() const { return error_; }
    bool IsEmitting() const { return depth_ > 0; }
    std::size_t Count() const { return entries_.size() - dead_; }

private:
    static constexpr std::size_t kPrefetchAhead = 8;
    static void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(p);
#else
        (void)p;
#endif
    }

    struct Entry final : Node {
        ObserverRef<T> observer;
        ObserverList* owner = nullptr;
        bool alive = true;

        bool IsStopped() const override { return !alive; }
        void Dispose() override {
            if (!alive) {
                return;
            }
            alive = false;
            if (owner != nullptr) {
                owner->OnEntryDisposed(*this);
            }
        }
    };

    class EmitScope {
    public:
        explicit EmitScope(ObserverList& list) : list_(list) { ++list_.depth_; }
        EmitScope(const EmitScope&) = delete;
        EmitScope& operator=(const EmitScope&) = delete;
        ~EmitScope() {
            if (--list_.depth_ == 0) {
                list_.AfterEmit();
            }
        }

    private:
        ObserverList& list_;
    };

    void Terminate(std::exception_ptr error) {
        if (terminated_ || detached_) {
            return;
        }
        terminated_ = true;
        error_ = error;
        EmitScope scope(*this);
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Entry* entry = entries_[i].get();
            if (!entry->alive) {
                continue;
            }
            entry->alive = false;
            ++dead_;
            if (error_) {
                entry->observer->OnError(error_);
            } else {
                entry->observer->OnCompleted();
            }
        }
    }

    void OnEntryDisposed(Entry& entry) {
        ++dead_;
        if (depth_ > 0) {
            return;  // The entry may be the one being called; it goes after the emission.
        }
        // Released last, once the list is consistent: dropping an observer may end other
        // pipelines, and with them other entries of this list.
        ObserverRef<T> released = std::move(entry.observer);
        entry.owner = nullptr;
        if (dead_ * 2 > entries_.size()) {
            Compact();
        }
    }

    void AfterEmit() {
        if (terminated_ || detached_) {
            ClearAll();
        } else if (dead_ > 0) {
            Compact();
        }
    }

    // Removes tombstones. Observers released here may dispose or add entries of this list;
    // the raised depth turns such disposals into plain tombstones for a later pass.
    void Compact() {
        ++depth_;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i]->alive) {
                if (kept != i) {
                    entries_[kept] = std::move(entries_[i]);
                }
                ++kept;
                continue;
            }
            Ref<Entry> removed = std::move(entries_[i]);
            removed->owner = nullptr;
            removed->observer.reset();
        }
        entries_.resize(kept);
        dead_ = static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(),
                          [](const Ref<Entry>& entry) { return !entry->alive; }));
        --depth_;
    }

    void ClearAll() {
        std::vector<Ref<Entry>> taken = std::move(entries_);
        entries_.clear();
        dead_ = 0;
        ++depth_;
        for (Ref<Entry>& entry : taken) {
            entry->alive = false;
            entry->owner = nullptr;
            entry->observer.reset();
        }
        --depth_;
    }

    std::vector<Ref<Entry>> entries_;
    std::exception_ptr error_;
    std::size_t dead_ = 0;
    std::uint32_t depth_ = 0;
    bool terminated_ = false;
    bool detached_ = false;
};

}  // namespace arena::rx::detail

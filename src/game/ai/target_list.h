#pragma once

// An ordered list of targets for the target registry: append, remove the first entry equal to
// one, count, the entry at an index, and a walk in order, with the order of a plain list (a
// removal closes the gap). Finding an entry takes constant time and a removal, an append or
// the entry at an index take a logarithm of the length, so a registry of many thousand gears
// costs no scan per pickup. Removed entries leave a hole, counted out by a Fenwick tree over
// the slots; holes are squeezed out once they outnumber the entries.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "game/vehicle/i_targetable.h"
#include "platform/core/object.h"

namespace GameAssets::Scripts::AI {

class TargetList {
public:
    using Entry = arena::Ref<ITargetable>;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    void Append(const Entry& entry) {
        slots_.push_back(entry);
        live_.push_back(1);
        const size_t i = slots_.size();  // one-based position in the tree
        // tree_[i] sums the slots (i - lowbit(i), i]: this one and those before it.
        tree_.push_back(1 + Prefix(i - 1) - Prefix(i - (i & (~i + 1))));
        byTarget_[Key(entry)].push_back(i - 1);
        ++count_;
    }

    bool Contains(const Entry& entry) const { return FirstSlot(entry) != nullptr; }

    // Removes the first entry equal to `entry`; false if there is none.
    bool RemoveFirst(const Entry& entry) {
        auto it = byTarget_.find(Key(entry));
        if (it == byTarget_.end()) {
            return false;
        }
        std::vector<size_t>& slots = it->second;
        for (auto s = slots.begin(); s != slots.end(); ++s) {
            if (slots_[*s] == entry) {
                Clear(*s);
                slots.erase(s);
                if (slots.empty()) {
                    byTarget_.erase(it);
                }
                if (slots_.size() > kMinimumToSqueeze && Holes() > count_) {
                    Squeeze();
                }
                return true;
            }
        }
        return false;
    }

    // The entry at `index` (from 0, below size()).
    const Entry& operator[](size_t index) const {
        // The lowest slot whose prefix count passes `index`, by descending the tree.
        size_t at = 0;
        size_t remaining = index + 1;
        for (size_t step = HighestPowerOfTwo(tree_.size() - 1); step > 0; step >>= 1) {
            if (at + step < tree_.size() && static_cast<size_t>(tree_[at + step]) < remaining) {
                at += step;
                remaining -= static_cast<size_t>(tree_[at]);
            }
        }
        return slots_[at];  // the one-based slot at + 1
    }

    // Calls f(entry) for every entry in order.
    template <class F>
    void ForEach(F&& f) const {
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (live_[i] != 0) {
                f(slots_[i]);
            }
        }
    }

    // Removes every entry for which stale(entry) holds; keeps the order of the others.
    template <class F>
    void EraseIf(F&& stale) {
        bool any = false;
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (live_[i] != 0 && stale(slots_[i])) {
                live_[i] = 0;
                --count_;
                any = true;
            }
        }
        if (any) {
            Squeeze();
        }
    }

    std::vector<Entry> Items() const {
        std::vector<Entry> items;
        items.reserve(count_);
        ForEach([&items](const Entry& e) { items.push_back(e); });
        return items;
    }

private:
    static constexpr size_t kMinimumToSqueeze = 64;

    static uint64_t Key(const Entry& entry) {
        const arena::ObjectId id = entry.Id();
        return (static_cast<uint64_t>(id.generation) << 32) | id.index;
    }
    static size_t HighestPowerOfTwo(size_t n) {
        size_t p = 1;
        while (p * 2 <= n) {
            p *= 2;
        }
        return n == 0 ? 0 : p;
    }

    const size_t* FirstSlot(const Entry& entry) const {
        auto it = byTarget_.find(Key(entry));
        if (it == byTarget_.end()) {
            return nullptr;
        }
        for (const size_t& s : it->second) {
            if (slots_[s] == entry) {
                return &s;
            }
        }
        return nullptr;
    }

    // Live slots among the first `n` (one-based prefix).
    int64_t Prefix(size_t n) const {
        int64_t sum = 0;
        for (; n > 0; n &= n - 1) {
            sum += tree_[n];
        }
        return sum;
    }
    void Clear(size_t slot) {
        live_[slot] = 0;
        --count_;
        for (size_t i = slot + 1; i < tree_.size(); i += i & (~i + 1)) {
            --tree_[i];
        }
    }
    size_t Holes() const { return slots_.size() - count_; }

    // Drops the holes and builds the tree and the index anew.
    void Squeeze() {
        std::vector<Entry> kept;
        kept.reserve(count_);
        ForEach([&kept](const Entry& e) { kept.push_back(e); });
        slots_.clear();
        live_.clear();
        tree_.assign(1, 0);
        byTarget_.clear();
        count_ = 0;
        for (const Entry& e : kept) {
            Append(e);
        }
    }

    std::vector<Entry> slots_;
    std::vector<uint8_t> live_;
    std::vector<int64_t> tree_{0};                                // one-based Fenwick tree of live_
    std::unordered_map<uint64_t, std::vector<size_t>> byTarget_;  // lookups only
    size_t count_ = 0;
};

}  // namespace GameAssets::Scripts::AI

#pragma once

// Broad phase of the physics world: a uniform grid over the ground plane (x and z), stored
// as a hash of cells rebuilt by counting sort. Building and querying cost grows with the
// number of entries, not with the size of the world; the storage is reused between builds.

#include <cstdint>
#include <vector>

#include "platform/physics/geometry.h"

namespace arena::physics::detail {

// Inclusive range of cells.
struct CellRange {
    int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;

    int64_t CellCount() const {
        return static_cast<int64_t>(x1 - x0 + 1) * static_cast<int64_t>(z1 - z0 + 1);
    }
    bool Contains(int32_t x, int32_t z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
};

class UniformGrid {
public:
    struct Entry {
        uint32_t slot;
        int32_t x, z;
    };

    float CellSize() const { return cellSize_; }
    CellRange RangeOf(const Bounds& b) const;

    // A build: Begin, then Count every item's range, then Allocate, then Insert the same
    // items in the same order.
    void Begin(float cellSize, size_t expectedItems);
    void Count(const CellRange& r);
    void Allocate();
    void Insert(uint32_t slot, const CellRange& r);

    // Calls f(entry) for every entry stored in a cell of `r` (each entry once per cell).
    template <class F>
    void Query(const CellRange& r, F&& f) const {
        if (starts_.empty()) {
            return;
        }
        for (int32_t z = r.z0; z <= r.z1; ++z) {
            for (int32_t x = r.x0; x <= r.x1; ++x) {
                uint32_t b = Bucket(x, z);
                for (uint32_t i = starts_[b]; i < starts_[b + 1]; ++i) {
                    const Entry& e = entries_[i];
                    if (e.x == x && e.z == z) {
                        f(e);
                    }
                }
            }
        }
    }

private:
    uint32_t Bucket(int32_t x, int32_t z) const {
        uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u;
        return (h ^ (h >> 15)) & mask_;
    }

    float cellSize_ = 1;
    float inverseCell_ = 1;
    uint32_t mask_ = 0;
    std::vector<uint32_t> starts_;  // bucket b holds entries [starts_[b], starts_[b + 1])
    std::vector<uint32_t> fill_;
    std::vector<Entry> entries_;
};

}  // namespace arena::physics::detail

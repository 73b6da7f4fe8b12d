#pragma once

// Broad phase of the physics world: a uniform grid over the ground plane (x and z), rebuilt by
// counting sort. Cells that fit a dense table (the usual case: colliders spread over an arena)
// are laid out row by row, so that neighbouring cells share memory; otherwise they are stored
// as a hash. Building and querying cost grows with the number of entries, not with the size of
// the world; the storage is reused between builds.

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
        Bounds bounds;  // as given to Insert
    };

    float CellSize() const { return cellSize_; }
    CellRange RangeOf(const Bounds& b) const;

    // A build: Begin, then Count every item's range, then Allocate, then Insert the same
    // items in the same order.
    void Begin(float cellSize, size_t expectedItems);
    void Count(const CellRange& r);
    void Allocate();
    void Insert(uint32_t slot, const CellRange& r, const Bounds& bounds);

    // Calls f(entry) for every entry stored in a cell of `r` (each entry once per cell), cell
    // by cell (z, then x), each cell's entries in the order they were inserted.
    template <class F>
    void Query(const CellRange& r, F&& f) const {
        if (starts_.empty()) {
            return;
        }
        if (dense_) {
            const int32_t x0 = std::max(r.x0, extent_.x0);
            const int32_t x1 = std::min(r.x1, extent_.x1);
            const int32_t z0 = std::max(r.z0, extent_.z0);
            const int32_t z1 = std::min(r.z1, extent_.z1);
            if (x0 > x1) {
                return;
            }
            // A row of cells is one run of entries.
            for (int32_t z = z0; z <= z1; ++z) {
                const uint32_t end = starts_[DenseBucket(x1, z) + 1];
                for (uint32_t i = starts_[DenseBucket(x0, z)]; i < end; ++i) {
                    f(entries_[i]);
                }
            }
            return;
        }
        for (int32_t z = r.z0; z <= r.z1; ++z) {
            for (int32_t x = r.x0; x <= r.x1; ++x) {
                uint32_t b = HashBucket(x, z);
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
    uint32_t HashBucket(int32_t x, int32_t z) const {
        uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u;
        return (h ^ (h >> 15)) & mask_;
    }
    uint32_t DenseBucket(int32_t x, int32_t z) const {
        return static_cast<uint32_t>(x - extent_.x0) +
               static_cast<uint32_t>(z - extent_.z0) * static_cast<uint32_t>(width_);
    }
    uint32_t Bucket(int32_t x, int32_t z) const {
        return dense_ ? DenseBucket(x, z) : HashBucket(x, z);
    }

    float cellSize_ = 1;
    float inverseCell_ = 1;
    uint32_t mask_ = 0;
    bool dense_ = false;
    CellRange extent_;  // cells holding entries
    int64_t width_ = 0;
    int64_t cells_ = 0;  // entries counted
    size_t expected_ = 0;
    std::vector<CellRange> counted_;
    std::vector<uint32_t> starts_;  // bucket b holds entries [starts_[b], starts_[b + 1])
    std::vector<uint32_t> fill_;
    std::vector<Entry> entries_;
};

}  // namespace arena::physics::detail

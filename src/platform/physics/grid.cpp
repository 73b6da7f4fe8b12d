/*
 * Builds the hashed grid in two passes over the items: the first counts entries per bucket, a
 * running sum turns counts into offsets, and the second writes the entries. Different cells can
 * share a bucket, so each entry carries its own cell.
 */
#include "platform/physics/grid.h"

#include <cmath>

namespace arena::physics::detail {

namespace {

// Cells far beyond any arena collapse onto the border cells instead of overflowing.
constexpr float kMaxCell = 1 << 28;

int32_t CellOf(float v, float inverseCell) {
    return static_cast<int32_t>(std::floor(Clamp(v * inverseCell, -kMaxCell, kMaxCell)));
}

}  // namespace

CellRange UniformGrid::RangeOf(const Bounds& b) const {
    return {CellOf(b.min.x, inverseCell_), CellOf(b.min.z, inverseCell_),
            CellOf(b.max.x, inverseCell_), CellOf(b.max.z, inverseCell_)};
}

void UniformGrid::Begin(float cellSize, size_t expectedItems) {
    cellSize_ = cellSize;
    inverseCell_ = 1.0f / cellSize;
    // A power of two, so that mask_ can replace a modulo: 100 expected items give 256 buckets.
    uint32_t buckets = 64;
    while (buckets < expectedItems * 2 && buckets < (1u << 30)) {
        buckets <<= 1;
    }
    mask_ = buckets - 1;
    starts_.assign(buckets + 1, 0);
}

void UniformGrid::Count(const CellRange& r) {
    for (int32_t z = r.z0; z <= r.z1; ++z) {
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            // Counting one place up makes the running sum yield start offsets: counts 2, 0, 3
            // become 0, 2, 2, 5.
            ++starts_[Bucket(x, z) + 1];
        }
    }
}

void UniformGrid::Allocate() {
    for (size_t b = 1; b < starts_.size(); ++b) {
        starts_[b] += starts_[b - 1];
    }
    entries_.resize(starts_.back());
    // Insert advances these cursors, while starts_ must stay intact for Query.
    fill_.assign(starts_.begin(), starts_.end() - 1);
}

void UniformGrid::Insert(uint32_t slot, const CellRange& r) {
    for (int32_t z = r.z0; z <= r.z1; ++z) {
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            entries_[fill_[Bucket(x, z)]++] = {slot, x, z};
        }
    }
}

}  // namespace arena::physics::detail

#include "platform/physics/grid.h"

#include <algorithm>
#include <cmath>

namespace arena::physics::detail {

namespace {

// Cells far beyond any arena collapse onto the border cells instead of overflowing.
constexpr float kMaxCell = 1 << 28;
// A dense table may hold this many cells per entry (and at least kMinDense) before the grid
// falls back to a hash.
constexpr int64_t kDenseCellsPerEntry = 4;
constexpr int64_t kMinDense = 1024;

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
    counted_.clear();
    counted_.reserve(expectedItems);
    expected_ = expectedItems;
    cells_ = 0;
}

void UniformGrid::Count(const CellRange& r) {
    if (counted_.empty()) {
        extent_ = r;
    } else {
        extent_ = {std::min(extent_.x0, r.x0), std::min(extent_.z0, r.z0),
                   std::max(extent_.x1, r.x1), std::max(extent_.z1, r.z1)};
    }
    counted_.push_back(r);
    cells_ += r.CellCount();
}

void UniformGrid::Allocate() {
    const int64_t tableCells = counted_.empty() ? 0 : extent_.CellCount();
    dense_ = !counted_.empty() && tableCells <= std::max(kMinDense, cells_ * kDenseCellsPerEntry);
    uint32_t buckets;
    if (dense_) {
        width_ = static_cast<int64_t>(extent_.x1) - extent_.x0 + 1;
        buckets = static_cast<uint32_t>(tableCells);
    } else {
        // Sized by the cells counted, not the items: an item in several cells takes a place
        // in each, and a bucket shared by fewer cells is scanned faster.
        const size_t wanted = std::max(expected_, static_cast<size_t>(cells_)) * 2;
        buckets = 64;
        while (buckets < wanted && buckets < (1u << 30)) {
            buckets <<= 1;
        }
        mask_ = buckets - 1;
    }
    starts_.assign(buckets + 1, 0);
    for (const CellRange& r : counted_) {
        for (int32_t z = r.z0; z <= r.z1; ++z) {
            for (int32_t x = r.x0; x <= r.x1; ++x) {
                ++starts_[Bucket(x, z) + 1];
            }
        }
    }
    for (size_t b = 1; b < starts_.size(); ++b) {
        starts_[b] += starts_[b - 1];
    }
    entries_.resize(starts_.back());
    fill_.assign(starts_.begin(), starts_.end() - 1);
}

void UniformGrid::Insert(uint32_t slot, const CellRange& r, const Bounds& bounds) {
    for (int32_t z = r.z0; z <= r.z1; ++z) {
        for (int32_t x = r.x0; x <= r.x1; ++x) {
            entries_[fill_[Bucket(x, z)]++] = {slot, x, z, bounds};
        }
    }
}

}  // namespace arena::physics::detail

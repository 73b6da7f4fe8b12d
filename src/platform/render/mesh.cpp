/*
 * Holds triangle data on the CPU, checks new index lists, and keeps bounds and version in step
 * with every announced change.
 */
#include "platform/render/mesh.h"

#include <algorithm>

#include "platform/base/assert.h"

namespace arena::render {

namespace {
// Ids count up from 1 and are not handed out again, so a cache entry for a dead mesh cannot match
// a new one.
uint64_t NextMeshId() {
    static uint64_t next = 1;
    return next++;
}
}  // namespace

Mesh::Mesh() : id_(NextMeshId()) {}

Mesh::Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices) : id_(NextMeshId()) {
    Set(std::move(vertices), std::move(indices));
}

// Checks run before the members are replaced. Empty lists pass, since 0 is a multiple of 3.
void Mesh::Set(std::vector<Vertex> vertices, std::vector<uint32_t> indices) {
    ARENA_ASSERT(indices.size() % 3 == 0, "Mesh: the index count must be a multiple of 3");
    for (uint32_t i : indices) {
        ARENA_ASSERT(i < vertices.size(), "Mesh: an index points past the vertex list");
    }
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    MarkChanged();
}

void Mesh::MarkChanged() {
    ++version_;
    ComputeBounds();
}

// The sphere is centred on the box, not fitted tightly. Corners (0,0,0) and (2,0,0) give centre
// (1,0,0) and radius 1.
void Mesh::ComputeBounds() {
    if (vertices_.empty()) {
        boundsMin_ = boundsMax_ = boundsCenter_ = Vec3::Zero();
        boundsRadius_ = 0;
        return;
    }
    Vec3 lo = vertices_[0].position;
    Vec3 hi = lo;
    for (const Vertex& v : vertices_) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y),
              std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y),
              std::max(hi.z, v.position.z)};
    }
    boundsMin_ = lo;
    boundsMax_ = hi;
    boundsCenter_ = (lo + hi) * 0.5f;
    // Squared distances are compared, so one square root is enough.
    float r2 = 0;
    for (const Vertex& v : vertices_) {
        r2 = std::max(r2, (v.position - boundsCenter_).SqrLength());
    }
    boundsRadius_ = std::sqrt(r2);
}

}  // namespace arena::render

#pragma once

// Triangle meshes shared between renderers: positions, normals and colours per vertex, and a
// triangle index list. A mesh is immutable once handed to renderers unless MarkChanged() is
// called after editing it (the GPU copy is refreshed on the next draw).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/color.h"

namespace arena::render {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    uint32_t rgba = 0xffffffffu;  // PackRgba8
};
static_assert(sizeof(Vertex) == 28, "Vertex is uploaded as is");

class Mesh {
public:
    Mesh();
    Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices);

    const std::vector<Vertex>& Vertices() const { return vertices_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }
    // Replaces the contents; bounds are recomputed.
    void Set(std::vector<Vertex> vertices, std::vector<uint32_t> indices);
    // Call after changing vertices in place through MutableVertices().
    std::vector<Vertex>& MutableVertices() { return vertices_; }
    void MarkChanged();

    // Bounding sphere in the mesh's own space.
    Vec3 BoundsCenter() const { return boundsCenter_; }
    float BoundsRadius() const { return boundsRadius_; }
    Vec3 BoundsMin() const { return boundsMin_; }
    Vec3 BoundsMax() const { return boundsMax_; }

    // Process-unique id and a counter bumped by every change (the GPU cache keys).
    uint64_t Id() const { return id_; }
    uint32_t Version() const { return version_; }

private:
    void ComputeBounds();

    std::vector<Vertex> vertices_;
    std::vector<uint32_t> indices_;
    Vec3 boundsCenter_{};
    float boundsRadius_ = 0;
    Vec3 boundsMin_{};
    Vec3 boundsMax_{};
    uint64_t id_;
    uint32_t version_ = 1;
};

using MeshRef = std::shared_ptr<const Mesh>;

}  // namespace arena::render

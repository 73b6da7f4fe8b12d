#pragma once

// Builds flat-shaded low-poly meshes from convex faces and simple solids. Every face gets its
// own vertices and the face normal, so edges stay crisp. Faces are wound so that the GPU sees
// their outward side as the front.

#include <initializer_list>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace arena::content {

using render::Color;

enum class Axis { X, Y, Z };

class MeshBuilder {
public:
    // Placement applied to everything added from now on (identity at first).
    void SetTransform(const Mat4& m) { transform_ = m; }
    void ResetTransform() { transform_ = Mat4::Identity(); }

    // A convex planar face; turned so that its normal points along `outward`.
    void Face(std::initializer_list<Vec3> points, const Color& color, Vec3 outward);
    void Face(const Vec3* points, int count, const Color& color, Vec3 outward);

    // A convex solid of eight corners: bottom ring (-x-z, +x-z, +x+z, -x+z), then the top
    // ring in the same order. `top` colours the upper face.
    void Hexahedron(const Vec3 corners[8], const Color& sides, const Color& top);
    // Axis-aligned box by centre and full size.
    void Box(Vec3 center, Vec3 size, const Color& color);
    void Box(Vec3 center, Vec3 size, const Color& sides, const Color& top);
    // A box whose top face is `topSize` (x, z) and shifted by `topShift` along z: wedges,
    // cabins, bonnets.
    void TaperedBox(Vec3 center, Vec3 size, Vec2 topSize, float topShift, const Color& sides,
                    const Color& top);
    // Prism along `axis` with a regular polygon section (wheels, posts, barrels).
    void Cylinder(Vec3 center, Axis axis, float radius, float length, int segments,
                  const Color& side, const Color& caps);
    // Pyramid/cone from a regular polygon base towards `apex`.
    void Cone(Vec3 baseCenter, float radius, Vec3 apex, int segments, const Color& color);

    size_t VertexCount() const { return vertices_.size(); }
    render::MeshRef Build() const;

private:
    Vec3 Place(Vec3 p) const { return transform_.MultiplyPoint(p); }
    void AddFace(const Vec3* world, int count, const Color& color, Vec3 outward);

    Mat4 transform_{};
    std::vector<render::Vertex> vertices_;
    std::vector<uint32_t> indices_;
};

}  // namespace arena::content

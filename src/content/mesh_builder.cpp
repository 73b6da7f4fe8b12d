/*
 * Breaks solids into convex faces and gathers them as one growing list of vertices and indices.
 * Boxes go through TaperedBox and Hexahedron; these, like the cylinder and the cone, end in Face,
 * which applies the current transform and hands the placed points to AddFace. AddFace works out
 * the normal, settles the winding and appends the triangles. Shapes are described in local space,
 * so a transform must be set before the shapes it is meant for. Build is const and leaves the
 * lists as they are, so more can be added afterwards.
 */
#include "content/mesh_builder.h"

#include <cmath>

#include "platform/base/assert.h"

namespace arena::content {

void MeshBuilder::Face(std::initializer_list<Vec3> points, const Color& color, Vec3 outward) {
    Face(points.begin(), static_cast<int>(points.size()), color, outward);
}

// The limit of 64 is the size of the local buffer. `outward` needs no unit length, because AddFace
// uses only the sign of its dot product with the normal.
void MeshBuilder::Face(const Vec3* points, int count, const Color& color, Vec3 outward) {
    ARENA_ASSERT(count >= 3 && count <= 64, "MeshBuilder::Face needs 3 to 64 points");
    Vec3 world[64];
    for (int i = 0; i < count; ++i) {
        world[i] = Place(points[i]);
    }
    AddFace(world, count, color, transform_.MultiplyDirection(outward));
}

void MeshBuilder::AddFace(const Vec3* world, int count, const Color& color, Vec3 outward) {
    // Newell's normal: robust for any convex planar polygon.
    Vec3 n{};
    // Each edge adds its share and the modulo closes the loop from the last point to the first.
    // The sum is twice the area long: (0,0,0), (1,0,0), (1,1,0) gives n = (0,0,1) for an area of
    // 0.5.
    for (int i = 0; i < count; ++i) {
        const Vec3& a = world[i];
        const Vec3& b = world[(i + 1) % count];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    // n follows cross(b - a, c - a) of the order given. Seen from where that vector points, the
    // order runs clockwise on screen in our left-handed view, which is the GPU's front side.
    if (n.SqrLength() < 1e-14f) {
        return;  // degenerate
    }
    bool flip = Dot(n, outward) < 0.0f;
    if (flip) {
        n = -n;
    }
    n = n.Normalized();
    // Taken before the points are added, so the indices below address this face's own vertices.
    uint32_t base = static_cast<uint32_t>(vertices_.size());
    uint32_t rgba = render::PackRgba8(color);
    for (int i = 0; i < count; ++i) {
        // Reversing the order turns the winding to match the negated normal: four points are
        // stored as 3, 2, 1, 0.
        int k = flip ? count - 1 - i : i;
        vertices_.push_back({world[k], n, rgba});
    }
    // A fan from the first point, which is why faces must be convex: four points give (0,1,2) and
    // (0,2,3).
    for (int i = 1; i + 1 < count; ++i) {
        indices_.push_back(base);
        indices_.push_back(base + static_cast<uint32_t>(i));
        indices_.push_back(base + static_cast<uint32_t>(i + 1));
    }
}

void MeshBuilder::Hexahedron(const Vec3 c[8], const Color& sides, const Color& top) {
    Vec3 mid{};
    for (int i = 0; i < 8; ++i) {
        mid += c[i];
    }
    mid = mid / 8.0f;
    // The four indices must go round the edge of the face, but either direction will do: the line
    // from the solid's middle to the face's centre tells Face which side is out.
    auto face = [&](int a, int b, int d, int e, const Color& col) {
        Vec3 center = (c[a] + c[b] + c[d] + c[e]) * 0.25f;
        Face({c[a], c[b], c[d], c[e]}, col, center - mid);
    };
    face(0, 1, 2, 3, sides);  // bottom
    face(4, 5, 6, 7, top);
    face(0, 1, 5, 4, sides);
    face(1, 2, 6, 5, sides);
    face(2, 3, 7, 6, sides);
    face(3, 0, 4, 7, sides);
}

void MeshBuilder::Box(Vec3 center, Vec3 size, const Color& color) {
    Box(center, size, color, color);
}

void MeshBuilder::Box(Vec3 center, Vec3 size, const Color& sides, const Color& top) {
    TaperedBox(center, size, {size.x, size.z}, 0.0f, sides, top);
}

// With size (2, 1, 4), topSize (2, 2) and topShift 1 the top runs from z = 0 to 2 over a base from
// -2 to 2: upright at +z, sloping at -z. Bottom and top edges stay parallel, so each side remains
// planar.
void MeshBuilder::TaperedBox(Vec3 center, Vec3 size, Vec2 topSize, float topShift,
                             const Color& sides, const Color& top) {
    float hx = size.x * 0.5f, hy = size.y * 0.5f, hz = size.z * 0.5f;
    float tx = topSize.x * 0.5f, tz = topSize.y * 0.5f;
    const Vec3 c[8] = {
        center + Vec3{-hx, -hy, -hz},
        center + Vec3{hx, -hy, -hz},
        center + Vec3{hx, -hy, hz},
        center + Vec3{-hx, -hy, hz},
        center + Vec3{-tx, hy, -tz + topShift},
        center + Vec3{tx, hy, -tz + topShift},
        center + Vec3{tx, hy, tz + topShift},
        center + Vec3{-tx, hy, tz + topShift},
    };
    Hexahedron(c, sides, top);
}

void MeshBuilder::Cylinder(Vec3 center, Axis axis, float radius, float length, int segments,
                           const Color& side, const Color& caps) {
    ARENA_ASSERT(segments >= 3 && segments <= 64, "MeshBuilder::Cylinder: 3 to 64 segments");
    auto point = [&](int i, float along) {
        // The half step puts flat sides, not corners, on the axes when there are four segments:
        // the corners fall at 45, 135, 225 and 315 degrees.
        float a = 2.0f * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(segments);
        float u = Cos(a) * radius, v = Sin(a) * radius;
        switch (axis) {
            case Axis::X:
                return center + Vec3{along, u, v};
            case Axis::Y:
                return center + Vec3{u, along, v};
            case Axis::Z:
            default:
                return center + Vec3{u, v, along};
        }
    };
    Vec3 dir = axis == Axis::X ? Vec3::Right() : (axis == Axis::Y ? Vec3::Up() : Vec3::Forward());
    float h = length * 0.5f;
    Vec3 capA[64], capB[64];
    for (int i = 0; i < segments; ++i) {
        int j = (i + 1) % segments;
        Vec3 a0 = point(i, -h), a1 = point(j, -h), b0 = point(i, h), b1 = point(j, h);
        Vec3 mid = (a0 + a1) * 0.5f - center;
        // Removing the part along the axis leaves the purely radial direction, which is outward
        // for this side.
        Face({a0, a1, b1, b0}, side, mid - dir * Dot(mid, dir));
        capA[i] = a0;
        capB[i] = b0;
    }
    Face(capA, segments, caps, -dir);
    Face(capB, segments, caps, dir);
}

void MeshBuilder::Cone(Vec3 baseCenter, float radius, Vec3 apex, int segments, const Color& color) {
    ARENA_ASSERT(segments >= 3 && segments <= 64, "MeshBuilder::Cone: 3 to 64 segments");
    Vec3 axis = (apex - baseCenter).Normalized();
    // An axis close to vertical has almost no cross product with Up, so Right takes over there.
    Vec3 side = std::fabs(axis.y) < 0.9f ? Cross(axis, Vec3::Up()).Normalized()
                                         : Cross(axis, Vec3::Right()).Normalized();
    Vec3 other = Cross(axis, side);
    Vec3 ring[64];
    for (int i = 0; i < segments; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
        ring[i] = baseCenter + (side * Cos(a) + other * Sin(a)) * radius;
    }
    Vec3 mid = (baseCenter + apex) * 0.5f;
    for (int i = 0; i < segments; ++i) {
        Vec3 a = ring[i], b = ring[(i + 1) % segments];
        // The triangle's centre is at a third of the height and `mid` at half, so the difference
        // leans back towards the base, but its radial part outweighs that for any height and
        // radius.
        Face({a, b, apex}, color, (a + b + apex) / 3.0f - mid);
    }
    Face(ring, segments, color, -axis);
}

render::MeshRef MeshBuilder::Build() const {
    return std::make_shared<render::Mesh>(vertices_, indices_);
}

}  // namespace arena::content

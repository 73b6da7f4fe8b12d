/*
 * Tests spheres and oriented boxes for overlap and contact, and computes the axis-aligned bounds
 * of a rotated box. The box tests bring the sphere's centre into the box's own axes, where the
 * nearest point is a clamp per axis; a contact normal is then rotated back to world space. Misses
 * are decided on squared distances, before a square root is taken.
 */
#include "platform/physics/geometry.h"

#include <cmath>

namespace arena::physics {

namespace {

// The point of a box nearest to `local`, both in the box's own axes.
Vec3 ClampToBox(Vec3 local, Vec3 half) {
    return {Clamp(local.x, -half.x, half.x), Clamp(local.y, -half.y, half.y),
            Clamp(local.z, -half.z, half.z)};
}

}  // namespace

Bounds BoxShape::WorldBounds() const {
    Vec3 ax = rotation * Vec3(halfExtents.x, 0, 0);
    Vec3 ay = rotation * Vec3(0, halfExtents.y, 0);
    Vec3 az = rotation * Vec3(0, 0, halfExtents.z);
    // Each world extent adds up the absolute shares of the three rotated half edges. A box with
    // half extents 1 turned 45 degrees about y reaches 0.707 + 0.707 = 1.414 along x.
    Vec3 e{std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
           std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
           std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
    return Bounds::FromCenterExtents(center, e);
}

bool Overlaps(const SphereShape& a, const SphereShape& b) {
    float r = a.radius + b.radius;
    return (a.center - b.center).SqrLength() < r * r;
}

bool Overlaps(const SphereShape& s, const BoxShape& b) {
    Vec3 local = b.rotation.Inverse() * (s.center - b.center);
    // A centre inside the box clamps to itself, so d is zero and a sphere with a non-zero radius
    // overlaps.
    Vec3 d = local - ClampToBox(local, b.halfExtents);
    return d.SqrLength() < s.radius * s.radius;
}

bool SphereContact(const SphereShape& s, const SphereShape& other, Contact& out) {
    Vec3 d = s.center - other.center;
    float r = s.radius + other.radius;
    float sq = d.SqrLength();
    if (sq >= r * r) {
        return false;
    }
    float dist = std::sqrt(sq);
    // Concentric spheres: any direction will do; a fixed one keeps runs repeatable.
    out.normal = dist > 1e-6f ? d / dist : Vec3::Right();
    out.depth = r - dist;
    return true;
}

bool SphereContact(const SphereShape& s, const BoxShape& box, Contact& out) {
    Vec3 local = box.rotation.Inverse() * (s.center - box.center);
    const Vec3 h = box.halfExtents;
    Vec3 nearest = ClampToBox(local, h);
    Vec3 d = local - nearest;
    float sq = d.SqrLength();
    if (sq > 1e-12f) {
        if (sq >= s.radius * s.radius) {
            return false;
        }
        float dist = std::sqrt(sq);
        out.normal = box.rotation * (d / dist);
        out.depth = s.radius - dist;
        return true;
    }
    // The centre is inside the box: leave through the nearest face.
    float px = h.x - std::fabs(local.x);
    float py = h.y - std::fabs(local.y);
    float pz = h.z - std::fabs(local.z);
    Vec3 n;
    float depth;
    // The smallest distance to a face wins; ties go to x first, then to z.
    if (px <= py && px <= pz) {
        n = {local.x < 0 ? -1.0f : 1.0f, 0, 0};
        depth = px;
    } else if (pz <= py) {
        n = {0, 0, local.z < 0 ? -1.0f : 1.0f};
        depth = pz;
    } else {
        n = {0, local.y < 0 ? -1.0f : 1.0f, 0};
        depth = py;
    }
    out.normal = box.rotation * n;
    // The centre first travels to the face and then a full radius beyond it: 0.2 from the face
    // with radius 0.5 gives a depth of 0.7.
    out.depth = depth + s.radius;
    return true;
}

}  // namespace arena::physics

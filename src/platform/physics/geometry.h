#pragma once

// World-space shapes of the physics layer and the exact tests between them: overlap of two
// shapes, and the contact that pushes a sphere out of a solid.

#include "platform/core/math.h"

namespace arena::physics {

// Axis-aligned box given by its corners.
struct Bounds {
    Vec3 min{};
    Vec3 max{};

    static Bounds FromCenterExtents(Vec3 center, Vec3 extents) {
        return {center - extents, center + extents};
    }
    Vec3 Center() const { return (min + max) * 0.5f; }
    // Half the size on each axis.
    Vec3 Extents() const { return (max - min) * 0.5f; }
    Vec3 Size() const { return max - min; }
    // Touching boxes count as intersecting.
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
    Bounds Union(const Bounds& o) const {
        return {{std::min(min.x, o.min.x), std::min(min.y, o.min.y), std::min(min.z, o.min.z)},
                {std::max(max.x, o.max.x), std::max(max.y, o.max.y), std::max(max.z, o.max.z)}};
    }
    Bounds Translated(Vec3 d) const { return {min + d, max + d}; }
    bool operator==(const Bounds&) const = default;
};

struct SphereShape {
    Vec3 center{};
    float radius = 0;

    Bounds WorldBounds() const { return Bounds::FromCenterExtents(center, Vec3(radius)); }
    bool operator==(const SphereShape&) const = default;
};

// An oriented box: centre, rotation and half the size along its own axes.
struct BoxShape {
    Vec3 center{};
    Quat rotation{};
    Vec3 halfExtents{};

    Bounds WorldBounds() const;
    bool operator==(const BoxShape&) const = default;
};

// Direction and depth that move a sphere out of a solid: the normal points from the solid
// towards the sphere; depth > 0 while they overlap.
struct Contact {
    Vec3 normal{};
    float depth = 0;
};

// Strict overlap: shapes that only touch do not overlap.
bool Overlaps(const SphereShape& a, const SphereShape& b);
bool Overlaps(const SphereShape& s, const BoxShape& b);

// False when the sphere is clear of the other shape.
bool SphereContact(const SphereShape& s, const SphereShape& other, Contact& out);
bool SphereContact(const SphereShape& s, const BoxShape& box, Contact& out);

}  // namespace arena::physics

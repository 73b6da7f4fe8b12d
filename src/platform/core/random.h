#pragma once

#include <cstdint>

#include "platform/core/math.h"

namespace arena {

// Seeded pseudo-random source (PCG32) with the same sequence on every platform.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }

    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Integer in [min, max): max excluded; returns min when max <= min.
    int Range(int min, int max);
    // Float in [min, max]: both ends included.
    float Range(float min, float max);
    // Float in [0, 1].
    float Value();
    // Uniform random rotation.
    Quat Rotation();
    // Point inside the unit circle (x, y).
    Vec2 InsideUnitCircle();
    // Point inside the unit sphere.
    Vec3 InsideUnitSphere();
    // Direction on the unit sphere.
    Vec3 OnUnitSphere();

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace arena

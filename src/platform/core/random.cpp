#include "platform/core/random.h"

#include <algorithm>
#include <cmath>

namespace arena {

void Random::Seed(uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    NextU32();
}

uint32_t Random::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((~rot + 1u) & 31u));
}

int Random::Range(int min, int max) {
    if (max <= min) {
        return min;
    }
    auto span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Multiply-shift maps 32 random bits onto [0, span) without modulo bias worth noting.
    uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32u;
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r));
}

float Random::Value() {
    // 24 bits spread over [0, 1], both ends reachable.
    return static_cast<float>(NextU32() >> 8u) / static_cast<float>((1u << 24u) - 1u);
}

float Random::Range(float min, float max) {
    float r = min + (max - min) * Value();
    // Rounding can carry the sum a float step past an end; the range includes both ends only.
    return min <= max ? std::clamp(r, min, max) : std::clamp(r, max, min);
}

Quat Random::Rotation() {
    // Shoemake's uniform quaternion.
    float u1 = Value();
    float u2 = Value() * 2.0f * kPi;
    float u3 = Value() * 2.0f * kPi;
    float a = std::sqrt(1.0f - u1);
    float b = std::sqrt(u1);
    return Quat{a * Sin(u2), a * Cos(u2), b * Sin(u3), b * Cos(u3)}.Normalized();
}

Vec2 Random::InsideUnitCircle() {
    float angle = Value() * 2.0f * kPi;
    float radius = std::sqrt(Value());
    return {Cos(angle) * radius, Sin(angle) * radius};
}

Vec3 Random::OnUnitSphere() {
    float z = Range(-1.0f, 1.0f);
    float angle = Value() * 2.0f * kPi;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * Cos(angle), r * Sin(angle), z};
}

Vec3 Random::InsideUnitSphere() {
    // Two draws in order: the operands of * may be evaluated in either order, and the
    // compilers of the two builds choose differently.
    const Vec3 direction = OnUnitSphere();
    return direction * Cbrt(Value());
}

}  // namespace arena

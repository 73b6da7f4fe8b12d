#pragma once

// Colours as straight (not premultiplied) floats 0..1, with packing to the 8-bit form the
// GPU reads. One type for the renderer, the UI and the game.

#include <cstdint>

#include "platform/core/math.h"

namespace arena {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // From 0xRRGGBB and an alpha 0..1.
    static constexpr Color Hex(uint32_t rgb, float alpha = 1.0f) {
        return {static_cast<float>((rgb >> 16) & 0xffu) / 255.0f,
                static_cast<float>((rgb >> 8) & 0xffu) / 255.0f,
                static_cast<float>(rgb & 0xffu) / 255.0f, alpha};
    }
    static constexpr Color FromVec4(Vec4 v) { return {v.x, v.y, v.z, v.w}; }
    constexpr Vec4 ToVec4() const { return {r, g, b, a}; }

    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Scales r, g and b; alpha stays.
    constexpr Color Scaled(float s) const { return {r * s, g * s, b * s, a}; }
    constexpr bool operator==(const Color&) const = default;
    // Bytes r, g, b, a from low to high; each channel clamped to 0..1 (NaN reads as 0).
    constexpr uint32_t Packed() const {
        auto byte = [](float v) {
            v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
            return static_cast<uint32_t>(v * 255.0f + 0.5f);
        };
        return byte(r) | (byte(g) << 8) | (byte(b) << 16) | (byte(a) << 24);
    }
};

constexpr Color LerpColor(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

constexpr uint32_t PackRgba8(const Color& c) {
    return c.Packed();
}

constexpr Color UnpackRgba8(uint32_t rgba) {
    return {static_cast<float>(rgba & 0xffu) / 255.0f,
            static_cast<float>((rgba >> 8) & 0xffu) / 255.0f,
            static_cast<float>((rgba >> 16) & 0xffu) / 255.0f,
            static_cast<float>((rgba >> 24) & 0xffu) / 255.0f};
}

}  // namespace arena

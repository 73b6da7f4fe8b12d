#pragma once

// Small value types of the UI toolkit: colours, rectangles and sprites.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/ui/painter.h"

namespace arena::ui {

using arena::Color;

// Axis-aligned rectangle; in screen space origin top-left, y down.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    static constexpr Rect FromMinMax(Vec2 min, Vec2 max) {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }
    constexpr Vec2 Min() const { return {x, y}; }
    constexpr Vec2 Max() const { return {x + width, y + height}; }
    constexpr Vec2 Size() const { return {width, height}; }
    constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The point at fractions (u, v) of the rectangle: (0, 0) top-left, (1, 1) bottom-right.
    constexpr Vec2 PointAt(Vec2 f) const { return {x + width * f.x, y + height * f.y}; }
    // Edges included at the top-left, excluded at the bottom-right.
    constexpr bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    constexpr bool operator==(const Rect&) const = default;
};

// Pixels held on the CPU for a sprite; the UI system uploads them to the painter on first use.
struct SpriteImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

// A picture to show in an Image: CPU pixels, or a texture the painter already holds, with the
// part of it to show. Compares equal when it shows the same picture. An empty sprite draws
// as plain colour.
struct Sprite {
    std::shared_ptr<const SpriteImage> image;
    TextureHandle texture = 0;  // used when `image` is null; 0 is plain white
    Rect uv{0, 0, 1, 1};        // texture coordinates, (0, 0) top-left

    static Sprite FromImage(std::shared_ptr<const SpriteImage> image, Rect uv = {0, 0, 1, 1}) {
        return Sprite{std::move(image), 0, uv};
    }
    static Sprite FromTexture(TextureHandle texture, Rect uv = {0, 0, 1, 1}) {
        return Sprite{nullptr, texture, uv};
    }
    bool IsEmpty() const { return image == nullptr && texture == 0; }
    bool operator==(const Sprite&) const = default;
};

}  // namespace arena::ui

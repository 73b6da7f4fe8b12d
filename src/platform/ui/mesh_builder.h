#pragma once

// Builds the triangles of a draw list in screen pixels: convex shapes with soft (antialiased)
// edges, rounded rectangles, rings, textured quads, each optionally cut by half-planes (the
// fill of a bar or a radial gauge).

#include <span>
#include <vector>

#include "platform/ui/painter.h"
#include "platform/ui/types.h"

namespace arena::ui {

struct MeshVertex {
    Vec2 position;
    Vec2 uv;
    Color color;
};

// Keeps the points p with Dot(normal, p) <= offset.
struct HalfPlane {
    Vec2 normal;
    float offset = 0;
};

// How a shape is painted: a texture mapped over a rectangle, and the cut that keeps part of it.
struct Paint {
    Color color = Color::White();
    TextureHandle texture = 0;
    Rect uvSource{};  // the screen rectangle the texture's `uv` spans
    Rect uv{0, 0, 1, 1};
    std::span<const HalfPlane> clip;
};

class MeshBuilder {
public:
    explicit MeshBuilder(DrawList& list) : list_(list) {}

    // Multiplies every colour emitted from now on.
    void SetTint(Color tint) { tint_ = tint; }
    Color Tint() const { return tint_; }

    // A convex polygon (either winding) with a soft edge `feather` pixels wide centred on its
    // outline (0: hard edge).
    void FillConvex(std::span<const Vec2> outline, const Paint& paint, float feather = 1.0f);
    // A band `width` pixels wide just inside a closed convex outline.
    void StrokeConvex(std::span<const Vec2> outline, float width, const Paint& paint,
                      float feather = 1.0f);
    // A rectangle with rounded corners (radius clamped to half the shorter side).
    void FillRoundedRect(const Rect& rect, float radius, const Paint& paint, float feather = 1.0f);
    void StrokeRoundedRect(const Rect& rect, float radius, float width, const Paint& paint,
                           float feather = 1.0f);
    // A plain textured quad with per-rectangle uv, no soft edge (text glyphs); with `clip`,
    // only its part inside that rectangle.
    void AddQuad(const Rect& rect, const Rect& uv, Color color, TextureHandle texture,
                 const Rect* clip = nullptr);

    // The outline of a rounded rectangle, clockwise on screen.
    static void RoundedRectOutline(const Rect& rect, float radius, std::vector<Vec2>& out);

private:
    void UseTexture(TextureHandle texture);
    // Deduplicates the outline into outline_ and finds each vertex's offset direction, scaled
    // so that a distance d along it moves the edges d pixels (miter_). False if degenerate.
    bool PrepareOutline(std::span<const Vec2> outline);
    // PrepareOutline of a rounded rectangle's outline; the one prepared last is kept, so a
    // fill and a stroke of the same rectangle (a disc and its rim) work it out once.
    bool PrepareRoundedRect(const Rect& rect, float radius);
    // The fill and the stroke of the prepared outline.
    void FillPrepared(const Paint& paint, float feather);
    void StrokePrepared(float width, const Paint& paint, float feather);
    // Rings of the outline at `offsets` (pixels outwards) with `alphas`, joined by strips;
    // with `fillInner` the last ring is filled too.
    void EmitRings(std::span<const float> offsets, std::span<const float> alphas, bool fillInner,
                   const Paint& paint);
    // Emits one convex polygon of vertices cut by half-planes (the slow path for fills).
    void EmitConvex(std::span<const MeshVertex> poly, std::span<const HalfPlane> clip);
    MeshVertex Vertex(Vec2 p, const Paint& paint, float alpha) const;
    Vec2 Uv(Vec2 p, const Paint& paint) const;

    DrawList& list_;
    Color tint_ = Color::White();
    std::vector<Vec2> outline_, normals_, miter_, rounded_;
    // What outline_ and miter_ hold when they are a rounded rectangle's.
    struct {
        Rect rect;
        float radius = 0;
        bool valid = false;
        bool prepared = false;  // PrepareOutline's answer
    } roundedMemo_;
    std::vector<MeshVertex> poly_, clipA_, clipB_;
};

}  // namespace arena::ui

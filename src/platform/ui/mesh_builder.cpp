/*
 * Turns convex outlines, rounded rectangles and upright quads into indexed triangles appended to a
 * draw list. A shape first goes through PrepareOutline, which leaves clean points in outline_ and
 * offset directions in miter_; FillPrepared or StrokePrepared then chooses ring offsets and
 * alphas, and EmitRings writes the triangles, directly or through the half-plane clipper.
 * UseTexture has to run before anything is emitted, because the emitters add their index counts to
 * the last command. The scratch vectors are shared between calls, so one shape must be finished
 * before the next is prepared.
 */
#include "platform/ui/mesh_builder.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace arena::ui {

namespace {

// Summed over the edges of a closed outline this gives twice its signed area, positive when the
// points run clockwise on screen (y down).
float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Position, uv and colour move together, so a cut edge keeps the texture mapping and the soft
// edge's alpha.
MeshVertex Lerp(const MeshVertex& a, const MeshVertex& b, float t) {
    return {a.position + (b.position - a.position) * t, a.uv + (b.uv - a.uv) * t,
            Color{LerpF(a.color.r, b.color.r, t), LerpF(a.color.g, b.color.g, t),
                  LerpF(a.color.b, b.color.b, t), LerpF(a.color.a, b.color.a, t)}};
}

// The direction table has rows up to the maximum, and those below the minimum stay zero, so a step
// count must be clamped to this range before the lookup.
constexpr int kMinCornerSteps = 2, kMaxCornerSteps = 16;

// The unit directions from a corner's centre to the points of its arc, for every count of steps:
// a quarter turn each from the left, clockwise on screen (y down), `steps` + 1 of them per
// corner, found by turning a step at a time as the outline always has been.
const Vec2* CornerDirections(int steps) {
    using Table = std::array<std::array<Vec2, 4 * (kMaxCornerSteps + 1)>, kMaxCornerSteps + 1>;
    // Built once, on the first call; later calls only index it.
    static const Table table = [] {
        Table t{};
        const Vec2 starts[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        for (int n = kMinCornerSteps; n <= kMaxCornerSteps; ++n) {
            float step = kPi * 0.5f / static_cast<float>(n);
            float cs = Cos(step), sn = Sin(step);
            size_t k = 0;
            for (int c = 0; c < 4; ++c) {
                Vec2 d = starts[c];
                // Both ends of the quarter turn are stored, and each corner starts again from an
                // exact direction, so rounding in the turns does not carry over to the next
                // corner.
                for (int s = 0; s <= n; ++s) {
                    t[n][k++] = d;
                    d = {d.x * cs - d.y * sn, d.x * sn + d.y * cs};
                }
            }
        }
        return t;
    }();
    return table[steps].data();
}

}  // namespace

void MeshBuilder::RoundedRectOutline(const Rect& rect, float radius, std::vector<Vec2>& out) {
    out.clear();
    float r = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    Vec2 mn = rect.Min(), mx = rect.Max();
    // A corner this small is drawn square, in the same clockwise order from the top left.
    if (r < 0.5f) {
        out.insert(out.end(), {mn, {mx.x, mn.y}, mx, {mn.x, mx.y}});
        return;
    }
    // Chords stay within about half a pixel of the arc.
    int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(r) * 1.1f)), kMinCornerSteps,
                           kMaxCornerSteps);
    // The order matches the starting directions in the table (left, up, right, down); another
    // order would pair centres with the wrong arcs.
    const Vec2 centres[4] = {
        {mn.x + r, mn.y + r}, {mx.x - r, mn.y + r}, {mx.x - r, mx.y - r}, {mn.x + r, mx.y - r}};
    const Vec2* d = CornerDirections(steps);
    const auto perCorner = static_cast<size_t>(steps) + 1;
    // A radius of 24 gives ceil(4.9 * 1.1) = 6 steps, so 7 points a corner and 28 in all.
    out.resize(4 * perCorner);
    Vec2* p = out.data();
    for (const Vec2& centre : centres) {
        for (size_t s = 0; s < perCorner; ++s) {
            *p++ = centre + *d++ * r;
        }
    }
}

bool MeshBuilder::PrepareRoundedRect(const Rect& rect, float radius) {
    // Only an exact match of rectangle and radius counts. A failed preparation is remembered too.
    if (roundedMemo_.valid && roundedMemo_.rect == rect && roundedMemo_.radius == radius) {
        return roundedMemo_.prepared;
    }
    // The points go to rounded_ and not straight to outline_, which PrepareOutline clears while it
    // reads its input.
    RoundedRectOutline(rect, radius, rounded_);
    const bool prepared = PrepareOutline(rounded_);
    // Set after PrepareOutline, which invalidates the memo.
    roundedMemo_ = {rect, radius, true, prepared};
    return prepared;
}

bool MeshBuilder::PrepareOutline(std::span<const Vec2> in) {
    // outline_ and miter_ are about to be overwritten, so the memo would describe the wrong shape.
    roundedMemo_.valid = false;
    outline_.clear();
    for (Vec2 p : in) {
        // Points within 0.0001 pixel of the last one kept are skipped, since an edge without
        // length has no normal. They do occur: arcs meet in one point when the radius is half a
        // side.
        if (outline_.empty() || (p - outline_.back()).SqrLength() > 1e-8f) {
            outline_.push_back(p);
        }
    }
    // The outline is closed, so trailing points that repeat the first go as well.
    while (outline_.size() > 1 && (outline_.front() - outline_.back()).SqrLength() <= 1e-8f) {
        outline_.pop_back();
    }
    size_t n = outline_.size();
    if (n < 3) {
        return false;
    }
    float area2 = 0;
    for (size_t i = 0; i < n; ++i) {
        area2 += Cross(outline_[i], outline_[i + 1 < n ? i + 1 : 0]);
    }
    // Flips the normals to point outwards whichever way the outline winds.
    float side = area2 > 0 ? 1.0f : -1.0f;
    // The outward normal of each edge (from point i to the next), then at each point the
    // direction between the normals of the edges that meet there; two loops with no chain from
    // one point to the next.
    normals_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 e = (outline_[i + 1 < n ? i + 1 : 0] - outline_[i]).Normalized();
        normals_[i] = Vec2(e.y, -e.x) * side;
    }
    miter_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 prevNormal = normals_[i > 0 ? i - 1 : n - 1];
        Vec2 m = (prevNormal + normals_[i]).Normalized();
        // Opposite normals cancel and leave no direction between them, so the previous edge's
        // normal is used.
        if (m.SqrLength() < 1e-12f) {
            m = prevNormal;
        }
        // Dividing by the cosine lengthens the direction so that both edges move by the full
        // distance: at a right angle the dot is 0.707 and the length 1.414. The floor of 0.25
        // keeps a sharp point from shooting out further than four times the offset.
        miter_[i] = m / std::max(Dot(m, prevNormal), 0.25f);
    }
    return true;
}

// Points outside uvSource extrapolate, as the outer feather ring does: with x = 100, width = 50
// and uv 0 to 1, a point at 125 gets 0.5 and one at 99.5 gets -0.01. Without a source area every
// point takes the same uv corner.
Vec2 MeshBuilder::Uv(Vec2 p, const Paint& paint) const {
    if (paint.uvSource.width > 0 && paint.uvSource.height > 0) {
        return {paint.uv.x + (p.x - paint.uvSource.x) / paint.uvSource.width * paint.uv.width,
                paint.uv.y + (p.y - paint.uvSource.y) / paint.uvSource.height * paint.uv.height};
    }
    return {paint.uv.x, paint.uv.y};
}

// The tint is left out here because EmitConvex applies it; doing both would tint twice.
MeshVertex MeshBuilder::Vertex(Vec2 p, const Paint& paint, float alpha) const {
    Color c = paint.color;
    c.a *= alpha;
    return {p, Uv(p, paint), c};
}

// Only the last command is compared, so shapes sharing a texture join one command only when they
// are neighbours, and the painting order is kept.
void MeshBuilder::UseTexture(TextureHandle texture) {
    if (list_.commands.empty() || list_.commands.back().texture != texture) {
        list_.commands.push_back({texture, static_cast<uint32_t>(list_.indices.size()), 0});
    }
}

// Cuts the polygon by one plane after another, with clipA_ as input and clipB_ as output of each
// pass. A point on the plane counts as inside.
void MeshBuilder::EmitConvex(std::span<const MeshVertex> poly, std::span<const HalfPlane> clip) {
    clipA_.assign(poly.begin(), poly.end());
    for (const HalfPlane& plane : clip) {
        clipB_.clear();
        size_t n = clipA_.size();
        for (size_t i = 0; i < n; ++i) {
            const MeshVertex& a = clipA_[i];
            const MeshVertex& b = clipA_[i + 1 < n ? i + 1 : 0];
            float da = Dot(plane.normal, a.position) - plane.offset;
            float db = Dot(plane.normal, b.position) - plane.offset;
            if (da <= 0) {
                clipB_.push_back(a);
            }
            // The edge crosses the plane. With da = -3 and db = 1 the new vertex lies at t = 0.75;
            // the two distances differ here, so the division is never by zero.
            if ((da <= 0) != (db <= 0)) {
                clipB_.push_back(Lerp(a, b, da / (da - db)));
            }
        }
        clipA_.swap(clipB_);
        if (clipA_.size() < 3) {
            return;
        }
    }
    if (clipA_.size() < 3) {
        return;
    }
    auto base = static_cast<uint32_t>(list_.vertices.size());
    for (const MeshVertex& v : clipA_) {
        list_.vertices.push_back(
            {v.position.x, v.position.y, v.uv.x, v.uv.y, (v.color * tint_).Packed()});
    }
    // A fan from the first vertex is enough because cutting a convex polygon by half-planes leaves
    // it convex.
    for (uint32_t i = 1; i + 1 < clipA_.size(); ++i) {
        list_.indices.insert(list_.indices.end(), {base, base + i, base + i + 1});
    }
    list_.commands.back().indexCount += static_cast<uint32_t>(clipA_.size() - 2) * 3;
}

// Needs a successful PrepareOutline and a current command. Alphas pair with offsets by index, and
// each ring has one vertex per outline point, so strips join equal indices.
void MeshBuilder::EmitRings(std::span<const float> offsets, std::span<const float> alphas,
                            bool fillInner, const Paint& paint) {
    const size_t n = outline_.size();
    const size_t rings = offsets.size();
    auto at = [&](size_t ring, size_t i) { return outline_[i] + miter_[i] * offsets[ring]; };
    if (!paint.clip.empty()) {
        // Cut shapes go polygon by polygon through the clipper; each ring's vertices are made
        // once for the quads on both sides of them.
        poly_.resize(rings * n);
        for (size_t k = 0; k < rings; ++k) {
            for (size_t i = 0; i < n; ++i) {
                poly_[k * n + i] = Vertex(at(k, i), paint, alphas[k]);
            }
        }
        if (fillInner) {
            EmitConvex(std::span<const MeshVertex>(poly_).subspan((rings - 1) * n, n), paint.clip);
        }
        for (size_t k = 0; k + 1 < rings; ++k) {
            const MeshVertex* ring = poly_.data() + k * n;
            const MeshVertex* next = ring + n;
            for (size_t i = 0; i < n; ++i) {
                size_t j = i + 1 < n ? i + 1 : 0;
                const MeshVertex quad[4] = {ring[i], ring[j], next[j], next[i]};
                EmitConvex(quad, paint.clip);
            }
        }
        return;
    }
    const size_t firstVertex = list_.vertices.size();
    auto base = static_cast<uint32_t>(firstVertex);
    const Color c = paint.color * tint_;
    const bool mapped = paint.uvSource.width > 0 && paint.uvSource.height > 0;
    // The vertex pointer is taken after the resize, which may move the storage; the same holds for
    // the indices below.
    list_.vertices.resize(firstVertex + rings * n);
    UiVertex* vertex = list_.vertices.data() + firstVertex;
    for (size_t k = 0; k < rings; ++k) {
        // Alpha is constant along a ring, so its colour is packed once.
        uint32_t packed = c.WithAlpha(c.a * alphas[k]).Packed();
        for (size_t i = 0; i < n; ++i) {
            Vec2 p = at(k, i);
            Vec2 uv = mapped ? Uv(p, paint) : Vec2{paint.uv.x, paint.uv.y};
            *vertex++ = {p.x, p.y, uv.x, uv.y, packed};
        }
    }
    const auto un = static_cast<uint32_t>(n);
    // Six indices per quad and three per fan triangle: a soft fill of 28 points has two rings, so
    // 28 * 6 + 26 * 3 = 246.
    const size_t count = (rings - 1) * n * 6 + (fillInner ? (n - 2) * 3 : 0);
    const size_t before = list_.indices.size();
    list_.indices.resize(before + count);
    uint32_t* index = list_.indices.data() + before;
    for (uint32_t k = 0; k + 1 < rings; ++k) {
        uint32_t r0 = base + k * un, r1 = r0 + un;
        for (uint32_t i = 0; i < un; ++i) {
            uint32_t j = i + 1 < un ? i + 1 : 0;
            index[0] = r0 + i;
            index[1] = r0 + j;
            index[2] = r1 + j;
            index[3] = r0 + i;
            index[4] = r1 + j;
            index[5] = r1 + i;
            index += 6;
        }
    }
    if (fillInner) {
        uint32_t last = base + static_cast<uint32_t>(rings - 1) * un;
        for (uint32_t i = 1; i + 1 < un; ++i) {
            index[0] = last;
            index[1] = last + i;
            index[2] = last + i + 1;
            index += 3;
        }
    }
    list_.commands.back().indexCount += static_cast<uint32_t>(count);
}

void MeshBuilder::FillConvex(std::span<const Vec2> outline, const Paint& paint, float feather) {
    // Invisible shapes leave before PrepareOutline, so they keep the memo intact.
    if (paint.color.a * tint_.a <= 0.0f || !PrepareOutline(outline)) {
        return;
    }
    FillPrepared(paint, feather);
}

void MeshBuilder::FillPrepared(const Paint& paint, float feather) {
    UseTexture(paint.texture);
    if (feather <= 0) {
        const float offsets[1] = {0};
        const float alphas[1] = {1};
        EmitRings(offsets, alphas, true, paint);
        return;
    }
    // With a feather of 1, alpha rises from 0 half a pixel outside the outline to 1 half a pixel
    // inside. The inner ring must come last, as that is the one filled.
    const float offsets[2] = {feather * 0.5f, -feather * 0.5f};
    const float alphas[2] = {0, 1};
    EmitRings(offsets, alphas, true, paint);
}

void MeshBuilder::StrokeConvex(std::span<const Vec2> outline, float width, const Paint& paint,
                               float feather) {
    if (paint.color.a * tint_.a <= 0.0f || width <= 0 || !PrepareOutline(outline)) {
        return;
    }
    StrokePrepared(width, paint, feather);
}

void MeshBuilder::StrokePrepared(float width, const Paint& paint, float feather) {
    UseTexture(paint.texture);
    feather = std::max(feather, 0.0f);
    // For width 4 and feather 1 the rings lie at 0.5, -0.5, -3.5 and -4.5 with alphas 0, 1, 1, 0.
    float inner1 = -feather * 0.5f, inner2 = -(width - feather * 0.5f);
    float alpha = 1;
    // A band thinner than its feather has no solid middle, so the inner rings meet at its centre
    // and the alpha drops instead: width 0.25 at feather 1 peaks at 0.25.
    if (width < feather) {
        inner1 = inner2 = -width * 0.5f;
        alpha = width / feather;
    }
    // Without a feather the outer rings coincide with the inner ones, and the strips between them
    // have no area.
    const float edge = feather > 0 ? 0.0f : alpha;
    const float offsets[4] = {feather * 0.5f, inner1, inner2, -(width + feather * 0.5f)};
    const float alphas[4] = {edge, alpha, alpha, edge};
    EmitRings(offsets, alphas, false, paint);
}

void MeshBuilder::FillRoundedRect(const Rect& rect, float radius, const Paint& paint,
                                  float feather) {
    if (rect.width <= 0 || rect.height <= 0 || paint.color.a * tint_.a <= 0.0f ||
        !PrepareRoundedRect(rect, radius)) {
        return;
    }
    FillPrepared(paint, feather);
}

void MeshBuilder::StrokeRoundedRect(const Rect& rect, float radius, float width, const Paint& paint,
                                    float feather) {
    if (rect.width <= 0 || rect.height <= 0 || paint.color.a * tint_.a <= 0.0f || width <= 0 ||
        !PrepareRoundedRect(rect, radius)) {
        return;
    }
    StrokePrepared(width, paint, feather);
}

void MeshBuilder::AddQuad(const Rect& rectIn, const Rect& uvIn, Color color, TextureHandle texture,
                          const Rect* clip) {
    if (color.a * tint_.a <= 0.0f || rectIn.width <= 0 || rectIn.height <= 0) {
        return;
    }
    Rect rect = rectIn;
    Rect uv = uvIn;
    if (clip != nullptr) {
        Vec2 mn{std::max(rect.x, clip->x), std::max(rect.y, clip->y)};
        Vec2 mx{std::min(rect.x + rect.width, clip->x + clip->width),
                std::min(rect.y + rect.height, clip->y + clip->height)};
        // Rectangles that merely touch have no common area and draw nothing.
        if (mx.x <= mn.x || mx.y <= mn.y) {
            return;
        }
        Rect cut = Rect::FromMinMax(mn, mx);
        // The uv is cut in proportion: a quad 20 pixels wide spanning 0.1 of the texture has su =
        // 0.005, so losing 4 pixels on the left moves u by 0.02.
        float su = uvIn.width / rectIn.width, sv = uvIn.height / rectIn.height;
        uv = {uvIn.x + (cut.x - rectIn.x) * su, uvIn.y + (cut.y - rectIn.y) * sv, cut.width * su,
              cut.height * sv};
        rect = cut;
    }
    // Comes after the clip test, so a quad that is cut away starts no command.
    UseTexture(texture);
    auto base = static_cast<uint32_t>(list_.vertices.size());
    uint32_t c = (color * tint_).Packed();
    list_.vertices.push_back({rect.x, rect.y, uv.x, uv.y, c});
    list_.vertices.push_back({rect.x + rect.width, rect.y, uv.x + uv.width, uv.y, c});
    list_.vertices.push_back(
        {rect.x + rect.width, rect.y + rect.height, uv.x + uv.width, uv.y + uv.height, c});
    list_.vertices.push_back({rect.x, rect.y + rect.height, uv.x, uv.y + uv.height, c});
    list_.indices.insert(list_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    list_.commands.back().indexCount += 6;
}

}  // namespace arena::ui

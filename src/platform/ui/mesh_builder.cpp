#include "platform/ui/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace arena::ui {

namespace {

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

void Dedupe(std::span<const Vec2> in, std::vector<Vec2>& out) {
    out.clear();
    for (Vec2 p : in) {
        if (out.empty() || (p - out.back()).SqrLength() > 1e-8f) {
            out.push_back(p);
        }
    }
    while (out.size() > 1 && (out.front() - out.back()).SqrLength() <= 1e-8f) {
        out.pop_back();
    }
}

MeshVertex Lerp(const MeshVertex& a, const MeshVertex& b, float t) {
    return {a.position + (b.position - a.position) * t, a.uv + (b.uv - a.uv) * t,
            Color{LerpF(a.color.r, b.color.r, t), LerpF(a.color.g, b.color.g, t),
                  LerpF(a.color.b, b.color.b, t), LerpF(a.color.a, b.color.a, t)}};
}

}  // namespace

uint32_t Color::Packed() const {
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(Clamp01(std::isnan(v) ? 0.0f : v) * 255.0f));
    };
    return byte(r) | (byte(g) << 8) | (byte(b) << 16) | (byte(a) << 24);
}

void OffsetConvex(std::span<const Vec2> outline, float distance, std::vector<Vec2>& out) {
    std::vector<Vec2> pts;
    Dedupe(outline, pts);
    out.clear();
    size_t n = pts.size();
    if (n < 3) {
        out = pts;
        return;
    }
    float area2 = 0;
    for (size_t i = 0; i < n; ++i) {
        area2 += Cross(pts[i], pts[(i + 1) % n]);
    }
    float side = area2 > 0 ? 1.0f : -1.0f;
    auto normal = [&](Vec2 a, Vec2 b) {
        Vec2 e = (b - a).Normalized();
        return Vec2(e.y, -e.x) * side;
    };
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
        Vec2 n0 = normal(prev, cur), n1 = normal(cur, next);
        Vec2 m = (n0 + n1).Normalized();
        if (m.SqrLength() < 1e-12f) {
            m = n0;
        }
        float cosHalf = std::max(Dot(m, n0), 0.25f);
        out.push_back(cur + m * (distance / cosHalf));
    }
}

void MeshBuilder::RoundedRectOutline(const Rect& rect, float radius, std::vector<Vec2>& out) {
    out.clear();
    float r = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    Vec2 mn = rect.Min(), mx = rect.Max();
    if (r < 0.5f) {
        out.insert(out.end(), {mn, {mx.x, mn.y}, mx, {mn.x, mx.y}});
        return;
    }
    int steps = std::clamp(static_cast<int>(std::ceil(r / 3.0f)) + 2, 3, 16);
    const Vec2 centres[4] = {
        {mn.x + r, mn.y + r}, {mx.x - r, mn.y + r}, {mx.x - r, mx.y - r}, {mn.x + r, mx.y - r}};
    for (int c = 0; c < 4; ++c) {
        float start = kPi + static_cast<float>(c) * kPi * 0.5f;
        for (int s = 0; s <= steps; ++s) {
            float a = start + static_cast<float>(s) / static_cast<float>(steps) * kPi * 0.5f;
            out.push_back(centres[c] + Vec2(std::cos(a), std::sin(a)) * r);
        }
    }
}

MeshVertex MeshBuilder::Vertex(Vec2 p, const Paint& paint, float alpha) const {
    Vec2 uv{paint.uv.x, paint.uv.y};
    if (paint.uvSource.width > 0 && paint.uvSource.height > 0) {
        Vec2 f{(p.x - paint.uvSource.x) / paint.uvSource.width,
               (p.y - paint.uvSource.y) / paint.uvSource.height};
        uv = {paint.uv.x + f.x * paint.uv.width, paint.uv.y + f.y * paint.uv.height};
    }
    Color c = paint.color;
    c.a *= alpha;
    return {p, uv, c};
}

void MeshBuilder::UseTexture(TextureHandle texture) {
    if (list_.commands.empty() || list_.commands.back().texture != texture) {
        list_.commands.push_back({texture, static_cast<uint32_t>(list_.indices.size()), 0});
    }
}

void MeshBuilder::EmitConvex(std::vector<MeshVertex> poly, std::span<const HalfPlane> clip) {
    std::vector<MeshVertex> next;
    for (const HalfPlane& plane : clip) {
        next.clear();
        size_t n = poly.size();
        for (size_t i = 0; i < n; ++i) {
            const MeshVertex& a = poly[i];
            const MeshVertex& b = poly[(i + 1) % n];
            float da = Dot(plane.normal, a.position) - plane.offset;
            float db = Dot(plane.normal, b.position) - plane.offset;
            if (da <= 0) {
                next.push_back(a);
            }
            if ((da <= 0) != (db <= 0)) {
                next.push_back(Lerp(a, b, da / (da - db)));
            }
        }
        poly.swap(next);
        if (poly.size() < 3) {
            return;
        }
    }
    if (poly.size() < 3) {
        return;
    }
    auto base = static_cast<uint32_t>(list_.vertices.size());
    for (const MeshVertex& v : poly) {
        list_.vertices.push_back(
            {v.position.x, v.position.y, v.uv.x, v.uv.y, (v.color * tint_).Packed()});
    }
    for (uint32_t i = 1; i + 1 < poly.size(); ++i) {
        list_.indices.insert(list_.indices.end(), {base, base + i, base + i + 1});
    }
    list_.commands.back().indexCount += static_cast<uint32_t>(poly.size() - 2) * 3;
}

void MeshBuilder::FillConvex(std::span<const Vec2> outline, const Paint& paint, float feather) {
    if (paint.color.a * tint_.a <= 0.0f) {
        return;
    }
    UseTexture(paint.texture);
    if (feather <= 0) {
        Dedupe(outline, scratchA_);
        std::vector<MeshVertex> poly;
        for (Vec2 p : scratchA_) {
            poly.push_back(Vertex(p, paint, 1));
        }
        EmitConvex(std::move(poly), paint.clip);
        return;
    }
    OffsetConvex(outline, -feather * 0.5f, scratchA_);
    OffsetConvex(outline, feather * 0.5f, scratchB_);
    const std::vector<Vec2>& inner = scratchA_;
    const std::vector<Vec2>& outer = scratchB_;
    std::vector<MeshVertex> poly;
    for (Vec2 p : inner) {
        poly.push_back(Vertex(p, paint, 1));
    }
    EmitConvex(poly, paint.clip);
    size_t n = inner.size();
    for (size_t i = 0; i < n && n == outer.size(); ++i) {
        size_t j = (i + 1) % n;
        EmitConvex({Vertex(inner[i], paint, 1), Vertex(inner[j], paint, 1),
                    Vertex(outer[j], paint, 0), Vertex(outer[i], paint, 0)},
                   paint.clip);
    }
}

void MeshBuilder::StrokeConvex(std::span<const Vec2> outline, float width, const Paint& paint,
                               float feather) {
    if (paint.color.a * tint_.a <= 0.0f || width <= 0) {
        return;
    }
    UseTexture(paint.texture);
    feather = std::max(feather, 0.0f);
    // Contours from the outside in, with their alphas.
    float inner1 = -feather * 0.5f, inner2 = -(width - feather * 0.5f);
    float alpha = 1;
    if (width < feather) {
        inner1 = inner2 = -width * 0.5f;
        alpha = width / feather;
    }
    const float offsets[4] = {feather * 0.5f, inner1, inner2, -(width + feather * 0.5f)};
    const float alphas[4] = {feather > 0 ? 0.0f : alpha, alpha, alpha, feather > 0 ? 0.0f : alpha};
    std::vector<Vec2> rings[4];
    for (int k = 0; k < 4; ++k) {
        OffsetConvex(outline, offsets[k], rings[k]);
    }
    size_t n = rings[0].size();
    for (int k = 0; k < 3; ++k) {
        if (rings[k].size() != n || rings[k + 1].size() != n) {
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            EmitConvex(
                {Vertex(rings[k][i], paint, alphas[k]), Vertex(rings[k][j], paint, alphas[k]),
                 Vertex(rings[k + 1][j], paint, alphas[k + 1]),
                 Vertex(rings[k + 1][i], paint, alphas[k + 1])},
                paint.clip);
        }
    }
}

void MeshBuilder::FillRoundedRect(const Rect& rect, float radius, const Paint& paint,
                                  float feather) {
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
    std::vector<Vec2> outline;
    RoundedRectOutline(rect, radius, outline);
    FillConvex(outline, paint, feather);
}

void MeshBuilder::StrokeRoundedRect(const Rect& rect, float radius, float width, const Paint& paint,
                                    float feather) {
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
    std::vector<Vec2> outline;
    RoundedRectOutline(rect, radius, outline);
    StrokeConvex(outline, width, paint, feather);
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
        if (mx.x <= mn.x || mx.y <= mn.y) {
            return;
        }
        Rect cut = Rect::FromMinMax(mn, mx);
        float su = uvIn.width / rectIn.width, sv = uvIn.height / rectIn.height;
        uv = {uvIn.x + (cut.x - rectIn.x) * su, uvIn.y + (cut.y - rectIn.y) * sv, cut.width * su,
              cut.height * sv};
        rect = cut;
    }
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

#include "platform/ui/label.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/mesh_builder.h"

namespace arena::ui {

namespace {

struct Char {
    char32_t c;
    float size;
    bool runEnd;  // the last character of its run: no kerning with the next
};

struct Line {
    size_t begin = 0, end = 0;  // characters [begin, end) drawn on this line
    float width = 0;
    LineMetrics metrics;
};

}  // namespace

TextLayout LayoutText(Fonts& fonts, FontStyle style, const std::vector<TextRun>& runs, Vec2 box,
                      HAlign align, VAlign verticalAlign, bool wrap) {
    std::vector<Char> chars;
    for (const TextRun& run : runs) {
        size_t i = 0;
        while (i < run.text.size()) {
            chars.push_back({NextCodePoint(run.text, i), run.size, false});
        }
        if (!chars.empty()) {
            chars.back().runEnd = true;
        }
    }
    TextLayout out;
    if (chars.empty()) {
        return out;
    }
    auto advance = [&](size_t i) {
        if (chars[i].c == U'\n') {
            return 0.0f;
        }
        char32_t next = (i + 1 < chars.size() && !chars[i].runEnd) ? chars[i + 1].c : 0;
        return fonts.Advance(style, chars[i].c, next, chars[i].size);
    };
    auto metricsOf = [&](size_t begin, size_t end, float fallbackSize) {
        LineMetrics m{};
        bool any = false;
        for (size_t i = begin; i < end; ++i) {
            LineMetrics g = fonts.Metrics(style, chars[i].size);
            m.ascent = std::max(m.ascent, g.ascent);
            m.descent = std::max(m.descent, g.descent);
            m.lineHeight = std::max(m.lineHeight, g.lineHeight);
            any = true;
        }
        return any ? m : fonts.Metrics(style, fallbackSize);
    };
    auto widthOf = [&](size_t begin, size_t end) {
        while (end > begin && chars[end - 1].c == U' ') {
            --end;  // trailing spaces take no room
        }
        float w = 0;
        for (size_t i = begin; i < end; ++i) {
            w += advance(i);
        }
        return w;
    };

    std::vector<Line> lines;
    size_t start = 0;
    size_t lastSpace = SIZE_MAX;
    float x = 0;
    auto finish = [&](size_t end, size_t next) {
        Line line{start, end, widthOf(start, end), {}};
        line.metrics = metricsOf(start, end, chars[std::min(end, chars.size() - 1)].size);
        lines.push_back(line);
        start = next;
        lastSpace = SIZE_MAX;
        x = 0;
    };
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].c == U'\n') {
            finish(i, i + 1);
            continue;
        }
        float a = advance(i);
        if (wrap && chars[i].c != U' ' && x + a > box.x && i > start) {
            if (lastSpace != SIZE_MAX) {
                finish(lastSpace, lastSpace + 1);
            } else {
                finish(i, i);
            }
            for (size_t j = start; j < i; ++j) {
                x += advance(j);  // the part of the word carried over to the new line
            }
        }
        if (chars[i].c == U' ') {
            lastSpace = i;
        }
        x += a;
    }
    finish(chars.size(), chars.size());

    float total = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        total += l + 1 < lines.size() ? lines[l].metrics.lineHeight
                                      : lines[l].metrics.ascent + lines[l].metrics.descent;
    }
    float top = 0;
    if (verticalAlign == VAlign::Middle) {
        top = (box.y - total) * 0.5f;
    } else if (verticalAlign == VAlign::Bottom) {
        top = box.y - total;
    }
    float widest = 0;
    for (const Line& line : lines) {
        float baseline = top + line.metrics.ascent;
        float pen = 0;
        if (align == HAlign::Center) {
            pen = (box.x - line.width) * 0.5f;
        } else if (align == HAlign::Right) {
            pen = box.x - line.width;
        }
        for (size_t i = line.begin; i < line.end; ++i) {
            out.glyphs.push_back({chars[i].c, {pen, baseline}, chars[i].size});
            pen += advance(i);
        }
        widest = std::max(widest, line.width);
        top += line.metrics.lineHeight;
    }
    out.size = {widest, total};
    return out;
}

void DrawText(DrawContext& ctx, FontStyle style, const TextLayout& layout, Vec2 origin, Color color,
              const Rect* clip) {
    if (color.a <= 0) {
        return;
    }
    const float inv = 1.0f / static_cast<float>(ctx.fonts.AtlasSize());
    TextureHandle texture = ctx.textures.FontTexture();
    for (const PlacedGlyph& g : layout.glyphs) {
        if (g.character == U' ' || g.size <= 0) {
            continue;
        }
        const AtlasGlyph& a = ctx.fonts.Glyph(style, g.character, g.size);
        if (a.width == 0) {
            continue;
        }
        float k = g.size / a.rasterSize;
        float x = origin.x + g.pen.x + a.offsetX * k;
        float y = origin.y + g.pen.y + a.offsetY * k;
        if (std::abs(k - 1.0f) < 1e-3f) {
            x = std::round(x);  // drawn at the raster size: keep texels on pixels
            y = std::round(y);
        }
        Rect quad{x, y, static_cast<float>(a.width) * k, static_cast<float>(a.height) * k};
        Rect uv{static_cast<float>(a.x) * inv, static_cast<float>(a.y) * inv,
                static_cast<float>(a.width) * inv, static_cast<float>(a.height) * inv};
        ctx.mesh.AddQuad(quad, uv, color, texture, clip);
    }
}

Label::Label(const LabelDef& def) : Graphic(def.color), def_(def) {}

std::vector<TextRun> Label::Runs() const {
    if (def_.markup) {
        return ParseSizeMarkup(def_.text, def_.fontSize);
    }
    if (def_.text.empty()) {
        return {};
    }
    return {TextRun{def_.text, def_.fontSize}};
}

void Label::Fill(DrawContext& ctx, const Rect& screenRect) {
    std::vector<TextRun> runs = Runs();
    if (runs.empty()) {
        return;
    }
    float k = ctx.pixelsPerUnit;
    for (TextRun& run : runs) {
        run.size *= k;
    }
    TextLayout layout = LayoutText(ctx.fonts, def_.style, runs, screenRect.Size(), def_.align,
                                   def_.verticalAlign, def_.wrap);
    const Rect* clip = nullptr;
    Rect band{};
    if (def_.clip) {
        if (layout.size.x > screenRect.width && def_.align != HAlign::Left) {
            layout = LayoutText(ctx.fonts, def_.style, runs, screenRect.Size(), HAlign::Left,
                                def_.verticalAlign, def_.wrap);
        }
        // Only the sides cut: glyphs may reach above and below a tight box.
        band = {screenRect.x, screenRect.y - screenRect.height - layout.size.y, screenRect.width,
                3 * screenRect.height + 2 * layout.size.y};
        clip = &band;
    }
    Color color = GetColor();
    if (def_.shadowColor.a > 0) {
        Color shadow = def_.shadowColor;
        shadow.a *= color.a;
        DrawText(ctx, def_.style, layout, screenRect.Min() + def_.shadowOffset * k, shadow, clip);
    }
    DrawText(ctx, def_.style, layout, screenRect.Min(), color, clip);
}

}  // namespace arena::ui

#include "platform/ui/font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/base/assert.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace arena::ui {

namespace {

constexpr int kPadding = 1;  // empty pixels around each glyph, so filtering never bleeds

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ARENA_ASSERT(f != nullptr, ("cannot open font file " + path).c_str());
    uint8_t buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        data.insert(data.end(), buffer, buffer + n);
    }
    std::fclose(f);
    return data;
}

}  // namespace

struct Fonts::Face {
    std::vector<uint8_t> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;  // font units
    float emScale = 0;                         // pixels per font unit at a 1-pixel em
    std::unordered_map<char32_t, int> glyphIndex;
    std::unordered_map<int, int> advance;       // by glyph, font units
    std::unordered_map<uint64_t, int> kerning;  // by glyph pair, font units

    int Index(char32_t c) {
        auto it = glyphIndex.find(c);
        if (it != glyphIndex.end()) {
            return it->second;
        }
        int g = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
        glyphIndex.emplace(c, g);
        return g;
    }
};

Fonts::Fonts(int atlasSize) : atlasSize_(atlasSize) {
    ARENA_ASSERT(atlasSize >= 64, "the font atlas must be at least 64 pixels wide");
    atlas_.assign(static_cast<size_t>(atlasSize) * static_cast<size_t>(atlasSize), 0);
}

Fonts::~Fonts() = default;

void Fonts::SetPaths(const FontPaths& paths) {
    paths_ = paths;
    faces_[0].reset();
    faces_[1].reset();
    Clear();
}

Fonts::Face& Fonts::GetFace(FontStyle style) {
    auto& slot = faces_[static_cast<int>(style)];
    if (!slot) {
        const std::string& path = style == FontStyle::Bold ? paths_.bold : paths_.regular;
        auto face = std::make_unique<Face>();
        face->data = ReadFile(path);
        int ok = stbtt_InitFont(&face->info, face->data.data(),
                                stbtt_GetFontOffsetForIndex(face->data.data(), 0));
        ARENA_ASSERT(ok != 0, ("not a TrueType font: " + path).c_str());
        stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
        face->emScale = stbtt_ScaleForMappingEmToPixels(&face->info, 1.0f);
        slot = std::move(face);
    }
    return *slot;
}

float Fonts::RasterSize(float pixelSize) {
    float s = std::max(pixelSize, 1.0f);
    if (s <= 24) {
        return std::round(s);
    }
    if (s <= 64) {
        return std::round(s / 2) * 2;
    }
    return std::min(std::round(s / 4) * 4, 160.0f);
}

LineMetrics Fonts::Metrics(FontStyle style, float pixelSize) {
    Face& f = GetFace(style);
    float k = f.emScale * pixelSize;
    return {static_cast<float>(f.ascent) * k, static_cast<float>(-f.descent) * k,
            static_cast<float>(f.ascent - f.descent + f.lineGap) * k};
}

float Fonts::Advance(FontStyle style, char32_t c, char32_t next, float pixelSize) {
    Face& f = GetFace(style);
    int g = f.Index(c);
    auto it = f.advance.find(g);
    if (it == f.advance.end()) {
        int width = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&f.info, g, &width, &lsb);
        it = f.advance.emplace(g, width).first;
    }
    int advance = it->second;
    if (next != 0) {
        int h = f.Index(next);
        uint64_t pair =
            (static_cast<uint64_t>(static_cast<uint32_t>(g)) << 32) | static_cast<uint32_t>(h);
        auto k = f.kerning.find(pair);
        if (k == f.kerning.end()) {
            k = f.kerning.emplace(pair, stbtt_GetGlyphKernAdvance(&f.info, g, h)).first;
        }
        advance += k->second;
    }
    return static_cast<float>(advance) * f.emScale * pixelSize;
}

float Fonts::MeasureWidth(FontStyle style, std::string_view utf8, float pixelSize) {
    float w = 0;
    size_t i = 0;
    char32_t c = i < utf8.size() ? NextCodePoint(utf8, i) : 0;
    while (c != 0) {
        char32_t next = i < utf8.size() ? NextCodePoint(utf8, i) : 0;
        w += Advance(style, c, next, pixelSize);
        c = next;
    }
    return w;
}

void Fonts::Clear() {
    std::fill(atlas_.begin(), atlas_.end(), 0);
    glyphs_.clear();
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    ++generation_;
    ++version_;
}

const AtlasGlyph& Fonts::Glyph(FontStyle style, char32_t c, float pixelSize) {
    float raster = RasterSize(pixelSize);
    uint64_t key = (static_cast<uint64_t>(style) << 56) | (static_cast<uint64_t>(raster) << 32) |
                   static_cast<uint64_t>(c);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) {
        return it->second;
    }
    Face& f = GetFace(style);
    int g = f.Index(c);
    float scale = f.emScale * raster;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&f.info, g, scale, scale, &x0, &y0, &x1, &y1);
    AtlasGlyph glyph;
    glyph.rasterSize = raster;
    glyph.offsetX = static_cast<float>(x0);
    glyph.offsetY = static_cast<float>(y0);
    int w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0) {
        int pw = w + 2 * kPadding, ph = h + 2 * kPadding;
        ARENA_ASSERT(pw <= atlasSize_ && ph <= atlasSize_, "glyph larger than the font atlas");
        if (shelfX_ + pw > atlasSize_) {
            shelfX_ = 0;
            shelfY_ += shelfHeight_;
            shelfHeight_ = 0;
        }
        if (shelfY_ + ph > atlasSize_) {
            Clear();
        }
        glyph.x = shelfX_ + kPadding;
        glyph.y = shelfY_ + kPadding;
        glyph.width = w;
        glyph.height = h;
        stbtt_MakeGlyphBitmap(&f.info, &atlas_[static_cast<size_t>(glyph.y) * atlasSize_ + glyph.x],
                              w, h, atlasSize_, scale, scale, g);
        shelfX_ += pw;
        shelfHeight_ = std::max(shelfHeight_, ph);
        ++version_;
    }
    return glyphs_.emplace(key, glyph).first->second;
}

char32_t NextCodePoint(std::string_view s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
        ++i;
        return b;
    } else if ((b & 0xe0) == 0xc0) {
        extra = 1;
        c = b & 0x1f;
    } else if ((b & 0xf0) == 0xe0) {
        extra = 2;
        c = b & 0x0f;
    } else if ((b & 0xf8) == 0xf0) {
        extra = 3;
        c = b & 0x07;
    } else {
        ++i;
        return 0xfffd;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) {  // cut short
        i = s.size();
        return 0xfffd;
    }
    for (int k = 1; k <= extra; ++k) {
        unsigned char n = byte(i + static_cast<size_t>(k));
        if ((n & 0xc0) != 0x80) {
            i += static_cast<size_t>(k);
            return 0xfffd;
        }
        c = (c << 6) | (n & 0x3f);
    }
    i += static_cast<size_t>(extra) + 1;
    return c;
}

size_t CodePointCount(std::string_view utf8) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); ++n) {
        NextCodePoint(utf8, i);
    }
    return n;
}

std::string_view FirstCodePoints(std::string_view utf8, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < utf8.size(); ++n) {
        NextCodePoint(utf8, i);
    }
    return utf8.substr(0, i);
}

}  // namespace arena::ui

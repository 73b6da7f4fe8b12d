// The native text rasteriser: FriBidi orders the runs of a text by direction, each code point
// takes the UI font (DejaVu) or the font fontconfig finds for it (colour emoji from a colour
// font where one is installed), HarfBuzz shapes each run of one direction and one font, and
// FreeType draws the glyphs into a bitmap on the CPU, where the outline and the shadow are
// added from the glyphs' coverage.
#ifndef __EMSCRIPTEN__

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "platform/base/assert.h"
#include "platform/ui/text.h"

namespace arena::ui {

namespace {

// Measuring and drawing share one path: Shape splits the text into items, puts them in visual
// order and leaves placed glyphs in glyphs_, returning the advance. Measure adds the UI font's
// line metrics to that, while Rasterize turns the glyphs into bitmaps, finds their bounds and
// composites shadow, outline and fill. Fonts are loaded when first needed and kept for the
// rasteriser's life, named by their index in faces_. The glyph list, the text and each face's
// current size are shared state overwritten by the next call, so calls must not overlap.
bool IsEmoji(char32_t c, char32_t next) {
    return (c >= 0x1f000 && c <= 0x1faff) || next == 0xfe0f;
}

// Invisible code points that shape with their neighbours (joiners, selectors, tags).
bool IsIgnorable(char32_t c) {
    // Shape gives these the face of the code point before them without asking whether it has a
    // glyph for them. Looking for a font of their own could split the sequence they hold together.
    return c == 0x200c || c == 0x200d || (c >= 0xfe00 && c <= 0xfe0f) ||
           (c >= 0xe0000 && c <= 0xe0fff);
}

struct Face {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    bool scalable = true;
    bool bold = false;  // the face's own design is bold
    // Stays 0 for a scalable face, which Scale never resizes.
    float strike = 0;   // pixels per em of a fixed-size face's strike
    // No real size is negative, so the first SetSize always takes effect.
    float size = -1;    // pixel size set on a scalable face
};

struct PlacedGlyph {
    int face = 0;
    uint32_t glyph = 0;
    float x = 0, y = 0;  // pen position, pixels, y down from the baseline
};

// A stretch of text_ shaped in one go. Start and length count code points, not bytes; an odd level
// reads right to left.
struct Item {
    size_t start = 0, length = 0;
    int level = 0;
    int face = 0;
};

class FreeTypeRasterizer final : public TextRasterizer {
public:
    FreeTypeRasterizer() {
        ARENA_ASSERT(FT_Init_FreeType(&library_) == 0, "FreeType did not start");
    }
    ~FreeTypeRasterizer() override {
        // Faces go before the library that made them. The HarfBuzz font holds its own reference to
        // the FreeType face, so both have to be released.
        for (Face& f : faces_) {
            hb_font_destroy(f.hb);
            FT_Done_Face(f.ft);
        }
        FT_Done_FreeType(library_);
        if (fc_ != nullptr) {
            FcConfigDestroy(fc_);
        }
    }
    FreeTypeRasterizer(const FreeTypeRasterizer&) = delete;
    FreeTypeRasterizer& operator=(const FreeTypeRasterizer&) = delete;

    TextMetrics Measure(std::string_view utf8, float pixelSize, FontStyle weight) override {
        TextMetrics m;
        Face& primary = faces_[static_cast<size_t>(Primary(weight))];
        SetSize(primary, pixelSize);
        // Read before Shape is called: Shape may load a fallback font, and when faces_ grows the
        // reference `primary` dangles. The values are in 64ths of a pixel, so an ascender of 2432
        // is 38 pixels; the descender is negative below the baseline, hence the sign change. A
        // taller fallback font does not change these metrics.
        const FT_Size_Metrics& sm = primary.ft->size->metrics;
        m.ascent = static_cast<float>(sm.ascender) / 64.0f;
        m.descent = static_cast<float>(-sm.descender) / 64.0f;
        m.lineHeight = static_cast<float>(sm.height) / 64.0f;
        m.width = Shape(utf8, pixelSize, weight);
        return m;
    }

    void Rasterize(std::string_view utf8, float pixelSize, const TextStyle& style,
                   TextBitmap& out) override;

private:
    int Primary(FontStyle weight) {
        int& slot = primary_[weight == FontStyle::Bold ? 1 : 0];
        if (slot < 0) {
            slot = LoadFace(weight == FontStyle::Bold ? kDefaultBoldFontPath : kDefaultFontPath, 0);
            ARENA_ASSERT(slot >= 0, "the UI font is missing (apt-get install fonts-dejavu-core)");
        }
        return slot;
    }

    // Returns the face's index in faces_, or -1 when the file can't be opened. Failures are
    // remembered too, so a bad file is tried once.
    int LoadFace(const std::string& path, int index) {
        std::string key = path + "#" + std::to_string(index);
        if (auto it = byFile_.find(key); it != byFile_.end()) {
            return it->second;
        }
        Face f;
        if (FT_New_Face(library_, path.c_str(), index, &f.ft) != 0) {
            byFile_[key] = -1;
            return -1;
        }
        f.scalable = FT_IS_SCALABLE(f.ft);
        f.bold = (f.ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        // A bitmap font can't be set to any size, so its first strike is selected and its pixels
        // per em noted. Scale later turns that into a factor.
        if (!f.scalable && f.ft->num_fixed_sizes > 0) {
            FT_Select_Size(f.ft, 0);
            f.strike = static_cast<float>(f.ft->size->metrics.y_ppem);
        }
        // Made after the strike is selected, because HarfBuzz takes its scale from the face's size
        // at this point. Scalable faces get theirs in SetSize.
        f.hb = hb_ft_font_create_referenced(f.ft);
        faces_.push_back(f);
        int id = static_cast<int>(faces_.size() - 1);
        byFile_[key] = id;
        return id;
    }

    void SetSize(Face& f, float pixelSize) {
        if (!f.scalable || f.size == pixelSize) {
            return;
        }
        // At 72 dpi a point is a pixel, and sizes are in 64ths: 40 pixels become 2560.
        FT_Set_Char_Size(f.ft, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.0f)), 72, 72);
        // HarfBuzz keeps its own scale; without this call it would go on giving advances for the
        // previous size.
        hb_ft_font_changed(f.hb);
        f.size = pixelSize;
    }

    // Pixels at `pixelSize` per pixel of the face as set.
    static float Scale(const Face& f, float pixelSize) {
        // A strike of 128 drawn at 32 pixels gives 0.25. The test for a strike of 0 avoids a
        // division by zero.
        return f.scalable || f.strike <= 0 ? 1.0f : pixelSize / f.strike;
    }

    bool Has(int face, char32_t c) {
        // Glyph index 0 is the font's missing glyph.
        return FT_Get_Char_Index(faces_[static_cast<size_t>(face)].ft, c) != 0;
    }

    // A font of the system that has `c`, as fontconfig ranks them; -1: none.
    int Fallback(char32_t c, bool bold, bool emoji) {
        // The two low bits hold the flags, so each code point has up to four answers: U+0041 in
        // bold, not emoji, is 0x105.
        uint64_t key = (static_cast<uint64_t>(c) << 2) | (bold ? 1u : 0u) | (emoji ? 2u : 0u);
        if (auto it = fallback_.find(key); it != fallback_.end()) {
            return it->second;
        }
        // Loading the system's font configuration is slow, so it waits for the first character
        // that needs it.
        if (fc_ == nullptr) {
            fc_ = FcInitLoadConfigAndFonts();
        }
        int found = -1;
        if (fc_ != nullptr) {
            FcPattern* pattern = FcPatternCreate();
            FcCharSet* chars = FcCharSetCreate();
            FcCharSetAddChar(chars, c);
            FcPatternAddCharSet(pattern, FC_CHARSET, chars);
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(emoji ? "emoji" : "sans-serif"));
            if (emoji) {
                FcPatternAddBool(pattern, FC_COLOR, FcTrue);
            }
            FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcConfigSubstitute(fc_, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcFontSet* set = FcFontSort(fc_, pattern, FcTrue, nullptr, &result);
            // The sort ranks fonts by closeness to the whole pattern, so a high rank does not mean
            // the font has `c`; each one's character set is checked until a face is found.
            for (int i = 0; set != nullptr && i < set->nfont && found < 0; ++i) {
                FcCharSet* has = nullptr;
                FcChar8* file = nullptr;
                int index = 0;
                if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch ||
                    FcCharSetHasChar(has, c) == FcFalse ||
                    FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) {
                    continue;
                }
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                // `file` belongs to the font set. LoadFace copies the path, so nothing refers to
                // it once the set is destroyed.
                int face = LoadFace(reinterpret_cast<const char*>(file), index);
                // The opened face is asked as well, since its character map decides which glyph is
                // drawn. If it says no, the search goes on.
                if (face >= 0 && Has(face, c)) {
                    found = face;
                }
            }
            if (set != nullptr) {
                FcFontSetDestroy(set);
            }
            FcCharSetDestroy(chars);
            FcPatternDestroy(pattern);
        }
        // A result of -1 is kept too, so a character no font has is searched for once per weight
        // and kind.
        fallback_[key] = found;
        return found;
    }

    int FaceFor(char32_t c, char32_t next, FontStyle weight) {
        const bool bold = weight == FontStyle::Bold;
        // Emoji try a colour font before the UI font, which may have a plain glyph for the same
        // character. U+2764 followed by U+FE0F comes this way; alone, it takes the UI font if that
        // has it.
        if (IsEmoji(c, next)) {
            int emoji = Fallback(c, bold, true);
            if (emoji >= 0) {
                return emoji;
            }
        }
        int primary = Primary(weight);
        if (Has(primary, c)) {
            return primary;
        }
        int other = Fallback(c, bold, false);
        // With no font found, the UI font draws its missing glyph.
        return other >= 0 ? other : primary;
    }

    // Lays the text out in glyphs_ (visual order) and returns its advance.
    float Shape(std::string_view utf8, float pixelSize, FontStyle weight);

    FT_Library library_ = nullptr;
    FcConfig* fc_ = nullptr;
    // Entries are added and never removed, so an index stays valid, while a reference is good only
    // until the next LoadFace.
    std::vector<Face> faces_;
    int primary_[2] = {-1, -1};
    std::unordered_map<std::string, int> byFile_;
    std::unordered_map<uint64_t, int> fallback_;
    std::vector<PlacedGlyph> glyphs_;
    std::u32string text_;
    std::vector<Item> items_;
};

float FreeTypeRasterizer::Shape(std::string_view utf8, float pixelSize, FontStyle weight) {
    glyphs_.clear();
    text_.clear();
    // NextCodePoint moves `i` on. From here positions are code points: "Zoë" is 4 bytes but 3
    // entries.
    for (size_t i = 0; i < utf8.size();) {
        text_.push_back(NextCodePoint(utf8, i));
    }
    const size_t n = text_.size();
    if (n == 0) {
        return 0;
    }
    // Directions: the paragraph's from its first strong character.
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text_.data());
    const auto length = static_cast<FriBidiStrIndex>(n);
    fribidi_get_bidi_types(chars, length, types.data());
    fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    // A result of 0 is failure; the text is then laid out left to right throughout.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                            levels.data()) == 0) {
        std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
    }
    // Items of one level and one font, in logical order.
    items_.clear();
    int previous = -1;
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = text_[i];
        const char32_t next = i + 1 < n ? text_[i + 1] : 0;
        int face = -1;
        // A cluster has to stay in one font, or HarfBuzz could not place its marks or join its
        // parts. A mark, or the character after a joiner, therefore keeps the previous face if
        // that has a glyph for it. `previous` is set only once i is at least 1, so text_[i - 1]
        // exists.
        if (previous >= 0 && (IsIgnorable(c) || ((ContinuesCluster(c) || JoinsNext(text_[i - 1])) &&
                                                 Has(previous, c)))) {
            face = previous;
        } else {
            face = FaceFor(c, next, weight);
        }
        const int level = levels[i];
        // A new item starts with length 0, as the increment below counts its first code point as
        // well.
        if (items_.empty() || items_.back().face != face || items_.back().level != level) {
            items_.push_back({i, 0, level, face});
        }
        ++items_.back().length;
        previous = face;
    }
    // Visual order: from the highest level down to the lowest odd one, every sequence of
    // items at that level or above is reversed.
    int highest = 0, lowestOdd = 255;
    for (const Item& it : items_) {
        highest = std::max(highest, it.level);
        if (it.level % 2 == 1) {
            lowestOdd = std::min(lowestOdd, it.level);
        }
    }
    // Items A, B, C, D at levels 0, 1, 2, 1: level 2 reverses C alone, level 1 turns B C D into D
    // C B, and the line reads A D C B. Without right-to-left items lowestOdd stays 255 and the
    // loop does not run. Glyphs inside an item need no reversal, since HarfBuzz returns them in
    // visual order.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < items_.size();) {
            if (items_[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < items_.size() && items_[j].level >= level) {
                ++j;
            }
            std::reverse(items_.begin() + static_cast<long>(i),
                         items_.begin() + static_cast<long>(j));
            i = j;
        }
    }
    float pen = 0;
    hb_buffer_t* buffer = hb_buffer_create();
    for (const Item& item : items_) {
        Face& face = faces_[static_cast<size_t>(item.face)];
        SetSize(face, pixelSize);
        // Turns HarfBuzz's 64ths into pixels: an advance of 640 is 10 pixels, or 2.5 in a strike
        // scaled by 0.25.
        const float k = Scale(face, pixelSize) / 64.0f;
        hb_buffer_clear_contents(buffer);
        // The whole text is passed with the item's range, so that HarfBuzz sees the neighbouring
        // characters and joined scripts take the right letter forms at an item's edge.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text_.data()),
                            static_cast<int>(n), static_cast<unsigned>(item.start),
                            static_cast<int>(item.length));
        // Set before the guess, which fills in only what is unset: script and language are
        // guessed, the direction from the levels stays.
        hb_buffer_set_direction(buffer, item.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(face.hb, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        for (unsigned g = 0; g < count; ++g) {
            // After shaping, `codepoint` is a glyph index. HarfBuzz's y points up and the run's
            // down, hence the minus. Offsets move this glyph alone; only the advance moves the
            // pen.
            glyphs_.push_back({item.face, info[g].codepoint,
                               pen + static_cast<float>(pos[g].x_offset) * k,
                               -static_cast<float>(pos[g].y_offset) * k});
            pen += static_cast<float>(pos[g].x_advance) * k;
        }
    }
    hb_buffer_destroy(buffer);
    return pen;
}

// A copy of the glyph's pixels, needed because a face has one glyph slot and the next load
// overwrites it.
struct GlyphBitmap {
    float x = 0, y = 0;  // top-left on the run, pixels
    float scale = 1;     // drawn pixels per bitmap pixel
    int width = 0, height = 0;
    bool color = false;  // BGRA, premultiplied; else 8-bit coverage
    std::vector<uint8_t> pixels;
};

struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
    // Half-covered white over opaque black gives red 0.5 + 0 * 0.5 = 0.5 and alpha 0.5 + 1 * 0.5 =
    // 1.
    void Under(const Premultiplied& top) {  // this = top over this
        r = top.r + r * (1 - top.a);
        g = top.g + g * (1 - top.a);
        b = top.b + b * (1 - top.a);
        a = top.a + a * (1 - top.a);
    }
};

void FreeTypeRasterizer::Rasterize(std::string_view utf8, float pixelSize, const TextStyle& style,
                                   TextBitmap& out) {
    out = {};
    Shape(utf8, pixelSize, style.weight);
    std::vector<GlyphBitmap> bitmaps;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    // The image keeps kMaxImageSide pixels from its left edge: glyphs placed further right are
    // cut anyway, and are not drawn into bitmaps first (a very long run would hold them all).
    float leftmost = 1e30f;
    for (const PlacedGlyph& g : glyphs_) {
        leftmost = std::min(leftmost, g.x);
    }
    // The margin of two sizes leaves room for ink that starts left of its pen. At 40 pixels with
    // the leftmost pen at 0, glyphs beyond 4176 are skipped.
    const float rightmost =
        leftmost + static_cast<float>(TextService::kMaxImageSide) + 2.0f * pixelSize;
    for (const PlacedGlyph& g : glyphs_) {
        if (g.x > rightmost) {
            continue;
        }
        Face& face = faces_[static_cast<size_t>(g.face)];
        SetSize(face, pixelSize);
        if (FT_Load_Glyph(face.ft, g.glyph, FT_LOAD_COLOR | FT_LOAD_NO_HINTING) != 0) {
            continue;
        }
        FT_GlyphSlot slot = face.ft->glyph;
        if (style.weight == FontStyle::Bold && !face.bold &&
            slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // A face without a bold design: thickened, keeping its advances.
            FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(pixelSize * 64.0f / 24.0f));
        }
        if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
            FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            continue;
        }
        const FT_Bitmap& b = slot->bitmap;
        // Spaces end here, before the bounds are updated, so a run of nothing but spaces yields
        // the empty bitmap.
        if (b.width == 0 || b.rows == 0 ||
            (b.pixel_mode != FT_PIXEL_MODE_GRAY && b.pixel_mode != FT_PIXEL_MODE_BGRA)) {
            continue;
        }
        GlyphBitmap gb;
        gb.scale = Scale(face, pixelSize);
        gb.color = b.pixel_mode == FT_PIXEL_MODE_BGRA;
        gb.width = static_cast<int>(b.width);
        gb.height = static_cast<int>(b.rows);
        gb.x = g.x + static_cast<float>(slot->bitmap_left) * gb.scale;
        gb.y = g.y - static_cast<float>(slot->bitmap_top) * gb.scale;
        // On whole pixels the bilinear lookup below hits exactly one source pixel with weight 1,
        // which keeps the glyph sharp. Scaled strikes are resampled anyway and keep their
        // fractions.
        if (gb.scale == 1.0f) {
            gb.x = std::round(gb.x);
            gb.y = std::round(gb.y);
        }
        const int bytes = gb.color ? 4 : 1;
        gb.pixels.resize(static_cast<size_t>(gb.width * gb.height * bytes));
        for (int row = 0; row < gb.height; ++row) {
            // The distance between FreeType's rows can differ from their width, so rows are copied
            // one at a time.
            const uint8_t* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
            std::copy(src, src + gb.width * bytes,
                      gb.pixels.begin() + static_cast<long>(row * gb.width * bytes));
        }
        minX = std::min(minX, gb.x);
        minY = std::min(minY, gb.y);
        maxX = std::max(maxX, gb.x + static_cast<float>(gb.width) * gb.scale);
        maxY = std::max(maxY, gb.y + static_cast<float>(gb.height) * gb.scale);
        bitmaps.push_back(std::move(gb));
    }
    if (bitmaps.empty()) {
        return;
    }
    const float outline = style.outlineColor.a > 0 ? style.outlineWidth : 0.0f;
    const bool shadow = style.shadowColor.a > 0;
    const int sx = shadow ? static_cast<int>(std::lround(style.shadowOffset.x)) : 0;
    const int sy = shadow ? static_cast<int>(std::lround(style.shadowOffset.y)) : 0;
    // The extra pixel takes the outline's soft edge: a width of 2.5 gives a pad of 4. The shadow
    // widens only the side it falls on, so an offset of 3 moves x1 and leaves x0.
    const int pad = static_cast<int>(std::ceil(outline)) + 1;
    int x0 = static_cast<int>(std::floor(minX)) - pad + std::min(0, sx);
    int y0 = static_cast<int>(std::floor(minY)) - pad + std::min(0, sy);
    int x1 = static_cast<int>(std::ceil(maxX)) + pad + std::max(0, sx);
    int y1 = static_cast<int>(std::ceil(maxY)) + pad + std::max(0, sy);
    // The top-left corner stays put, so cutting removes pixels on the right and bottom only and
    // the origin remains correct.
    const int w = std::min(x1 - x0, TextService::kMaxImageSide);
    const int h = std::min(y1 - y0, TextService::kMaxImageSide);
    const auto at = [w](int x, int y) {
        return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
    };

    // The glyphs in their colours.
    std::vector<Premultiplied> fill(static_cast<size_t>(w) * static_cast<size_t>(h));
    const Color fc = style.color;
    for (const GlyphBitmap& gb : bitmaps) {
        const float ox = gb.x - static_cast<float>(x0), oy = gb.y - static_cast<float>(y0);
        const int bx0 = std::max(0, static_cast<int>(std::floor(ox)));
        const int by0 = std::max(0, static_cast<int>(std::floor(oy)));
        const int bx1 =
            std::min(w, static_cast<int>(std::ceil(ox + static_cast<float>(gb.width) * gb.scale)));
        const int by1 =
            std::min(h, static_cast<int>(std::ceil(oy + static_cast<float>(gb.height) * gb.scale)));
        for (int y = by0; y < by1; ++y) {
            for (int x = bx0; x < bx1; ++x) {
                Premultiplied src;
                // Bilinear lookup of the glyph's pixel under this one.
                const float u = (static_cast<float>(x) + 0.5f - ox) / gb.scale - 0.5f;
                const float v = (static_cast<float>(y) + 0.5f - oy) / gb.scale - 0.5f;
                // At scale 0.25 the first pixel of a glyph gives u = 0.5 / 0.25 - 0.5 = 1.5:
                // source pixels 1 and 2, half each. Floor matters for negative values, where a
                // cast would turn -0.25 into 0 instead of -1.
                const int iu = static_cast<int>(std::floor(u)),
                          iv = static_cast<int>(std::floor(v));
                const float fu = u - static_cast<float>(iu), fv = v - static_cast<float>(iv);
                // Bit 0 of k picks the column and bit 1 the row. The four weights add up to 1;
                // neighbours outside the glyph add nothing, so its border fades out.
                for (int k = 0; k < 4; ++k) {
                    const int px = iu + (k & 1), py = iv + (k >> 1);
                    const float wgt = ((k & 1) != 0 ? fu : 1 - fu) * ((k >> 1) != 0 ? fv : 1 - fv);
                    if (px < 0 || py < 0 || px >= gb.width || py >= gb.height || wgt <= 0) {
                        continue;
                    }
                    // Colour glyphs are premultiplied already and ignore the style's colour. The
                    // others are tinted with it, leaving out its alpha, which is applied when the
                    // image is drawn.
                    if (gb.color) {
                        const uint8_t* p = &gb.pixels[static_cast<size_t>(py * gb.width + px) * 4];
                        src.b += wgt * static_cast<float>(p[0]) / 255.0f;
                        src.g += wgt * static_cast<float>(p[1]) / 255.0f;
                        src.r += wgt * static_cast<float>(p[2]) / 255.0f;
                        src.a += wgt * static_cast<float>(p[3]) / 255.0f;
                    } else {
                        const float cov =
                            wgt *
                            static_cast<float>(gb.pixels[static_cast<size_t>(py * gb.width + px)]) /
                            255.0f;
                        src.r += fc.r * cov;
                        src.g += fc.g * cov;
                        src.b += fc.b * cov;
                        src.a += cov;
                    }
                }
                if (src.a > 0) {
                    fill[at(x, y)].Under(src);
                }
            }
        }
    }
    // The outline: the coverage grown by the outline's width, its edge antialiased.
    std::vector<float> band;
    if (outline > 0) {
        band.assign(fill.size(), 0.0f);
        const int r = static_cast<int>(std::ceil(outline + 0.5f));
        struct Tap {
            int dx, dy;
            float weight;
        };
        std::vector<Tap> taps;
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                // Full weight up to half a pixel inside the width, none from half a pixel outside.
                // For a width of 2, a distance of 1 weighs 1, a distance of 2 weighs 0.5 and 2.5
                // weighs 0.
                const float weight = std::clamp(outline + 0.5f - d, 0.0f, 1.0f);
                if (weight > 0) {
                    taps.push_back({dx, dy, weight});
                }
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float best = 0;
                for (const Tap& t : taps) {
                    const int px = x + t.dx, py = y + t.dy;
                    if (px >= 0 && py >= 0 && px < w && py < h) {
                        // The strongest neighbour counts, not the sum, so glyphs close together
                        // don't thicken the band. It also covers the area beneath the glyphs, so
                        // their soft edges blend into the outline without a gap.
                        best = std::max(best, fill[at(px, py)].a * t.weight);
                    }
                }
                band[at(x, y)] = best;
            }
        }
    }
    out.width = w;
    out.height = h;
    // The pen starts at 0 in the run's coordinates, so with x0 = -3 it sits at pixel 3.
    out.origin = {static_cast<float>(-x0), static_cast<float>(-y0)};
    out.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // The silhouette that casts the shadow, outline included. It is asked for shifted positions
    // that may lie outside the image, where it is 0.
    const auto shape = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return 0.0f;
        }
        return band.empty() ? fill[at(x, y)].a : std::max(fill[at(x, y)].a, band[at(x, y)]);
    };
    const Color oc = style.outlineColor, sc = style.shadowColor;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Premultiplied p;
            // Layers go from bottom to top: shadow, outline, fill. Each Under call lays its
            // argument over what is there, so changing the order would hide the wrong layer.
            if (shadow) {
                const float s = shape(x - sx, y - sy) * sc.a;
                p = {sc.r * s, sc.g * s, sc.b * s, s};
            }
            if (!band.empty()) {
                const float o = band[at(x, y)] * oc.a;
                p.Under({oc.r * o, oc.g * o, oc.b * o, o});
            }
            // Without the fill, the shadow and the outline still show where the glyphs would be;
            // they are not cut out.
            if (!style.decorationOnly) {
                p.Under(fill[at(x, y)]);
            }
            uint8_t* d = &out.rgba[at(x, y) * 4];
            const auto byte = [](float v) {
                return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
            };
            // The image is not premultiplied, so colour is divided by alpha: red 0.25 at alpha 0.5
            // is stored as 128. The threshold keeps the division away from zero.
            if (p.a > 1e-4f) {
                d[0] = byte(p.r / p.a);
                d[1] = byte(p.g / p.a);
                d[2] = byte(p.b / p.a);
            } else {
                d[0] = byte(fc.r);  // see-through pixels keep the fill's colour, so that
                d[1] = byte(fc.g);  // filtering at the edges blends towards it, not black
                d[2] = byte(fc.b);
            }
            d[3] = byte(p.a);
        }
    }
}

}  // namespace

// Only the FreeType library starts here; fonts are opened by the first run measured or drawn.
std::unique_ptr<TextRasterizer> MakePlatformTextRasterizer() {
    return std::make_unique<FreeTypeRasterizer>();
}

}  // namespace arena::ui

#endif  // __EMSCRIPTEN__

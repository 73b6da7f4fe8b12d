#pragma once

// TrueType fonts rasterised on demand into one Alpha8 atlas. Glyphs are rasterised at the
// pixel size they are drawn at (rounded a little for large sizes), so text stays crisp on
// high-density screens. When the atlas is full it is cleared and refilled with what is drawn
// next; Generation() tells users that glyphs taken earlier are no longer valid.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace arena::ui {

enum class FontStyle : uint8_t { Regular, Bold };

inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDefaultBoldFontPath =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct FontPaths {
    std::string regular = kDefaultFontPath;
    std::string bold = kDefaultBoldFontPath;
};

// A glyph's place in the atlas and how to put it on the baseline, in pixels at `rasterSize`.
struct AtlasGlyph {
    int x = 0, y = 0, width = 0, height = 0;  // atlas pixels; width 0: nothing to draw
    float offsetX = 0, offsetY = 0;           // top-left of the bitmap from the pen on the baseline
    float rasterSize = 0;                     // the pixel size it was rasterised at
};

struct LineMetrics {
    float ascent = 0;      // above the baseline, positive
    float descent = 0;     // below the baseline, positive
    float lineHeight = 0;  // baseline to baseline
};

class Fonts {
public:
    explicit Fonts(int atlasSize = 2048);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Where the font files are; they are read on first use, which fails fast if a file is
    // missing or not a font.
    void SetPaths(const FontPaths& paths);
    const FontPaths& Paths() const { return paths_; }

    // Metrics of a line of text whose em square is `pixelSize` pixels.
    LineMetrics Metrics(FontStyle style, float pixelSize);
    // Horizontal advance of `c` followed by `next` (0: none), kerning included, in pixels.
    float Advance(FontStyle style, char32_t c, char32_t next, float pixelSize);
    // Width of one line of UTF-8 text in pixels.
    float MeasureWidth(FontStyle style, std::string_view utf8, float pixelSize);
    // The glyph in the atlas, rasterised now if needed. Valid until Generation() changes.
    const AtlasGlyph& Glyph(FontStyle style, char32_t c, float pixelSize);

    int AtlasSize() const { return atlasSize_; }
    const std::vector<uint8_t>& AtlasPixels() const { return atlas_; }
    // Counts every change of the atlas pixels; a painter copy older than this is stale.
    uint64_t Version() const { return version_; }
    // Counts clears of the atlas.
    uint64_t Generation() const { return generation_; }

    // The pixel size a glyph drawn at `pixelSize` is rasterised at.
    static float RasterSize(float pixelSize);

private:
    struct Face;
    Face& GetFace(FontStyle style);
    void Clear();

    FontPaths paths_;
    std::unique_ptr<Face> faces_[2];
    int atlasSize_;
    std::vector<uint8_t> atlas_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    uint64_t version_ = 0;
    uint64_t generation_ = 0;
    std::unordered_map<uint64_t, AtlasGlyph> glyphs_;
};

// Decodes the code point at `i` and advances `i`; malformed bytes read as U+FFFD.
char32_t NextCodePoint(std::string_view utf8, size_t& i);
// Number of code points.
size_t CodePointCount(std::string_view utf8);
// The first `count` code points.
std::string_view FirstCodePoints(std::string_view utf8, size_t count);

}  // namespace arena::ui

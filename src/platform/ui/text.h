#pragma once

// The text service behind labels: whole runs of UTF-8 text drawn into textures, cached by text,
// size and style. A run is shaped as a whole (joined scripts, right-to-left text in visual
// order, colour emoji) by the platform's rasteriser:
//   - natively, HarfBuzz shapes, FreeType draws, FriBidi orders mixed directions and fontconfig
//     finds a font for what the UI font lacks (text_freetype.cpp, CPU only, works headless);
//   - in the browser, the page's own font stack draws into a 2D canvas (text_canvas.cpp and
//     text_canvas.js).
//
// Images are made on first use and kept under a memory budget and a count of images. Entries
// not used in a frame go first, least recently used first, when a frame ends over either.
// Entries used in the current frame are never evicted: a frame that needs more keeps it all
// (the limit is exceeded for as long as that frame's text stays in use), and the excess goes at
// the end of the first frame that no longer draws it. The count bounds what each image costs
// besides its pixels (its key, its texture's name and the graphics library's own record of it)
// over long play, where runs at sizes never seen before keep coming (nameplates that scale).
//
//   TextService& text = ui.Text();
//   TextMetrics m = text.Measure("Zoë", 40, FontStyle::Bold);
//   const TextImage& image = text.Image("Zoë", 40, {.weight = FontStyle::Bold});

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/painter.h"
#include "platform/ui/types.h"

namespace arena::ui {

// How a run is drawn. Colours are baked into the image (the alpha of `color` is not: it is the
// draw's); widths and offsets are pixels at the run's size.
struct TextStyle {
    FontStyle weight = FontStyle::Regular;
    Color color = Color::White();
    Color outlineColor = Color::Clear();  // a band around the glyphs when not clear
    float outlineWidth = 0;
    Color shadowColor = Color::Clear();  // a hard drop shadow when not clear
    Vec2 shadowOffset{};
    bool decorationOnly = false;  // the outline and the shadow without the glyphs' fill
    bool operator==(const TextStyle&) const = default;
};

// Of a run at a pixel size: its advance and the font's line metrics (not the ink's).
struct TextMetrics {
    float width = 0;
    float ascent = 0;      // above the baseline, positive
    float descent = 0;     // below the baseline, positive
    float lineHeight = 0;  // baseline to baseline
};

// A rasterised run: RGBA8 pixels, not premultiplied, rows top to bottom, and where the run's
// pen starts (its left end on the baseline) in them.
struct TextBitmap {
    int width = 0, height = 0;
    Vec2 origin;
    std::vector<uint8_t> rgba;
};

// The text work of one drawn frame.
struct TextFrame {
    int rasterizations = 0;  // runs drawn into images
    int deferrals = 0;       // new runs put off to a later frame by the frame budget
    int layouts = 0;         // texts laid out anew (their text, size or box changed)
    double workMs = 0;       // in the rasteriser and uploads
    double fillMs = 0;       // BeginFrame to EndFrame: the whole UI fill, cache lookups included
};

// The platform's text engine.
class TextRasterizer {
public:
    virtual ~TextRasterizer() = default;
    virtual TextMetrics Measure(std::string_view utf8, float pixelSize, FontStyle weight) = 0;
    // Draws the run; leaves a 0 x 0 bitmap when nothing in it has ink.
    virtual void Rasterize(std::string_view utf8, float pixelSize, const TextStyle& style,
                           TextBitmap& out) = 0;
    // Milliseconds of a monotonic clock, for the service's statistics only (0: none).
    virtual double NowMs() { return 0; }
    // Told at the end of every drawn frame what the text work of that frame was (times are 0
    // without a clock).
    virtual void FrameEnded(const TextFrame& /*frame*/) {}
};

// The platform's rasteriser: FreeType natively, the page's canvas in the browser.
std::unique_ptr<TextRasterizer> MakePlatformTextRasterizer();

// Where an image was put and how to place it: the pixel at `origin` of the texture sits on the
// pen of the run.
struct TextImage {
    TextureHandle texture = 0;  // 0 with size 0: nothing to draw
    int width = 0, height = 0;
    Vec2 origin;
};

// How much new text a frame may draw (TextService::SetFrameBudget); 0: no limit of that kind.
struct TextFrameBudget {
    int runs = 0;   // new runs drawn
    double ms = 0;  // of rasteriser and upload work (needs the rasteriser's clock)
    bool operator==(const TextFrameBudget&) const = default;
};

struct TextStats {
    uint64_t rasterizations = 0;  // runs drawn into images, ever
    uint64_t measurements = 0;    // runs measured by the rasteriser (cache misses), ever
    uint64_t layouts = 0;         // texts laid out (LayoutText), ever
    uint64_t evictions = 0;
    uint64_t deferrals = 0;  // runs put off to a later frame by the frame budget, ever
    size_t entries = 0;
    size_t measures = 0;  // measurements kept
    size_t bytes = 0;     // pixels held, 4 bytes each
    double workMs = 0;    // time in the rasteriser and uploads, ever (0 without a clock)
};

class TextService {
public:
    static constexpr size_t kDefaultBudgetBytes = 24u << 20;
    // Images kept at most: a phone's screen draws a few hundred runs at the most in a frame
    // (a match with every nameplate up and the menus' runs besides fit in half of it).
    static constexpr size_t kDefaultMaxEntries = 384;
    // Measurements kept at most, least recently used going first (a layout measures each run
    // of a label once, and keeps what it measured).
    static constexpr size_t kDefaultMaxMeasures = 256;
    // Longest side of an image; a longer run is cut (labels ellipsise long before this).
    static constexpr int kMaxImageSide = 4096;
    // Largest size a run is measured and drawn at; a larger one is taken at this size. Far above
    // any size on a phone's screen, it keeps a glyph's bitmap and a run's image bounded when a
    // canvas is scaled without limit.
    static constexpr float kMaxPixelSize = 512;
    // Widest outline drawn, in pixels: each pixel of an image looks that far around it.
    static constexpr float kMaxOutlineWidth = 64;

    explicit TextService(std::unique_ptr<TextRasterizer> rasterizer = MakePlatformTextRasterizer());
    ~TextService();
    TextService(const TextService&) = delete;
    TextService& operator=(const TextService&) = delete;

    TextMetrics Measure(std::string_view utf8, float pixelSize, FontStyle weight);
    // The image of a run, drawn and uploaded on first use. Valid until the end of the frame.
    // Past the frame budget, a run not drawn yet comes back empty (texture 0, size 0).
    const TextImage& Image(std::string_view utf8, float pixelSize, const TextStyle& style);
    // Draws the run now if it is new and the frame has budget left (text a screen will show
    // soon, made ahead in frames with budget to spare). True once it is drawn.
    bool Prepare(std::string_view utf8, float pixelSize, const TextStyle& style);
    // Whether a new run would be drawn now rather than put off.
    bool FrameBudgetLeft() const;

    // Where images are uploaded. Without a painter (headless), images get stand-in handles and
    // keep their pixels (Pixels()). A new painter drops every image, and so does a painter
    // whose textures lost their pixels (Painter::ContentsGeneration) at the next BeginFrame:
    // each run in use is drawn again once, into the textures it had.
    void SetPainter(Painter* painter);
    // The pixels of an image made without a painter.
    const TextBitmap* Pixels(TextureHandle texture) const;

    // Counts a layout of a text (LayoutText does).
    void CountLayout() { ++stats_.layouts; }

    // Frames bracket the use of images; EndFrame trims to the budget.
    void BeginFrame();
    void EndFrame();
    void SetBudget(size_t bytes) { budget_ = bytes; }
    void SetFrameBudget(const TextFrameBudget& budget) { frameBudget_ = budget; }
    const TextFrameBudget& FrameBudget() const { return frameBudget_; }
    size_t Budget() const { return budget_; }
    void SetMaxEntries(size_t entries) { maxEntries_ = entries; }
    size_t MaxEntries() const { return maxEntries_; }
    void SetMaxMeasures(size_t measures) { maxMeasures_ = measures; }
    size_t MaxMeasures() const { return maxMeasures_; }
    const TextStats& Stats() const { return stats_; }
    TextRasterizer& Rasterizer() { return *rasterizer_; }

private:
    struct Entry {
        std::string key;
        TextImage image;
        uint64_t lastFrame = 0;
        size_t bytes = 0;
        TextBitmap pixels;  // headless only
    };
    using Lru = std::list<Entry>;  // most recently used first

    // The cached image of the run whose key is in keyScratch_, or null.
    const TextImage* Find();
    // Normalises the style and bounds the size, and makes the key into keyScratch_.
    TextStyle Key(std::string_view utf8, float& pixelSize, const TextStyle& styleIn);
    const TextImage& Draw(std::string_view utf8, float pixelSize, const TextStyle& style);
    void Drop(Lru::iterator it);
    void Clear();
    void DropAll();

    std::unique_ptr<TextRasterizer> rasterizer_;
    Painter* painter_ = nullptr;
    uint64_t painterGeneration_ = 0;
    Lru lru_;
    std::unordered_map<std::string_view, Lru::iterator> index_;  // keys point into the entries
    // Measurements, most recently used first, and their index by key.
    std::list<std::pair<std::string, TextMetrics>> measures_;
    std::unordered_map<std::string_view, std::list<std::pair<std::string, TextMetrics>>::iterator>
        measureIndex_;
    size_t maxMeasures_ = kDefaultMaxMeasures;
    std::vector<TextureHandle> freeTextures_;
    TextureHandle nextStandIn_ = 1u << 24;
    uint64_t frame_ = 1;
    size_t budget_ = kDefaultBudgetBytes;
    size_t maxEntries_ = kDefaultMaxEntries;
    TextStats stats_;
    double frameStartWork_ = 0;
    double frameStartMs_ = 0;
    uint64_t frameStartRasterizations_ = 0;
    uint64_t frameStartLayouts_ = 0;
    uint64_t frameStartDeferrals_ = 0;
    TextFrameBudget frameBudget_;
    int frameRuns_ = 0;      // new runs drawn this frame
    double frameRunMs_ = 0;  // and their work
    TextImage empty_;
    TextBitmap scratch_;
    std::string keyScratch_;
};

// True for a code point that belongs with the one before it (a combining mark, a joiner, a
// variation selector, an emoji modifier or tag): text is never cut before one.
bool ContinuesCluster(char32_t c);
// True for a code point after which text is never cut (a zero-width joiner, a virama).
bool JoinsNext(char32_t c);
// The byte offsets where `utf8` may be cut without splitting a cluster, 0 and size() included.
std::vector<size_t> ClusterBoundaries(std::string_view utf8);

}  // namespace arena::ui

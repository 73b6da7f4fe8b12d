/*
 * Measures text, rasterises it into cached images for a painter to draw, and finds where UTF-8
 * text may be split between clusters. Image and Prepare call Key, which bounds the request and
 * leaves its lookup key in keyScratch_; Find and Draw read that key, so nothing may overwrite it
 * in between. Images sit in lru_, most recently used first, with index_ pointing into the list,
 * and measurements have a list and index of their own. BeginFrame renews the drawing budget, and
 * EndFrame evicts old images and reports the frame's work.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/assert.h"

namespace arena::ui {

namespace {

// The style as it is drawn: clear parts carry no numbers, colours baked without alpha, and
// pixel amounts at 1/8 pixel.
TextStyle Normalized(const TextStyle& s) {
    // 1.3 becomes 1.25, so styles that differ by less than can be seen share one image.
    auto eighth = [](float v) { return std::round(v * 8.0f) / 8.0f; };
    TextStyle n;
    n.weight = s.weight;
    // The text's own alpha stays out of the key, so a fading label keeps using the same image.
    n.color = s.color.WithAlpha(1);
    if (s.outlineColor.a > 0 && s.outlineWidth > 0) {
        n.outlineColor = s.outlineColor;
        n.outlineWidth = eighth(s.outlineWidth);
    }
    if (s.shadowColor.a > 0) {
        n.shadowColor = s.shadowColor;
        n.shadowOffset = {eighth(s.shadowOffset.x), eighth(s.shadowOffset.y)};
    }
    // Tests the rounded outline width, so an outline that rounds to nothing no longer counts as
    // decoration.
    n.decorationOnly = s.decorationOnly && (n.outlineWidth > 0 || n.shadowColor.a > 0);
    return n;
}

// Adds raw bytes, zeros included; keys are binary and only ever compared whole.
void Append(std::string& key, const void* data, size_t n) {
    key.append(static_cast<const char*>(data), n);
}

// Everything before the text has a fixed length, so two different requests cannot run together
// into the same key. Without a style the key is shorter, which is harmless as measurements have
// their own index.
void MakeKey(std::string& key, std::string_view utf8, float size, const TextStyle* style,
             FontStyle weight) {
    key.clear();
    Append(key, &size, sizeof size);
    // The top bit carries the decoration flag, so weight values must stay below 128.
    auto w = static_cast<uint8_t>(static_cast<int>(weight) |
                                  (style != nullptr && style->decorationOnly ? 0x80 : 0));
    Append(key, &w, 1);
    if (style != nullptr) {
        uint32_t colours[3] = {style->color.Packed(), style->outlineColor.Packed(),
                               style->shadowColor.Packed()};
        float amounts[3] = {style->outlineWidth, style->shadowOffset.x, style->shadowOffset.y};
        Append(key, colours, sizeof colours);
        Append(key, amounts, sizeof amounts);
    }
    key.append(utf8);
}

}  // namespace

TextService::TextService(std::unique_ptr<TextRasterizer> rasterizer)
    : rasterizer_(std::move(rasterizer)) {
    ARENA_ASSERT(rasterizer_ != nullptr, "the text service needs a rasteriser");
}

TextService::~TextService() = default;

TextMetrics TextService::Measure(std::string_view utf8, float pixelSize, FontStyle weight) {
    // Sizes past the largest are measured at the largest, the size Key draws them at.
    pixelSize = pixelSize > kMaxPixelSize ? kMaxPixelSize : pixelSize;
    MakeKey(keyScratch_, utf8, pixelSize, nullptr, weight);
    if (auto it = measureIndex_.find(keyScratch_); it != measureIndex_.end()) {
        // Splicing moves the node without copying it, and the iterators held in the index stay
        // valid.
        measures_.splice(measures_.begin(), measures_, it->second);
        return it->second->second;
    }
    double start = rasterizer_->NowMs();
    TextMetrics m = rasterizer_->Measure(utf8, pixelSize, weight);
    stats_.workMs += rasterizer_->NowMs() - start;
    ++stats_.measurements;
    // Labels keep their layouts: a measurement that goes only costs measuring again. The least
    // recently used one's place takes the new one, so a full cache allocates nothing more.
    if (measures_.size() >= maxMeasures_ && !measures_.empty()) {
        // The index entry goes first, while the node still holds the old key to find it by.
        measureIndex_.erase(measures_.back().first);
        measures_.splice(measures_.begin(), measures_, std::prev(measures_.end()));
        measures_.front().first.assign(keyScratch_);
        measures_.front().second = m;
    } else {
        measures_.emplace_front(keyScratch_, m);
    }
    // Keyed by the node's text and not by keyScratch_, which the next request overwrites.
    measureIndex_.emplace(measures_.front().first, measures_.begin());
    stats_.measures = measures_.size();
    return m;
}

// Changes pixelSize for the caller as well, so that Draw rasterises at the size the key was made
// from.
TextStyle TextService::Key(std::string_view utf8, float& pixelSize, const TextStyle& styleIn) {
    // A run past the largest size is drawn at it, its outline and shadow in proportion.
    TextStyle bounded = styleIn;
    if (pixelSize > kMaxPixelSize) {
        // At twice the largest size k is 0.5, and a 6 pixel outline becomes 3 before the limits
        // below apply.
        const float k = kMaxPixelSize / pixelSize;
        bounded.outlineWidth *= k;
        bounded.shadowOffset = bounded.shadowOffset * k;
        pixelSize = kMaxPixelSize;
    }
    bounded.outlineWidth = std::min(bounded.outlineWidth, kMaxOutlineWidth);
    bounded.shadowOffset = {std::clamp(bounded.shadowOffset.x, -kMaxPixelSize, kMaxPixelSize),
                            std::clamp(bounded.shadowOffset.y, -kMaxPixelSize, kMaxPixelSize)};
    TextStyle style = Normalized(bounded);
    MakeKey(keyScratch_, utf8, pixelSize, &style, style.weight);
    return style;
}

// Looks up the key left by Key. A hit is stamped with the current frame, which keeps EndFrame from
// evicting it.
const TextImage* TextService::Find() {
    if (auto it = index_.find(keyScratch_); it != index_.end()) {
        it->second->lastFrame = frame_;
        lru_.splice(lru_.begin(), lru_, it->second);
        return &it->second->image;
    }
    return nullptr;
}

bool TextService::FrameBudgetLeft() const {
    // The first run of a frame may always be drawn, so a budget smaller than one run still makes
    // progress.
    if (frameRuns_ == 0) {
        return true;
    }
    // A limit of zero or less is no limit. Time is checked before a run starts, so with 4 ms
    // allowed and 3.9 spent another run still begins and may go over.
    return (frameBudget_.runs <= 0 || frameRuns_ < frameBudget_.runs) &&
           (frameBudget_.ms <= 0 || frameRunMs_ < frameBudget_.ms);
}

const TextImage& TextService::Image(std::string_view utf8, float pixelSize,
                                    const TextStyle& styleIn) {
    const TextStyle style = Key(utf8, pixelSize, styleIn);
    if (const TextImage* image = Find()) {
        return *image;
    }
    if (!FrameBudgetLeft()) {
        ++stats_.deferrals;
        // The empty image is not cached, so the same request in a later frame tries again.
        return empty_;
    }
    return Draw(utf8, pixelSize, style);
}

// Fills the cache ahead of use. False means the budget is spent and nothing was drawn; unlike in
// Image, this does not count as a deferral.
bool TextService::Prepare(std::string_view utf8, float pixelSize, const TextStyle& styleIn) {
    const TextStyle style = Key(utf8, pixelSize, styleIn);
    if (Find() != nullptr) {
        return true;
    }
    if (!FrameBudgetLeft()) {
        return false;
    }
    Draw(utf8, pixelSize, style);
    return true;
}

const TextImage& TextService::Draw(std::string_view utf8, float pixelSize, const TextStyle& style) {
    double start = rasterizer_->NowMs();
    // The scratch bitmap is reused, so the last run's size and pixels are cleared before the
    // rasteriser fills it.
    scratch_.width = scratch_.height = 0;
    scratch_.rgba.clear();
    rasterizer_->Rasterize(utf8, pixelSize, style, scratch_);
    ++stats_.rasterizations;
    // Four bytes a pixel: a 10 by 5 bitmap must hold exactly 200.
    ARENA_ASSERT(scratch_.width >= 0 && scratch_.height >= 0 && scratch_.width <= kMaxImageSide &&
                     scratch_.height <= kMaxImageSide &&
                     scratch_.rgba.size() == static_cast<size_t>(scratch_.width) *
                                                 static_cast<size_t>(scratch_.height) * 4,
                 "a text rasteriser returned a malformed bitmap");
    Entry entry;
    entry.key = keyScratch_;
    entry.lastFrame = frame_;
    entry.image.width = scratch_.width;
    entry.image.height = scratch_.height;
    entry.image.origin = scratch_.origin;
    // A run without pixels is still cached, with texture 0 and no bytes, so it is not rasterised
    // again each time.
    if (scratch_.width > 0 && scratch_.height > 0) {
        entry.bytes = scratch_.rgba.size();
        TextureHandle handle = 0;
        // Textures of dropped entries are used up before new ones are created.
        if (!freeTextures_.empty()) {
            handle = freeTextures_.back();
            freeTextures_.pop_back();
        }
        if (painter_ != nullptr) {
            if (handle != 0) {
                painter_->UpdateTexture(handle, scratch_.width, scratch_.height,
                                        TextureFormat::Rgba8, scratch_.rgba.data());
            } else {
                handle = painter_->CreateTexture(scratch_.width, scratch_.height,
                                                 TextureFormat::Rgba8, scratch_.rgba.data());
            }
        } else {
            // Without a painter the handle is just a number from a counter, and the pixels are
            // kept for Pixels to return.
            if (handle == 0) {
                handle = nextStandIn_++;
            }
            entry.pixels = scratch_;
        }
        entry.image.texture = handle;
    }
    const double work = rasterizer_->NowMs() - start;
    stats_.workMs += work;
    ++frameRuns_;
    frameRunMs_ += work;
    stats_.bytes += entry.bytes;
    // The entry moves into the list before it is indexed, so the iterator and the returned
    // reference point at a node that stays put until it is dropped.
    lru_.push_front(std::move(entry));
    index_.emplace(lru_.front().key, lru_.begin());
    stats_.entries = lru_.size();
    return lru_.front().image;
}

void TextService::Drop(Lru::iterator it) {
    if (it->image.texture != 0) {
        freeTextures_.push_back(it->image.texture);
    }
    stats_.bytes -= it->bytes;
    // The index is erased before the node, whose key it needs.
    index_.erase(it->key);
    lru_.erase(it);
    stats_.entries = lru_.size();
}

// Unlike Drop, this forgets the texture handles altogether, since they belong to the painter being
// replaced. Measurements stay, as they do not depend on a painter.
void TextService::Clear() {
    lru_.clear();
    index_.clear();
    freeTextures_.clear();
    stats_.bytes = 0;
    stats_.entries = 0;
}

void TextService::DropAll() {
    while (!lru_.empty()) {
        Drop(lru_.begin());
    }
}

void TextService::SetPainter(Painter* painter) {
    if (painter != painter_) {
        Clear();
        painter_ = painter;
        // Records the new painter's generation so that the next BeginFrame does not mistake it for
        // lost textures.
        painterGeneration_ = painter != nullptr ? painter->ContentsGeneration() : 0;
    }
}

const TextBitmap* TextService::Pixels(TextureHandle texture) const {
    for (const Entry& e : lru_) {
        // Images without pixels all carry texture 0, so that handle never matches.
        if (e.image.texture == texture && texture != 0) {
            return painter_ == nullptr ? &e.pixels : nullptr;
        }
    }
    return nullptr;
}

void TextService::BeginFrame() {
    if (painter_ != nullptr && painter_->ContentsGeneration() != painterGeneration_) {
        // The images' textures are blank: the runs are drawn again as they are used, into the
        // same textures (the dropped entries hand theirs to the next images).
        painterGeneration_ = painter_->ContentsGeneration();
        DropAll();
    }
    ++frame_;
    // These snapshots let EndFrame report the frame's share of running totals.
    frameStartWork_ = stats_.workMs;
    frameStartMs_ = rasterizer_->NowMs();
    frameStartRasterizations_ = stats_.rasterizations;
    frameStartLayouts_ = stats_.layouts;
    frameStartDeferrals_ = stats_.deferrals;
    frameRuns_ = 0;
    frameRunMs_ = 0;
}

// Evicts from the least recently used end and stops at the first image used in this frame; those
// ahead of it are at least as recent. The cache may therefore stay over its limits while one frame
// needs that much.
void TextService::EndFrame() {
    while ((stats_.bytes > budget_ || lru_.size() > maxEntries_) && !lru_.empty() &&
           lru_.back().lastFrame < frame_) {
        ++stats_.evictions;
        Drop(std::prev(lru_.end()));
    }
    rasterizer_->FrameEnded(
        {.rasterizations = static_cast<int>(stats_.rasterizations - frameStartRasterizations_),
         .deferrals = static_cast<int>(stats_.deferrals - frameStartDeferrals_),
         .layouts = static_cast<int>(stats_.layouts - frameStartLayouts_),
         .workMs = stats_.workMs - frameStartWork_,
         .fillMs = rasterizer_->NowMs() - frameStartMs_});
}

bool ContinuesCluster(char32_t c) {
    struct Range {
        char32_t lo, hi;
    };
    // Both ends of a range are included, and the ranges are scanned in turn.
    static constexpr Range kRanges[] = {
        {0x0300, 0x036f},   {0x0483, 0x0489}, {0x0591, 0x05bd},   {0x05bf, 0x05bf},
        {0x05c1, 0x05c2},   {0x05c4, 0x05c5}, {0x05c7, 0x05c7},   {0x0610, 0x061a},
        {0x064b, 0x065f},   {0x0670, 0x0670}, {0x06d6, 0x06dc},   {0x06df, 0x06e4},
        {0x06e7, 0x06e8},   {0x06ea, 0x06ed}, {0x0900, 0x0903},   {0x093a, 0x093c},
        {0x093e, 0x094f},   {0x0951, 0x0957}, {0x0962, 0x0963},   {0x0981, 0x0983},
        {0x09bc, 0x09d7},   {0x0e31, 0x0e31}, {0x0e34, 0x0e3a},   {0x0e47, 0x0e4e},
        {0x1ab0, 0x1aff},   {0x1dc0, 0x1dff}, {0x200c, 0x200d},   {0x20d0, 0x20ff},
        {0xfe00, 0xfe0f},   {0xfe20, 0xfe2f}, {0x1f3fb, 0x1f3ff}, {0xe0020, 0xe007f},
        {0xe0100, 0xe01ef},
    };
    for (const Range& r : kRanges) {
        if (c >= r.lo && c <= r.hi) {
            return true;
        }
    }
    return false;
}

// Says that the code point after c stays in its cluster even if it would otherwise start one.
bool JoinsNext(char32_t c) {
    return c == 0x200d || c == 0x094d || c == 0x09cd;
}

// Returns byte offsets, with the start and the end included: "e", U+0301 (two bytes) and "x" give
// 0, 3, 4. Empty text gives a single 0.
std::vector<size_t> ClusterBoundaries(std::string_view utf8) {
    std::vector<size_t> out{0};
    char32_t previous = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t at = i;
        char32_t c = NextCodePoint(utf8, i);
        // A continuing code point at offset 0 has nothing to attach to, and the start is already a
        // boundary.
        if (at > 0 && !ContinuesCluster(c) && !JoinsNext(previous)) {
            out.push_back(at);
        }
        previous = c;
    }
    if (out.back() != utf8.size()) {
        out.push_back(utf8.size());
    }
    return out;
}

}  // namespace arena::ui

#pragma once

// Text labels: UTF-8 text with the inline size markup, a colour, a size, an alignment inside
// the element's rectangle, optional word wrap, an optional outline and an optional drop shadow.
//
// Each run of one size is drawn whole by the text service (text.h), so joined scripts,
// right-to-left text and emoji come out right within a run; the runs of a line follow one
// another from left to right.
//
// Numbers are placed character by character, so a changing score, level or timer draws nothing
// new once its characters are drawn; their outlines and shadows are drawn first, under all of
// their fills, as one run's would be.
//
// A label never grows past its rectangle. A line too wide for it ends in an ellipsis ("…"),
// cut between clusters (a letter with its marks, an emoji sequence) of its logical text; lines
// below the rectangle's bottom are dropped and the last one shown ends in an ellipsis (the
// first line is always shown). What still reaches outside (a glyph taller than the rectangle)
// is clipped to the rectangle grown by the outline and the shadow.
//
// Authored text reads the size markup; text a player typed must be drawn as typed:
//   label.SetText("<size=24>LVL </size>7");   // markup
//   label.SetPlainText(playerName);           // "<size=99>" stays "<size=99>"

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/font.h"
#include "platform/ui/markup.h"
#include "platform/ui/text.h"

namespace arena::ui {

enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Top, Middle, Bottom };

struct LabelDef {
    std::string text;
    float fontSize = 40;  // em size in canvas units
    Color color = Color::White();
    HAlign align = HAlign::Center;
    VAlign verticalAlign = VAlign::Middle;
    FontStyle style = FontStyle::Regular;
    bool wrap = false;                    // break lines at spaces to fit the width
    bool markup = true;                   // read <size=N> tags; false: the text is drawn as typed
    Color shadowColor = Color::Clear();   // a drop shadow when not clear
    Vec2 shadowOffset{0, 3};              // canvas units
    Color outlineColor = Color::Clear();  // an outline when not clear
    float outlineWidth = 0;               // canvas units
    bool operator==(const LabelDef&) const = default;
};

// One run placed on a line: its pen (left end on the baseline) from the box's top-left corner.
struct PlacedRun {
    std::string text;
    float size = 0;  // pixels
    Vec2 pen;
    float width = 0;
    bool character = false;  // one character of a number
};

struct TextLayout {
    std::vector<PlacedRun> runs;
    Vec2 size;         // width of the widest line, height of all lines
    bool cut = false;  // an ellipsis stands for text that did not fit
};

// The ellipsis put where text is cut.
inline constexpr std::string_view kEllipsis = "\xe2\x80\xa6";

// Lays out runs of text inside a box of `box` pixels: lines at "\n" (and, with `wrap`, at
// spaces), each fitted to the width as described above, aligned in the box. Sizes of the runs
// are pixels; positions are relative to the box's top-left corner. With `splitNumbers`, a run
// that is a number ("12", "+25", "1:05") is placed character by character, so that numbers
// that change every frame are drawn from a few cached images of single characters.
TextLayout LayoutText(TextService& text, FontStyle style, const std::vector<TextRun>& runs,
                      Vec2 box, HAlign align, VAlign verticalAlign, bool wrap,
                      bool splitNumbers = false);

class Label : public Graphic {
public:
    explicit Label(const LabelDef& def = {});

    const std::string& Text() const { return def_.text; }
    // Authored text: the size markup is read unless SetPlainText made the label plain.
    void SetText(std::string text) { def_.text = std::move(text); }
    // Text drawn exactly as given (a name a player typed): the label reads no markup from now on.
    void SetPlainText(std::string text) {
        def_.text = std::move(text);
        def_.markup = false;
    }
    void SetMarkup(bool markup) { def_.markup = markup; }
    bool Markup() const { return def_.markup; }
    float FontSize() const { return def_.fontSize; }
    void SetFontSize(float size) { def_.fontSize = size; }
    void SetAlignment(HAlign h, VAlign v = VAlign::Middle) {
        def_.align = h;
        def_.verticalAlign = v;
    }
    void SetStyle(FontStyle style) { def_.style = style; }
    void SetWrap(bool wrap) { def_.wrap = wrap; }
    void SetShadow(Color color, Vec2 offset = {0, 3}) {
        def_.shadowColor = color;
        def_.shadowOffset = offset;
    }
    void SetOutline(Color color, float width) {
        def_.outlineColor = color;
        def_.outlineWidth = width;
    }
    const LabelDef& Def() const { return def_; }
    // The runs this label draws, sizes in canvas units.
    std::vector<TextRun> Runs() const;
    // The layout of the last draw, in pixels at the scale it was made for.
    const TextLayout& LastLayout() const { return cache_.layout; }

protected:
    void Fill(DrawContext& ctx, const Rect& screenRect) override;
    // Lays the text out for the rectangle (one of `ahead`'s layouts) and draws its images as
    // the text service's frame budget allows, in the label's colour seen whole.
    bool Prepare(PrepareContext& ahead, const Rect& screenRect) override;

private:
    // A layout is kept while the label's text, units and box stay, and reused, scaled, while
    // the pixels per unit stay within -13% to +15% of the ones it was made at (world canvases
    // zoom with the camera's distance, popups pop): the text is not drawn again every frame.
    struct Cache {
        LabelDef def;
        Vec2 boxUnits;
        float pixelsPerUnit = 0;
        TextLayout layout;
        uint64_t generation = 0;  // counts the layouts made
    };
    // The last layout whose every image was drawn: shown while a new layout's images wait for
    // the text service's frame budget, so that a changed text stays on screen until the new one
    // can replace it whole.
    struct Shown {
        TextLayout layout;
        float pixelsPerUnit = 0;
        uint64_t generation = 0;  // of the cache's layout it copies; 0: none yet
    };
    // Whether the kept layout serves the definition and a box of `boxUnits` at `k` pixels per
    // unit.
    bool LayoutHolds(Vec2 boxUnits, float k);
    void Relayout(TextService& text, const Rect& screenRect, float k);

    LabelDef def_;
    Cache cache_;
    Shown shown_;
};

// The style a label's definition asks for, at `pixelsPerUnit`.
TextStyle LabelTextStyle(const LabelDef& def, float pixelsPerUnit);

// Adds the images of a laid-out text at `origin` (screen pixels), each drawn `scale` times its
// size, with `alpha`, cut to `clip` if given. The characters of numbers are drawn in two
// layers: decorations (outline and shadow), then fills.
void DrawText(DrawContext& ctx, const TextLayout& layout, const TextStyle& style, Vec2 origin,
              float alpha, const Rect* clip = nullptr, float scale = 1);
// Draws the images DrawText would add that are not drawn yet, as far as the text service's
// frame budget allows (TextService::Prepare). True when every one of them is drawn.
bool PrepareText(TextService& text, const TextLayout& layout, const TextStyle& style);

}  // namespace arena::ui

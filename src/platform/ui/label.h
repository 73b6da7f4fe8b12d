#pragma once

// Text labels: UTF-8 text with the inline size markup, a colour, a size, an alignment inside
// the element's rectangle, optional word wrap and an optional drop shadow.

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/font.h"
#include "platform/ui/markup.h"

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
    bool wrap = false;   // break lines at spaces to fit the width
    bool markup = true;  // read <size=N> tags; false: the text as it is
    // Cut the glyphs to the element's width; a line wider than the box is then drawn from its
    // start (left-aligned) so the beginning stays readable.
    bool clip = false;
    Color shadowColor = Color::Clear();  // a drop shadow when not clear
    Vec2 shadowOffset{0, 3};             // canvas units
};

// One laid-out glyph: where its run's pen stands on the baseline, in units of the layout.
struct PlacedGlyph {
    char32_t character = 0;
    Vec2 pen;
    float size = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    Vec2 size;  // width of the widest line, height of all lines
};

// Lays out runs of text inside a box of `width` (for wrapping and alignment) and `height`
// (for vertical alignment), positions relative to the box's top-left corner. Sizes of the
// runs are in pixels; `wrap` breaks at spaces, and at "\n" always.
TextLayout LayoutText(Fonts& fonts, FontStyle style, const std::vector<TextRun>& runs, Vec2 box,
                      HAlign align, VAlign verticalAlign, bool wrap);

class Label : public Graphic {
public:
    explicit Label(const LabelDef& def = {});

    const std::string& Text() const { return def_.text; }
    void SetText(std::string text) { def_.text = std::move(text); }
    float FontSize() const { return def_.fontSize; }
    void SetFontSize(float size) { def_.fontSize = size; }
    void SetAlignment(HAlign h, VAlign v = VAlign::Middle) {
        def_.align = h;
        def_.verticalAlign = v;
    }
    void SetStyle(FontStyle style) { def_.style = style; }
    void SetWrap(bool wrap) { def_.wrap = wrap; }
    // Plain text (no markup read) for text from outside, such as a typed name.
    void SetMarkup(bool markup) { def_.markup = markup; }
    void SetClip(bool clip) { def_.clip = clip; }
    void SetShadow(Color color, Vec2 offset = {0, 3}) {
        def_.shadowColor = color;
        def_.shadowOffset = offset;
    }
    const LabelDef& Def() const { return def_; }
    // The runs this label draws, sizes in canvas units.
    std::vector<TextRun> Runs() const;

protected:
    void Fill(DrawContext& ctx, const Rect& screenRect) override;

private:
    LabelDef def_;
};

// Adds glyph quads of a laid-out text at `origin` (screen pixels), cut to `clip` if given.
void DrawText(DrawContext& ctx, FontStyle style, const TextLayout& layout, Vec2 origin, Color color,
              const Rect* clip = nullptr);

}  // namespace arena::ui

#include "platform/ui/label.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/mesh_builder.h"

namespace arena::ui {

namespace {

// Absorbs rounding differences, so a box sized to its measured text does not wrap or shorten it.
constexpr float kFit = 0.5f;  // pixels of slack when fitting text to a box

// One line being built. pieces and metrics are parallel: entry i of one describes entry i of the
// other, so they must change together.
struct Line {
    std::vector<TextRun> pieces;
    std::vector<TextMetrics> metrics;
    float width = 0;
    TextMetrics line;  // the tallest piece's
};

// Numbers (levels, scores, timers) change all the time: their characters are drawn one by one
// from images of single characters, so that a new number draws nothing new.
bool IsNumber(std::string_view s) {
    // The whole piece must consist of these characters: "12:30" counts as a number, "Lv 12" does
    // not, because of its letters and space. All are single bytes, which lets callers split such a
    // piece byte by byte.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == ':' || c == '+' || c == '-' ||
               c == '%' || c == '/';
    });
}

std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// Holds the settings shared by all lines of one layout. Wrapping, shortening and placing all take
// their widths from Measure, so they agree on what fits. It keeps a reference to the text service
// and must not outlive it.
class Layouter {
public:
    Layouter(TextService& text, FontStyle style, Vec2 box, bool splitNumbers)
        : text_(text), style_(style), box_(box), splitNumbers_(splitNumbers) {}

    // An empty string does not count as a number, so measuring "" for the height of a blank line
    // goes straight to the text service.
    bool Splits(std::string_view s) const { return splitNumbers_ && IsNumber(s); }

    TextMetrics Measure(std::string_view s, float size) {
        if (!Splits(s)) {
            return text_.Measure(s, size, style_);
        }
        // The height comes from the first character and the widths are summed, because the
        // characters are placed side by side without kerning. Measuring the number as a whole
        // could give a width that does not match how it is drawn.
        TextMetrics m = text_.Measure(s.substr(0, 1), size, style_);
        for (size_t i = 1; i < s.size(); ++i) {
            m.width += text_.Measure(s.substr(i, 1), size, style_).width;
        }
        return m;
    }

    // The pieces of `runs` from (run a, byte i) to (run b, byte j), trailing spaces trimmed.
    static std::vector<TextRun> Slice(const std::vector<TextRun>& runs, size_t a, size_t i,
                                      size_t b, size_t j) {
        std::vector<TextRun> out;
        for (size_t r = a; r <= b && r < runs.size(); ++r) {
            // Byte i is included and byte j is not. For the runs "ab " and "cd", the range (0, 1)
            // to (1, 1) gives "b " and "c".
            size_t from = r == a ? i : 0;
            size_t to = r == b ? j : runs[r].text.size();
            if (to > from) {
                out.push_back({runs[r].text.substr(from, to - from), runs[r].size});
            }
        }
        // A piece made only of spaces disappears entirely, and then the one before it is trimmed
        // as well. Leading spaces are kept.
        while (!out.empty()) {
            std::string_view t = TrimEnd(out.back().text);
            if (!t.empty()) {
                out.back().text.resize(t.size());
                break;
            }
            out.pop_back();
        }
        return out;
    }

    Line Make(std::vector<TextRun> pieces, float fallbackSize) {
        Line line;
        line.pieces = std::move(pieces);
        for (const TextRun& p : line.pieces) {
            line.metrics.push_back(Measure(p.text, p.size));
        }
        Finish(line, fallbackSize);
        return line;
    }

    // Rebuilds the line's width and height from its metrics, so it has to run after each change to
    // the pieces.
    void Finish(Line& line, float fallbackSize) {
        line.width = 0;
        line.line = {};
        for (const TextMetrics& m : line.metrics) {
            line.width += m.width;
            // Each maximum is taken separately: a large piece may set the ascent while another
            // sets the descent.
            line.line.ascent = std::max(line.line.ascent, m.ascent);
            line.line.descent = std::max(line.line.descent, m.descent);
            line.line.lineHeight = std::max(line.line.lineHeight, m.lineHeight);
        }
        // A blank line still takes up height, that of empty text at the fallback size.
        if (line.pieces.empty()) {
            TextMetrics m = Measure("", fallbackSize);
            line.line = {0, m.ascent, m.descent, m.lineHeight};
        }
    }

    float WidthOf(const std::vector<TextRun>& pieces) {
        float w = 0;
        for (const TextRun& p : pieces) {
            w += Measure(p.text, p.size).width;
        }
        return w;
    }

    // Breaks one hard line into lines that fit the width, at spaces; a word wider than the
    // box stands on a line of its own. Stops once `room` lines are made; false if text was
    // left over then.
    bool Wrap(const std::vector<TextRun>& runs, float fallbackSize, size_t room,
              std::vector<Line>& out) {
        struct Break {
            size_t run, byte;
        };
        std::vector<Break> breaks;
        for (size_t r = 0; r < runs.size(); ++r) {
            for (size_t i = 0; i < runs[r].text.size(); ++i) {
                if (runs[r].text[i] == ' ') {
                    // The position just after the space, so the next line starts with the
                    // following word and the space is trimmed from the end of this one.
                    breaks.push_back({r, i + 1});
                }
            }
        }
        // The end of the text is the last break. This needs at least one run, which the caller
        // ensures by wrapping only non-empty hard lines.
        breaks.push_back({runs.size() - 1, runs.back().text.size()});
        Break start{0, 0};
        size_t k = 0;
        while (k < breaks.size() && out.size() < room) {
            // The first break is accepted without measuring, so a word wider than the box still
            // moves the loop forward. For "aaa bbb cc" in a box seven equal letters wide, the
            // breaks are 4, 8 and 10: the first line reaches 8 as "aaa bbb", and the second holds
            // "cc".
            size_t best = k;
            for (size_t c = k + 1; c < breaks.size(); ++c) {
                if (WidthOf(Slice(runs, start.run, start.byte, breaks[c].run, breaks[c].byte)) >
                    box_.x + kFit) {
                    break;
                }
                best = c;
            }
            std::vector<TextRun> pieces =
                Slice(runs, start.run, start.byte, breaks[best].run, breaks[best].byte);
            // Extra spaces at a break do not produce blank lines, but a hard line made only of
            // spaces still yields one.
            if (!pieces.empty() || out.empty()) {
                out.push_back(Make(std::move(pieces), fallbackSize));
            }
            start = breaks[best];
            k = best + 1;
        }
        return k >= breaks.size();
    }

    // Cuts the line to the width, ending it in an ellipsis; with `force`, ends it in one even
    // when it fits (lines after it were dropped).
    void Fit(Line& line, float fallbackSize, bool force) {
        if (line.width <= box_.x + kFit && !force) {
            return;
        }
        // Width of the pieces before piece i. The loop stops at the first piece that overflows, or
        // at the last one, so i stays a valid index for a non-empty line.
        float before = 0;
        size_t i = 0;
        while (i + 1 < line.pieces.size() && before + line.metrics[i].width <= box_.x + kFit) {
            before += line.metrics[i].width;
            ++i;
        }
        // A blank line can get here only when forced; it becomes a lone ellipsis.
        if (line.pieces.empty()) {
            line.pieces.push_back({std::string(kEllipsis), fallbackSize});
            line.metrics.push_back(Measure(kEllipsis, fallbackSize));
            Finish(line, fallbackSize);
            return;
        }
        // Where not even an ellipsis fits after the pieces before, it goes into an earlier one.
        while (i > 0 && before + Measure(kEllipsis, line.pieces[i].size).width > box_.x + kFit) {
            --i;
            before -= line.metrics[i].width;
        }
        // A copy, so the text and size stay available while the line's own pieces are resized and
        // rewritten.
        const TextRun piece = line.pieces[i];
        // Byte offsets at which the text may be cut without splitting a cluster.
        const std::vector<size_t> cuts = ClusterBoundaries(piece.text);
        auto with = [&](size_t n) {
            // Spaces before the cut are dropped, so the ellipsis follows the last word directly.
            std::string s(TrimEnd(std::string_view(piece.text).substr(0, cuts[n])));
            s += kEllipsis;
            return s;
        };
        // The longest prefix that fits with its ellipsis (an empty one always "fits").
        size_t lo = 0, hi = cuts.size() - 1;
        while (lo < hi) {
            // Rounds up so that the range always shrinks: with lo = 3 and hi = 4, mid is 4 and
            // either bound closes the gap. Rounding down would give 3 and could repeat forever.
            size_t mid = (lo + hi + 1) / 2;
            if (before + Measure(with(mid), piece.size).width <= box_.x + kFit) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        // Everything after the shortened piece is dropped, from both lists alike.
        line.pieces.resize(i + 1);
        line.metrics.resize(i + 1);
        line.pieces[i].text = with(lo);
        // Measured again with the ellipsis, since the new text may no longer count as a number and
        // would then be measured whole.
        line.metrics[i] = Measure(line.pieces[i].text, piece.size);
        Finish(line, fallbackSize);
    }

private:
    TextService& text_;
    FontStyle style_;
    Vec2 box_;
    bool splitNumbers_;
};

}  // namespace

TextLayout LayoutText(TextService& text, FontStyle style, const std::vector<TextRun>& runs,
                      Vec2 box, HAlign align, VAlign verticalAlign, bool wrap, bool splitNumbers) {
    TextLayout out;
    // No runs give an empty layout, which is not counted. Beyond this point there is a first run
    // to take the fallback size from.
    if (runs.empty()) {
        return out;
    }
    text.CountLayout();
    Layouter lay(text, style, box, splitNumbers);
    // Hard lines at "\n".
    std::vector<std::vector<TextRun>> hard(1);
    // A run without a newline continues the current hard line, so one line can mix sizes. "a\n\nb"
    // gives three hard lines with an empty one in the middle, and a trailing newline adds an empty
    // last line.
    for (const TextRun& run : runs) {
        size_t from = 0;
        while (true) {
            size_t nl = run.text.find('\n', from);
            std::string part = run.text.substr(from, nl == std::string::npos ? nl : nl - from);
            if (!part.empty()) {
                hard.back().push_back({std::move(part), run.size});
            }
            if (nl == std::string::npos) {
                break;
            }
            hard.emplace_back();
            from = nl + 1;
        }
    }
    const float fallbackSize = runs.front().size;
    // Lines, as many as the box's height holds (at least one).
    std::vector<Line> lines;
    // Height of the accepted lines, counting the last one only by its ascent and descent.
    float height = 0;
    bool dropped = false;
    auto fits = [&](const Line& line) {
        // The first line is accepted even in a box too low for it, so a non-empty layout has at
        // least one line.
        return lines.empty() || height + line.line.ascent + line.line.descent <= box.y + kFit;
    };
    for (size_t h = 0; h < hard.size() && !dropped; ++h) {
        std::vector<Line> made;
        if (wrap && !hard[h].empty()) {
            // Only as many lines as could fit are broken off (a long text stops early).
            TextMetrics m = lay.Measure("", fallbackSize);
            // Lines may be smaller than the fallback size, so the estimate allows for lines half
            // as high. With 100 pixels left and a line height of 40, that is floor(100.5 / 20) =
            // 5, and 6 with the extra line below. The inner maximum prevents a division by zero.
            float room = std::max(
                1.0f, std::floor((box.y - height + kFit) / std::max(1.0f, m.lineHeight * 0.5f)));
            // The extra line lets the exact check below discover an overflow. Text left over also
            // counts as dropped, which ends the outer loop.
            dropped = !lay.Wrap(hard[h], fallbackSize, static_cast<size_t>(room) + 1, made);
        } else {
            made.push_back(lay.Make(hard[h], fallbackSize));
        }
        for (size_t m = 0; m < made.size(); ++m) {
            Line& line = made[m];
            if (!fits(line)) {
                dropped = true;
                break;
            }
            if (!lines.empty()) {
                // The gap below a line counts only once another line follows it. With ascent 30,
                // descent 10 and line height 50, one line is 40 high and two are 90.
                height += lines.back().line.lineHeight - lines.back().line.ascent -
                          lines.back().line.descent;
            }
            height += line.line.ascent + line.line.descent;
            lines.push_back(std::move(line));
        }
    }
    for (size_t l = 0; l < lines.size(); ++l) {
        bool last = l + 1 == lines.size();
        // Each line is shortened if it is too wide, but only the last one gets an ellipsis for the
        // lines dropped after it.
        lay.Fit(lines[l], fallbackSize, last && dropped);
        out.cut = out.cut || (lines[l].width > 0 && !lines[l].pieces.empty() &&
                              lines[l].pieces.back().text.ends_with(kEllipsis));
    }

    float total = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        // Counted as in the fitting above, without the gap below the last line, so middle and
        // bottom alignment follow the visible text.
        total += l + 1 < lines.size() ? lines[l].line.lineHeight
                                      : lines[l].line.ascent + lines[l].line.descent;
    }
    float top = 0;
    if (verticalAlign == VAlign::Middle) {
        // Negative when a single accepted line is higher than the box; it then reaches out equally
        // above and below.
        top = (box.y - total) * 0.5f;
    } else if (verticalAlign == VAlign::Bottom) {
        top = box.y - total;
    }
    float widest = 0;
    for (const Line& line : lines) {
        float baseline = top + line.line.ascent;
        float pen = 0;
        if (align == HAlign::Center) {
            pen = (box.x - line.width) * 0.5f;
        } else if (align == HAlign::Right) {
            pen = box.x - line.width;
        }
        pen = std::max(pen, 0.0f);  // what is still too wide shows its start
        for (size_t i = 0; i < line.pieces.size(); ++i) {
            const TextRun& piece = line.pieces[i];
            // Placed character by character with the widths that Measure summed, so the pen ends
            // where the line's width says. The final true marks a single character, which DrawText
            // treats separately.
            if (lay.Splits(piece.text)) {
                for (size_t c = 0; c < piece.text.size(); ++c) {
                    const float w = lay.Measure(piece.text.substr(c, 1), piece.size).width;
                    out.runs.push_back(
                        {piece.text.substr(c, 1), piece.size, {pen, baseline}, w, true});
                    pen += w;
                }
                continue;
            }
            out.runs.push_back({piece.text, piece.size, {pen, baseline}, line.metrics[i].width});
            pen += line.metrics[i].width;
        }
        widest = std::max(widest, line.width);
        top += line.line.lineHeight;
    }
    out.size = {widest, total};
    return out;
}

namespace {

// The style of `def` drawn in `color` (a label draws in its graphic's colour).
TextStyle StyleOf(const LabelDef& def, Color color, float k) {
    TextStyle s;
    s.weight = def.style;
    s.color = color;
    // An invisible outline or shadow keeps the style's defaults, so labels that differ only in the
    // settings of an invisible decoration get the same style. Lengths are scaled to pixels by k.
    if (def.outlineColor.a > 0 && def.outlineWidth > 0) {
        s.outlineColor = def.outlineColor;
        s.outlineWidth = def.outlineWidth * k;
    }
    if (def.shadowColor.a > 0) {
        s.shadowColor = def.shadowColor;
        s.shadowOffset = def.shadowOffset * k;
    }
    return s;
}

}  // namespace

TextStyle LabelTextStyle(const LabelDef& def, float k) {
    return StyleOf(def, def.color, k);
}

namespace {

// Calls `f(run, style)` for each image of a layout in drawing order: the decorations of the
// characters of numbers first, then every run's fill (a run that is not a character carries its
// decorations in its own image).
template <typename F>
void ForEachImage(const TextLayout& layout, const TextStyle& style, F&& f) {
    const bool decorated =
        (style.outlineColor.a > 0 && style.outlineWidth > 0) || style.shadowColor.a > 0;
    TextStyle decoration = style;
    decoration.decorationOnly = true;
    TextStyle fill = style;
    fill.outlineColor = fill.shadowColor = Color::Clear();
    fill.outlineWidth = 0;
    if (decorated) {
        for (const PlacedRun& run : layout.runs) {
            if (run.character) {
                f(run, decoration);
            }
        }
    }
    for (const PlacedRun& run : layout.runs) {
        f(run, run.character && decorated ? fill : style);
    }
}

}  // namespace

void DrawText(DrawContext& ctx, const TextLayout& layout, const TextStyle& style, Vec2 origin,
              float alpha, const Rect* clip, float scale) {
    if (alpha <= 0) {
        return;
    }
    const Color vertex = Color::White().WithAlpha(alpha);
    const bool exact = std::abs(scale - 1.0f) < 1e-3f;
    ForEachImage(layout, style, [&](const PlacedRun& run, const TextStyle& s) {
        const TextImage& image = ctx.text.Image(run.text, run.size, s);
        if (image.texture == 0) {
            return;
        }
        float x = origin.x + (run.pen.x - image.origin.x) * scale;
        float y = origin.y + (run.pen.y - image.origin.y) * scale;
        if (exact) {
            x = std::round(x);  // drawn at its own size: texels on pixels
            y = std::round(y);
        }
        Rect quad{x, y, static_cast<float>(image.width) * scale,
                  static_cast<float>(image.height) * scale};
        ctx.mesh.AddQuad(quad, {0, 0, 1, 1}, vertex, image.texture, clip);
    });
}

bool PrepareText(TextService& text, const TextLayout& layout, const TextStyle& style) {
    bool ready = true;
    ForEachImage(layout, style, [&](const PlacedRun& run, const TextStyle& s) {
        ready = text.Prepare(run.text, run.size, s) && ready;
    });
    return ready;
}

Label::Label(const LabelDef& def) : Graphic(def.color), def_(def) {}

// Sizes are in canvas units here; Fill scales them to pixels before the layout.
std::vector<TextRun> Label::Runs() const {
    if (def_.markup) {
        return ParseSizeMarkup(def_.text, def_.fontSize);
    }
    if (def_.text.empty()) {
        return {};
    }
    return {TextRun{def_.text, def_.fontSize}};
}

bool Label::LayoutHolds(Vec2 boxUnits, float k) {
    const float ratio = cache_.pixelsPerUnit > 0 ? k / cache_.pixelsPerUnit : 0.0f;
    const bool sameBox = std::abs(boxUnits.x - cache_.boxUnits.x) <= 1e-3f * (1 + boxUnits.x) &&
                         std::abs(boxUnits.y - cache_.boxUnits.y) <= 1e-3f * (1 + boxUnits.y);
    // The layout depends on the definition but its colours (they are the draw's). They are
    // cleared for the comparison in place: a steady frame copies no text.
    const Color colors[3] = {def_.color, def_.shadowColor, def_.outlineColor};
    def_.color = def_.shadowColor = def_.outlineColor = Color::Clear();
    const bool sameDef = cache_.def == def_;
    def_.color = colors[0];
    def_.shadowColor = colors[1];
    def_.outlineColor = colors[2];
    return sameDef && sameBox && ratio >= 0.87f && ratio <= 1.15f;
}

void Label::Relayout(TextService& text, const Rect& screenRect, float k) {
    cache_.def = def_;
    cache_.def.color = cache_.def.shadowColor = cache_.def.outlineColor = Color::Clear();
    std::vector<TextRun> runs = Runs();
    for (TextRun& run : runs) {
        run.size *= k;
    }
    cache_.boxUnits = screenRect.Size() / k;
    cache_.pixelsPerUnit = k;
    cache_.layout = LayoutText(text, def_.style, runs, screenRect.Size(), def_.align,
                               def_.verticalAlign, def_.wrap, true);
    ++cache_.generation;
}

bool Label::Prepare(PrepareContext& ahead, const Rect& screenRect) {
    const float k = ahead.pixelsPerUnit;
    if (def_.text.empty() || k <= 0) {
        return true;
    }
    if (!LayoutHolds(screenRect.Size() / k, k)) {
        if (ahead.layoutsLeft <= 0) {
            return false;
        }
        --ahead.layoutsLeft;
        Relayout(ahead.text, screenRect, k);
    }
    // The alpha of a colour is the draw's, not the image's: a label that fades in is drawn
    // ahead as it will look.
    Color color = GetColor();
    color.a = 1;
    return PrepareText(ahead.text, cache_.layout, StyleOf(def_, color, cache_.pixelsPerUnit));
}

void Label::Fill(DrawContext& ctx, const Rect& screenRect) {
    const float k = ctx.pixelsPerUnit;
    if (def_.text.empty() || k <= 0) {
        return;
    }
    const Color color = GetColor();
    if (!LayoutHolds(screenRect.Size() / k, k)) {
        Relayout(ctx.text, screenRect, k);
    }
    // A new layout whose images the frame budget put off leaves the last whole one on screen.
    // A see-through label draws nothing, and nothing ahead either.
    const TextStyle current = StyleOf(def_, color, cache_.pixelsPerUnit);
    const bool ready = shown_.generation == cache_.generation ||
                       (color.a > 0 && PrepareText(ctx.text, cache_.layout, current));
    if (ready && shown_.generation != cache_.generation) {
        shown_.layout = cache_.layout;
        shown_.pixelsPerUnit = cache_.pixelsPerUnit;
        shown_.generation = cache_.generation;
    }
    const bool old = !ready && shown_.generation != 0;
    const TextLayout& layout = old ? shown_.layout : cache_.layout;
    const float ppu = old ? shown_.pixelsPerUnit : cache_.pixelsPerUnit;
    const float scale = k / ppu;
    const TextStyle style = old ? StyleOf(def_, color, ppu) : current;
    // Decorations may reach past the box by their own size.
    const float grow = (style.outlineWidth +
                        std::max(std::abs(style.shadowOffset.x), std::abs(style.shadowOffset.y))) *
                       scale;
    const Rect clip{screenRect.x - grow, screenRect.y - grow, screenRect.width + 2 * grow,
                    screenRect.height + 2 * grow};
    DrawText(ctx, layout, style, screenRect.Min(), color.a, &clip, scale);
}

}  // namespace arena::ui

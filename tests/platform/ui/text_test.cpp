/*
 * Checks text from layout down to pixels and caches, without a screen. The first tests ask a text
 * service of their own to lay out and draw strings, then compare pen positions, image sizes and
 * the ink in the kept pixels. The label tests go through the UI: a step lays the elements out,
 * building the draw list requests the images, and the service's counters tell what was drawn,
 * reused, put off or evicted. Those counters add up over a test, so many expectations are
 * differences from a value noted earlier, and the order of steps and draws matters. The remaining
 * tests cover the frame budget with a fake clock, UTF-8 decoding, and the floating number's life.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "ui_fixture.h"

namespace arena::ui {
namespace {

// The native text service, headless: images keep their pixels.
class TextTest : public ::testing::Test {
protected:
    // The test framework builds the fixture anew for each test, so no image or measurement carries
    // over from one test to the next.
    TextService text;

    // `size` applies to text outside any size tag; a tag overrides it for what it encloses. Style
    // and vertical alignment are fixed, so tests vary just the box, the horizontal alignment and
    // wrapping.
    TextLayout Lay(std::string_view markup, float size, Vec2 box, HAlign h = HAlign::Left,
                   bool wrap = false) {
        return LayoutText(text, FontStyle::Regular, ParseSizeMarkup(markup, size), box, h,
                          VAlign::Top, wrap);
    }
    float Width(std::string_view s, float size, FontStyle w = FontStyle::Regular) {
        return text.Measure(s, size, w).width;
    }
    // Returns a reference into the service's own pixels, or to a static empty bitmap when it keeps
    // none for the texture, so the result never refers to a local. Tests that go on drawing mostly
    // take a copy.
    const TextBitmap& Draw(std::string_view s, float size, const TextStyle& style = {}) {
        const TextImage& image = text.Image(s, size, style);
        const TextBitmap* pixels = text.Pixels(image.texture);
        static const TextBitmap kEmpty;
        return pixels != nullptr ? *pixels : kEmpty;
    }
};

// Reads the fourth byte of a pixel, scaled to 0..1: in a bitmap 10 wide, pixel (2, 1) has its
// alpha at byte (10 + 2) * 4 + 3 = 51. Outside the bitmap the answer is 0, which lets FindPen
// slide one image past the edges of the other without checks of its own.
float Alpha(const TextBitmap& b, int x, int y) {
    if (x < 0 || y < 0 || x >= b.width || y >= b.height) {
        return 0;
    }
    return b.rgba[(static_cast<size_t>(y) * b.width + x) * 4 + 3] / 255.0f;
}

// Where `part` (drawn alone) sits in `whole`: the pen offset of the best match of its ink,
// both on the same baseline.
float FindPen(const TextBitmap& whole, const TextBitmap& part) {
    // The origin is where the pen stands inside a bitmap. With baselines at row 40 in `whole` and
    // row 35 in `part`, row y of the part is compared with row y + 5, so the search runs along x
    // alone.
    const int dy = static_cast<int>(std::lround(whole.origin.y - part.origin.y));
    float best = std::numeric_limits<float>::max();
    int bestX = 0;
    // From wholly left of the image to wholly right of it, so a part that sits at either edge is
    // still tried in full.
    for (int dx = -part.width; dx <= whole.width; ++dx) {
        float cost = 0;
        for (int y = 0; y < part.height; ++y) {
            for (int x = 0; x < part.width; ++x) {
                // The sum runs over the part's own rectangle: ink elsewhere in `whole` costs
                // nothing, while a neighbour's ink reaching into the rectangle does. The best
                // match therefore need not have a cost of zero.
                cost += std::abs(Alpha(whole, x + dx, y + dy) - Alpha(part, x, y));
            }
        }
        // Strictly less, so of several equal matches the leftmost one is kept.
        if (cost < best) {
            best = cost;
            bestX = dx;
        }
    }
    // Turns the offset between bitmaps into one between pens: a match at column 30 with origins at
    // 2 in the part and 3 in the whole gives 30 + 2 - 3 = 29.
    return static_cast<float>(bestX) + part.origin.x - whole.origin.x;
}

TEST_F(TextTest, SizeMarkupDrawsThePrefixSmallerOnTheSameBaseline) {
    // The tag sets 20 for the prefix, and the closing tag returns to the 60 passed in, which gives
    // two runs.
    TextLayout t = Lay("<size=20>LVL </size>4", 60, {1000, 200});
    ASSERT_EQ(t.runs.size(), 2u);
    EXPECT_EQ(t.runs[0].text, "LVL ");
    EXPECT_EQ(t.runs[0].size, 20);
    EXPECT_EQ(t.runs[1].text, "4");
    EXPECT_EQ(t.runs[1].size, 60);
    EXPECT_EQ(t.runs[0].pen.y, t.runs[1].pen.y);
    EXPECT_NEAR(t.runs[0].pen.y, text.Measure("4", 60, FontStyle::Regular).ascent, 1e-3f)
        << "the line is as tall as its largest run";
    // The second run starts where the first one's advance ends, and that advance includes the
    // trailing space.
    EXPECT_NEAR(t.runs[1].pen.x, Width("LVL ", 20), 1e-3f);
}

TEST_F(TextTest, WrapBreaksAtSpacesAndAlignmentUsesTheBox) {
    // The exact width of the unbroken line; the two boxes below are one pixel wider and one
    // narrower, so the break is tested right at its limit.
    const float w = Width("gear arena", 40);
    TextLayout one = Lay("gear arena", 40, {w + 1, 500}, HAlign::Right, true);
    TextLayout two = Lay("gear arena", 40, {w - 1, 500}, HAlign::Right, true);
    ASSERT_EQ(one.runs.size(), 1u);
    ASSERT_EQ(two.runs.size(), 2u);
    EXPECT_EQ(two.runs[0].text, "gear") << "the space at the break is dropped";
    EXPECT_EQ(two.runs[1].text, "arena");
    EXPECT_GT(two.runs[1].pen.y, two.runs[0].pen.y);
    // Right-aligned: each line ends at the box's right edge.
    EXPECT_NEAR(two.runs[1].pen.x, (w - 1) - Width("arena", 40), 1e-3f);
    // The layout's size is that of its widest line, not of the box it was aligned in.
    EXPECT_NEAR(two.size.x, std::max(Width("arena", 40), Width("gear", 40)), 1e-3f);
}

TEST_F(TextTest, TextWiderOrTallerThanItsBoxEndsInAnEllipsisInsideIt) {
    struct Case {
        std::string text;
        bool wrap;
    };
    // Without a single space, this text offers wrapping no place to break between words, so it
    // must be cut whether or not wrapping is on.
    std::string longText;
    for (int i = 0; i < 10000; ++i) {
        longText += static_cast<char>('a' + i % 26);
    }
    std::string family;  // emoji sequences and accents are never split
    // Each repeat is 18 bytes of one joined emoji followed by 3 bytes of a letter and its accent.
    // Allowed cuts thus fall at bytes 0, 18, 21, 39, 42 and so on, and a cut at any other byte
    // would split a cluster.
    for (int i = 0; i < 20; ++i) {
        family +=
            "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"
            "e\xcc\x81";
    }
    const Case cases[] = {
        {longText, false},
        {longText, true},
        {family, false},
        {"one two three four five six seven eight nine ten eleven twelve", true},
        {"<size=80>big</size> and small, far too long", false},
    };
    // Small in both directions: the unwrapped cases run out of width, and the twelve words run out
    // of height once they are wrapped at size 40.
    const Vec2 box{300, 100};
    for (const Case& c : cases) {
        TextLayout t = Lay(c.text, 40, box, HAlign::Left, c.wrap);
        ASSERT_FALSE(t.runs.empty()) << c.text.substr(0, 40);
        EXPECT_TRUE(t.cut) << c.text.substr(0, 40);
        EXPECT_TRUE(t.runs.back().text.ends_with(kEllipsis)) << c.text.substr(0, 40);
        EXPECT_LE(t.size.x, box.x + 0.5f) << c.text.substr(0, 40);
        EXPECT_LE(t.size.y, box.y + 0.5f) << c.text.substr(0, 40);
        for (const PlacedRun& r : t.runs) {
            EXPECT_GE(r.pen.x, -0.5f);
            EXPECT_LE(r.pen.x + r.width, box.x + 0.5f);
            // Without the ellipsis, what remains must be a piece of the source text, which the
            // checks below rely on.
            std::string_view kept = std::string_view(r.text);
            if (kept.ends_with(kEllipsis)) {
                kept.remove_suffix(kEllipsis.size());
            }
            std::vector<size_t> cuts = ClusterBoundaries(c.text);
            EXPECT_TRUE(c.text.find(kept) != std::string::npos);
            // The kept length is an offset into the source just for a run that begins the source.
            // Later lines and runs from inside markup start elsewhere, so they are checked as
            // substrings alone. A run that is nothing but the ellipsis leaves an empty string,
            // whose length 0 is a boundary too.
            if (c.text.starts_with(kept)) {
                EXPECT_NE(std::find(cuts.begin(), cuts.end(), kept.size()), cuts.end())
                    << "cut inside a cluster";
            }
        }
    }
    // What fits is left alone.
    TextLayout fits = Lay("Zoë", 40, box);
    // The counterpart of the cases above: a short text in the same box keeps its whole content and
    // gets no ellipsis.
    EXPECT_FALSE(fits.cut);
    EXPECT_EQ(fits.runs[0].text, "Zoë");
}

TEST_F(TextTest, RightToLeftRunsComeOutInVisualOrder) {
    // Hebrew letters do not join, so each one alone looks as it does in the word.
    const TextBitmap word = Draw("\xd7\x90\xd7\x91\xd7\x92", 48);  // alef bet gimel
    const TextBitmap alef = Draw("\xd7\x90", 48);
    const TextBitmap gimel = Draw("\xd7\x92", 48);
    // The margin of ten pixels asks for a clear difference in place, so that a match off by a
    // pixel or two cannot decide the order.
    EXPECT_GT(FindPen(word, alef), FindPen(word, gimel) + 10)
        << "alef, read first, is on the right";

    // Arabic with digits: the digits read left to right, left of the word they follow.
    const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";  // marhaba
    const TextBitmap mixed = Draw(arabic + " 123", 48);
    const TextBitmap digits = Draw("123", 48);
    const TextBitmap alone = Draw(arabic, 48);
    // Pen plus advance is the right end of the digits. It has to lie at or before the word's left
    // end, with one pixel allowed because FindPen works in whole pixels.
    EXPECT_LT(FindPen(mixed, digits) + Width("123", 48), FindPen(mixed, alone) + 1);
    const TextBitmap one = Draw("1", 48), three = Draw("3", 48);
    // Within the number the order stays left to right, even though the number as a whole stands to
    // the left of the word.
    EXPECT_LT(FindPen(digits, one), FindPen(digits, three));

    // A Latin word in a Hebrew sentence, and the other way round.
    const TextBitmap abc = Draw("abc", 48);
    const TextBitmap hebrewFirst = Draw("\xd7\x90\xd7\x91\xd7\x92 abc", 48);
    const TextBitmap latinFirst = Draw("abc \xd7\x90\xd7\x91\xd7\x92", 48);
    // This shows that the direction of the line follows its first letters: laid out left to right,
    // the Hebrew would take the left side and "abc" would land to the right of it.
    EXPECT_LT(FindPen(hebrewFirst, abc), FindPen(hebrewFirst, alef));
    // Here the line starts with Latin, so "abc" is on the left again, this time because it comes
    // first in a left-to-right line.
    EXPECT_LT(FindPen(latinFirst, abc), FindPen(latinFirst, alef));
    EXPECT_GT(FindPen(hebrewFirst, alef), FindPen(hebrewFirst, gimel));
}

TEST_F(TextTest, SequencesShapeAsOneAndEmojiAreInColour) {
    const float single = Width("\xf0\x9f\x91\x8d", 48);  // thumbs up
    // An assertion, since the comparisons below would hold for nothing if the emoji had no width
    // at all: zero is near zero.
    ASSERT_GT(single, 20);
    // Shaped as two glyphs, the thumb and its skin tone would come out about twice as wide.
    EXPECT_NEAR(Width("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 48), single, 2) << "with a skin tone";
    EXPECT_NEAR(
        Width("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", 48),
        Width("\xf0\x9f\x91\xa8", 48), 2)
        << "a family, joined by zero-width joiners";
    EXPECT_NEAR(Width("e\xcc\x81", 48), Width("e", 48), 0.5f) << "a combining accent";

    // White is asked for on purpose: a glyph filled with the text colour would have equal red,
    // green and blue, so whatever colour is found comes from the emoji itself.
    const TextBitmap& emoji = Draw("\xf0\x9f\x98\x80", 48, {.color = Color::White()});
    int coloured = 0;
    for (size_t i = 0; i < emoji.rgba.size(); i += 4) {
        const int r = emoji.rgba[i], g = emoji.rgba[i + 1], b = emoji.rgba[i + 2];
        // Counts pixels that are more than half opaque and whose channels lie over 80 apart. For
        // instance (255, 200, 50) has a spread of 205 and counts, while white has a spread of 0
        // and does not.
        coloured += emoji.rgba[i + 3] > 128 && std::max({r, g, b}) - std::min({r, g, b}) > 80;
    }
    EXPECT_GT(coloured, 100) << "drawn in colour, not as a white shape";
}

TEST_F(TextTest, OutlineAndShadowSurroundTheGlyphs) {
    const TextBitmap plain = Draw("I", 40);
    const TextBitmap outlined = Draw("I", 40, {.outlineColor = Color::Black(), .outlineWidth = 3});
    const TextBitmap shadowed =
        Draw("I", 40, {.shadowColor = Color::Black(), .shadowOffset = {0, 4}});
    // An outline of 3 on both sides adds about 6 pixels; asking for 5 leaves one for rounding.
    EXPECT_GE(outlined.width, plain.width + 5);
    EXPECT_GE(shadowed.height, plain.height + 4);
    // Counts nearly opaque pixels that are dark or light as asked. Red alone is enough to tell
    // them apart, as the inks here are black and white; soft edges with alpha of 200 or less are
    // left out.
    auto count = [](const TextBitmap& b, bool dark) {
        int n = 0;
        for (size_t i = 0; i < b.rgba.size(); i += 4) {
            n += b.rgba[i + 3] > 200 && (b.rgba[i] < 60) == dark;
        }
        return n;
    };
    EXPECT_GT(count(outlined, true), 40);
    EXPECT_GT(count(outlined, false), 40) << "the white glyph stays on top";
    EXPECT_GT(count(shadowed, true), 10) << "below the glyph";
}

// A canvas scaled without limit asks for text a million pixels high, with its shadow as far
// below: the run is measured and drawn at the largest size, its shadow in proportion, so its
// glyphs' bitmaps and its image stay bounded; a size within the bound is drawn as asked.
TEST_F(TextTest, TextPastTheLargestSizeIsDrawnAtItWithItsShadowInProportion) {
    const float most = TextService::kMaxPixelSize;
    const TextStyle shadow{.shadowColor = Color::Black(), .shadowOffset = {0, 4}};
    // The offset grows with the size, 4 pixels for every 48, so this image has the same
    // proportions as the oversized requests below. It is a copy, and later draws do not touch it.
    const TextBitmap atMost =
        Draw("Ag", most, {.shadowColor = Color::Black(), .shadowOffset = {0, 4 * most / 48}});
    struct Case {
        const char* name;
        float size;
    };
    const Case cases[] = {{"twice the largest", 2 * most}, {"a million pixels", 1e6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At a million pixels the shadow offset asked for is 4e6 / 48, about 83,333 pixels.
        // Bounding the glyphs but not the offset would still give an enormous image.
        const TextBitmap& huge = Draw(
            "Ag", c.size, {.shadowColor = Color::Black(), .shadowOffset = {0, 4 * c.size / 48}});
        EXPECT_EQ(huge.width, atMost.width);
        EXPECT_EQ(huge.height, atMost.height);
        // Measuring has to stop at the same bound as drawing, or a layout would reserve more room
        // than the image fills.
        EXPECT_EQ(text.Measure("Ag", c.size, FontStyle::Regular).width,
                  text.Measure("Ag", most, FontStyle::Regular).width);
    }
    // Within the bound nothing changes: twice the size, about twice the image.
    const TextBitmap& small = Draw("Ag", 48, shadow);
    const TextBitmap& twice =
        Draw("Ag", 96, {.shadowColor = Color::Black(), .shadowOffset = {0, 8}});
    // The tolerance of 6 pixels takes up rounding and any border that does not grow with the size.
    EXPECT_NEAR(static_cast<float>(twice.height), 2.0f * static_cast<float>(small.height), 6.0f);
    // A shadow or an outline asked for far beyond any size is drawn at the bound.
    const TextBitmap& far =
        Draw("Ag", 48, {.shadowColor = Color::Black(), .shadowOffset = {0, 1e6f}});
    // Twice the largest size leaves room for the glyphs and for a shadow moved down by a bounded
    // distance.
    EXPECT_LE(far.height, static_cast<int>(2 * most));
}

// The table of texts a player may type, drawn by labels on a headless UI.
class LabelTextTest : public testing::UiTest {
protected:
    struct Ink {
        int pixels = 0;      // texels with ink shown in quads
        bool inside = true;  // every quad within the box
    };
    // Counts the ink the draw list shows for the label at `box`.
    Ink Measure(const Rect& box) {
        const DrawList& list = ui.BuildDrawList();
        Ink ink;
        for (const DrawCommand& c : list.commands) {
            // Textures the text service has no pixels for belong to other drawing, and their
            // commands are passed over.
            const TextBitmap* bitmap = ui.Text().Pixels(c.texture);
            if (bitmap == nullptr) {
                continue;
            }
            // Six indices make one quad of two triangles; the first and third are taken as its top
            // left and bottom right corners.
            for (uint32_t i = c.firstIndex; i < c.firstIndex + c.indexCount; i += 6) {
                const UiVertex& a = list.vertices[list.indices[i]];
                const UiVertex& b = list.vertices[list.indices[i + 2]];
                ink.inside = ink.inside && a.x >= box.x - 0.01f && a.y >= box.y - 0.01f &&
                             b.x <= box.x + box.width + 0.01f && b.y <= box.y + box.height + 0.01f;
                // Texture coordinates become texel ranges: u from 0.25 to 0.5 in a bitmap 64 wide
                // covers columns 16 to 31. Ink in a part of the image that the quad does not show
                // is thus not counted.
                const int u0 = static_cast<int>(a.u * bitmap->width);
                const int u1 = static_cast<int>(b.u * bitmap->width);
                const int v0 = static_cast<int>(a.v * bitmap->height);
                const int v1 = static_cast<int>(b.v * bitmap->height);
                for (int y = v0; y < v1; ++y) {
                    for (int x = u0; x < u1; ++x) {
                        ink.pixels += Alpha(*bitmap, x, y) > 0.5f;
                    }
                }
            }
        }
        return ink;
    }
};

TEST_F(LabelTextTest, EveryScriptLeavesInkInsideItsBox) {
    struct Case {
        const char* name;
        std::string text;
        bool ink;
    };
    // Every seventh character is a space, giving words of six letters, so unlike an unbroken
    // string this resembles typed prose.
    std::string tenThousand;
    for (int i = 0; i < 10000; ++i) {
        tenThousand += i % 7 == 6 ? ' ' : static_cast<char>('a' + i % 26);
    }
    const Case cases[] = {
        {"Latin", "Zoë Räcer", true},
        {"Cyrillic", "Гонщик", true},
        {"Greek", "Οδηγός", true},
        {"Arabic", "\xd8\xb3\xd8\xa7\xd8\xa6\xd9\x82", true},
        {"Hebrew", "\xd7\xa0\xd7\x94\xd7\x92", true},
        {"Arabic and digits", "\xd9\x84\xd8\xa7\xd8\xb9\xd8\xa8 42", true},
        {"Devanagari", "\xe0\xa4\x9a\xe0\xa4\xbe\xe0\xa4\xb2\xe0\xa4\x95", true},
        {"CJK", "\xe8\xbd\xa6\xe6\x89\x8b", true},
        {"emoji with a skin tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", true},
        {"family", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
         true},
        {"combining accents", "Zoe\xcc\x88 A\xcc\x8a", true},
        {"empty", "", false},
        {"10,000 characters", tenThousand, true},
        {"markup, typed", "<size=99>big</size>", true},
    };
    GameObject& canvas = MakeCanvas();
    const Rect box{340, 900, 400, 120};
    // Anchored at the top left with the box's own position and size, so the element's rectangle
    // and the `box` used for measuring agree.
    GameObject& object =
        MakeElement(canvas, RectDef::At({0, 0}, {box.width, box.height}, {box.x, box.y}));
    Label& label = object.AddComponent<Label>(LabelDef{.fontSize = 56, .style = FontStyle::Bold});
    for (const Case& c : cases) {
        label.SetPlainText(c.text);
        Step();
        Ink ink = Measure(box);
        // Comparing with the flag checks both directions: texts with ink must pass 30 pixels, and
        // the empty text must stay at or below that. A single label is reused, so the empty case
        // also shows that the previous text is gone.
        EXPECT_EQ(ink.pixels > 30, c.ink) << c.name << ": " << ink.pixels << " pixels";
        EXPECT_TRUE(ink.inside) << c.name;
    }
    // Typed markup is drawn as typed: one run at the label's size.
    label.SetPlainText("<size=9>x");
    Step();
    ui.BuildDrawList();
    ASSERT_EQ(label.LastLayout().runs.size(), 1u);
    EXPECT_EQ(label.LastLayout().runs[0].text, "<size=9>x");
    EXPECT_EQ(label.LastLayout().runs[0].size, 56);
    // While authored text reads it.
    label.SetMarkup(true);
    label.SetText("<size=30>LVL </size>7");
    ui.BuildDrawList();
    // The same kind of tag now splits the text into two runs, with the prefix at 30 and the number
    // at the label's own size.
    ASSERT_EQ(label.LastLayout().runs.size(), 2u);
    EXPECT_EQ(label.LastLayout().runs[0].size, 30);
}

TEST_F(LabelTextTest, ASteadyFrameDrawsNoNewTextAndNewNumbersNoneOnceTheirDigitsAre) {
    GameObject& canvas = MakeCanvas();
    std::vector<Label*> labels;
    for (int i = 0; i < 20; ++i) {
        GameObject& o = MakeElement(canvas, RectDef::At({0, 0}, {300, 60}, {0, 70.0f * i}));
        labels.push_back(
            &o.AddComponent<Label>(LabelDef{.text = "<size=24>LVL </size>" + std::to_string(i),
                                            .shadowColor = Color::Hex(0x000000, 0.5f)}));
    }
    GameObject& o = MakeElement(canvas, RectDef::At({1, 0}, {300, 100}));
    Label& timer = o.AddComponent<Label>(
        LabelDef{.text = "0:59", .outlineColor = Color::Black(), .outlineWidth = 3});
    Step();
    ui.BuildDrawList();
    const uint64_t first = ui.Text().Stats().rasterizations;
    // "LVL " whole; each digit as a shadow and as a fill; the timer's characters as outlines,
    // and its ':' as a fill (its digits' fills are the levels' own).
    EXPECT_EQ(first, 1u + 20u + 4u + 1u);
    Step();
    ui.BuildDrawList();
    EXPECT_EQ(ui.Text().Stats().rasterizations, first) << "a steady frame";
    // Uses digits that are drawn already, so this change must add nothing to the count.
    labels[3]->SetText("<size=24>LVL </size>99");
    labels[4]->SetText("<size=24>LVL </size>-7.5%");
    Step();
    ui.BuildDrawList();
    // Three new characters, each drawn once as a shadow and once as a fill, make six; '7' and '5'
    // are there from the levels.
    EXPECT_EQ(ui.Text().Stats().rasterizations, first + 6) << "only '-', '.' and '%' are new";
    // Digits are placed one by one, so "LVL " and two nines make three runs, and both nines can
    // share one image.
    ASSERT_EQ(labels[3]->LastLayout().runs.size(), 3u);
    EXPECT_EQ(labels[3]->LastLayout().runs[1].text, "9");
    EXPECT_NEAR(labels[3]->LastLayout().runs[2].pen.x - labels[3]->LastLayout().runs[1].pen.x,
                ui.Text().Measure("9", 40, FontStyle::Regular).width, 1e-3f);
    timer.SetText("1:00");
    Step();
    ui.BuildDrawList();
    // The outlines of ':' and '0' remain from "0:59", and the fill of '1' comes from the levels.
    EXPECT_EQ(ui.Text().Stats().rasterizations, first + 7) << "the outline of '1' is new";
    // The timer, drawn last: the outlines of "1:00", then the fills (the two '0's, next to each
    // other, share one command).
    const DrawList& list = ui.BuildDrawList();
    std::vector<bool> dark;
    for (const DrawCommand& c : list.commands) {
        // Notes for each text command whether its image holds nearly opaque black ink, which marks
        // it as an outline here.
        if (const TextBitmap* b = ui.Text().Pixels(c.texture)) {
            int black = 0;
            for (size_t i = 0; i < b->rgba.size(); i += 4) {
                black += b->rgba[i + 3] > 200 && b->rgba[i] < 60;
            }
            dark.push_back(black > 0);
        }
    }
    // Must stop the test if it fails, because the next line steps back six places from the end of
    // the vector.
    ASSERT_GE(dark.size(), 6u);
    // With outlines and fills taking turns, the outline of a character could cover the edge of the
    // fill before it.
    EXPECT_EQ(std::vector<bool>(dark.end() - 6, dark.end()),
              (std::vector<bool>{true, true, true, false, false, false}));
}

TEST_F(LabelTextTest, TheBudgetEvictsWhatAFrameDidNotUseAndKeepsWhatItDid) {
    GameObject& canvas = MakeCanvas();
    GameObject& a = MakeElement(canvas, RectDef::At({0, 0}, {400, 80}));
    GameObject& b = MakeElement(canvas, RectDef::At({0, 0}, {400, 80}, {0, 100}));
    Label& la = a.AddComponent<Label>(LabelDef{.text = "first"});
    b.AddComponent<Label>(LabelDef{.text = "second"});
    Step();
    ui.BuildDrawList();
    ASSERT_EQ(ui.Text().Stats().entries, 2u);
    // The budget is over its limit from here on, so whatever survives does so because the current
    // frame used it.
    ui.Text().SetBudget(1);  // less than any image: every frame runs over it
    ui.BuildDrawList();
    EXPECT_EQ(ui.Text().Stats().entries, 2u) << "both drawn this frame: kept";
    EXPECT_EQ(ui.Text().Stats().evictions, 0u);
    la.SetText("third");
    ui.BuildDrawList();
    // "third" came in and "first" went out, which leaves the count at two; the eviction counter
    // tells this apart from nothing having happened.
    EXPECT_EQ(ui.Text().Stats().entries, 2u) << "\"first\" went at the end of the frame";
    EXPECT_EQ(ui.Text().Stats().evictions, 1u);
    const uint64_t drawn = ui.Text().Stats().rasterizations;
    ui.BuildDrawList();
    EXPECT_EQ(ui.Text().Stats().rasterizations, drawn) << "what is in use is not drawn again";
}

// Runs at sizes never seen before (a nameplate that grows with its car) keep coming over long
// play: the count of images stays at its cap however small they are, the least recently used
// going first, and their textures are handed on to the new images.
TEST_F(LabelTextTest, TheCountOfImagesStaysAtItsCapAndWhatAFrameUsesStays) {
    GameObject& canvas = MakeCanvas();
    GameObject& a = MakeElement(canvas, RectDef::At({0, 0}, {400, 80}));
    GameObject& b = MakeElement(canvas, RectDef::At({0, 0}, {400, 80}, {0, 100}));
    a.AddComponent<Label>(LabelDef{.text = "kept"});
    Label& plate = b.AddComponent<Label>(LabelDef{.text = "Nitro"});
    // Set before the first draw, so the cap holds for the whole test. The two labels need two
    // images at a time, well within four.
    ui.Text().SetMaxEntries(4);
    Step();
    ui.BuildDrawList();
    std::set<TextureHandle> textures;
    for (int size = 20; size < 60; ++size) {
        plate.SetFontSize(static_cast<float>(size));
        Step();
        ui.BuildDrawList();
        EXPECT_LE(ui.Text().Stats().entries, 4u) << "at size " << size;
        // Collects the handles of all frames; a set, because the unchanged label shows the same
        // one again and again.
        for (const DrawCommand& c : ui.GetDrawList().commands) {
            textures.insert(c.texture);
        }
    }
    // Forty sizes pass through a cap of four. The bound is a minimum and not an exact count.
    EXPECT_GE(ui.Text().Stats().evictions, 30u);
    // One more than the cap, as a frame may draw its new image before the old one is evicted at
    // its end.
    EXPECT_LE(textures.size(), 5u) << "the evicted images' textures are used again";
    const uint64_t drawn = ui.Text().Stats().rasterizations;
    ui.BuildDrawList();
    EXPECT_EQ(ui.Text().Stats().rasterizations, drawn) << "what the frame drew is still there";
    // A frame that draws more than the cap keeps it all.
    ui.Text().SetMaxEntries(1);
    ui.BuildDrawList();
    EXPECT_EQ(ui.Text().Stats().rasterizations, drawn);
    // Both labels are on screen, so the cap of one gives way to what the frame uses.
    EXPECT_EQ(ui.Text().Stats().entries, 2u);
}

TEST_F(LabelTextTest, MeasurementsStayAtTheirCapTheLeastRecentlyUsedGoingFirst) {
    TextService& text = ui.Text();
    text.SetMaxMeasures(3);
    const float width = text.Measure("Nitro", 20, FontStyle::Bold).width;
    for (int size = 21; size < 40; ++size) {
        // Asking again before each new size makes this entry recent, so the one dropped is an
        // older size and not this one.
        text.Measure("Nitro", 20, FontStyle::Bold);  // in use all along
        text.Measure("Nitro", static_cast<float>(size), FontStyle::Bold);
        EXPECT_LE(text.Stats().measures, 3u) << "at size " << size;
    }
    // The last round asked for size 20 and then 39, so both are still held, while 21 went long
    // ago.
    const uint64_t measured = text.Stats().measurements;
    EXPECT_EQ(text.Measure("Nitro", 20, FontStyle::Bold).width, width);
    EXPECT_EQ(text.Measure("Nitro", 39, FontStyle::Bold).width,
              text.Measure("Nitro", 39, FontStyle::Bold).width);
    EXPECT_EQ(text.Stats().measurements, measured) << "the ones used last are kept";
    text.Measure("Nitro", 21, FontStyle::Bold);
    EXPECT_EQ(text.Stats().measurements, measured + 1) << "an old one is measured again";
}

TEST_F(LabelTextTest, ALabelThatZoomsALittleKeepsItsImages) {
    GameObject& canvas = MakeCanvas();
    GameObject& o = MakeElement(canvas, RectDef::At({0.5f, 0.5f}, {400, 100}));
    o.AddComponent<Label>(LabelDef{.text = "Racer"});
    Step();
    ui.BuildDrawList();
    const uint64_t drawn = ui.Text().Stats().rasterizations;
    // Scales from 0.9 to 1.08 are close enough to reuse the image made at 1. The 1.5 further down
    // is not, and since "Racer" has no digits it is a single run and costs one drawing.
    for (float s : {1.03f, 1.08f, 0.95f, 0.9f}) {
        o.GetTransform().SetLocalScale({s, s, 1});
        Step();
        ui.BuildDrawList();
    }
    EXPECT_EQ(ui.Text().Stats().rasterizations, drawn);
    o.GetTransform().SetLocalScale({1.5f, 1.5f, 1});
    Step();
    ui.BuildDrawList();
    EXPECT_EQ(ui.Text().Stats().rasterizations, drawn + 1) << "drawn again for a larger size";
}

// The textures the draw list shows, in drawing order.
std::vector<TextureHandle> Textures(const DrawList& list) {
    // One entry per command, repeats included, so the length of the result is also the number of
    // commands.
    std::vector<TextureHandle> out;
    for (const DrawCommand& c : list.commands) {
        out.push_back(c.texture);
    }
    return out;
}

TEST_F(LabelTextTest, TheFrameBudgetSpreadsNewRunsOverFramesAndLosesNone) {
    GameObject& canvas = MakeCanvas();
    std::vector<Label*> labels;
    for (int i = 0; i < 5; ++i) {
        GameObject& o = MakeElement(canvas, RectDef::At({0, 0}, {400, 80}, {0, 100.0f * i}));
        labels.push_back(
            &o.AddComponent<Label>(LabelDef{.text = "Racer " + std::string(1, 'A' + i)}));
    }
    Step();
    // Set after the step and before the first build, so all five runs are still to be drawn when
    // the limit of two starts to apply.
    ui.Text().SetFrameBudget({.runs = 2});
    // A reference, so the loop below reads the counters as they stand after each build.
    const TextStats& stats = ui.Text().Stats();
    // Frame by frame: the labels with ink, the runs drawn so far and those put off.
    struct Expect {
        size_t shown;
        uint64_t drawn, deferred;
    };
    // The first frame draws A and B and puts off three; the second draws C and D and puts off one,
    // 3 + 1 = 4; the third draws E; the fourth has nothing left to do. Deferrals add up over
    // frames, so the last figure stays at 4.
    for (const Expect& e : {Expect{2, 2, 3}, Expect{4, 4, 4}, Expect{5, 5, 4}, Expect{5, 5, 4}}) {
        const DrawList& list = ui.BuildDrawList();
        EXPECT_EQ(list.commands.size(), e.shown);
        EXPECT_EQ(stats.rasterizations, e.drawn);
        EXPECT_EQ(stats.deferrals, e.deferred);
    }
    // Every label's ink is its own run's, none drawn twice.
    for (const Label* label : labels) {
        EXPECT_NE(ui.Text().Image(label->Text(), 40, {}).texture, 0u) << label->Text();
    }
    // Past the budget, runs already drawn are still drawn.
    labels[0]->SetText("Racer Z");
    labels[1]->SetText("Racer Y");
    labels[2]->SetText("Racer A");
    ui.Text().SetFrameBudget({.runs = 1});
    const DrawList& list = ui.BuildDrawList();
    // "Racer Z" takes the one place in the budget. "Racer A" is no longer new, though another
    // label showed it first, so 5 + 1 = 6 also confirms that the lookups above drew nothing.
    EXPECT_EQ(stats.rasterizations, 6u);
    EXPECT_EQ(list.commands.size(), 5u) << "Y waits, and its label shows its last text meanwhile";
}

TEST_F(LabelTextTest, AChangedTextStaysOnScreenUntilTheNewOneIsDrawnWhole) {
    GameObject& canvas = MakeCanvas();
    GameObject& a = MakeElement(canvas, RectDef::At({0, 0}, {600, 80}));
    GameObject& b = MakeElement(canvas, RectDef::At({0, 0}, {600, 80}, {0, 100}));
    Label& first = a.AddComponent<Label>(LabelDef{.text = "Rank"});
    Label& second = b.AddComponent<Label>(LabelDef{.text = "<size=24>LVL </size>3"});
    Step();
    const std::vector<TextureHandle> before = Textures(ui.BuildDrawList());
    // The order is "Rank", "LVL " and '3', and the index checks below depend on it.
    ASSERT_EQ(before.size(), 3u);
    ui.Text().SetFrameBudget({.runs = 1});
    // The first label's new run takes the frame's budget; the second one's new layout has two
    // new runs ("LVL " stays): it keeps drawing "LVL 3" whole until both are drawn.
    first.SetText("Top");
    second.SetText("<size=24>LVL </size>45");
    const std::vector<TextureHandle> waiting = Textures(ui.BuildDrawList());
    ASSERT_EQ(waiting.size(), 3u);
    EXPECT_NE(waiting[0], before[0]);
    EXPECT_EQ(waiting[1], before[1]);
    EXPECT_EQ(waiting[2], before[2]) << "the old level's digit";
    // This second frame spends its budget on one digit, which is ready but not shown: putting it
    // up alone would display half a number.
    EXPECT_EQ(Textures(ui.BuildDrawList()), waiting) << "one of two new digits drawn";
    const std::vector<TextureHandle> after = Textures(ui.BuildDrawList());
    ASSERT_EQ(after.size(), 4u) << "\"Top\", \"LVL \", '4' and '5'";
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
}

TEST_F(LabelTextTest, AHiddenScreenIsMadeAheadALabelAFrameAndOpensDrawingNothingNew) {
    GameObject& canvas = MakeCanvas();
    GameObject& hud = MakeElement(canvas, RectDef::At({0, 0}, {400, 80}));
    hud.AddComponent<Label>(LabelDef{.text = "Score"});
    // The screen to open: a card off the corner, scaled, with a wrapped line, a shadowed
    // title and a hidden badge.
    GameObject& screen = MakeElement(canvas, RectDef::Stretch(20), "Screen");
    GameObject& card = MakeElement(screen, RectDef::At({0.5f, 0.5f}, {700, 500}, {30, -40}));
    // Text has to be made at the size it will have on screen, so preparing must take the card's
    // scale into account.
    card.GetTransform().SetLocalScale({1.25f, 1.25f, 1});
    MakeElement(card, {{0, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 120}})
        .AddComponent<Label>(LabelDef{.text = "WRECKED!", .shadowColor = Color::Black()});
    MakeElement(card, RectDef::Insets(20, 140, 20, 120))
        .AddComponent<Label>(LabelDef{.text = "Rammed by a bigger car, level 12", .wrap = true});
    GameObject& badge = MakeElement(card, RectDef::At({1, 0}, {300, 80}));
    badge.AddComponent<Label>(LabelDef{.text = "NEW BEST!"});
    // Hidden in its own right as well as through the screen, yet it counts among the three labels
    // made below.
    badge.SetActive(false);
    screen.SetActive(false);
    Step();
    ui.BuildDrawList();
    const TextStats& stats = ui.Text().Stats();

    ui.PrepareAhead(screen);
    ui.PrepareAhead(screen);  // asked twice, made once
    for (uint64_t frame = 1; frame <= 3; ++frame) {
        const uint64_t layouts = stats.layouts;
        EXPECT_EQ(ui.BuildDrawList().commands.size(), 1u) << "hidden, it draws nothing";
        EXPECT_EQ(stats.layouts, layouts + 1) << "one label a frame, frame " << frame;
    }
    EXPECT_EQ(ui.PreparingAhead(), 0u);
    const uint64_t layouts = stats.layouts, drawn = stats.rasterizations;
    ui.BuildDrawList();
    // The request is finished and not repeated, so further frames do no layout for the screen.
    EXPECT_EQ(stats.layouts, layouts) << "once made, a hidden screen costs nothing";

    screen.SetActive(true);
    badge.SetActive(true);
    Step();
    // One for the score, two for the title, two for the wrapped line and one for the badge.
    EXPECT_EQ(ui.BuildDrawList().commands.size(), 6u)
        << "the score, the title's shadow and fill, the line's two lines and the badge";
    EXPECT_EQ(stats.layouts, layouts) << "its first draw lays out nothing";
    EXPECT_EQ(stats.rasterizations, drawn) << "and draws no new text";

    // With its canvas hidden, a request waits for the canvas.
    screen.SetActive(false);
    canvas.SetActive(false);
    ui.PrepareAhead(screen);
    ui.BuildDrawList();
    // A hidden canvas leaves the request pending instead of dropping it.
    EXPECT_EQ(ui.PreparingAhead(), 1u);
    canvas.SetActive(true);
    ui.BuildDrawList();
    // One build is enough this time, since the screen's labels were all made earlier.
    EXPECT_EQ(ui.PreparingAhead(), 0u);
}

// A rasteriser whose clock advances 1 ms for each run it draws.
class ClockedRasterizer final : public TextRasterizer {
public:
    // Made-up metrics that need no font: a width of half the size per byte, so "a" at 20 is 10
    // wide.
    TextMetrics Measure(std::string_view utf8, float pixelSize, FontStyle) override {
        return {static_cast<float>(utf8.size()) * pixelSize / 2, pixelSize, 0, pixelSize};
    }
    // Time passes here and nowhere else, so the number of runs fitting a time budget is exact and
    // does not depend on the machine. The single opaque pixel makes the result a real image.
    void Rasterize(std::string_view, float, const TextStyle&, TextBitmap& out) override {
        now_ += 1;
        out.width = out.height = 1;
        out.rgba = {255, 255, 255, 255};
    }
    double NowMs() override { return now_; }

private:
    double now_ = 0;
};

TEST(TextFrameBudgetTest, ATimeBudgetDrawsUntilItIsSpentAndAlwaysTheFirstRun) {
    struct Case {
        TextFrameBudget budget;
        int drawnInFirstFrame;
    };
    // With 2.5 ms, runs start at 0, 1 and 2 ms and the fourth would start at 3, so three are
    // drawn. With 0.5 ms the first is drawn regardless and the second waits. With both limits set,
    // the two runs are used up before the 5 ms. Without limits all six go in one frame.
    for (const Case& c :
         {Case{{.ms = 2.5}, 3}, Case{{.ms = 0.5}, 1}, Case{{.runs = 2, .ms = 5}, 2}, Case{{}, 6}}) {
        TextService text(std::make_unique<ClockedRasterizer>());
        text.SetFrameBudget(c.budget);
        int frames = 0;
        // Repeats whole frames until one of them gets a texture for each of the six names;
        // `frames` then holds how many it took.
        for (bool all = false; !all; ++frames) {
            text.BeginFrame();
            all = true;
            for (char name = 'a'; name < 'g'; ++name) {
                // The call stands before `&& all` so that it is made even after an earlier name
                // was put off. The other way round, the first refusal would skip the remaining
                // requests of the frame.
                all = text.Image(std::string(1, name), 20, {}).texture != 0 && all;
            }
            text.EndFrame();
            if (frames == 0) {
                EXPECT_EQ(text.Stats().rasterizations, static_cast<uint64_t>(c.drawnInFirstFrame));
            }
        }
        // Division rounded up: three a frame gives (6 + 2) / 3 = 2 frames, two give 7 / 2 = 3, one
        // gives 6 and six give 1.
        EXPECT_EQ(frames, (6 + c.drawnInFirstFrame - 1) / c.drawnInFirstFrame);
        EXPECT_EQ(text.Stats().rasterizations, 6u) << "each run drawn once";
        text.BeginFrame();
        EXPECT_TRUE(text.Prepare("a", 20, {})) << "drawn already";
        EXPECT_TRUE(text.Prepare("new", 20, {})) << "the frame's first new run";
        // A second new run in the same frame is accepted just where the budget has room for more
        // than one.
        EXPECT_EQ(text.Prepare("newer", 20, {}), c.drawnInFirstFrame > 1);
        text.EndFrame();
    }
}

TEST(TextUtf8Test, UnreadableCodePointsBecomeReplacementCharacters) {
    const std::string s = "a\xff\xc3";  // a stray byte and a cut-off sequence
    size_t i = 0;
    // Each call moves `i` past what it read: to 1 after the letter, 2 after the stray byte and 3
    // after the cut-off one. Broken input still advances, so a loop over such text ends.
    EXPECT_EQ(NextCodePoint(s, i), U'a');
    EXPECT_EQ(NextCodePoint(s, i), U'\ufffd');
    EXPECT_EQ(NextCodePoint(s, i), U'\ufffd');
    EXPECT_EQ(i, s.size());
    // Counts are in code points, not bytes: the string is five bytes long, and its first two code
    // points take three of them.
    EXPECT_EQ(CodePointCount("\xc3\xa9t\xc3\xa9"), 3u);
    EXPECT_EQ(FirstCodePoints("\xc3\xa9t\xc3\xa9", 2), "\xc3\xa9t");
    // Clusters: a letter with its accent, an emoji with its modifier.
    EXPECT_EQ(ClusterBoundaries("e\xcc\x81x"), (std::vector<size_t>{0, 3, 4}));
    EXPECT_EQ(ClusterBoundaries("\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd!"),
              (std::vector<size_t>{0, 8, 9}));
}

class PopupTest : public testing::UiTest {};

TEST_F(PopupTest, AFloatingNumberRisesFadesAndRemovesItself) {
    // With an identity matrix the world origin falls in the middle of the screen, so no camera is
    // needed.
    ui.SetViewProjection(Mat4::Identity());
    Template tmpl = MakeFloatingNumberTemplate({.rise = 100, .duration = 1.0f});
    FloatingNumber& n = SpawnFloatingNumber(engine, tmpl, {0, 0, 0}, 25);
    // This reference can be tested after the object is gone. The plain pointers to its parts
    // cannot, so they are not used after the last run.
    Ref<GameObject> root = n.GetGameObject();
    Label* label = root->GetComponentInChildren<Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), "+25");
    auto* rt = label->GetComponent<RectTransform>();
    // Lays the label out once, so the starting height read next is a real position.
    Step();
    float y0 = rt->ScreenRect().y;
    engine.Run(0.5);
    // Screen y grows downwards, so rising means a smaller value. Half the time must bring at least
    // 30 of the 100 units.
    EXPECT_LT(rt->ScreenRect().y, y0 - 30);
    // Halfway through it is still fully opaque: the fade belongs to the later part of its life.
    EXPECT_EQ(rt->Alpha(), 1.0f);
    engine.Run(0.3);
    EXPECT_LT(rt->Alpha(), 0.7f);
    // Brings the total to 1.1 seconds, just past the duration of 1.
    engine.Run(0.3);
    EXPECT_FALSE(root) << "gone after its duration";
}

}  // namespace
}  // namespace arena::ui

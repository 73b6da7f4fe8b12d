#include <algorithm>

#include "ui_fixture.h"

namespace arena::ui {
namespace {

class TextTest : public ::testing::Test {
protected:
    Fonts fonts;
    TextLayout Lay(std::string_view markup, float size, Vec2 box, HAlign h = HAlign::Left,
                   bool wrap = false) {
        return LayoutText(fonts, FontStyle::Regular, ParseSizeMarkup(markup, size), box, h,
                          VAlign::Top, wrap);
    }
};

TEST_F(TextTest, SizeMarkupDrawsThePrefixSmallerOnTheSameBaseline) {
    TextLayout t = Lay("<size=20>LVL </size>4", 60, {1000, 200});
    ASSERT_EQ(t.glyphs.size(), 5u);
    EXPECT_EQ(t.glyphs[0].size, 20);
    EXPECT_EQ(t.glyphs[4].character, U'4');
    EXPECT_EQ(t.glyphs[4].size, 60);
    EXPECT_EQ(t.glyphs[0].pen.y, t.glyphs[4].pen.y);
    EXPECT_NEAR(t.glyphs[0].pen.y, fonts.Metrics(FontStyle::Regular, 60).ascent, 1e-3f)
        << "the line is as tall as its largest run";
    float small = fonts.MeasureWidth(FontStyle::Regular, "LVL ", 20);
    EXPECT_NEAR(t.glyphs[4].pen.x, small, 1e-3f);
}

TEST_F(TextTest, WrapBreaksAtSpacesAndAlignmentUsesTheBox) {
    const float w = fonts.MeasureWidth(FontStyle::Regular, "gear arena", 40);
    TextLayout one = Lay("gear arena", 40, {w + 1, 500}, HAlign::Right, true);
    TextLayout two = Lay("gear arena", 40, {w - 1, 500}, HAlign::Right, true);
    EXPECT_EQ(one.glyphs.front().pen.y, one.glyphs.back().pen.y);
    ASSERT_EQ(two.glyphs.size(), 9u) << "the space at the break is dropped";
    EXPECT_GT(two.glyphs.back().pen.y, two.glyphs.front().pen.y);
    EXPECT_EQ(two.glyphs[4].character, U'a');
    EXPECT_EQ(two.glyphs[4].pen.y, two.glyphs.back().pen.y);
    // Right-aligned: each line ends at the box's right edge.
    float arena = fonts.MeasureWidth(FontStyle::Regular, "arena", 40);
    EXPECT_NEAR(two.glyphs[4].pen.x, (w - 1) - arena, 1e-3f);
    EXPECT_NEAR(two.size.x, std::max(arena, fonts.MeasureWidth(FontStyle::Regular, "gear", 40)),
                1e-3f);
}

TEST_F(TextTest, AFullAtlasStartsOverAndTellsItsUsers) {
    Fonts small(128);
    uint64_t generation = small.Generation();
    for (char32_t c = U'A'; c <= U'Z'; ++c) {
        small.Glyph(FontStyle::Bold, c, 40);
    }
    EXPECT_GT(small.Generation(), generation);
    const AtlasGlyph& g = small.Glyph(FontStyle::Bold, U'W', 40);
    EXPECT_GT(g.width, 0);
    EXPECT_LE(g.x + g.width, 128);
    EXPECT_LE(g.y + g.height, 128);
}

TEST_F(TextTest, UnreadableCodePointsBecomeReplacementCharacters) {
    const std::string s = "a\xff\xc3";  // a stray byte and a cut-off sequence
    size_t i = 0;
    EXPECT_EQ(NextCodePoint(s, i), U'a');
    EXPECT_EQ(NextCodePoint(s, i), U'\ufffd');
    EXPECT_EQ(NextCodePoint(s, i), U'\ufffd');
    EXPECT_EQ(i, s.size());
    EXPECT_EQ(CodePointCount("\xc3\xa9t\xc3\xa9"), 3u);
    EXPECT_EQ(FirstCodePoints("\xc3\xa9t\xc3\xa9", 2), "\xc3\xa9t");
}

TEST_F(TextTest, AMissingFontFileFailsFast) {
    Fonts missing;
    missing.SetPaths({.regular = "/nonexistent/font.ttf"});
    EXPECT_DEATH(missing.Metrics(FontStyle::Regular, 10),
                 "cannot open font file /nonexistent/font.ttf");
}

class PopupTest : public testing::UiTest {};

TEST_F(PopupTest, AFloatingNumberRisesFadesAndRemovesItself) {
    ui.SetViewProjection(Mat4::Identity());
    Template tmpl = MakeFloatingNumberTemplate({.rise = 100, .duration = 1.0f});
    FloatingNumber& n = SpawnFloatingNumber(engine, tmpl, {0, 0, 0}, 25);
    Ref<GameObject> root = n.GetGameObject();
    Label* label = root->GetComponentInChildren<Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), "+25");
    auto* rt = label->GetComponent<RectTransform>();
    Step();
    float y0 = rt->ScreenRect().y;
    engine.Run(0.5);
    EXPECT_LT(rt->ScreenRect().y, y0 - 30);
    EXPECT_EQ(rt->Alpha(), 1.0f);
    engine.Run(0.3);
    EXPECT_LT(rt->Alpha(), 0.7f);
    engine.Run(0.3);
    EXPECT_FALSE(root) << "gone after its duration";
}

}  // namespace
}  // namespace arena::ui

/*
 * Checks how an image limits its fill amount and which part of it a fill leaves visible. The
 * drawing tests put one image on a canvas, change its fill, rebuild the draw list and look at the
 * positions of the vertices that are not fully transparent. Coordinates grow to the right and
 * downwards.
 */
#include <limits>

#include "ui_fixture.h"

namespace arena::ui {
namespace {

using testing::UiTest;

TEST(ImageFillTest, FillAmountIsClampedToZeroToOne) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN needs its own handling, because it compares false with both limits and would slip
    // through a plain clamp.
    const std::pair<float, float> cases[] = {{-0.5f, 0}, {0, 0},   {0.4f, 0.4f}, {1, 1},
                                             {1.7f, 1},  {nan, 0}, {inf, 1},     {-inf, 0}};
    Image image;
    for (auto [in, out] : cases) {
        image.SetFillAmount(in);
        EXPECT_EQ(image.FillAmount(), out) << in;
    }
    EXPECT_EQ(Image(ImageDef{.fillAmount = 3}).FillAmount(), 1);
}

class ImageDrawTest : public UiTest {
protected:
    // A 400 x 400 image at the canvas's top-left, centre (200, 200).
    Image& MakeImage(const ImageDef& def) {
        GameObject& e = MakeElement(MakeCanvas(), RectDef::At({0, 0}, {400, 400}));
        return e.AddComponent<Image>(def);
    }
    // The vertices that show (alpha above zero).
    std::vector<Vec2> Visible() {
        std::vector<Vec2> out;
        for (const UiVertex& v : ui.BuildDrawList().vertices) {
            // Alpha is the top byte. Fully transparent vertices are left out, so they cannot widen
            // the measured area.
            if ((v.rgba >> 24) != 0) {
                out.push_back({v.x, v.y});
            }
        }
        return out;
    }
};

TEST_F(ImageDrawTest, AHorizontalFillShowsOnlyItsShareFromTheLeft) {
    Image& image = MakeImage({.fill = FillMethod::Horizontal, .fillAmount = 0.25f});
    std::vector<Vec2> v = Visible();
    ASSERT_FALSE(v.empty());
    float right = 0;
    for (Vec2 p : v) {
        right = std::max(right, p.x);
    }
    EXPECT_NEAR(right, 100, 1e-3f);

    // The same quarter, 100 of 400, now measured from the right edge, so it starts at 300.
    image.SetFill(FillMethod::Horizontal, FillOrigin::End);
    float left = 400;
    for (Vec2 p : Visible()) {
        left = std::min(left, p.x);
    }
    EXPECT_NEAR(left, 300, 1e-3f);

    image.SetFillAmount(0);
    EXPECT_TRUE(Visible().empty());
}

TEST_F(ImageDrawTest, ARadialFillRunsClockwiseFromTheTop) {
    Image& image =
        MakeImage({.cornerRadius = kFullyRound, .fill = FillMethod::Radial, .fillAmount = 0.25f});
    for (Vec2 p : Visible()) {
        EXPECT_GE(p.x, 200 - 1e-3f);  // the top-right quarter only
        EXPECT_LE(p.y, 200 + 1e-3f);
    }
    image.SetFillAmount(0.75f);
    bool bottomLeft = false;
    for (Vec2 p : Visible()) {
        // One unit of slack spares vertices lying on the boundary or at the centre.
        EXPECT_FALSE(p.x < 199 && p.y < 199) << "the top-left quarter stays empty";
        // Three quarters clockwise from the top end at the left. The round rim passes this corner
        // near (59, 341), so a vertex here shows that the sweep got past the bottom.
        bottomLeft = bottomLeft || (p.x < 100 && p.y > 300);
    }
    EXPECT_TRUE(bottomLeft);
}

}  // namespace
}  // namespace arena::ui

#include <cmath>

#include "ui_fixture.h"

namespace arena::ui {
namespace {

constexpr Vec2 kScreen{1000, 500};
constexpr float kMargin = 50;

void ExpectNear(Vec2 a, Vec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

// With the identity as view-projection, world x and y are clip coordinates: (±1, ±1) are the
// screen's edges, +y up.
TEST(OffscreenIndicatorTest, HiddenWhileTheTargetIsOnScreen) {
    EXPECT_FALSE(
        PlaceOffscreenIndicator(Mat4::Identity(), {0.3f, -0.9f, 0}, kScreen, kMargin).visible);
    EXPECT_FALSE(PlaceOffscreenIndicator(Mat4::Identity(), {1, 1, 0}, kScreen, kMargin).visible);
}

TEST(OffscreenIndicatorTest, SitsOnTheInsetEdgeAlongTheLineTowardsTheTarget) {
    struct Case {
        const char* name;
        Vec3 target;
        Vec2 position;
        Vec2 direction;
    };
    // The edges inset by the margin are 450 pixels left and right of the centre (500, 250)
    // and 200 above and below it.
    const float r17 = std::sqrt(65.0f);
    const float r5 = std::sqrt(5.0f);
    const Case cases[] = {
        {"right", {3, 0, 0}, {950, 250}, {1, 0}},
        {"above", {0, 2, 0}, {500, 50}, {0, -1}},
        {"below", {0, -5, 0}, {500, 450}, {0, 1}},
        // (-2000, -250) pixels from the centre: the left edge first, 450 / 2000 of the way.
        {"left and a bit up", {-4, 1, 0}, {50, 250 - 250 * 0.225f}, {-8 / r17, -1 / r17}},
        // (1000, -500) pixels: the top edge first, 200 / 500 of the way.
        {"up and right", {2, 2, 0}, {900, 50}, {2 / r5, -1 / r5}},
    };
    for (const Case& c : cases) {
        IndicatorPlacement p =
            PlaceOffscreenIndicator(Mat4::Identity(), c.target, kScreen, kMargin);
        EXPECT_TRUE(p.visible) << c.name;
        ExpectNear(p.position, c.position, c.name);
        ExpectNear(p.direction, c.direction, c.name);
        EXPECT_NEAR(p.angle, std::atan2(c.direction.y, c.direction.x), 1e-4f) << c.name;
    }
}

TEST(OffscreenIndicatorTest, ATargetBehindTheCameraShowsOnItsOwnSide) {
    // A camera at the origin looking along +z: a target behind it and to its right.
    Mat4 vp = Mat4::Perspective(60, kScreen.x / kScreen.y, 0.1f, 100) *
              Mat4::View({0, 0, 0}, Quat::Identity());
    IndicatorPlacement right = PlaceOffscreenIndicator(vp, {5, 0, -10}, kScreen, kMargin);
    ASSERT_TRUE(right.visible);
    ExpectNear(right.position, {950, 250}, "behind, right");
    IndicatorPlacement ahead = PlaceOffscreenIndicator(vp, {50, 0, 10}, kScreen, kMargin);
    ASSERT_TRUE(ahead.visible);
    ExpectNear(ahead.position, {950, 250}, "ahead, far right");
    IndicatorPlacement straightBehind = PlaceOffscreenIndicator(vp, {0, 0, -10}, kScreen, kMargin);
    ASSERT_TRUE(straightBehind.visible);
    ExpectNear(straightBehind.position, {500, 450}, "straight behind: bottom");
}

TEST(OffscreenIndicatorTest, KeepsInsideTheSafeAreaAndOffTheHud) {
    // The screen (1000 x 500) less a notch of 80 on the left and a home bar of 30 below; inset
    // by the margin the markers' edges are x 130..950 and y 50..420.
    const Rect safe{80, 0, 920, 470};
    // A bar at the bottom centre, a button at the bottom right, a card at the top left.
    const Rect hud[] = {{400, 400, 200, 30}, {820, 330, 160, 140}, {80, 0, 200, 150}};
    constexpr float kRadius = 20;
    struct Case {
        const char* name;
        Vec3 target;
        Vec2 position;
    };
    const Case cases[] = {
        {"right: the right edge of the screen", {3, 0, 0}, {950, 250}},
        {"left: the notch's edge", {-3, 0, 0}, {130, 250}},
        {"below: beside the bar, on the nearer side", {-0.01f, -5, 0}, {380, 420}},
        {"below and right: left of the button", {1.03f, -1, 0}, {800, 420}},
        {"right and low: above the button", {3, -1, 0}, {950, 310}},
        {"up and left: right of the card", {-1.2f, 2, 0}, {300, 50}},
        {"left and up: below the card", {-1.2f, 1, 0}, {130, 170}},
    };
    for (const Case& c : cases) {
        IndicatorPlacement p = PlaceOffscreenIndicator(Mat4::Identity(), c.target, kScreen, safe,
                                                       kMargin, kRadius, hud);
        ASSERT_TRUE(p.visible) << c.name;
        ExpectNear(p.position, c.position, c.name);
        for (const Rect& r : hud) {
            const bool clear = p.position.x <= r.x - kRadius + 1e-3f ||
                               p.position.x >= r.x + r.width + kRadius - 1e-3f ||
                               p.position.y <= r.y - kRadius + 1e-3f ||
                               p.position.y >= r.y + r.height + kRadius - 1e-3f;
            EXPECT_TRUE(clear) << c.name;
        }
    }
    EXPECT_FALSE(PlaceOffscreenIndicator(Mat4::Identity(), {0.5f, 0.5f, 0}, kScreen, safe, kMargin,
                                         kRadius, hud)
                     .visible);
}

TEST(OffscreenIndicatorTest, ATargetUnderACardGetsAMarkerBesideTheCardPointingInAtIt) {
    // Identity view-projection: clip (x, y) in -1..1 maps to the 1000 x 500 screen, y flipped.
    const Rect bounds{0, 0, 1000, 500};
    const Rect card{0, 0, 300, 200};  // the top-left corner
    const Rect cover[] = {card};
    struct Case {
        const char* name;
        Vec3 target;  // clip coordinates
        bool visible;
        Vec2 position;
    };
    const Case cases[] = {
        // (-0.5, 0.6) is screen (250, 100): nearer the card's right edge than its bottom one.
        {"near the right edge: beside it", {-0.5f, 0.6f, 0}, true, {320, 100}},
        // (-0.8, 0.3) is screen (100, 175): the bottom edge is nearer.
        {"near the bottom edge: under it", {-0.8f, 0.3f, 0}, true, {100, 220}},
        {"not under the card: no marker", {0.2f, 0.2f, 0}, false, {}},
    };
    for (const Case& c : cases) {
        const IndicatorPlacement p =
            PlaceCoveredIndicator(Mat4::Identity(), c.target, kScreen, bounds, 20, cover);
        EXPECT_EQ(p.visible, c.visible) << c.name;
        if (c.visible) {
            ExpectNear(p.position, c.position, c.name);
            // It points back in at the target.
            const Vec2 target{(c.target.x + 1) * 500, (1 - c.target.y) * 250};
            ExpectNear(p.direction, (target - p.position).Normalized(), c.name);
        }
    }
    // A card filling the screen's height leaves no room above or below, and the left edge is
    // the screen's: the marker goes to its right.
    const Rect tall[] = {{0, 0, 300, 500}};
    const IndicatorPlacement p =
        PlaceCoveredIndicator(Mat4::Identity(), {-0.9f, 0.0f, 0}, kScreen, bounds, 20, tall);
    EXPECT_TRUE(p.visible);
    ExpectNear(p.position, {320, 250}, "a tall card");
}

}  // namespace
}  // namespace arena::ui

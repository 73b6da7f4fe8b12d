/*
 * Checks how anchors, pivots, positions and sizes become screen rectangles, from pure functions up
 * to whole canvases. The plain cases call LayoutRect and CanvasScaleFactor with numbers. The
 * fixture cases build objects, call ui.Layout and read ScreenRect, which keeps the last layout's
 * result, so a change needs another Layout before it is read. Rectangles are x, y, width and
 * height with y down. The fixture's screen starts at the reference size, 1080 x 1920, where one
 * canvas unit is one pixel.
 */
#include <cmath>

#include "ui_fixture.h"

namespace arena::ui {
namespace {

using testing::UiTest;

// `parent` and `expected` share one coordinate space, so the origin of an offset parent is part of
// the result.
struct LayoutCase {
    const char* name;
    Rect parent;
    RectDef def;
    Rect expected;
};

// A size below zero becomes zero: margins of 600 leave 1000 - 1200 = -200 of width, which
// collapses to 0 at the pivot (500, 250).
TEST(LayoutRectTest, PlacesRectanglesByAnchorsPivotPositionAndSize) {
    const Rect wide{0, 0, 1000, 500};
    // The position runs from the anchor to the pivot. In the bottom-right case the anchor is
    // (1000, 500), the offset puts the pivot at (970, 460), and the 200 x 100 rectangle ending
    // there starts at (770, 360). With split anchors the size is added to their distance, so the
    // top bar's -40 gives 1000 - 40 = 960.
    const LayoutCase cases[] = {
        {"stretch with margins", wide, RectDef::Stretch(20), {20, 20, 960, 460}},
        {"fixed size in the bottom-right corner",
         wide,
         RectDef::At({1, 1}, {200, 100}, {-30, -40}),
         {770, 360, 200, 100}},
        {"default: centred 100 x 100", wide, RectDef{}, {450, 200, 100, 100}},
        {"insets", wide, RectDef::Insets(10, 20, 30, 40), {10, 20, 960, 440}},
        {"top bar stretched across",
         wide,
         RectDef{{0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-40, 120}},
         {20, 10, 960, 120}},
        {"margins larger than the parent collapse at the pivot",
         wide,
         RectDef::Stretch(600),
         {500, 250, 0, 0}},
        {"inside an offset parent",
         {100, 50, 400, 200},
         RectDef::At({0, 1}, {50, 50}),
         {100, 200, 50, 50}},
    };
    for (const LayoutCase& c : cases) {
        EXPECT_EQ(LayoutRect(c.parent, c.def), c.expected) << c.name;
    }
}

TEST(LayoutRectTest, OffsetsGiveTheSameRectangleAsInsetsWhateverThePivot) {
    RectTransform rt(RectDef{{0, 0}, {1, 1}, {0.2f, 0.7f}, {}, {}});
    // Offsets are distances of the near and far corners from their anchors, so the far ones are
    // negative to go inwards. The uneven pivot must cancel out: 1000 - 10 - 30 = 960 wide, 500 -
    // 20 - 40 = 440 high.
    rt.SetOffsets({10, 20}, {-30, -40});
    EXPECT_EQ(LayoutRect({0, 0, 1000, 500}, rt.Def()), (Rect{10, 20, 960, 440}));
}

TEST(CanvasScaleTest, FitsTheReferenceResolutionToTheScreen) {
    CanvasDef def;  // 1080 x 1920, blend of width and height
    EXPECT_FLOAT_EQ(CanvasScaleFactor(def, {1080, 1920}, 1), 1.0f);
    // The third argument plays no part in this mode: 2160 / 1080 and 3840 / 1920 both give 2.
    EXPECT_FLOAT_EQ(CanvasScaleFactor(def, {2160, 3840}, 3), 2.0f);
    // The ratios are 1920 / 1080 and 1080 / 1920, whose geometric mean is 1; a plain average would
    // give about 1.17.
    EXPECT_FLOAT_EQ(CanvasScaleFactor(def, {1920, 1080}, 1), 1.0f);  // landscape: same blend
    // Zero takes the width alone: 540 / 1080 = 0.5.
    def.matchWidthOrHeight = 0;
    EXPECT_FLOAT_EQ(CanvasScaleFactor(def, {540, 1920}, 1), 0.5f);
    def.scale = CanvasScale::ConstantPhysicalSize;
    def.physicalScale = 1.5f;
    // Here the screen's size drops out and the two scales multiply: 1.5 * 3.
    EXPECT_FLOAT_EQ(CanvasScaleFactor(def, {540, 1920}, 3), 4.5f);
}

TEST_F(UiTest, ACornerButtonStaysInItsCornerInPortraitLandscapeAndOnADenseScreen) {
    GameObject& canvas = MakeCanvas();
    auto& rt = *MakeElement(canvas, RectDef::At({1, 1}, {200, 200}, {-40, -40}))
                    .GetComponent<RectTransform>();
    ui.Layout();
    EXPECT_EQ(rt.ScreenRect(), (Rect{840, 1680, 200, 200}));

    input.SetScreen({1920, 1080});
    ui.Layout();
    EXPECT_EQ(rt.ScreenRect(), (Rect{1680, 840, 200, 200}));

    input.SetScreen({1170, 2532}, 3);
    ui.Layout();
    // The same blend, about 1.195 here, without the density of 3. Margin and size both grow by it.
    float s = std::sqrt((1170.0f / 1080.0f) * (2532.0f / 1920.0f));
    EXPECT_NEAR(rt.PixelsPerUnit(), s, 1e-4f);
    EXPECT_NEAR(rt.ScreenRect().x + rt.ScreenRect().width, 1170 - 40 * s, 1e-3f);
    EXPECT_NEAR(rt.ScreenRect().y + rt.ScreenRect().height, 2532 - 40 * s, 1e-3f);
    EXPECT_NEAR(rt.ScreenRect().width, 200 * s, 1e-3f);
}

TEST_F(UiTest, AnElementsLocalScaleGrowsItAroundItsPivot) {
    GameObject& canvas = MakeCanvas();
    GameObject& e = MakeElement(canvas, RectDef{});
    GameObject& child = MakeElement(e, RectDef::At({0, 0}, {10, 10}));
    // Unscaled, the element is 100 x 100 around (540, 960). Doubling about the central pivot moves
    // its corner from (490, 910) to (440, 860), and the child in that corner doubles too.
    e.GetTransform().SetLocalScale({2, 2, 1});
    ui.Layout();
    EXPECT_EQ(e.GetComponent<RectTransform>()->ScreenRect(), (Rect{440, 860, 200, 200}));
    EXPECT_EQ(child.GetComponent<RectTransform>()->ScreenRect(), (Rect{440, 860, 20, 20}));
}

TEST_F(UiTest, AWorldCanvasSitsOnItsProjectedPositionAndFollowsRaisedChildren) {
    // The world pivot is the middle of the bottom edge, which lands on the projected origin (540,
    // 960), so the plate spans x 340..740 and y 800..960.
    GameObject& plate = MakeCanvas(CanvasDef{
        .space = CanvasSpace::World, .worldSize = {400, 160}, .worldPivot = {0.5f, 1.0f}});
    GameObject& inner = MakeElement(plate, RectDef::Stretch());
    Canvas& canvas = *plate.GetComponent<Canvas>();

    ui.Layout();
    EXPECT_EQ(canvas.ScreenRect(), Rect{}) << "no camera yet: not shown";

    ui.SetViewProjection(Mat4::Identity());  // world x, y are clip coordinates
    ui.Layout();
    EXPECT_EQ(canvas.ScreenRect(), (Rect{340, 800, 400, 160}));

    plate.GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
    // Clip x 0.5 is 540 + 0.5 * 540 = 810 pixels; the halved plate is 200 x 80, so it starts at
    // (710, 880).
    plate.GetTransform().SetPosition({0.5f, 0, 0});
    ui.Layout();
    EXPECT_EQ(canvas.ScreenRect(), (Rect{710, 880, 200, 80}));

    // Raising the inner rectangle in the world moves it up on screen by what that projects to.
    inner.GetTransform().SetPosition(inner.GetTransform().Position() + Vec3{0, 0.5f, 0});
    // Half a clip unit of y is 480 pixels, which takes the top from 880 to 400.
    ui.Layout();
    EXPECT_EQ(inner.GetComponent<RectTransform>()->ScreenRect(), (Rect{710, 400, 200, 80}));
}

TEST_F(UiTest, AWorldCanvasBehindTheCameraIsNotShown) {
    // Makes clip w equal to world z, as for a camera looking along +z, so z = -2 gives a negative
    // w and counts as behind.
    Mat4 wIsZ = Mat4::Identity();
    wIsZ(3, 3) = 0;
    wIsZ(3, 2) = 1;
    ui.SetViewProjection(wIsZ);
    GameObject& plate = MakeCanvas(CanvasDef{.space = CanvasSpace::World});
    plate.GetTransform().SetPosition({0, 0, 2});
    ui.Layout();
    EXPECT_GT(plate.GetComponent<Canvas>()->ScreenRect().width, 0);
    plate.GetTransform().SetPosition({0, 0, -2});
    ui.Layout();
    EXPECT_EQ(plate.GetComponent<Canvas>()->ScreenRect(), Rect{});
}

}  // namespace
}  // namespace arena::ui

#include <cmath>

#include "platform/rx/rx.h"
#include "ui_fixture.h"

namespace arena::ui {
namespace {

class ButtonTest : public testing::UiTest {
protected:
    GameObject& canvas = MakeCanvas();

    // A 300 x 120 button at the screen's centre: x 390..690, y 900..1020.
    Button& MakeButton(GameObject& parent, int* clicks, Color color = Color::White()) {
        // The buttons made here share one rectangle, so on the same parent they overlap fully and
        // a tap at the centre tells which is on top.
        GameObject& e = MakeElement(parent, RectDef::At({0.5f, 0.5f}, {300, 120}), "Button");
        // The image supplies the vertices that MaxAlpha looks at.
        e.AddComponent<Image>(ImageDef{.color = color});
        Button& b = e.AddComponent<Button>();
        (b.ObserveClick() | rx::Subscribe([clicks](rx::Unit) { ++*clicks; })).AddTo(e);
        return b;
    }
    // Highest alpha among the vertices of the draw list.
    uint32_t MaxAlpha() {
        // Stays 0 for an empty draw list. Taking the highest value lets a single undimmed vertex
        // show up.
        uint32_t a = 0;
        for (const UiVertex& v : ui.BuildDrawList().vertices) {
            // Alpha is the top byte of the packed colour.
            a = std::max(a, v.rgba >> 24);
        }
        return a;
    }
};

TEST_F(ButtonTest, ClicksWhenTheFingerComesUpOverIt) {
    int clicks = 0;
    MakeButton(canvas, &clicks);
    Tap({540, 960});
    EXPECT_EQ(clicks, 1);
    Tap({100, 100});  // elsewhere
    EXPECT_EQ(clicks, 1);

    input.FeedTouchBegan(1, {540, 960});
    Step();
    input.FeedTouchMoved(1, {540, 1300});  // dragged off: the button keeps the finger
    Step();
    input.FeedTouchEnded(1, {540, 1300});
    Step();
    EXPECT_EQ(clicks, 1);

    input.FeedTouchBegan(1, {540, 960});
    Step();
    input.FeedTouchMoved(1, {540, 1300});
    Step();
    // No move is fed for the way back: the release's own position decides.
    input.FeedTouchEnded(1, {600, 950});  // and back
    Step();
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, ANonInteractableButtonDoesNotClickAndLooksDimmed) {
    int clicks = 0;
    Button& b = MakeButton(canvas, &clicks);
    // Shows whether dimming passes down to children: left opaque, this image would keep MaxAlpha
    // at 255.
    MakeElement(b.GetGameObject(), RectDef::Stretch(10)).AddComponent<Image>();
    EXPECT_EQ(MaxAlpha(), 255u);

    b.SetInteractable(false);
    Tap({540, 960});
    // A direct call is ignored as well, not just the touch.
    b.Click();
    EXPECT_EQ(clicks, 0);
    const auto dimmed = static_cast<uint32_t>(std::lround(ButtonDef{}.disabledTint.a * 255));
    // Guards the next check, which would prove nothing if the default tint were opaque.
    EXPECT_LT(dimmed, 255u);
    EXPECT_EQ(MaxAlpha(), dimmed) << "the button and its children are drawn dimmed";

    b.SetInteractable(true);
    Tap({540, 960});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(MaxAlpha(), 255u);
}

TEST_F(ButtonTest, SwitchingInteractableOffDuringAPressCancelsTheClick) {
    int clicks = 0;
    Button& b = MakeButton(canvas, &clicks);
    input.FeedTouchBegan(1, {540, 960});
    Step();
    EXPECT_TRUE(b.IsPressed());
    b.SetInteractable(false);
    // The press was dropped when interactable went off, and switching it back on does not restore
    // it, though no frame ran in between.
    b.SetInteractable(true);
    input.FeedTouchEnded(1, {540, 960});
    Step();
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, TheTopmostButtonTakesTheTap) {
    int under = 0, over = 0, front = 0;
    MakeButton(canvas, &under);
    MakeButton(canvas, &over);  // a later sibling draws on top
    Tap({540, 960});
    EXPECT_EQ(under, 0);
    EXPECT_EQ(over, 1);

    // A canvas of a higher sort order is on top of one made after it.
    GameObject& top = MakeCanvas(CanvasDef{.sortOrder = 5});
    MakeButton(top, &front);
    GameObject& later = MakeCanvas();
    int latest = 0;
    // Canvases of equal sort order rank by creation, so this button covers those of the first
    // canvas yet stays under the one with order 5.
    MakeButton(later, &latest);
    Tap({540, 960});
    EXPECT_EQ(front, 1);
    EXPECT_EQ(latest, 0);

    top.SetActive(false);  // a hidden panel takes nothing
    Tap({540, 960});
    EXPECT_EQ(front, 1);
    EXPECT_EQ(latest, 1);
}

TEST_F(ButtonTest, PointerDownReachesAnAreaThroughChildrenThatTakeNoPointers) {
    GameObject& area = MakeElement(canvas, RectDef::Stretch(), "TapArea");
    // The area has no image or button, so it is made a target for pointers explicitly.
    area.GetComponent<RectTransform>()->SetRaycastTarget(true);
    MakeElement(area, RectDef::At({0, 0}, {500, 500}), "Decoration").AddComponent<Image>();
    std::vector<PointerEvent> downs;
    // Declared after `downs`, so the subscription ends before the vector it fills.
    auto sub = area.GetComponent<RectTransform>()->ObservePointerDown() |
               rx::Subscribe([&](const PointerEvent& e) { downs.push_back(e); });
    // Moves the clock off zero, so an event whose time was left at zero would fail the check
    // below.
    engine.Run(1.0);
    input.FeedTouchBegan(3, {100, 100});   // on the decoration
    input.FeedTouchBegan(4, {900, 1800});  // on the bare area
    Step();
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].pointerId, 3);
    EXPECT_EQ(downs[0].position, Vec2(100, 100));
    EXPECT_DOUBLE_EQ(downs[0].time, engine.Time().time);
    EXPECT_EQ(downs[1].pointerId, 4);
    input.FeedTouchMoved(3, {120, 100});
    Step();
    EXPECT_EQ(downs.size(), 2u) << "only downs";
}

// The frame step lays out for input: a world canvas that the latest full layout (a draw's)
// found nothing to hit in keeps that layout's rectangles until the next full layout, while one
// with a button is laid out and takes taps every frame, and a button added to a passed-by
// canvas takes taps once a full layout has seen it.
TEST_F(ButtonTest, TheFrameStepPassesByWorldCanvasesWithNothingToHit) {
    ui.SetViewProjection(Mat4::Identity());  // world x, y are clip coordinates
    GameObject& plate = MakeCanvas(CanvasDef{.space = CanvasSpace::World, .worldSize = {300, 120}});
    GameObject& tapped =
        MakeCanvas(CanvasDef{.space = CanvasSpace::World, .worldSize = {300, 120}});
    plate.GetTransform().SetPosition({-0.5f, 0, 0});
    int clicks = 0;
    MakeButton(tapped, &clicks);
    ui.Layout();  // as a draw does
    const Rect drawn = plate.GetComponent<Canvas>()->ScreenRect();
    EXPECT_EQ(drawn, (Rect{120, 840, 300, 120}));

    plate.GetTransform().SetPosition({0.5f, 0, 0});
    tapped.GetTransform().SetPosition({0, 0.5f, 0});  // its button's centre: 540, 420
    Tap({540, 420});
    EXPECT_EQ(clicks, 1) << "laid out for input in its new place";
    EXPECT_EQ(plate.GetComponent<Canvas>()->ScreenRect(), drawn) << "passed by";
    ui.Layout();
    EXPECT_EQ(plate.GetComponent<Canvas>()->ScreenRect(), (Rect{660, 840, 300, 120}));

    int plateClicks = 0;
    MakeButton(plate, &plateClicks);
    Tap({810, 900});
    EXPECT_EQ(plateClicks, 0) << "not laid out for input since the button came";
    ui.Layout();
    Tap({810, 900});
    EXPECT_EQ(plateClicks, 1);
}

}  // namespace
}  // namespace arena::ui

/*
 * Checks a touch joystick first as plain functions, then as a live component. JoystickDirection
 * and JoystickCenter are called directly with pixel values. The fixture tests queue touches on
 * input and call Step before reading the stick, since a queued touch shows only once a frame has
 * run. The last test changes the screen size in the middle of a drag and expects the same finger
 * offset, measured in stick radii, to give the same direction.
 */
#include <cmath>

#include "platform/render/resolution_governor.h"
#include "platform/rx/rx.h"
#include "ui_fixture.h"

namespace arena::ui {
namespace {

// The thumb is in screen pixels with y down, the expected direction in stick units with y up.
struct DirectionCase {
    const char* name;
    Vec2 thumb;
    Vec2 expected;
};

TEST(JoystickRulesTest, DirectionIsTheThumbsOffsetOverTheRadiusWithYUp) {
    const Vec2 c{500, 500};
    // The dead zone is a fraction of the radius, here 10 pixels. The offset (5, 5) is about 7.1
    // long and gives zero; 11 pixels to the left gives -0.11, so the value is not stretched to
    // start from zero at the dead zone's edge.
    const float r = 100, dead = 0.1f;
    const float d = 0.70710678f;
    const DirectionCase cases[] = {
        {"right, half way", {550, 500}, {0.5f, 0}},
        {"up on screen is +y", {500, 400}, {0, 1}},
        {"down on screen is -y", {500, 700}, {0, -1}},
        {"beyond the radius: length 1", {800, 200}, {d, d}},
        {"inside the dead zone: zero", {505, 505}, {0, 0}},
        {"at the centre: zero", {500, 500}, {0, 0}},
        {"just outside the dead zone", {489, 500}, {-0.11f, 0}},
    };
    for (const DirectionCase& k : cases) {
        Vec2 v = JoystickDirection(c, k.thumb, r, dead);
        EXPECT_NEAR(v.x, k.expected.x, 1e-5f) << k.name;
        EXPECT_NEAR(v.y, k.expected.y, 1e-5f) << k.name;
        // The small allowance is for float rounding when a long offset such as (3, 3) is cut to
        // length 1.
        EXPECT_LE(v.Length(), 1.0f + 1e-6f) << k.name;
    }
}

TEST(JoystickRulesTest, TheStickAppearsUnderTheThumbButInsideItsZone) {
    // With a radius of 150 the centre can lie at x 150..930 and y 1150..1770, so a thumb at (20,
    // 1900) is moved on both axes to (150, 1770).
    const Rect zone{0, 1000, 1080, 920};  // bottom half of a portrait screen
    EXPECT_EQ(JoystickCenter(zone, {400, 1500}, 150), Vec2(400, 1500));
    EXPECT_EQ(JoystickCenter(zone, {20, 1900}, 150), Vec2(150, 1770));
    EXPECT_EQ(JoystickCenter(zone, {1075, 1010}, 150), Vec2(930, 1150));
    EXPECT_EQ(JoystickCenter({0, 0, 200, 1000}, {10, 500}, 150), Vec2(100, 500))
        << "a zone narrower than the stick centres it";
}

class JoystickTest : public testing::UiTest {
protected:
    // Members initialise in the order they are declared: the zone needs the canvas as its parent,
    // and the stick is added to the zone.
    GameObject& canvas = MakeCanvas();
    // The lower half of the screen is the stick's zone.
    GameObject& zone =
        MakeElement(canvas, RectDef{{0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {}, {}}, "Zone");
    Joystick& stick = zone.AddComponent<Joystick>(JoystickDef{.radius = 100, .deadZone = 0.1f});
};

TEST_F(JoystickTest, TheBackgroundShowsOnlyWhileHeldAndTheDirectionIsZeroWhenReleased) {
    Step();
    EXPECT_FALSE(stick.IsHeld());
    EXPECT_FALSE(stick.Background().ActiveSelf());
    EXPECT_EQ(stick.Direction(), Vec2(0, 0));

    input.FeedTouchBegan(1, {300, 1400});
    Step();
    EXPECT_TRUE(stick.IsHeld());
    EXPECT_TRUE(stick.Background().ActiveSelf());
    EXPECT_EQ(stick.CenterOnScreen(), Vec2(300, 1400));
    EXPECT_EQ(stick.Direction(), Vec2(0, 0)) << "the thumb is where it landed";
    auto* bg = stick.Background().GetComponent<RectTransform>();
    // The touch is handled after the frame's layout, so the background's rectangle is worked out
    // again before it is read.
    ui.Layout();
    EXPECT_EQ(bg->ScreenRect().Center(), Vec2(300, 1400));

    input.FeedTouchMoved(1, {300, 1250});  // well past the top of the stick
    Step();
    EXPECT_EQ(stick.Direction(), Vec2(0, 1));

    // The offset from the centre is (700, -1200), about 1389 long, which gives roughly (0.50,
    // 0.86) once cut to length 1 and flipped to y up.
    input.FeedTouchMoved(1, {1000, 200});  // anywhere on screen: the stick keeps the finger
    Step();
    EXPECT_GT(stick.Direction().x, 0.5f);
    EXPECT_GT(stick.Direction().y, 0.5f);

    input.FeedTouchEnded(1, {1000, 200});
    Step();
    EXPECT_FALSE(stick.IsHeld());
    EXPECT_FALSE(stick.Background().ActiveSelf());
    EXPECT_EQ(stick.Direction(), Vec2(0, 0));
}

TEST_F(JoystickTest, ATouchOutsideTheZoneAndASecondFingerDoNotMoveTheStick) {
    input.FeedTouchBegan(1, {300, 400});  // upper half: not the zone
    Step();
    EXPECT_FALSE(stick.IsHeld());

    // Finger 1 is still down outside the zone, and that must not keep finger 2 from taking the
    // stick.
    input.FeedTouchBegan(2, {300, 1400});
    Step();
    input.FeedTouchBegan(3, {800, 1400});  // another finger in the zone
    input.FeedTouchMoved(3, {900, 1400});
    Step();
    EXPECT_EQ(stick.CenterOnScreen(), Vec2(300, 1400));
    EXPECT_EQ(stick.Direction(), Vec2(0, 0));
    input.FeedTouchEnded(3, {900, 1400});
    Step();
    EXPECT_TRUE(stick.IsHeld()) << "the other finger's release leaves the stick held";
}

TEST_F(JoystickTest, HidingThePanelReleasesTheStick) {
    input.FeedTouchBegan(1, {300, 1400});
    Step();
    input.FeedTouchMoved(1, {350, 1400});
    Step();
    // No touch end is fed: switching the canvas off must itself let go, at once, with no Step in
    // between. After it is switched on again the finger that is still down does not take the stick
    // back.
    canvas.SetActive(false);
    EXPECT_EQ(stick.Direction(), Vec2(0, 0));
    EXPECT_FALSE(stick.IsHeld());
    canvas.SetActive(true);
    Step();
    EXPECT_FALSE(stick.Background().ActiveSelf());
}

TEST_F(JoystickTest, TheStickAndAButtonWorkWithTwoFingersAtOnce) {
    GameObject& b = MakeElement(canvas, RectDef::At({1, 1}, {200, 200}, {-40, -40}), "Dash");
    b.AddComponent<Image>();
    int clicks = 0;
    (b.AddComponent<Button>().ObserveClick() | rx::Subscribe([&](rx::Unit) { ++clicks; })).AddTo(b);

    input.FeedTouchBegan(1, {300, 1400});
    Step();
    input.FeedTouchMoved(1, {400, 1400});
    // The button is added to the canvas after the zone, so it lies on top and gets this touch.
    // Both fingers have events in the same frame, and neither may take the other's.
    input.FeedTouchBegan(2, {940, 1780});  // the button, over the stick's zone
    Step();
    input.FeedTouchEnded(2, {940, 1780});
    input.FeedTouchMoved(1, {300, 1500});
    Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(stick.IsHeld());
    EXPECT_EQ(stick.Direction(), Vec2(0, -1));
}

// The screen of a phone of 390 x 844 CSS pixels at two device pixels each, times the scale the
// app draws at (its frame-time governor lowers it on a slow phone).
Vec2 PhoneScreen(float scale) {
    // Rounded to whole pixels, so the two axes can differ slightly in scale: at 0.85 the height
    // 1434.8 becomes 1435.
    return {std::round(780 * scale), std::round(1688 * scale)};
}

TEST_F(JoystickTest, TheStickSteersTrueInEveryDirectionAtEveryDrawingScaleAndAcrossAChange) {
    struct Push {
        const char* name;
        Vec2 radii;  // the thumb's offset from where it landed, in stick radii, y down
        Vec2 expected;
    };
    // Pushes of 1.5 radii must be cut to length 1, while half a radius stays 0.5, which would show
    // a radius measured in the wrong pixels.
    const Push pushes[] = {
        {"right", {1.5f, 0}, {1, 0}},         {"up", {0, -1.5f}, {0, 1}},
        {"left", {-1.5f, 0}, {-1, 0}},        {"down", {0, 1.5f}, {0, -1}},
        {"half right", {0.5f, 0}, {0.5f, 0}},
    };
    const Vec2 landing{150, 650};  // CSS pixels, in the lower half
    // Divides the rounded screen size by the CSS size instead of using the scale itself, so a
    // point keeps its relative place on the screen.
    const auto px = [](Vec2 css, float scale) {
        const Vec2 s = PhoneScreen(scale);
        return Vec2{css.x * s.x / 390, css.y * s.y / 844};
    };
    // Every ordered pair of levels is tried, equal ones included, so the size goes up, goes down
    // and stays the same.
    for (float from : render::ResolutionGovernor::kLevels) {
        for (float to : render::ResolutionGovernor::kLevels) {
            SCOPED_TRACE(::testing::Message() << "scale " << from << " then " << to);
            input.SetScreen(PhoneScreen(from), 2 * from);
            Step();
            // One stick radius (100 canvas units) in CSS pixels: the same at every scale.
            const float radiusCss = 100 * zone.GetComponent<RectTransform>()->PixelsPerUnit() *
                                    390 / PhoneScreen(from).x;
            input.FeedTouchBegan(1, px(landing, from));
            Step();
            ASSERT_TRUE(stick.IsHeld());
            // This move is in pixels of the old screen and is still queued when the size changes.
            // It has to be converted along with the stick's centre for the direction to come out
            // as 0.5.
            input.FeedTouchMoved(1, px(landing + Vec2{radiusCss * 0.5f, 0}, from));
            // The resolution changes mid-drag, with that move still waiting to show.
            input.SetScreen(PhoneScreen(to), 2 * to);
            Step();
            EXPECT_NEAR(stick.Direction().x, 0.5f, 0.02f);
            EXPECT_NEAR(stick.Direction().y, 0, 0.02f);
            for (const Push& p : pushes) {
                input.FeedTouchMoved(1, px(landing + p.radii * radiusCss, to));
                Step();
                EXPECT_NEAR(stick.Direction().x, p.expected.x, 0.02f) << p.name;
                EXPECT_NEAR(stick.Direction().y, p.expected.y, 0.02f) << p.name;
            }
            // The centre must have moved to the same relative place on the new screen, within a
            // pixel.
            EXPECT_NEAR(stick.CenterOnScreen().x, px(landing, to).x, 1.0f);
            EXPECT_NEAR(stick.CenterOnScreen().y, px(landing, to).y, 1.0f);
            // The fixture is shared by all the pairs, so the finger is lifted to let the next one
            // begin with a free stick.
            input.FeedTouchEnded(1, px(landing, to));
            Step();
            EXPECT_FALSE(stick.IsHeld());
        }
    }
}
}  // namespace
}  // namespace arena::ui

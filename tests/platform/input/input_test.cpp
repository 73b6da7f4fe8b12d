/*
 * Drives the Input system through an Engine and checks what keys, touches, the mouse and typed
 * text look like frame by frame. Feed calls only queue events; the next Step turns them into the
 * state that queries read until the Step after. When one key or finger gets several changes
 * between two steps, they are spread over successive frames so that no press or release is lost.
 * Tests therefore feed, step, then query, and KeyProbe does its asking from inside the step to
 * record what a component would see.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <vector>

namespace arena::input {
namespace {

// Records what one key looks like from a component's frame step, frame by frame.
class KeyProbe : public Component {
public:
    explicit KeyProbe(Key key) : key_(key) {}
    // One frame's answers; the defaulted comparison lets a test match the whole recorded history
    // against a list.
    struct Seen {
        bool down, held, up;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;

protected:
    void OnFrame() override {
        // Dereferenced unchecked, so the engine must already have an Input system; the InputTest
        // fixture requires one before any probe is made.
        Input& in = *GetEngine().GetSystem<Input>();
        seen.push_back({in.GetKeyDown(key_), in.GetKey(key_), in.GetKeyUp(key_)});
    }

private:
    Key key_;
};

class InputTest : public ::testing::Test {
protected:
    Engine engine;
    // Initialized from engine, so it must stay declared after it.
    Input& input = engine.RequireSystem<Input>();
    void Step() { engine.Step(1.0 / 60.0); }
};

TEST_F(InputTest, KeyDownIsSeenInExactlyOneFrameAndUpInTheFrameOfTheRelease) {
    KeyProbe& probe = engine.CreateObject("probe").AddComponent<KeyProbe>(Key::Space);
    Step();
    input.FeedKeyDown(Key::Space);
    Step();
    Step();
    input.FeedKeyUp(Key::Space);
    Step();
    Step();
    using S = KeyProbe::Seen;
    // One row per Step. In the frame of the release the key already reads as not held, while up is
    // true.
    EXPECT_EQ(probe.seen, (std::vector<S>{{false, false, false},
                                          {true, true, false},
                                          {false, true, false},
                                          {false, false, true},
                                          {false, false, false}}));
}

TEST_F(InputTest, PressAndReleaseBetweenTwoStepsShowAsPressThenRelease) {
    KeyProbe& probe = engine.CreateObject("probe").AddComponent<KeyProbe>(Key::Space);
    input.FeedKeyDown(Key::Space);
    input.FeedKeyUp(Key::Space);
    input.FeedKeyDown(Key::Space);  // and pressed again: a third frame
    Step();
    Step();
    Step();
    Step();
    using S = KeyProbe::Seen;
    // Three queued changes take three frames; the fourth shows the second press simply held.
    EXPECT_EQ(
        probe.seen,
        (std::vector<S>{
            {true, true, false}, {false, false, true}, {true, true, false}, {false, true, false}}));
}

TEST_F(InputTest, KeyDownIsGoneAfterAFrameInWhichNobodyAsked) {
    input.FeedKeyDown(Key::A);
    Step();
    Step();
    // The press is cleared by the second Step, not by being read, so it cannot surface late.
    EXPECT_FALSE(input.GetKeyDown(Key::A));
    EXPECT_TRUE(input.GetKey(Key::A));
}

TEST_F(InputTest, QueriesBetweenStepsReadTheLastFrameNotThePendingInput) {
    input.FeedKeyDown(Key::Up);
    Step();
    input.FeedKeyUp(Key::Up);
    // The release is still queued here, so the frame of the press stays visible until the next
    // Step.
    EXPECT_TRUE(input.GetKeyDown(Key::Up));
    EXPECT_FALSE(input.GetKeyUp(Key::Up));
    Step();
    EXPECT_TRUE(input.GetKeyUp(Key::Up));
}

TEST_F(InputTest, TwoFingersAreTrackedIndependently) {
    input.FeedTouchBegan(1, {100, 900});
    input.FeedTouchBegan(2, {900, 900});
    Step();
    ASSERT_EQ(input.Touches().size(), 2u);
    EXPECT_EQ(input.FindTouch(1)->phase, TouchPhase::Began);
    EXPECT_EQ(input.FindTouch(2)->phase, TouchPhase::Began);

    input.FeedTouchMoved(1, {130, 860});
    input.FeedTouchEnded(2, {905, 900});
    Step();
    const Touch* a = input.FindTouch(1);
    const Touch* b = input.FindTouch(2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->phase, TouchPhase::Moved);
    // Measured from the last frame's position: 130 - 100 = 30 and 860 - 900 = -40.
    EXPECT_EQ(a->delta, Vec2(30, -40));
    EXPECT_EQ(a->startPosition, Vec2(100, 900));
    // An ended finger is still reported for this one frame, so its end can be seen, and is gone
    // after the next Step.
    EXPECT_EQ(b->phase, TouchPhase::Ended);

    Step();
    EXPECT_EQ(input.FindTouch(1)->phase, TouchPhase::Stationary);
    EXPECT_EQ(input.FindTouch(1)->delta, Vec2(0, 0));
    EXPECT_EQ(input.FindTouch(2), nullptr);
    EXPECT_EQ(input.Touches().size(), 1u);
}

TEST_F(InputTest, AResizeRescalesTheFingersThatAreDownAndTheEventsStillWaiting) {
    input.SetScreen({1000, 2000});
    input.FeedTouchBegan(1, {100, 900});
    Step();
    input.FeedTouchMoved(1, {200, 1000});  // measured at the old size, shown after the resize
    // Halving the screen halves everything held: the start becomes (50, 450) and the waiting move
    // (100, 500), which makes the delta (50, 50) in new units.
    input.SetScreen({500, 1000});
    Step();
    const Touch* t = input.FindTouch(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->phase, TouchPhase::Moved);
    EXPECT_EQ(t->position, Vec2(100, 500));
    EXPECT_EQ(t->delta, Vec2(50, 50));
    EXPECT_EQ(t->startPosition, Vec2(50, 450));

    input.FeedTouchMoved(1, {150, 500});  // measured at the new size
    Step();
    // 150 - 100, both in new units; a last position left at the old scale would give a false jump.
    EXPECT_EQ(input.FindTouch(1)->delta, Vec2(50, 0));

    input.SetScreen({500, 1000});  // the same size again: nothing moves
    Step();
    EXPECT_EQ(input.FindTouch(1)->position, Vec2(150, 500));
}

TEST_F(InputTest, TheFirstScreenSizeRescalesNothing) {
    input.FeedTouchBegan(1, {100, 900});
    // There is no earlier size to form a ratio with, so the waiting touch keeps its coordinates.
    input.SetScreen({1000, 2000});
    Step();
    EXPECT_EQ(input.FindTouch(1)->position, Vec2(100, 900));
}

TEST_F(InputTest, ATapWithinOneFrameBeginsInOneFrameAndEndsInTheNext) {
    // Moves the clock off zero, so that a begin time left at 0 would fail the check below.
    engine.Run(0.5);
    input.FeedTouchBegan(7, {10, 10});
    // Folded into the frame of the beginning, which is why the touch first shows at x = 12 and not
    // 10.
    input.FeedTouchMoved(7, {12, 10});
    input.FeedTouchEnded(7, {14, 10});
    // Must wait until the first finger's end has had its own frame, so it appears in the third.
    input.FeedTouchBegan(7, {50, 50});  // the same id reused for a new finger
    Step();
    const Touch* t = input.FindTouch(7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->phase, TouchPhase::Began);
    EXPECT_EQ(t->position, Vec2(12, 10));
    EXPECT_DOUBLE_EQ(t->beginTime, engine.Time().time);
    Step();
    t = input.FindTouch(7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->phase, TouchPhase::Ended);
    EXPECT_EQ(t->position, Vec2(14, 10));
    Step();
    t = input.FindTouch(7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->phase, TouchPhase::Began);
    EXPECT_EQ(t->position, Vec2(50, 50));
}

TEST_F(InputTest, TheLeftMouseButtonIsATouch) {
    input.FeedMouseMoved({5, 5});  // no button: no touch
    Step();
    EXPECT_TRUE(input.Touches().empty());
    input.FeedMouseButton(true, {20, 30});
    // Were this taken as a new press, it would queue a second beginning and the next frame would
    // not read Moved.
    input.FeedMouseButton(true, {20, 30});  // repeated state changes nothing
    Step();
    input.FeedMouseMoved({25, 30});
    Step();
    const Touch* t = input.FindTouch(kMouseTouchId);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->fromMouse);
    EXPECT_EQ(t->phase, TouchPhase::Moved);
    EXPECT_EQ(t->position, Vec2(25, 30));
    input.FeedMouseButton(false, {26, 30});
    Step();
    EXPECT_EQ(input.FindTouch(kMouseTouchId)->phase, TouchPhase::Ended);
}

TEST_F(InputTest, FocusLossCancelsTouchesAndReleasesKeys) {
    input.FeedTouchBegan(1, {1, 1});
    input.FeedKeyDown(Key::Left);
    Step();
    input.FeedTouchBegan(2, {2, 2});  // still waiting when focus goes
    // Finger 1 is cancelled in the next frame. Finger 2 has yet to begin, so it gets its Began
    // frame first and is cancelled one frame later.
    input.FeedFocusLost();
    Step();
    EXPECT_EQ(input.FindTouch(1)->phase, TouchPhase::Cancelled);
    EXPECT_EQ(input.FindTouch(2)->phase, TouchPhase::Began);
    EXPECT_TRUE(input.GetKeyUp(Key::Left));
    Step();
    EXPECT_EQ(input.FindTouch(1), nullptr);
    EXPECT_EQ(input.FindTouch(2)->phase, TouchPhase::Cancelled);
    Step();
    EXPECT_TRUE(input.Touches().empty());
    EXPECT_FALSE(input.GetKey(Key::Left));
}

TEST_F(InputTest, TypedInputKeepsCharactersAndEditingKeysInOrder) {
    input.FeedText(U'a');
    input.FeedKeyDown(Key::Backspace);
    input.FeedText(U'\u00e9');
    // A repeat is listed like a first press. Both Backspaces arrive in one frame, since typed
    // input is not spread out as key state is.
    input.FeedKeyRepeat(Key::Backspace);
    input.FeedText(U'\U0001F600');
    Step();
    auto typed = input.Typed();
    ASSERT_EQ(typed.size(), 5u);
    EXPECT_EQ(typed[0].character, U'a');
    EXPECT_EQ(typed[1].key, Key::Backspace);
    EXPECT_EQ(typed[3].key, Key::Backspace);
    // The text leaves out the editing keys and is UTF-8: one, two and four bytes for the three
    // characters.
    EXPECT_EQ(input.TypedText(), "a\xc3\xa9\xf0\x9f\x98\x80");
    Step();
    EXPECT_TRUE(input.Typed().empty());
}

}  // namespace
}  // namespace arena::input

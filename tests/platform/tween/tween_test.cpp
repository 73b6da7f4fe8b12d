/*
 * Checks jump and punch-scale tweens in two layers. The shape functions are called directly with a
 * progress from 0 to 1, and then whole tweens run on an engine stepped at a fixed frame time,
 * where start, pause, destruction, deactivation and killing matter. The engine tests share one
 * object and its transform, and watch a tween through its handle, the transform and the system's
 * running count. Values along the way are compared with a tolerance, but end values must match
 * exactly.
 */
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

namespace arena::tween {
namespace {

constexpr double kFrame = 0.02;  // 50 frames make one second

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(TweenShape, JumpHopsOverAStraightGroundPath) {
    const Vec3 start{0, 0, 0}, end{4, 2, 0};
    struct Case {
        int jumps;
        float t;
        Vec3 expected;
    };
    // The expected height is the straight path's height plus the hop: half-way to {4, 2, 0} the
    // ground is at 1 and the apex adds 3. With two hops the apexes move to 0.25 and 0.75, and 0.5
    // touches the ground.
    const Case cases[] = {
        {1, 0.0f, {0, 0, 0}},         {1, 0.5f, {2, 1 + 3, 0}},  // one hop: apex mid-way
        {2, 0.25f, {1, 0.5f + 3, 0}}, {2, 0.5f, {2, 1, 0}},      // two hops: ground mid-way
        {0, 0.5f, {2, 1 + 3, 0}},     {3, 1.0f, {4, 2, 0}},      // no hops counts as one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "jumps " << c.jumps << " t " << c.t);
        ExpectNear(JumpPosition(start, end, 3.0f, c.jumps, c.t), c.expected);
    }
    // Compared exactly, with decimals that start + (end - start) * t could round away from the
    // end.
    EXPECT_EQ(JumpPosition({0.1f, 0.2f, 0.3f}, {1.7f, -3.3f, 9.1f}, 2, 2, 1.0f),
              (Vec3{1.7f, -3.3f, 9.1f}));
}

TEST(TweenShape, PunchOscillatesDecaysAndRespectsElasticity) {
    const Vec3 punch{1, 2, 0};
    // First swing goes the punch's way, the next one back, each smaller.
    float first = PunchOffset(punch, 4, 1.0f, 0.125f).x;
    float back = PunchOffset(punch, 4, 1.0f, 0.375f).x;
    float second = PunchOffset(punch, 4, 1.0f, 0.625f).x;
    EXPECT_GT(first, 0.5f);
    EXPECT_LT(back, 0.0f);
    EXPECT_GT(second, 0.0f);
    EXPECT_LT(second, first);
    EXPECT_LT(-back, first);
    // The offset follows the punch vector, whose y is twice its x.
    EXPECT_NEAR(PunchOffset(punch, 4, 1.0f, 0.125f).y, 2 * first, 1e-6f);
    // Elasticity 0: never past the start to the other side.
    for (float t = 0; t < 1; t += 0.01f) {
        EXPECT_GE(PunchOffset(punch, 4, 0.0f, t).x, 0.0f) << t;
    }
    // An odd count must also finish at exactly zero, or repeated punches would let the scale
    // drift.
    EXPECT_EQ(PunchOffset(punch, 7, 1.0f, 1.0f), Vec3::Zero());
}

class TweenTest : public ::testing::Test {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step(kFrame);
        }
    }
    size_t Running() { return engine.RequireSystem<TweenSystem>().RunningCount(); }

    // Must stay the first member: the two references below are initialised from it in declaration
    // order.
    Engine engine;
    GameObject& object = engine.CreateObject("gear");
    Transform& t = object.GetTransform();
};

// Starts a jump in its start step, inside a frame.
class JumpsAtStart : public Component {
public:
    explicit JumpsAtStart(Vec3 end) : end_(end) {}
    Handle handle;

protected:
    // Runs during the engine's step, unlike the tests that call Jump between steps, so the frame
    // already under way must not count towards the duration.
    void OnStart() override { handle = Jump(GetTransform(), end_, 2.0f, 2, 1.0f); }

private:
    Vec3 end_;
};

TEST_F(TweenTest, JumpEndsExactlyAtTheEndAfterItsDuration) {
    t.SetPosition({1, 0, 1});
    const Vec3 end{3.3f, 0.7f, -2.9f};
    // Bound to the component's member before OnStart fills it, so it shows the running tween after
    // the first step.
    Handle& h = object.AddComponent<JumpsAtStart>(end).handle;
    engine.Step(kFrame);  // the frame the tween starts in does not move it ...
    EXPECT_TRUE(h.IsActive());
    EXPECT_EQ(t.Position(), (Vec3{1, 0, 1}));
    Frames(1);  // ... so one frame later it is 0.02 s in
    ExpectNear(t.Position(), JumpPosition({1, 0, 1}, end, 2.0f, 2, 0.02f));
    // Now 49 moving frames, or 0.98 s; the next one makes the full second.
    Frames(48);
    EXPECT_TRUE(h.IsActive());
    EXPECT_NE(t.Position(), end);
    Frames(1);
    EXPECT_EQ(t.Position(), end);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(Running(), 0u);
}

TEST_F(TweenTest, PunchScaleReturnsExactlyToTheStartScale) {
    const Vec3 start{1.3f, 0.9f, 2.1f};
    t.SetLocalScale(start);
    Handle h = PunchScale(t, {0.5f, 0.5f, 0.5f}, 0.25f, 7, 1.0f);
    float largest = 0;
    for (int i = 0; i < 12; ++i) {  // 0.24 s: a tween started between frames counts the next
        engine.Step(kFrame);
        largest = std::max(largest, std::abs(t.LocalScale().x - start.x));
    }
    // Proves that the scale really moved, as the return to the start would otherwise hold for a
    // tween that did nothing.
    EXPECT_GT(largest, 0.1f);
    EXPECT_TRUE(h.IsActive());
    // The duration is 12.5 frames, so this 13th frame overshoots to 0.26 s and must still land on
    // the exact start scale.
    engine.Step(kFrame);
    EXPECT_EQ(t.LocalScale(), start);
    EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, TimeScaleZeroPausesAndTheRestRunsAfterwards) {
    Handle h = Jump(t, {10, 0, 0}, 1.0f, 1, 0.2f);
    Frames(5);  // 0.1 s of 0.2
    const Vec3 paused = t.Position();
    ExpectNear(paused, {5, 1, 0});
    engine.SetTimeScale(0);
    // Unpaused, this would be 0.6 s, three times the whole duration.
    Frames(30);
    EXPECT_EQ(t.Position(), paused);
    EXPECT_TRUE(h.IsActive());
    engine.SetTimeScale(1);
    Frames(5);
    EXPECT_EQ(t.Position(), (Vec3{10, 0, 0}));
}

TEST_F(TweenTest, ADestroyedTargetStopsTheTweenQuietly) {
    Handle h = Jump(t, {10, 0, 0}, 1.0f, 1, 1.0f);
    Handle p = PunchScale(t, {1, 1, 1}, 1.0f);
    Frames(3);
    // From here on only the handles and the count are read, since object and t refer to the
    // destroyed object.
    engine.Destroy(object);
    Frames(3);
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(p.IsActive());
    EXPECT_EQ(Running(), 0u);
    h.Kill();  // harmless after the end
}

TEST_F(TweenTest, SwitchingTheTargetOffOrKillingLeavesItWhereItIs) {
    Handle h = Jump(t, {10, 0, 0}, 1.0f, 1, 1.0f);
    Frames(3);
    object.SetActive(false);  // as a pool's despawn does
    const Vec3 left = t.Position();
    // Switched off and on between two steps, so a check of the active flag during the step alone
    // would miss it and the jump would go on.
    object.SetActive(true);
    Frames(3);
    EXPECT_EQ(t.Position(), left);
    EXPECT_FALSE(h.IsActive());

    Handle k = PunchScale(t, {1, 1, 1}, 1.0f, 5);
    Frames(4);
    const Vec3 scale = t.LocalScale();
    k.Kill();
    Frames(3);
    EXPECT_EQ(t.LocalScale(), scale);
    EXPECT_FALSE(k.IsActive());
}

TEST_F(TweenTest, NothingRunsOnAnInactiveTargetAndZeroDurationLandsAtOnce) {
    Handle now = Jump(t, {1, 2, 3}, 5.0f, 1, 0.0f);
    // No step has run: the end position is set inside the Jump call itself.
    EXPECT_EQ(t.Position(), (Vec3{1, 2, 3}));
    EXPECT_FALSE(now.IsActive());

    object.SetActive(false);
    Handle off = Jump(t, {9, 9, 9}, 1.0f, 1, 0.5f);
    EXPECT_FALSE(off.IsActive());
    object.SetActive(true);
    // 0.8 s, longer than the refused tween's 0.5 s, so a jump merely postponed until reactivation
    // would show.
    Frames(40);
    EXPECT_EQ(t.Position(), (Vec3{1, 2, 3}));
}

}  // namespace
}  // namespace arena::tween

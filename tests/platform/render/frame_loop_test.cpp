/*
 * Feeds FrameLoop invented display times and checks when it steps the engine. Frame takes the
 * elapsed time and the surface, and returns whether it stepped. Under a target frame rate the time
 * of skipped frames goes into a later step, while a fixed delta overrides both the measured time
 * and the rate limit.
 */
#include <gtest/gtest.h>

#include "platform/render/app_loop.h"
#include "render_test_support.h"

namespace arena::render {
namespace {

class FrameLoopTest : public testing::RenderFixture {};

TEST_F(FrameLoopTest, StepsEveryDisplayFrameAndHandsTheSurfaceOn) {
    FrameLoop loop(engine, renderer);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(loop.Frame(1.0 / 60, {1080, 1920, 360, 640}));
    }
    EXPECT_EQ(loop.Steps(), 5u);
    EXPECT_EQ(engine.Time().frameCount, 5u);
    EXPECT_NEAR(engine.Time().time, 5.0 / 60, 1e-9);
    EXPECT_EQ(renderer.GetSurface().framebufferWidth, 1080);
    EXPECT_FLOAT_EQ(renderer.PixelRatio(), 3.0f);
}

TEST_F(FrameLoopTest, ATargetFrameRateSkipsDisplayFramesAndKeepsTheirTime) {
    FrameLoop loop(engine, renderer);
    engine.SetTargetFrameRate(30);
    int stepped = 0;
    for (int i = 0; i < 60; ++i) {
        stepped += loop.Frame(1.0 / 60, {}) ? 1 : 0;
    }
    EXPECT_NEAR(stepped, 30, 1);
    // Skipped display frames are not lost: the game clock still covers the whole second.
    EXPECT_NEAR(engine.Time().time, 1.0, 1.0 / 60 + 1e-9);
}

TEST_F(FrameLoopTest, AFixedDeltaIgnoresTheWallClock) {
    FrameLoop loop(engine, renderer, {.fixedDelta = 0.02});
    engine.SetTargetFrameRate(10);
    loop.Frame(5.0, {});
    // At 10 frames per second a call after 0.1 ms would be skipped; with the fixed delta it steps,
    // and the clock reads 2 * 0.02 = 0.04.
    loop.Frame(0.0001, {});
    EXPECT_EQ(loop.Steps(), 2u);
    EXPECT_NEAR(engine.Time().time, 0.04, 1e-9);
}

}  // namespace
}  // namespace arena::render

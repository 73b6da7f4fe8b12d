// The frame-time governor fed exact frame times: where it steps down, where it steps back up,
// and where it holds (the band between its thresholds, single hitches).

#include "platform/render/resolution_governor.h"

#include <gtest/gtest.h>

namespace arena::render {
namespace {

using G = ResolutionGovernor;

void Feed(G& governor, double ms, int frames) {
    for (int i = 0; i < frames; ++i) {
        governor.FrameDrawn(ms);
    }
}

TEST(ResolutionGovernor, SteadyFramesKeepFullResolution) {
    for (double ms : {8.3, 16.7, 21.9}) {
        G governor;
        Feed(governor, ms, 2000);
        EXPECT_EQ(governor.Scale(), 1.0f) << ms << " ms";
        EXPECT_EQ(governor.Changes(), 0) << ms << " ms";
    }
}

TEST(ResolutionGovernor, LongFramesStepDownOneLevelPerWindowToTheFloor) {
    G governor;
    Feed(governor, 30, G::kSlowWindow - 1);
    EXPECT_EQ(governor.Level(), 0u) << "judged on a full window";
    Feed(governor, 30, 1);
    EXPECT_EQ(governor.Level(), 1u);
    // The next window is drawn at the new size before it is judged.
    Feed(governor, 30, G::kSlowWindow - 1);
    EXPECT_EQ(governor.Level(), 1u);
    Feed(governor, 30, 1);
    EXPECT_EQ(governor.Level(), 2u);
    Feed(governor, 30, 20 * G::kSlowWindow);
    EXPECT_EQ(governor.Scale(), G::kLevels.back());
    EXPECT_EQ(governor.Changes(), static_cast<int>(G::kLevels.size()) - 1);
}

TEST(ResolutionGovernor, RecoveredFramesStepBackUpMoreSlowlyThanTheyWentDown) {
    G governor;
    Feed(governor, 40, 2 * G::kSlowWindow);
    ASSERT_EQ(governor.Level(), 2u);
    Feed(governor, 16.7, G::kFastWindow - 1);
    EXPECT_EQ(governor.Level(), 2u);
    Feed(governor, 16.7, 1);
    EXPECT_EQ(governor.Level(), 1u);
    Feed(governor, 16.7, G::kFastWindow);
    EXPECT_EQ(governor.Level(), 0u);
    Feed(governor, 16.7, 10 * G::kFastWindow);
    EXPECT_EQ(governor.Scale(), 1.0f) << "never above full";
}

TEST(ResolutionGovernor, FramesBetweenTheThresholdsHoldTheLevel) {
    G governor;
    Feed(governor, 40, G::kSlowWindow);
    ASSERT_EQ(governor.Level(), 1u);
    // 20 ms: too slow to go up, too fast to go down.
    Feed(governor, 20, 50 * G::kFastWindow);
    EXPECT_EQ(governor.Level(), 1u);
    EXPECT_EQ(governor.Changes(), 1);
}

TEST(ResolutionGovernor, OneHitchInAWindowDoesNotCount) {
    G governor;
    for (int i = 0; i < 100; ++i) {
        Feed(governor, 16.7, G::kSlowWindow - 1);
        governor.FrameDrawn(5000);  // a pause or a shader compile: counted as kLongestMs
    }
    EXPECT_EQ(governor.Level(), 0u);
}

}  // namespace
}  // namespace arena::render

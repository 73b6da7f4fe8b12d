// The worth of a gear over game time: the sequence of ticks, the reset, and the ends of the int
// range.

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <vector>

#include "game/vehicle/gear_level_manager.h"
#include "platform/core/engine.h"
#include "platform/rx/rx.h"

namespace GameAssets::Scripts {
namespace {

using GameSettingsNamespace::GameSettings;

// Runs a GearLevelManager on simulated time and compares the worth it reports with sequences
// worked out by hand. The fixture writes the settings, builds the manager in its own engine and
// steps that engine past each due time, collecting one worth per period. Nothing ticks until
// ResetGearLevel is called, so the tests reset before they read a sequence. The range test needs
// no clock and calls NextWorth directly.
class GearWorthTest : public ::testing::Test {
protected:
    GearLevelManager& Make(int initial, int increase, float multiplier, float period = 10) {
        settings->initialGearLevel = initial;
        settings->gearLevelIncreaseAmount = increase;
        settings->gearLevelMultiplier = multiplier;
        settings->secondsRequiredToIncreaseGearLevel = period;
        return engine.CreateObject("GameManager")
            .AddComponent<GearLevelManager>(GearLevelManager::Def{.gameSettings = *settings});
    }
    // The worth after each of `periods` periods, read one frame past each due time.
    std::vector<int> Worths(const GearLevelManager& gears, int periods, double period = 10) {
        // Each due time is computed from the start, not added up, so overshoot does not grow from
        // period to period. The period must equal the one given to Make, or an entry no longer
        // stands for one tick.
        std::vector<int> out;
        const double start = engine.Time().time;
        for (int i = 1; i <= periods; ++i) {
            while (engine.Time().time < start + period * i) {
                engine.Step(0.25);
            }
            out.push_back(gears.GearExpWorth());
        }
        return out;
    }

    arena::Engine engine;
    std::shared_ptr<GameSettings> settings = std::make_shared<GameSettings>();
};

struct WorthCase {
    const char* name;
    int initial;
    int increase;
    float multiplier;
    std::vector<int> worths;  // after one, two, ... periods
};

TEST_F(GearWorthTest, EachTickAddsFirstAndMultipliesSecond) {
    // With 1, 1 and 1.5 the steps are (1+1)*1.5 = 3, (3+1)*1.5 = 6, (6+1)*1.5 = 10.5 cut to 10,
    // and (10+1)*1.5 = 16.5 cut to 16. Multiplying before adding would give 2 on the first tick.
    const WorthCase cases[] = {
        {"geometric growth, rounded down", 1, 1, 1.5f, {3, 6, 10, 16}},
        {"the defaults keep it at 1", 1, 0, 1.0f, {1, 1, 1, 1}},
        {"a factor below 1 can hold it", 1, 1, 0.5f, {1, 1, 1, 1}},
        {"a factor of 1 grows by the amount", 4, 3, 1.0f, {7, 10, 13, 16}},
    };
    for (const WorthCase& c : cases) {
        SCOPED_TRACE(c.name);
        GearLevelManager& gears = Make(c.initial, c.increase, c.multiplier);
        gears.ResetGearLevel();
        EXPECT_EQ(gears.GearExpWorth(), c.initial);
        EXPECT_EQ(Worths(gears, 4), c.worths);
        engine.Destroy(gears.GetGameObject());
        // The step lets the destruction take effect before the next case creates its own
        // GameManager object.
        engine.Step(0.25);
    }
}

TEST_F(GearWorthTest, ZeroUntilTheFirstResetAndTheFirstTickOnePeriodAfterIt) {
    GearLevelManager& gears = Make(2, 1, 1.0f, 10);
    engine.Step(1);
    EXPECT_EQ(gears.GearExpWorth(), 0);
    gears.ResetGearLevel();
    std::vector<double> tickTimes;
    auto watch = gears.ObserveWorthTick() |
                 arena::rx::Subscribe([&] { tickTimes.push_back(engine.Time().time); });
    const double resetAt = engine.Time().time;
    // 99 steps of 0.1 s reach 9.9 s after the reset; the step after the loop completes the 10 s.
    for (int i = 0; i < 99; ++i) {
        engine.Step(0.1);
    }
    EXPECT_TRUE(tickTimes.empty());
    engine.Step(0.1);
    ASSERT_EQ(tickTimes.size(), 1u);
    EXPECT_NEAR(tickTimes[0], resetAt + 10, 1e-6);
    EXPECT_EQ(gears.GearExpWorth(), 3);
}

TEST_F(GearWorthTest, ResetTwiceLeavesOneIntervalAndTheInitialWorth) {
    GearLevelManager& gears = Make(1, 1, 1.0f, 10);
    gears.ResetGearLevel();
    engine.Step(0.2);
    EXPECT_EQ(Worths(gears, 1), std::vector<int>{2});
    gears.ResetGearLevel();
    gears.ResetGearLevel();
    EXPECT_EQ(gears.GearExpWorth(), 1);
    int ticks = 0;
    auto watch = gears.ObserveWorthTick() | arena::rx::Subscribe([&] { ++ticks; });
    // Two live intervals would tick twice a period and give 3, 5, 7 here.
    EXPECT_EQ(Worths(gears, 3), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(ticks, 3);
}

TEST_F(GearWorthTest, WorthSaturatesInsteadOfWrappingToANegativeOne) {
    GearLevelManager& gears = Make(1 << 29, 0, 2.0f, 1);
    gears.ResetGearLevel();
    // 2^29 doubles to 2^30, and the next doubling gives 2^31, one more than INT_MAX, so the worth
    // stays at INT_MAX from there.
    EXPECT_EQ(Worths(gears, 4, 1), (std::vector<int>{1 << 30, INT_MAX, INT_MAX, INT_MAX}));
}

TEST_F(GearWorthTest, OneTickAtTheEndsOfTheRange) {
    EXPECT_EQ(GearLevelManager::NextWorth(INT_MAX, 1, 1.0f), INT_MAX);
    EXPECT_EQ(GearLevelManager::NextWorth(INT_MAX - 5, 3, 1.0f), INT_MAX);  // float rounds up
    EXPECT_EQ(GearLevelManager::NextWorth(INT_MIN, -1, 1.0f), INT_MIN);
    EXPECT_EQ(GearLevelManager::NextWorth(3, 0, std::numeric_limits<float>::infinity()), INT_MAX);
    // 0 times infinity is NaN, which has no int value, so this input needs an answer of its own:
    // 0.
    EXPECT_EQ(GearLevelManager::NextWorth(0, 0, std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(GearLevelManager::NextWorth(-3, 0, 2.5f), -8);  // rounded down, not toward zero
}

TEST_F(GearWorthTest, IntervalEndsWithTheComponent) {
    GearLevelManager& gears = Make(1, 1, 1.0f, 1);
    gears.ResetGearLevel();
    engine.Destroy(gears.GetGameObject());
    engine.Step(0.1);
    // A tick after the destruction would write to the freed component: AddressSanitizer
    // reports it in the sanitizer build.
    for (int i = 0; i < 20; ++i) {
        // Twenty of these steps cover 5 s, five periods in which a live interval would fire.
        engine.Step(0.25);
    }
    EXPECT_EQ(engine.ObjectCount(), 0u);
}

}  // namespace
}  // namespace GameAssets::Scripts

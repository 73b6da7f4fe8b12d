/*
 * Checks the tuning values of the game: the defaults of fresh records, the lookup of a level's
 * record, the formulas that derive speeds, steering, gear amounts and radii from a level, and the
 * integer setting driven by a curve. The formulas differ in how they treat high levels: gear
 * amount and pour radius stop growing at the size of the level table, while speed and steering
 * ignore the table and stop at their own lower bound. The tests build settings directly in memory,
 * with no file involved.
 */
#include "game/tuning/game_settings.h"

#include <gtest/gtest.h>

#include "game/tuning/int_curved_based_setting.h"

namespace GameAssets::Scripts::GameSettingsNamespace {
namespace {

// A table of `n` records told apart by their requirement (record k requires k + 1).
std::vector<Level> TableOf(int n) {
    std::vector<Level> levels;
    for (int k = 0; k < n; ++k) {
        // Record 2, for example, is named Car3, has the scale 1 + 0.1 * 2 = 1.2 and requires 3, so
        // name, scale and requirement each tell which record came back.
        levels.push_back(Level{.vehicleVisual = std::make_shared<arena::Template>(
                                   arena::Template{.name = "Car" + std::to_string(k + 1)}),
                               .vehicleScale = 1.0f + 0.1f * static_cast<float>(k),
                               .expRequirement = k + 1});
    }
    return levels;
}

TEST(GameSettingsDefaults, FreshAssetHoldsTheAuthoringDefaults) {
    // These values matter beyond this test: a setting left out of a settings file keeps the value
    // of a fresh asset. Changing one here changes what such files mean.
    GameSettings s;
    EXPECT_EQ(s.GearSpawnRadius(), 200.0f);
    EXPECT_EQ(s.GearSpawnRate(), 0.5f);
    EXPECT_EQ(s.AiSpawnRate(), 0.25f);
    EXPECT_EQ(s.SecondsRequiredToIncreaseGearLevel(), 10.0f);
    EXPECT_EQ(s.ContinuousGearSpawnAmount(), 1);
    EXPECT_EQ(s.InitialGearLevel(), 1);
    EXPECT_EQ(s.GearLevelMultiplier(), 1.0f);
    EXPECT_EQ(s.MINAiLevelRelativeToPlayer(), 5);
    EXPECT_EQ(s.MAXAiLevelRelativeToPlayer(), 3);
    EXPECT_EQ(s.MAXAiCountThatCanDashSimultaneously(), 5);
    EXPECT_TRUE(s.flags.empty());
    EXPECT_EQ(s.TotalModelCount(), 0);
    EXPECT_EQ(s.AITemplateToSpawn(), nullptr);
    EXPECT_EQ(s.GetTrapTemplate(), nullptr);
    // Everything else is zero, false or transparent black.
    EXPECT_EQ(s.AiCountToSpawn(), 0);
    EXPECT_FALSE(s.InfiniteAISpawn());
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(s.MinimapAbovePlayerLevelColor(), (Color{0, 0, 0, 0}));
    EXPECT_EQ(s.WaypointSamePlayerLevelColor(), (Color{0, 0, 0, 0}));
    EXPECT_EQ(s.BoostSpeed(), 0.0f);
    EXPECT_EQ(s.GetDashTime(), 0.0f);
    EXPECT_EQ(s.GetDashCooldown(), 0.0f);
    EXPECT_EQ(s.GetTrapInstantiateFrequency(), 0.0f);
    EXPECT_EQ(s.DeathDelayTime(), 0.0f);
    EXPECT_FALSE(s.AlwaysAccelerate());
}

TEST(GameSettingsDefaults, FreshAssetHoldsThirtyNamesInTheirOrder) {
    GameSettings s;
    // The first 23 names are compared by text and position. The other 7 of the 30 need only be
    // non-empty.
    const std::vector<std::string> first = {
        "Joe",     "Samuel",    "Mike",   "Ping Pong", "Nightmare", "The Hawk",
        "Spud",    "The Chief", "Chef",   "Shogun",    "Bones",     "Billy",
        "Charlie", "Tiger",     "Karl",   "Melisa",    "Charles",   "Countess",
        "Crusher", "Doom",      "Ranger", "Morris",    "Lab Rat"};
    // Stops the test on a wrong count, since the loop below indexes Names by the length of the
    // list above.
    ASSERT_EQ(s.Names.size(), 30u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(s.Names[i], first[i]) << "name " << i;
    }
    for (size_t i = first.size(); i < s.Names.size(); ++i) {
        EXPECT_FALSE(s.Names[i].empty()) << "name " << i;
    }
}

TEST(VehicleHandlingSettingsDefaults, FreshRecordHoldsTheDefaultsEvenOutsideEditingRanges) {
    // A handling record in a settings file starts from these values too, so one that gives only an
    // acceleration still has a maxSpeedToStartReverse of 150.
    VehicleHandlingSettings h;
    EXPECT_EQ(h.acceleration, 5.0f);
    EXPECT_EQ(h.breakSpeed, 5.0f);
    EXPECT_EQ(h.maxSpeedToStartReverse, 150.0f);
    EXPECT_EQ(h.maxStrafingSpeed, 15.0f);
    EXPECT_EQ(h.gravity, 10.0f);
    EXPECT_EQ(h.drift, 1.0f);
    EXPECT_EQ(h.vehicleBodyTilt, 0.0f);
    EXPECT_EQ(h.forwardTilt, 8.0f);
    EXPECT_EQ(h.strafeTilt, 8.0f);
    EXPECT_EQ(h.angularDrag, -1.0f);
    EXPECT_TRUE(h.autoStartEngine);
    EXPECT_TRUE(h.looserGroundFollow);
    EXPECT_FALSE(h.stayFlatInAir);
    EXPECT_TRUE(h.turnInAir);
    EXPECT_TRUE(h.turnWhenStationary);
    EXPECT_FALSE(h.twoWheelTilt);
    EXPECT_TRUE(h.stopSlopeSlide);
    EXPECT_EQ(h.slideThreshold, 1.0f);
    EXPECT_EQ(h.groundMask, 1u);
    EXPECT_EQ(h.steeringMultiplier, 0.0f);
}

TEST(LevelDefaults, FreshRecordIsEmpty) {
    // A record made by hand or by resizing the table has no model and no handling settings: both
    // pointers are null, and scale and requirement are 0.
    Level l;
    EXPECT_EQ(l.VehicleVisual(), nullptr);
    EXPECT_EQ(l.VehicleScale(), 0.0f);
    EXPECT_EQ(l.ExpRequirement(), 0);
    EXPECT_EQ(l.VehicleSettings(), nullptr);
}

TEST(GetLevel, ClampsBelowOneAndAboveTheTable) {
    GameSettings s{.levels = TableOf(10)};
    struct Case {
        int level;
        int record;
    };
    // The index is level - 1, held between 0 and the last record: level 2 gives record 1, level 11
    // of ten gives record 9, and 0 or -3 gives record 0. Comparing addresses shows that GetLevel
    // hands out the table's own record and not a copy.
    for (Case c :
         {Case{-3, 0}, Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{10, 9}, Case{11, 9}, Case{15, 9}}) {
        EXPECT_EQ(&s.GetLevel(c.level), &s.levels[static_cast<size_t>(c.record)])
            << "level " << c.level;
    }
}

TEST(GetLevel, ShortTableGivesTheLastRecordsModelScaleAndRequirementAboveIt) {
    // With three records, levels 3, 4 and 20 all end at index 2, whose scale is 1 + 0.1 * 2 = 1.2.
    GameSettings s{.levels = TableOf(3)};
    for (int level : {3, 4, 20}) {
        const Level& l = s.GetLevel(level);
        EXPECT_EQ(l.VehicleVisual()->name, "Car3") << "level " << level;
        EXPECT_FLOAT_EQ(l.VehicleScale(), 1.2f);
        EXPECT_EQ(l.ExpRequirement(), 3);
    }
}

TEST(CalculateGearAmountToPour, OneBelowLevelTwoThenPerLevelAboveOne) {
    // From level 2 on the amount is (level - 1) * 4, so level 4 pours 3 * 4 = 12. Below that a
    // fixed 1 applies, which also keeps level 0 and -1 from giving zero or a negative amount.
    GameSettings s{.gearSpawnAmountPerLevel = 4};
    EXPECT_EQ(s.CalculateGearAmountToPour(-1), 1);
    EXPECT_EQ(s.CalculateGearAmountToPour(0), 1);
    EXPECT_EQ(s.CalculateGearAmountToPour(1), 1);
    EXPECT_EQ(s.CalculateGearAmountToPour(2), 4);
    EXPECT_EQ(s.CalculateGearAmountToPour(4), 12);
    EXPECT_EQ(s.CalculateGearAmountToPour(101), 400);  // no table to bound it
}

TEST(CalculateGearAmountToPour, ACarAboveTheTablePoursAsTheLastRecordsLevel) {
    GameSettings s{.gearSpawnAmountPerLevel = 3};
    // Ten default records are enough, as the formula needs just the table's size. Levels 12 and
    // 250 count as 10, which gives 9 * 3 = 27.
    s.levels.resize(10);
    EXPECT_EQ(s.CalculateGearAmountToPour(10), 27);
    EXPECT_EQ(s.CalculateGearAmountToPour(12), 27);
    EXPECT_EQ(s.CalculateGearAmountToPour(250), 27);  // was 747: the arena filled with gears
}

TEST(CalculateGearAmountToPour, ZeroPerLevelPoursNothingAboveLevelOne) {
    // The 1 at level one does not come from the setting and so survives a setting of 0, while
    // level 5 gives 4 * 0 = 0.
    GameSettings s{.gearSpawnAmountPerLevel = 0};
    EXPECT_EQ(s.CalculateGearAmountToPour(1), 1);
    EXPECT_EQ(s.CalculateGearAmountToPour(5), 0);
}

// The three level-shaped values share one shape; each is checked on its own fields.
struct DecreasingCase {
    // Becomes the suffix of the test's name, so it must be unique within the table and hold only
    // characters that GoogleTest allows in a name.
    const char* name;
    // Pointers to members let one test body drive three formulas: the method to call and the three
    // fields it should read are picked by the parameter.
    float (GameSettings::*formula)(int) const;
    float GameSettings::*atLevelOne;
    float GameSettings::*decrease;
    float GameSettings::*lowerBound;
};

class DecreasingByLevel : public ::testing::TestWithParam<DecreasingCase> {
protected:
    // Writes just the three fields of the current case, leaving those of the other two formulas at
    // their defaults. A formula that read a neighbour's field would miss the expected numbers.
    GameSettings With(float atOne, float decrease, float bound) const {
        GameSettings s;
        s.*GetParam().atLevelOne = atOne;
        s.*GetParam().decrease = decrease;
        s.*GetParam().lowerBound = bound;
        return s;
    }
    float At(const GameSettings& s, int level) const { return (s.*GetParam().formula)(level); }
};

TEST_P(DecreasingByLevel, FallsPerLevelDownToTheBound) {
    // The value is 30 - 2 * (level - 1), but not less than 25: level 3 gives 26, and level 4 would
    // give 24 and is raised to 25.
    GameSettings s = With(30, 2, 25);
    EXPECT_EQ(At(s, 1), 30.0f);
    EXPECT_EQ(At(s, 2), 28.0f);
    EXPECT_EQ(At(s, 3), 26.0f);
    EXPECT_EQ(At(s, 4), 25.0f);  // 24 is below the bound
    EXPECT_EQ(At(s, 5), 25.0f);
    EXPECT_EQ(At(s, 20), 25.0f);  // the table is not consulted
}

TEST_P(DecreasingByLevel, BoundDoesNotApplyAtLevelOne) {
    // The start lies below the bound on purpose. Level one returns it as it is, while level 2
    // computes 18 and is raised to 25, so the value can go up from level one to two.
    GameSettings s = With(20, 2, 25);
    EXPECT_EQ(At(s, 1), 20.0f);
    EXPECT_EQ(At(s, 2), 25.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, DecreasingByLevel,
    ::testing::Values(
        DecreasingCase{"Speed", &GameSettings::CalculateSpeedValue, &GameSettings::defaultSpeed,
                       &GameSettings::speedDecreasePerLevel, &GameSettings::minSpeed},
        DecreasingCase{"Steering", &GameSettings::CalculateSteeringValue,
                       &GameSettings::defaultSteering, &GameSettings::steeringDecreasePerLevel,
                       &GameSettings::minSteering},
        DecreasingCase{"AISteering", &GameSettings::CalculateAISteeringValue,
                       &GameSettings::defaultAISteering, &GameSettings::aiSteeringDecreasePerLevel,
                       &GameSettings::minAISteering}),
    [](const ::testing::TestParamInfo<DecreasingCase>& p) { return p.param.name; });

// All nine fields are set at once with distinct steps and bounds. At level 3 the results are 30 -
// 4, 5 - 2 and 3 - 1; at level 10 they would be 12, -4 and -1.5, so each falls back to its own
// bound.
TEST(DecreasingByLevel, EachFormulaReadsItsOwnFields) {
    GameSettings s{.defaultSpeed = 30,
                   .defaultSteering = 5,
                   .defaultAISteering = 3,
                   .speedDecreasePerLevel = 2,
                   .steeringDecreasePerLevel = 1,
                   .aiSteeringDecreasePerLevel = 0.5f,
                   .minSpeed = 25,
                   .minSteering = 2,
                   .minAISteering = 1};
    EXPECT_EQ(s.CalculateSpeedValue(3), 26.0f);
    EXPECT_EQ(s.CalculateSteeringValue(3), 3.0f);
    EXPECT_EQ(s.CalculateAISteeringValue(3), 2.0f);
    EXPECT_EQ(s.CalculateSpeedValue(10), 25.0f);
    EXPECT_EQ(s.CalculateSteeringValue(10), 2.0f);
    EXPECT_EQ(s.CalculateAISteeringValue(10), 1.0f);
}

TEST(CalculateGearPourRadius, GrowsPerLevelUpToTheTableSize) {
    // The radius is 3 + 0.5 * level, counted from the level itself and not from level - 1: level 1
    // already gives 3.5. Ten records cap the level at 10, so level 14 gives 8 as well.
    GameSettings s{
        .initialGearPourRadius = 3, .gearPourRadiusMultiplyPerLevel = 0.5f, .levels = TableOf(10)};
    EXPECT_EQ(s.CalculateGearPourRadius(1), 3.5f);
    EXPECT_EQ(s.CalculateGearPourRadius(3), 3.0f + 3 * 0.5f);
    EXPECT_EQ(s.CalculateGearPourRadius(9), 7.5f);
    EXPECT_EQ(s.CalculateGearPourRadius(10), 8.0f);
    EXPECT_EQ(s.CalculateGearPourRadius(14), s.CalculateGearPourRadius(10));
}

TEST(IntCurvedBasedSetting, FreshSettingEvaluatesToZero) {
    // With base and maximum both 0, the curve's value is multiplied by 0 and cannot show.
    IntCurvedBasedSetting setting;
    EXPECT_EQ(setting.MAXValue(), 0);
    EXPECT_EQ(setting.BaseValue(), 0);
    EXPECT_EQ(setting.Evaluate(0.7f), 0);
}

TEST(IntCurvedBasedSetting, EvaluateTruncatesTowardZero) {
    struct Case {
        int base;
        int max;
        float curveValue;
        int expected;
    };
    // The sum base + curve * max is cut, not the product: -3 + 0.5 = -2.5 gives -2, where cutting
    // 0.5 first would give -3. Rounding down would also give -3, so the negative cases tell
    // truncation from flooring.
    for (Case c : {Case{10, 5, 0.5f, 12}, Case{-3, 5, 0.1f, -2}, Case{0, 4, -0.5f, -2},
                   Case{0, 3, -0.5f, -1}, Case{7, 10, 0.0f, 7}}) {
        IntCurvedBasedSetting setting{
            .maxValue = c.max, .baseValue = c.base, .curve = arena::Curve::Constant(c.curveValue)};
        EXPECT_EQ(setting.Evaluate(0.3f), c.expected)
            << c.base << " + " << c.curveValue << " * " << c.max;
    }
}

TEST(IntCurvedBasedSetting, EvaluateReadsTheCurveAtTheRate) {
    // With base 0 and maximum 100 on a straight curve, the result is the rate in percent, so 0.25
    // must give 25.
    IntCurvedBasedSetting setting{
        .maxValue = 100, .baseValue = 0, .curve = arena::Curve::Linear(0, 0, 1, 1)};
    EXPECT_EQ(setting.Evaluate(0.0f), 0);
    EXPECT_EQ(setting.Evaluate(0.25f), 25);
    EXPECT_EQ(setting.Evaluate(1.0f), 100);
}

}  // namespace
}  // namespace GameAssets::Scripts::GameSettingsNamespace

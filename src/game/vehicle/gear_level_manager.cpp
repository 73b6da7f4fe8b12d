/*
 * Grows the worth of a gear over game time: a reset starts an interval, and each tick replaces the
 * worth with NextWorth of itself.
 */
#include "game/vehicle/gear_level_manager.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/rx/operators.h"
#include "platform/rx/time.h"

namespace GameAssets::Scripts {

int GearLevelManager::GearExpWorth() const {
    return gearExpWorth_;
}

void GearLevelManager::ResetGearLevel() {
    // Ended before the worth is put back, so the old interval cannot raise the new starting value.
    disposableInterval_.Dispose();
    gearExpWorth_ = gameSettings.InitialGearLevel();
    IncreaseGearLevelByTime();
}

void GearLevelManager::IncreaseGearLevelByTime() {
    disposableInterval_ = arena::rx::Interval(gameSettings.SecondsRequiredToIncreaseGearLevel()) |
                          arena::rx::Subscribe([this] {
                              gearExpWorth_ =
                                  NextWorth(gearExpWorth_, gameSettings.GearLevelIncreaseAmount(),
                                            gameSettings.GearLevelMultiplier());
                              // Published after the store, so a subscriber that calls GearExpWorth
                              // reads the same number.
                              worthTick_.OnNext(gearExpWorth_);
                          });
}

int GearLevelManager::NextWorth(int worth, int increase, float multiplier) {
    constexpr int64_t kMax = std::numeric_limits<int>::max();
    constexpr int64_t kMin = std::numeric_limits<int>::min();
    int64_t sum = static_cast<int64_t>(worth) + increase;
    sum = sum > kMax ? kMax : (sum < kMin ? kMin : sum);
    // Worth 10, increase 5 and multiplier 1.5 give 22.5, so 22; floor takes -22.5 to -23, where a
    // bare cast would give -22.
    const float product = std::floor(multiplier * static_cast<float>(sum));
    // NaN fails both range tests below and would reach the int cast, which is undefined for it.
    if (std::isnan(product)) {
        return worth;
    }
    // 2^31 is exact in single precision; every float below it converts without overflow.
    if (product >= 2147483648.0f) {
        return std::numeric_limits<int>::max();
    }
    if (product <= -2147483648.0f) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(product);
}

}  // namespace GameAssets::Scripts

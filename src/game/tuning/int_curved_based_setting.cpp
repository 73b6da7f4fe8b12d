/*
 * Adds the curve's share of the maximum to the base: 10 + 0.5 * 5 gives 12.
 */
#include "game/tuning/int_curved_based_setting.h"

namespace GameAssets::Scripts {

int IntCurvedBasedSetting::Evaluate(float normalizedRate) const {
    float v = static_cast<float>(baseValue) +
              curve.Evaluate(normalizedRate) * static_cast<float>(maxValue);
    return static_cast<int>(v);
}

}  // namespace GameAssets::Scripts

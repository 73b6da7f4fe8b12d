#pragma once

#include "platform/core/curve.h"

namespace GameAssets::Scripts {

// An integer setting shaped by a curve: base value plus the curve at a rate times the maximum.
struct IntCurvedBasedSetting {
    int maxValue = 0;
    int baseValue = 0;
    arena::Curve curve;  // no keys: none, evaluates to 0

    int MAXValue() const { return maxValue; }
    int BaseValue() const { return baseValue; }
    // baseValue + curve(normalizedRate) * maxValue in single precision, truncated toward zero.
    int Evaluate(float normalizedRate) const;
};

}  // namespace GameAssets::Scripts

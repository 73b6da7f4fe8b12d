/*
 * Keeps keyframes in time order and blends neighbours with a cubic Hermite curve, holding the
 * first and last values outside the range. The constructor and AddKey both keep the order that the
 * binary searches rely on.
 */
#include "platform/core/curve.h"

#include <algorithm>

namespace arena {

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times get slope 0 instead of a division by zero.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::Constant(float value) {
    return Curve({{0.0f, value, 0.0f, 0.0f}});
}

void Curve::AddKey(Keyframe key) {
    // A key goes after those of equal time, as in the constructor's stable sort.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    keys_.insert(it, key);
}

float Curve::Evaluate(float t) const {
    if (keys_.empty()) {
        return 0.0f;
    }
    // Also a NaN time, which no key range holds (the search below would run off the end).
    if (!(t > keys_.front().time)) {
        return keys_.front().value;
    }
    if (t >= keys_.back().time) {
        return keys_.back().value;
    }
    // Here t lies strictly between the first and last times, so both hi and hi - 1 are real keys.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *hi;
    const Keyframe& a = *(hi - 1);
    float dt = b.time - a.time;
    if (dt <= 0.0f) {
        return b.value;
    }
    float s = (t - a.time) / dt;
    float s2 = s * s;
    float s3 = s2 * s;
    // Tangents are slopes per unit of time, hence the factor dt. From 0 to 10 over 2 with slopes
    // of 5, s = 0.5 gives 5 + 1.25 - 1.25 = 5.
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace arena

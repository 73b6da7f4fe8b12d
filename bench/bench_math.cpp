// The engine's deterministic functions (platform/core/math.h) against the C library's, per
// call over a spread of arguments: what the same bits in both builds cost. The C library is
// the yardstick only; game and engine code must not call it.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/math.h"

namespace arena {
namespace {

std::vector<float> Arguments(float lo, float hi) {
    std::vector<float> xs(4096);
    for (size_t i = 0; i < xs.size(); ++i) {
        xs[i] = lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(xs.size());
    }
    return xs;
}

// Both sides called through a pointer alike.
void Unary(benchmark::State& state, float (*f)(float)) {
    const std::vector<float> xs = Arguments(-10.0f, 10.0f);
    for (auto _ : state) {
        float sum = 0;
        for (float x : xs) {
            sum += f(x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(xs.size()));
}

float OurSin(float x) {
    return Sin(x);
}
float LibSin(float x) {
    return std::sin(x);
}
float OurAtan2(float x) {
    return Atan2(x, 0.7f);
}
float LibAtan2(float x) {
    return std::atan2(x, 0.7f);
}
float OurExp(float x) {
    return Exp(x);
}
float LibExp(float x) {
    return std::exp(x);
}

BENCHMARK_CAPTURE(Unary, sin_ours, OurSin);
BENCHMARK_CAPTURE(Unary, sin_libm, LibSin);
BENCHMARK_CAPTURE(Unary, atan2_ours, OurAtan2);
BENCHMARK_CAPTURE(Unary, atan2_libm, LibAtan2);
BENCHMARK_CAPTURE(Unary, exp_ours, OurExp);
BENCHMARK_CAPTURE(Unary, exp_libm, LibExp);

}  // namespace
}  // namespace arena

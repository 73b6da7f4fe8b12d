// The engine's own sin, cos, exp... against the C library's (accurate to well under a unit in
// the last place on this machine), and their values at the edges of their domains.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace arena {
namespace {

// Floats in an order where neighbours differ by one; the distance in units in the last place.
int64_t Ordered(float f) {
    // The bits of positive floats already sort like their values, while those of negative floats
    // sort backwards, so the sign bit is dropped and the rest negated. Both zeros map to 0: the
    // bits of -0.0f are 0x80000000, which leaves 0 after the mask. The negative float nearest to
    // zero maps to -1.
    int32_t i = 0;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? -static_cast<int64_t>(i & 0x7fffffff) : i;
}
int64_t UlpsApart(float a, float b) {
    // The 64-bit type is needed because the distance between two large floats of opposite sign
    // does not fit in 32 bits. A NaN would get an ordinary number here, so this distance says
    // nothing about NaN results.
    return std::llabs(Ordered(a) - Ordered(b));
}

struct Unary {
    const char* name;
    // The pointer type selects the double overload where a name such as std::sin has several.
    double (*ours)(double);
    double (*reference)(double);
    double lo, hi;  // the inputs tried, evenly spread
};

// Every function over the range the game uses it in, and a wide one.
const std::vector<Unary>& UnaryCases() {
    static const std::vector<Unary> cases = {
        {"Sin", Sin, std::sin, -1e5, 1e5},    {"Sin", Sin, std::sin, -10, 10},
        {"Cos", Cos, std::cos, -1e5, 1e5},    {"Cos", Cos, std::cos, -10, 10},
        {"Tan", Tan, std::tan, -1.5, 1.5},    {"Tan", Tan, std::tan, -1e4, 1e4},
        {"Asin", Asin, std::asin, -1, 1},     {"Acos", Acos, std::acos, -1, 1},
        {"Atan", Atan, std::atan, -4, 4},     {"Atan", Atan, std::atan, -1e6, 1e6},
        {"Exp", Exp, std::exp, -80, 80},      {"Exp", Exp, std::exp, -700, 700},
        {"Exp2", Exp2, std::exp2, -120, 120}, {"Log", Log, std::log, 1e-6, 4},
        {"Log", Log, std::log, 1, 1e30},      {"Log2", Log2, std::log2, 1e-6, 4},
        {"Log2", Log2, std::log2, 1, 1e30},   {"Cbrt", Cbrt, std::cbrt, -1e3, 1e3},
        {"Cbrt", Cbrt, std::cbrt, 0, 1},
    };
    return cases;
}

// Odd, so that both ends and the exact middle are sampled. For -10..10 the spacing is 20 / 20000 =
// 0.001, and index 10000 lands on 0.
constexpr int kSamples = 20001;

TEST(MathFunctions, FloatResultsAreWithinOneUlpOfTheTrueValue) {
    for (const Unary& c : UnaryCases()) {
        int64_t worst = 0;
        float worstAt = 0;
        for (int i = 0; i < kSamples; ++i) {
            // The sample is rounded to float first and both functions get that same value, so its
            // rounding is not counted as error. Both results are computed in double and only then
            // rounded to float.
            const auto x = static_cast<float>(c.lo + (c.hi - c.lo) * i / (kSamples - 1));
            const auto want = static_cast<float>(c.reference(x));
            const auto got = static_cast<float>(c.ours(x));
            if (UlpsApart(got, want) > worst) {
                worst = UlpsApart(got, want);
                worstAt = x;
            }
        }
        // Checked once for each range, with the worst input named, instead of up to 20001 separate
        // failures.
        EXPECT_LE(worst, 1) << c.name << " on " << c.lo << ".." << c.hi << ", worst at " << worstAt;
    }
}

// Double results: a few units in the last place, measured against the larger of the value and
// the function's scale (sin near its zeros is accurate in absolute terms).
TEST(MathFunctions, DoubleResultsAreCloseToTheTrueValue) {
    for (const Unary& c : UnaryCases()) {
        double worst = 0;
        for (int i = 0; i < kSamples; ++i) {
            const double x = c.lo + (c.hi - c.lo) * i / (kSamples - 1);
            const double want = c.reference(x);
            // The error is divided by the reference value. The tiny floor avoids 0 / 0 where that
            // value is exactly 0, as for Sin in the middle of its range, and leaves practically no
            // room for a result other than 0 there. The limit of 8 epsilon is about 1.8e-15.
            const double scale = std::max(std::fabs(want), 1e-300);
            worst = std::max(worst, std::fabs(c.ours(x) - want) / scale);
        }
        EXPECT_LT(worst, 8 * std::numeric_limits<double>::epsilon())
            << c.name << " on " << c.lo << ".." << c.hi;
    }
}

TEST(MathFunctions, Atan2AndPowFollowTheirReferences) {
    for (int i = 0; i < 201; ++i) {
        for (int j = 0; j < 201; ++j) {
            // Both coordinates run from -5 to 5, so Atan2 meets all four quadrants and the axes
            // between them.
            const auto y = static_cast<float>(-5 + 0.05 * i);
            const auto x = static_cast<float>(-5 + 0.05 * j);
            EXPECT_LE(UlpsApart(Atan2(y, x), static_cast<float>(std::atan2(y, x))), 1)
                << "Atan2(" << y << ", " << x << ")";
            // A negative base with a fractional exponent has no real result, so the base is kept
            // at 0 or above. It reaches 5 * 4 = 20, and 20 to the power 5 is 3.2 million, far from
            // overflowing a float.
            const float base = std::fabs(x) * 4;
            EXPECT_LE(UlpsApart(Pow(base, y), static_cast<float>(std::pow(base, y))), 1)
                << "Pow(" << base << ", " << y << ")";
        }
    }
}

TEST(MathFunctions, ExactValuesAndTheEdgesOfTheDomains) {
    const float inf = std::numeric_limits<float>::infinity();
    const float pi = kPi;
    struct Case {
        std::string what;
        float got, want;
    };
    const Case cases[] = {
        {"Sin(0)", Sin(0.0f), 0},
        {"Cos(0)", Cos(0.0f), 1},
        {"Sin(pi/2)", Sin(pi / 2), 1},
        {"Cos(pi)", Cos(pi), -1},
        {"Tan(pi/4)", Tan(pi / 4), 1},
        {"Atan(inf)", Atan(inf), pi / 2},
        {"Atan(-inf)", Atan(-inf), -pi / 2},
        {"Atan2(0, -1)", Atan2(0.0f, -1.0f), pi},
        {"Atan2(-0, -1)", Atan2(-0.0f, -1.0f), -pi},
        {"Atan2(1, 0)", Atan2(1.0f, 0.0f), pi / 2},
        {"Atan2(-1, -0)", Atan2(-1.0f, -0.0f), -pi / 2},
        {"Atan2(inf, inf)", Atan2(inf, inf), pi / 4},
        {"Atan2(inf, -inf)", Atan2(inf, -inf), 3 * pi / 4},
        {"Atan2(1, -inf)", Atan2(1.0f, -inf), pi},
        {"Asin(1)", Asin(1.0f), pi / 2},
        {"Acos(-1)", Acos(-1.0f), pi},
        {"Acos(1)", Acos(1.0f), 0},
        {"Exp(0)", Exp(0.0f), 1},
        {"Exp(1000)", Exp(1000.0f), inf},
        {"Exp(-1000)", Exp(-1000.0f), 0},
        {"Exp2(10)", Exp2(10.0f), 1024},
        {"Exp2(-3)", Exp2(-3.0f), 0.125f},
        {"Log(1)", Log(1.0f), 0},
        {"Log(0)", Log(0.0f), -inf},
        {"Log(inf)", Log(inf), inf},
        {"Log2(8)", Log2(8.0f), 3},
        {"Log2(1/8)", Log2(0.125f), -3},
        {"Pow(2, 10)", Pow(2.0f, 10.0f), 1024},
        {"Pow(-2, 3)", Pow(-2.0f, 3.0f), -8},
        {"Pow(-2, 2)", Pow(-2.0f, 2.0f), 4},
        {"Pow(0, -1)", Pow(0.0f, -1.0f), inf},
        {"Pow(0, 2)", Pow(0.0f, 2.0f), 0},
        {"Pow(x, 0)", Pow(std::numeric_limits<float>::quiet_NaN(), 0.0f), 1},
        {"Pow(0.5, inf)", Pow(0.5f, inf), 0},
        {"Pow(2, -inf)", Pow(2.0f, -inf), 0},
        {"Cbrt(27)", Cbrt(27.0f), 3},
        {"Cbrt(-8)", Cbrt(-8.0f), -2},
        {"Cbrt(inf)", Cbrt(inf), inf},
    };
    for (const Case& c : cases) {
        // Compared for equality, without the tolerance of one unit used above. Equality treats -0
        // and 0 as the same, so the signs of zeros are checked separately below.
        EXPECT_EQ(c.got, c.want) << c.what;
    }
    // Signed zeros keep their sign.
    EXPECT_TRUE(std::signbit(Sin(-0.0f)));
    EXPECT_TRUE(std::signbit(Atan2(-0.0f, 1.0f)));
    EXPECT_TRUE(std::signbit(Cbrt(-0.0f)));
    for (float nan : {Sin(inf), Cos(-inf), Tan(inf), Asin(1.5f), Acos(-2.0f), Log(-1.0f),
                      Log2(-0.5f), Pow(-2.0f, 0.5f), Sin(std::numeric_limits<float>::quiet_NaN()),
                      Exp(std::numeric_limits<float>::quiet_NaN())}) {
        // A NaN is unequal even to itself, so these results cannot go into the table of expected
        // values. They cover infinite angles, arguments outside the domain and NaN passed in.
        EXPECT_TRUE(std::isnan(nan));
    }
}

}  // namespace
}  // namespace arena

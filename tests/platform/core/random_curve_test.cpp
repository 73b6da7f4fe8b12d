/*
 * Pins the edge behaviour of the seeded random source and of keyed curves: which range ends can
 * come out, what an empty range gives, and what a curve returns outside its keys.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/curve.h"
#include "platform/core/random.h"

namespace arena {
namespace {

TEST(Random, IntRangeExcludesMaxFloatRangeIncludesBoth) {
    Random r(7);
    bool sawMin = false;
    for (int i = 0; i < 10000; ++i) {
        int v = r.Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6);
        sawMin |= v == 3;
        float f = r.Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin);
    // An empty or reversed integer range gives back its first argument, so both (5, 5) and (5, 2)
    // yield 5.
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(5, 2), 5);
    EXPECT_EQ(r.Range(-3, -2), -3);
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.NextU32();
        EXPECT_EQ(x, b.NextU32());
        // Each source is drawn once per round so the three stay in step; a single mismatch with
        // seed 43 in 100 draws is enough.
        differs |= x != c.NextU32();
    }
    EXPECT_TRUE(differs);
}

TEST(Random, RotationIsUnit) {
    Random r(1);
    for (int i = 0; i < 100; ++i) {
        Quat q = r.Rotation();
        EXPECT_NEAR(Dot(q, q), 1.0f, 1e-4f);
    }
}

TEST(Curve, EvaluatesKeysClampsEndsAndInterpolates) {
    Curve c = Curve::Linear(0, 10, 10, 20);
    struct Case {
        float t, expected;
    };
    for (Case k : {Case{-5, 10}, Case{0, 10}, Case{5, 15}, Case{10, 20}, Case{50, 20}}) {
        EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-4f) << "t=" << k.t;
    }
    // NaN gives the first key's value, 10, and a curve without keys gives 0.
    EXPECT_EQ(c.Evaluate(std::numeric_limits<float>::quiet_NaN()), 10.0f);
    EXPECT_EQ(Curve().Evaluate(3), 0.0f);
    Curve flat({{0, 1, 0, 0}, {1, 3, 0, 0}});
    EXPECT_NEAR(flat.Evaluate(0.5f), 2.0f, 1e-4f);  // smooth step midpoint
}

}  // namespace
}  // namespace arena

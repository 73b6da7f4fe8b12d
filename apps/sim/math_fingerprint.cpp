// Prints a fingerprint of the engine's deterministic functions (platform/core/math.h) over a
// grid of arguments, one line a function. The native and the browser build must print the same
// lines: the cross-build test (e2e/determinism.test.js) compares them.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/core/math.h"
#include "platform/core/random.h"

namespace {

// FNV-1a over the bits of every result.
class Fingerprint {
public:
    // The bit pattern is hashed, not the value, so results that compare equal but differ in bits,
    // such as 0 and -0, give different fingerprints.
    void Add(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Add(static_cast<uint64_t>(bits));
    }
    void Add(double value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Add(bits);
    }
    uint64_t Value() const { return hash_; }

private:
    // Takes the low byte first by shifting, so the hash does not depend on the machine's byte
    // order. A float's 32 bits arrive widened and so add four zero bytes.
    void Add(uint64_t bits) {
        for (int i = 0; i < 8; ++i) {
            hash_ = (hash_ ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
        }
    }
    uint64_t hash_ = 1469598103934665603ull;
};

// Calls f with float and with double arguments, so f must accept both; each type gets its own
// hash, and a mismatch shows which one differs.
template <class F>
void Print(const char* name, float lo, float hi, F f) {
    constexpr int kSteps = 100000;
    Fingerprint floats;
    Fingerprint doubles;
    for (int i = 0; i <= kSteps; ++i) {
        // Both ends are included, 100001 samples in all: for sin, i = 50000 gives -1000 + 2000 *
        // 50000 / 100000 = 0.
        const float x = lo + (hi - lo) * static_cast<float>(i) / kSteps;
        floats.Add(f(x));
        // The factor gives the double version arguments that are not just widened floats: 0.5
        // becomes 0.50000005.
        doubles.Add(f(static_cast<double>(x) * 1.0000001));
    }
    std::printf("%s %016llx %016llx\n", name, static_cast<unsigned long long>(floats.Value()),
                static_cast<unsigned long long>(doubles.Value()));
}

}  // namespace

int main() {
    using namespace arena;
    Print("sin", -1000, 1000, [](auto x) { return Sin(x); });
    Print("cos", -1000, 1000, [](auto x) { return Cos(x); });
    Print("tan", -10, 10, [](auto x) { return Tan(x); });
    Print("asin", -1, 1, [](auto x) { return Asin(x); });
    Print("acos", -1, 1, [](auto x) { return Acos(x); });
    Print("atan", -100, 100, [](auto x) { return Atan(x); });
    // The second argument changes sign, 0.3 at x = 0 but -0.7 at x = 1, so all four quadrants are
    // covered.
    Print("atan2", -10, 10, [](auto x) { return Atan2(x, decltype(x)(0.3) - x * x); });
    Print("exp", -80, 80, [](auto x) { return Exp(x); });
    Print("exp2", -120, 120, [](auto x) { return Exp2(x); });
    Print("log", 0, 1e6f, [](auto x) { return Log(x); });
    Print("log2", 0, 1e6f, [](auto x) { return Log2(x); });
    // The exponent falls from 2.5 at x = 0 through 0 at x = 10 to -2.5 at x = 20.
    Print("pow", 0, 20, [](auto x) { return Pow(x, decltype(x)(2.5) - x / 4); });
    Print("cbrt", -1e4f, 1e4f, [](auto x) { return Cbrt(x); });
    // The random numbers' shapes, which use them.
    Random random(7);
    // Both shapes draw from one generator with a fixed seed, so the order of the two calls is part
    // of the result.
    Fingerprint shapes;
    for (int i = 0; i < 100000; ++i) {
        const Vec3 p = random.InsideUnitSphere();
        const Quat q = random.Rotation();
        shapes.Add(p.x + p.y + p.z);
        shapes.Add(q.x + q.y + q.z + q.w);
    }
    std::printf("random %016llx\n", static_cast<unsigned long long>(shapes.Value()));
    return 0;
}

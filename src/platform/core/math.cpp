/*
 * Computes vector, quaternion and matrix geometry in float, and below that the elementary
 * functions the geometry leans on, built from basic IEEE operations in double. A trigonometric
 * call from the geometry enters through a float overload, widens to double, is reduced to a small
 * range, summed as a short power series and rounded back to float once. The coefficient tables are
 * built at compile time, and nothing here keeps state between calls. Quaternions are expected to
 * be unit length, which is why the interpolating and direction-based code normalises what it
 * computes.
 */
#include "platform/core/math.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

namespace arena {

Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep) {
    Vec3 d = to - from;
    float len = d.Length();
    // Returning `to` itself lands exactly on the target instead of overshooting; the second test
    // keeps the division below away from a zero length.
    if (len <= maxStep || len < 1e-9f) {
        return to;
    }
    return from + d * (maxStep / len);
}

float Angle(Vec3 a, Vec3 b) {
    // One square root of the product gives |a| * |b|. Vectors too short to have a usable direction
    // count as 0 degrees apart.
    float denom = std::sqrt(a.SqrLength() * b.SqrLength());
    if (denom < 1e-15f) {
        return 0.0f;
    }
    // Rounding can push the quotient slightly past 1 for parallel vectors, where Acos returns NaN,
    // hence the clamp.
    return Acos(Clamp(Dot(a, b) / denom, -1.0f, 1.0f)) * kRadToDeg;
}

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    float unsignedAngle = Angle(from, to);
    // Forward to right around up gives a cross product of (0, 1, 0), so +90; swapping the two
    // gives -90. A dot product of exactly zero counts as positive.
    float sign = Dot(axis, Cross(from, to)) < 0.0f ? -1.0f : 1.0f;
    return unsignedAngle * sign;
}

Vec3 ProjectOnPlane(Vec3 v, Vec3 n) {
    float sq = n.SqrLength();
    if (sq < 1e-15f) {
        return v;
    }
    // Dividing by the squared length stands in for normalising n twice, so no square root is
    // needed. A near-zero n has no plane, and v comes back unchanged.
    return v - n * (Dot(v, n) / sq);
}

float InverseLerp(float a, float b, float v) {
    if (a == b) {
        return 0.0f;
    }
    // Also works for a descending range: a = 10, b = 0, v = 4 gives -6 / -10 = 0.6.
    return Clamp01((v - a) / (b - a));
}

float MoveTowardsF(float from, float to, float maxStep) {
    if (std::fabs(to - from) <= maxStep) {
        return to;
    }
    return from + (to > from ? maxStep : -maxStep);
}

float DeltaAngle(float a, float b) {
    // fmod keeps the sign of b - a and leaves a value strictly between -360 and 360, so one
    // correction is enough. From 350 to 10: -340, then +360 gives 20. Exactly 180 or -180 stays as
    // it is.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d < -180.0f) {
        d += 360.0f;
    }
    return d;
}

bool ApproxEqual(float a, float b, float eps) {
    return std::fabs(a - b) <= eps;
}
bool ApproxEqual(Vec3 a, Vec3 b, float eps) {
    return ApproxEqual(a.x, b.x, eps) && ApproxEqual(a.y, b.y, eps) && ApproxEqual(a.z, b.z, eps);
}

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.Normalized();
    // A quaternion acts on a vector from both sides, so it stores half the angle: 90 degrees
    // around up gives about (0, 0.707, 0, 0.707).
    float half = degrees * kDegToRad * 0.5f;
    float s = Sin(half);
    return {n.x * s, n.y * s, n.z * s, Cos(half)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    // Applied z first, then x, then y: q = qy * qx * qz.
    return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) *
           AngleAxis(zDeg, Vec3::Forward());
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.Normalized();
    // Normalized() returns either a unit vector or zero, so this test catches just the forwards
    // too short to have a direction.
    if (f.SqrLength() < 1e-12f) {
        return Identity();
    }
    Vec3 r = Cross(up, f);
    if (r.SqrLength() < 1e-12f) {
        // Forward parallel to up: pick any perpendicular right axis.
        r = Cross(std::fabs(f.y) < 0.99f ? Vec3::Up() : Vec3::Right(), f);
    }
    // `up` need not be perpendicular to f, so r must be normalised; u is then unit length already,
    // as the cross product of two perpendicular unit vectors.
    r = r.Normalized();
    Vec3 u = Cross(f, r);
    // Rotation matrix with columns r, u, f.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch computes one component from a square root and divides by s, four times that
    // component. Choosing by the trace, or else the largest diagonal entry, keeps s well away from
    // zero. Facing straight back with up as up, the diagonal is -1, 1, -1: the trace is -1, m11 is
    // largest, s = 4, and the result is (0, 1, 0, 0).
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m21 - m12) / s;
        q.y = (m02 - m20) / s;
        q.z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q.w = (m21 - m12) / s;
        q.x = 0.25f * s;
        q.y = (m01 + m10) / s;
        q.z = (m02 + m20) / s;
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q.w = (m02 - m20) / s;
        q.x = (m01 + m10) / s;
        q.y = 0.25f * s;
        q.z = (m12 + m21) / s;
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q.w = (m10 - m01) / s;
        q.x = (m02 + m20) / s;
        q.y = (m12 + m21) / s;
        q.z = 0.25f * s;
    }
    return q.Normalized();
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.Normalized();
    Vec3 b = to.Normalized();
    float d = Dot(a, b);
    if (d > 0.999999f) {
        return Identity();
    }
    // For opposite directions both the cross product and 1 + d vanish, so the general formula has
    // no axis to offer. Any axis perpendicular to a will do for a half turn; Up replaces Right
    // when a lies along Right.
    if (d < -0.999999f) {
        Vec3 axis = Cross(Vec3::Right(), a);
        if (axis.SqrLength() < 1e-6f) {
            axis = Cross(Vec3::Up(), a);
        }
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Cross(a, b);
    // With angle t between a and b, (sin t * axis, 1 + cos t) is a multiple of (sin(t/2) * axis,
    // cos(t/2)), so normalising halves the angle without trigonometry. A zero input gives c = 0
    // and d = 0, hence identity.
    return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Vec3 Quat::EulerAngles() const {
    // Inverse of q = qy * qx * qz.
    float sinX = 2.0f * (w * x - y * z);
    float ex, ey, ez;
    // With x at +-90 degrees, y and z turn around the same axis and cannot be told apart, so z is
    // set to 0 and y takes the whole turn. This branch also catches a sine rounded past 1, for
    // which Asin would return NaN.
    if (std::fabs(sinX) >= 0.99999f) {
        ex = std::copysign(90.0f, sinX);
        ey = Atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
        ez = 0.0f;
    } else {
        ex = Asin(sinX) * kRadToDeg;
        ey = Atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
        ez = Atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
    }
    // An x of -30 comes back as 330: the same rotation, but not necessarily the numbers given to
    // Euler().
    auto wrap = [](float a) { return a < 0.0f ? a + 360.0f : a; };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

float Dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quat Slerp(const Quat& a, const Quat& bIn, float t) {
    t = Clamp01(t);
    Quat b = bIn;
    float cosTheta = Dot(a, b);
    // q and -q are the same rotation; negating b when the dot product is negative makes the path
    // take the shorter way round.
    if (cosTheta < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    // Sin(theta) nears zero here, so the weights below would lose precision or divide by zero.
    // Over an arc this small, linear blending and normalising is a close match. It also keeps a
    // dot product rounded above 1 away from Acos.
    if (cosTheta > 0.9995f) {
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
            .Normalized();
    }
    float theta = Acos(cosTheta);
    float s = Sin(theta);
    float wa = Sin((1.0f - t) * theta) / s;
    float wb = Sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

float Angle(const Quat& a, const Quat& b) {
    // The dot product is the cosine of half the angle, hence the doubling below; fabs treats q and
    // -q as equal, and the cap guards Acos against rounding.
    float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    // Angles under about 0.16 degrees read as 0, so RotateTowards snaps to its target from there.
    return d > 0.999999f ? 0.0f : Acos(d) * 2.0f * kRadToDeg;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle <= 0.0f) {
        return to;
    }
    // The share of the arc to cover: 90 degrees apart with a limit of 30 gives t = 1/3. Angle and
    // Slerp both use the shorter arc, so the ratio holds.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

bool ApproxEqual(const Quat& a, const Quat& b, float eps) {
    // eps bounds the cosine of half the angle, not the angle: the default 1e-4 accepts rotations
    // up to about 1.6 degrees apart.
    return std::fabs(Dot(a, b)) >= 1.0f - eps;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    Mat4 p;
    float f = 1.0f / Tan(fovYDeg * kDegToRad * 0.5f);
    // A new Mat4 is the identity, and its 1 at (3, 3) would add to w; clearing first makes w equal
    // to the view-space z.
    std::fill(p.m, p.m + 16, 0.0f);
    p(0, 0) = f / aspect;
    p(1, 1) = f;
    // View space looks along +z (left-handed); map z in [near, far] to [-1, 1].
    p(2, 2) = (zFar + zNear) / (zFar - zNear);
    // With near 1 and far 3 the z row is 2z - 3: z = 1 gives -1 / 1 = -1 and z = 3 gives 3 / 3 = 1
    // after the divide by w. zNear and zFar must differ.
    p(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    p(3, 2) = 1.0f;
    return p;
}

Mat4 Mat4::Orthographic(float left, float right, float bottom, float top, float zNear, float zFar) {
    // Relies on the identity default for the bottom row, so w stays 1 and the divide changes
    // nothing.
    Mat4 o;
    o(0, 0) = 2.0f / (right - left);
    o(1, 1) = 2.0f / (top - bottom);
    o(2, 2) = 2.0f / (zFar - zNear);
    o(0, 3) = -(right + left) / (right - left);
    o(1, 3) = -(top + bottom) / (top - bottom);
    o(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return o;
}

Mat4 Mat4::View(Vec3 eye, const Quat& rotation) {
    Quat inv = rotation.Inverse();
    Mat4 r = TRS(Vec3::Zero(), inv, Vec3::One());
    // The inverse of "rotate, then move to eye" is "move by -eye, then rotate back", so the
    // translation must be rotated too. Inverse() is the conjugate, so `rotation` must be unit
    // length.
    Vec3 t = inv * (-eye);
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}

Mat4 Mat4::Inverse() const {
    // Cofactor expansion (general 4x4).
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // The cofactors already computed are reused to expand the determinant along the first column.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 out;
    // A singular matrix yields the identity, with no other signal to the caller. The threshold is
    // absolute, so a scale of 1e-7 on all three axes (determinant 1e-21) also counts as singular.
    if (std::fabs(det) < 1e-20f) {
        return out;
    }
    float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) {
        out.m[i] = inv[i] * invDet;
    }
    return out;
}

}  // namespace arena

// ---- Deterministic functions ----------------------------------------------------------------
// Every step is an IEEE operation with one correctly rounded result (the build turns off
// contraction into fused multiply-adds), so both builds compute the same bits.

namespace arena {
namespace {

// pi/2 in three parts: the first two of 33 significant bits, so that k times either is exact
// for |k| < 2^20; the third carries the rest.
constexpr double kPio2Hi = 0x1.921fb544p+0;
constexpr double kPio2Mid = 0x1.0b4611a6p-34;
constexpr double kPio2Lo = 0x1.3198a2e037073p-69;
// Used just to choose k in Reduce. Its rounding can tip a near tie to the neighbouring k, but r is
// still computed from the k chosen, which is why r may slightly exceed pi/4.
constexpr double kTwoOverPi = 0.6366197723675814;
// ln 2 in two parts (33 bits, then the rest), and its inverse.
constexpr double kLn2Hi = 0x1.62e42ffp-1;
// Negative because kLn2Hi is rounded up. kLn2Hi has few enough bits that multiplying it by a
// double's exponent is exact.
constexpr double kLn2Lo = -4.2009150726810846e-11;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kInvLn2 = 1.4426950408889634;
constexpr double kSqrtHalf = 0.7071067811865476;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Coefficients of a power series, c[i] multiplying t^i; evaluated by Horner's rule.
template <size_t N>
double Series(const std::array<double, N>& c, double t) {
    double sum = c[N - 1];
    // The test runs before the decrement, so the last pass uses index 0 and the unsigned counter
    // never indexes after wrapping.
    for (size_t i = N - 1; i-- > 0;) {
        sum = sum * t + c[i];
    }
    return sum;
}

constexpr double Factorial(int n) {
    // A double because 13! already overflows a 32-bit int; the largest used here, 16!, is still
    // exact in a double.
    double f = 1;
    for (int i = 2; i <= n; ++i) {
        f *= i;
    }
    return f;
}

// sin r = r * (1 + r^2 * S(r^2)), cos r = 1 - r^2/2 + r^4 * C(r^2), for |r| <= pi/4 (Taylor
// series to r^15 and r^16; the first dropped term is below 5e-17 r and 2e-18).
constexpr std::array<double, 7> kSin = [] {
    std::array<double, 7> c{};
    for (int i = 0; i < 7; ++i) {
        c[i] = (i % 2 == 0 ? -1.0 : 1.0) / Factorial(2 * i + 3);
    }
    return c;
}();
constexpr std::array<double, 7> kCos = [] {
    std::array<double, 7> c{};
    for (int i = 0; i < 7; ++i) {
        c[i] = (i % 2 == 0 ? 1.0 : -1.0) / Factorial(2 * i + 4);
    }
    return c;
}();

double SinKernel(double r) {
    // For r = -0 the formula would add +0 to -0 and return +0.
    if (r == 0) {
        return r;  // keeps the sign of a zero
    }
    const double r2 = r * r;
    return r + r * r2 * Series(kSin, r2);
}

double CosKernel(double r) {
    const double r2 = r * r;
    return (1.0 - 0.5 * r2) + r2 * r2 * Series(kCos, r2);
}

// x = k * pi/2 + r with |r| <= pi/4 or a hair more; returns k modulo 4 (0..3). x is finite.
int Reduce(double x, double& r) {
    if (std::fabs(x) <= kPio2Hi / 2) {
        r = x;
        return 0;
    }
    const double k = std::round(x * kTwoOverPi);
    // The order matters: the first subtraction cancels the leading digits, then the smaller parts
    // refine what is left. Regrouping would round those parts away. x = 3 gives k = 2 and r =
    // -0.14159.
    r = ((x - k * kPio2Hi) - k * kPio2Mid) - k * kPio2Lo;
    // Converting a double beyond the int64_t range is undefined, so larger k go through fmod,
    // which keeps the sign and therefore needs the +4. For k = -1 both ways give 3.
    if (std::fabs(k) < 0x1p62) {
        return static_cast<int>(static_cast<int64_t>(k) & 3);  // two's complement: k mod 4
    }
    const double quadrant = std::fmod(k, 4.0);
    return static_cast<int>(quadrant < 0 ? quadrant + 4 : quadrant);
}

// atan x for 0 <= x <= 1: two halvings of the angle (atan x = 2 atan(x / (1 + sqrt(1 + x^2))))
// bring x under tan(pi/16), where the Taylor series needs 13 terms.
constexpr std::array<double, 13> kAtan = [] {
    std::array<double, 13> c{};
    for (int i = 0; i < 13; ++i) {
        c[i] = (i % 2 == 0 ? 1.0 : -1.0) / (2 * i + 1);
    }
    return c;
}();

double AtanUnit(double x) {
    x = x / (1.0 + std::sqrt(1.0 + x * x));
    x = x / (1.0 + std::sqrt(1.0 + x * x));
    // The factor 4 undoes the two halvings: x = 1 shrinks to 0.41421, then 0.19891, whose
    // arctangent is pi/16.
    return 4.0 * x * Series(kAtan, x * x);
}

// e^r for |r| <= ln2 / 2 (Taylor series to r^14; the first dropped term is below 4e-18).
constexpr std::array<double, 15> kExp = [] {
    std::array<double, 15> c{};
    for (int i = 0; i < 15; ++i) {
        c[i] = 1.0 / Factorial(i);
    }
    return c;
}();

// x * 2^k, exactly: a multiplication by the power of two where it is a normal number, the
// library's exact scaling near the ends of the range (where results may round to subnormals).
double Scale2(double x, int k) {
    // k = 1024 does occur: Exp(709.7) has a finite result but rounds to that k, and 2^1024 itself
    // does not fit in a double.
    if (k < -1022 || k > 1023) {
        return std::ldexp(x, k);
    }
    // Writes the biased exponent with a zero mantissa; k = 0 gives the bits of 1.0.
    const uint64_t bits = static_cast<uint64_t>(k + 1023) << 52;
    double power = 0;
    std::memcpy(&power, &bits, sizeof power);
    return x * power;
}

// ln m for m in [sqrt(1/2), sqrt(2)): 2 atanh s with s = (m - 1) / (m + 1), |s| < 0.172.
constexpr std::array<double, 13> kLog = [] {
    std::array<double, 13> c{};
    for (int i = 0; i < 13; ++i) {
        c[i] = 2.0 / (2 * i + 1);
    }
    return c;
}();

// x = m * 2^e with m in [sqrt(1/2), sqrt(2)); x positive and finite. Returns ln m.
double LogMantissa(double x, int& e) {
    double m = std::frexp(x, &e);
    // Centring m on 1 keeps s small so the series converges quickly. It also makes powers of two
    // exact: for x = 1, frexp gives 0.5 and e = 1, which become m = 1, e = 0 and a logarithm of
    // exactly 0.
    if (m < kSqrtHalf) {
        m *= 2;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    return s * Series(kLog, s * s);
}

}  // namespace

double Sin(double x) {
    if (!std::isfinite(x)) {
        return kNaN;
    }
    double r = 0;
    // Each quarter turn swaps sine and cosine or flips a sign. x = 3 lies in quadrant 2 with r =
    // -0.14159, so the result is -sin(-0.14159) = 0.14112.
    switch (Reduce(x, r)) {
        case 0:
            return SinKernel(r);
        case 1:
            return CosKernel(r);
        case 2:
            return -SinKernel(r);
        default:
            return -CosKernel(r);
    }
}

double Cos(double x) {
    if (!std::isfinite(x)) {
        return kNaN;
    }
    double r = 0;
    switch (Reduce(x, r)) {
        case 0:
            return CosKernel(r);
        case 1:
            return -SinKernel(r);
        case 2:
            return -CosKernel(r);
        default:
            return SinKernel(r);
    }
}

double Tan(double x) {
    if (!std::isfinite(x)) {
        return kNaN;
    }
    double r = 0;
    const int quadrant = Reduce(x, r);
    const double s = SinKernel(r);
    const double c = CosKernel(r);
    // Half a turn flips both signs and cancels out, so just the parity of the quadrant matters.
    return quadrant % 2 == 0 ? s / c : -c / s;
}

double Atan(double x) {
    if (std::isnan(x)) {
        return x;
    }
    const double a = std::fabs(x);
    // Above 1, atan a = pi/2 - atan(1/a) brings the argument back into AtanUnit's range; infinity
    // becomes 0 and gives pi/2. The low part of pi/2 is added last so it is not lost.
    const double angle = a <= 1.0 ? AtanUnit(a) : (kPio2Hi - AtanUnit(1.0 / a)) + kPio2Mid;
    return std::copysign(angle, x);
}

double Atan2(double y, double x) {
    constexpr double kPiHi = 2 * kPio2Hi;
    constexpr double kPiMid = 2 * kPio2Mid;
    if (std::isnan(x) || std::isnan(y)) {
        return x + y;
    }
    // Zeros and infinities are settled before the division, since 0/0 and inf/inf are NaN.
    // signbit, unlike x < 0, also sees -0, so Atan2(0, -0) is pi.
    if (y == 0) {
        return std::signbit(x) ? std::copysign(kPiHi + kPiMid, y) : y;
    }
    if (x == 0) {
        return std::copysign(kPio2Hi + kPio2Mid, y);
    }
    if (std::isinf(x)) {
        if (std::isinf(y)) {
            return std::copysign(
                std::signbit(x) ? 3 * (kPio2Hi / 2 + kPio2Mid / 2) : kPio2Hi / 2 + kPio2Mid / 2, y);
        }
        return std::copysign(std::signbit(x) ? kPiHi + kPiMid : 0.0, y);
    }
    if (std::isinf(y)) {
        return std::copysign(kPio2Hi + kPio2Mid, y);
    }
    // The quotient may overflow to infinity, which Atan maps to pi/2. Atan2(1, -1) gets pi/4 here,
    // then pi - pi/4 = 3pi/4.
    double angle = Atan(std::fabs(y / x));
    if (x < 0) {
        angle = (kPiHi - angle) + kPiMid;
    }
    return std::copysign(angle, y);
}

double Asin(double x) {
    // Written as a negated <= so that NaN fails it too.
    if (!(std::fabs(x) <= 1.0)) {
        return kNaN;
    }
    // (1 - x)(1 + x) keeps digits that 1 - x * x would lose near +-1.
    return Atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double Acos(double x) {
    if (!(std::fabs(x) <= 1.0)) {
        return kNaN;
    }
    return Atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double Exp(double x) {
    if (std::isnan(x)) {
        return x;
    }
    // The two cutoffs lie just outside the range of finite, nonzero results; they also bound k so
    // that it fits an int. Results between a cutoff and the true limit overflow or underflow in
    // Scale2.
    if (x > 709.8) {
        return kInf;
    }
    if (x < -745.2) {
        return 0.0;
    }
    const double k = std::round(x * kInvLn2);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;
    return Scale2(Series(kExp, r), static_cast<int>(k));
}

double Exp2(double x) {
    if (std::isnan(x)) {
        return x;
    }
    if (x >= 1024.0) {
        return kInf;
    }
    if (x < -1080.0) {
        return 0.0;
    }
    const double k = std::round(x);
    // x - k is exact, and for a whole x it is 0, where the series is exactly 1: Exp2(3) is exactly
    // 8.
    return Scale2(Series(kExp, (x - k) * kLn2), static_cast<int>(k));
}

double Log(double x) {
    if (std::isnan(x) || x < 0) {
        return kNaN;
    }
    if (x == 0) {
        return -kInf;
    }
    if (std::isinf(x)) {
        return x;
    }
    int e = 0;
    const double logM = LogMantissa(x, e);
    // The small terms are added together first, then to the exact e * kLn2Hi, to limit rounding.
    return e * kLn2Hi + (logM + e * kLn2Lo);
}

double Log2(double x) {
    if (std::isnan(x) || x < 0) {
        return kNaN;
    }
    if (x == 0) {
        return -kInf;
    }
    if (std::isinf(x)) {
        return x;
    }
    int e = 0;
    const double logM = LogMantissa(x, e);
    return e + logM * kInvLn2;
}

double Pow(double x, double y) {
    if (y == 0 || x == 1) {
        return 1.0;
    }
    if (std::isnan(x) || std::isnan(y)) {
        return kNaN;
    }
    const bool integer = std::isfinite(y) && std::trunc(y) == y;
    // Doubles of 2^53 and above are even integers, so fmod gives 0 and they count as even.
    const bool odd = integer && std::fabs(std::fmod(y, 2.0)) == 1.0;
    if (x == 0) {
        return y > 0 ? (odd ? x : 0.0) : (odd ? std::copysign(kInf, x) : kInf);
    }
    if (x < 0) {
        if (std::isinf(y)) {
            return x == -1 ? 1.0 : Pow(-x, y);
        }
        if (!integer) {
            return kNaN;
        }
        // Recurses once, with a positive base: Pow(-2, 3) gets 8 and negates it.
        const double magnitude = Pow(-x, y);
        return odd ? -magnitude : magnitude;
    }
    return Exp2(y * Log2(x));
}

double Cbrt(double x) {
    if (x == 0 || !std::isfinite(x)) {
        return x;
    }
    int e = 0;
    double m = std::frexp(std::fabs(x), &e);
    // m * 2^e with e a multiple of three and m in [1/2, 4).
    const int extra = ((e % 3) + 3) % 3;
    // Moving the remainder of e into m lets e / 3 below divide exactly, for negative e too: e = -1
    // gives extra = 2 and e = -3. For x = 8, m = 1 and e = 3, so the result is 1 * 2^1.
    m = std::ldexp(m, extra);
    e -= extra;
    double y = 1.0;
    // Newton's method on y^3 = m. The fixed count, enough for the whole range of m, replaces a
    // convergence test; y stays positive, so the division holds.
    for (int i = 0; i < 8; ++i) {
        y -= (y * y * y - m) / (3.0 * y * y);
    }
    return std::copysign(std::ldexp(y, e / 3), x);
}

float Sin(float x) {
    // The casts pick the double overload; without them this would call itself without end. The
    // same goes for the wrappers below.
    return static_cast<float>(Sin(static_cast<double>(x)));
}
float Cos(float x) {
    return static_cast<float>(Cos(static_cast<double>(x)));
}
float Tan(float x) {
    return static_cast<float>(Tan(static_cast<double>(x)));
}
float Asin(float x) {
    return static_cast<float>(Asin(static_cast<double>(x)));
}
float Acos(float x) {
    return static_cast<float>(Acos(static_cast<double>(x)));
}
float Atan(float x) {
    return static_cast<float>(Atan(static_cast<double>(x)));
}
float Atan2(float y, float x) {
    return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x)));
}
float Exp(float x) {
    return static_cast<float>(Exp(static_cast<double>(x)));
}
float Exp2(float x) {
    return static_cast<float>(Exp2(static_cast<double>(x)));
}
float Log(float x) {
    return static_cast<float>(Log(static_cast<double>(x)));
}
float Log2(float x) {
    return static_cast<float>(Log2(static_cast<double>(x)));
}
float Pow(float x, float y) {
    return static_cast<float>(Pow(static_cast<double>(x), static_cast<double>(y)));
}
float Cbrt(float x) {
    return static_cast<float>(Cbrt(static_cast<double>(x)));
}

}  // namespace arena

#pragma once

// Small vector, quaternion and matrix types for a left-handed, y-up world: x right, y up,
// z forward. Angles are in degrees where a function says so, radians otherwise.

#include <algorithm>
#include <cmath>

namespace arena {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;

// Deterministic functions: the same bits natively and in the browser. The standard library's
// sin, cos, exp and the like differ between the builds' C libraries in the last bit, and one
// bit is enough for two runs of a match to drift apart, so the engine and the game call these
// instead (docs/engine.md, "Deterministic math"). They use only operations IEEE 754 rounds
// exactly (+, -, *, /, sqrt, scaling by powers of two), in double precision: the float
// versions are within one unit in the last place of the true value, the double versions within
// a few. std::sqrt, std::floor, std::ceil, std::round, std::trunc, std::fmod and std::fabs are
// exact everywhere and stay as they are. Angles in radians; arguments accurate to |x| < 1e9.
float Sin(float x);
float Cos(float x);
float Tan(float x);
float Asin(float x);  // -pi/2..pi/2; NaN outside -1..1
float Acos(float x);  // 0..pi; NaN outside -1..1
float Atan(float x);
float Atan2(float y, float x);  // -pi..pi, with the standard's signed zeros and infinities
float Exp(float x);
float Exp2(float x);
float Log(float x);  // natural; -inf at 0, NaN below
float Log2(float x);
float Pow(float x, float y);
float Cbrt(float x);
double Sin(double x);
double Cos(double x);
double Tan(double x);
double Asin(double x);
double Acos(double x);
double Atan(double x);
double Atan2(double y, double x);
double Exp(double x);
double Exp2(double x);
double Log(double x);
double Log2(double x);
double Pow(double x, double y);
double Cbrt(double x);

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    constexpr Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    constexpr Vec2& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrLength() const { return x * x + y * y; }
    Vec2 Normalized() const {
        float l = Length();
        return l > 1e-6f ? *this / l : Vec2{};
    }
};
constexpr Vec2 operator*(float s, Vec2 v) {
    return v * s;
}
constexpr float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit Vec3(float s) : x(s), y(s), z(s) {}

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    constexpr Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    constexpr Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr Vec3& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrLength() const { return x * x + y * y + z * z; }
    Vec3 Normalized() const {
        float l = Length();
        return l > 1e-6f ? *this / l : Vec3{};
    }
};
constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
constexpr float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Component-wise product.
constexpr Vec3 Scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float Distance(Vec3 a, Vec3 b) {
    return (a - b).Length();
}
constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
// Moves `from` towards `to` by at most `maxStep`.
Vec3 MoveTowards(Vec3 from, Vec3 to, float maxStep);
// Unsigned angle between two vectors in degrees (0..180).
float Angle(Vec3 a, Vec3 b);
// Signed angle from `from` to `to` around `axis`, in degrees (-180..180).
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
// The part of `v` perpendicular to the plane normal `n` (n need not be unit length).
Vec3 ProjectOnPlane(Vec3 v, Vec3 n);
inline Vec3 ClampLength(Vec3 v, float maxLength) {
    float sq = v.SqrLength();
    return sq > maxLength * maxLength ? v * (maxLength / std::sqrt(sq)) : v;
}

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vec4&) const = default;
};

inline float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
inline float LerpF(float a, float b, float t) {
    return a + (b - a) * t;
}
// Inverse of LerpF, clamped to 0..1; 0 when a == b.
float InverseLerp(float a, float b, float v);
float MoveTowardsF(float from, float to, float maxStep);
// Difference b - a of two angles in degrees, wrapped to -180..180.
float DeltaAngle(float a, float b);
bool ApproxEqual(float a, float b, float eps = 1e-5f);
bool ApproxEqual(Vec3 a, Vec3 b, float eps = 1e-5f);

// Unit quaternion rotation; (x, y, z) vector part, w scalar part.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // Rotation of `degrees` around `axis` (normalised here).
    static Quat AngleAxis(float degrees, Vec3 axis);
    // Rotation applying z, then x, then y (degrees), as editors show a rotation.
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
    // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
    // Returns identity for a zero forward.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    // Shortest rotation taking direction `from` to direction `to`.
    static Quat FromToRotation(Vec3 from, Vec3 to);

    Quat operator*(const Quat& o) const;
    Vec3 operator*(Vec3 v) const;
    bool operator==(const Quat&) const = default;

    Quat Inverse() const { return {-x, -y, -z, w}; }
    Quat Normalized() const;
    // Euler angles in degrees (each 0..360), the inverse of Euler().
    Vec3 EulerAngles() const;
};
float Dot(const Quat& a, const Quat& b);
// Spherical interpolation along the shortest arc; t is clamped to 0..1.
Quat Slerp(const Quat& a, const Quat& b, float t);
// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);
// Rotates `from` towards `to` by at most `maxDegrees`.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
bool ApproxEqual(const Quat& a, const Quat& b, float eps = 1e-4f);

// Column-major 4x4 matrix, as the GPU expects it: m[column * 4 + row].
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 Identity() { return {}; }
    static Mat4 TRS(Vec3 t, const Quat& r, Vec3 s);
    // Left-handed perspective projection to OpenGL clip space (z in -w..w).
    static Mat4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Mat4 Orthographic(float left, float right, float bottom, float top, float zNear,
                             float zFar);
    // View matrix of a camera at `eye` looking along `rotation`'s forward.
    static Mat4 View(Vec3 eye, const Quat& rotation);

    float& operator()(int row, int col) { return m[col * 4 + row]; }
    float operator()(int row, int col) const { return m[col * 4 + row]; }
    Mat4 operator*(const Mat4& o) const;
    Vec3 MultiplyPoint(Vec3 p) const;  // with perspective divide
    Vec4 Multiply(Vec4 v) const;
    Vec3 MultiplyDirection(Vec3 d) const;  // ignores translation
    Mat4 Inverse() const;
};

// The small operations that transforms and shapes use at every step, inline so that callers
// compile them in place (the same operations in the same order: the results are unchanged).

inline Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

inline Vec3 Quat::operator*(Vec3 v) const {
    Vec3 q{x, y, z};
    Vec3 t = Cross(q, v) * 2.0f;
    return v + t * w + Cross(q, t);
}

inline Quat Quat::Normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) {
        return Identity();
    }
    return {x / l, y / l, z / l, w / l};
}

inline Mat4 Mat4::TRS(Vec3 t, const Quat& r, Vec3 s) {
    Mat4 out;
    Vec3 cx = r * Vec3{s.x, 0, 0};
    Vec3 cy = r * Vec3{0, s.y, 0};
    Vec3 cz = r * Vec3{0, 0, s.z};
    float vals[16] = {cx.x, cx.y, cx.z, 0, cy.x, cy.y, cy.z, 0,
                      cz.x, cz.y, cz.z, 0, t.x,  t.y,  t.z,  1};
    std::copy(vals, vals + 16, out.m);
    return out;
}

inline Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 out;
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) {
                s += (*this)(r, k) * o(k, c);
            }
            out(r, c) = s;
        }
    }
    return out;
}

inline Vec4 Mat4::Multiply(Vec4 v) const {
    const Mat4& a = *this;
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

inline Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    Vec4 r = Multiply({p.x, p.y, p.z, 1.0f});
    float w = std::fabs(r.w) > 1e-12f ? r.w : 1.0f;
    return {r.x / w, r.y / w, r.z / w};
}

inline Vec3 Mat4::MultiplyDirection(Vec3 d) const {
    Vec4 r = Multiply({d.x, d.y, d.z, 0.0f});
    return {r.x, r.y, r.z};
}

}  // namespace arena

#pragma once

// The simulation's transcendental functions, made of additions, multiplications, divisions and
// square roots only: IEEE 754 rounds each of those exactly, so every compiler, machine and build
// kind (x86-64, WebAssembly, aarch64) gets the same bits, where the platforms' maths libraries
// differ in the last one. Bullet's own btSin, btCos, ... call these too (see cmake/Bullet.cmake).
// The floor, fmod, fabs and copysign used here are exact operations on every platform.
//
// Each is computed in double precision (a few units in the last place) and the float forms round
// that once to float. Arguments are reduced by the standard identities to a small interval where a
// Taylor polynomial of enough terms is below double precision's rounding.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace orbit::simmath {

namespace detail {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
// pi/2 in three parts whose first two carry 33 significant bits each, so that k times them is
// exact for the quadrant counts k met here (Cody and Waite's reduction).
inline constexpr double kHalfPi1 = 1.57079632673412561417e+00;
inline constexpr double kHalfPi2 = 6.07710050630396597660e-11;
inline constexpr double kHalfPi3 = 2.02226624879595063154e-21;
inline constexpr double kTwoOverPi = 0.6366197723675814;
// ln 2 in two parts, the first with its low bits clear so that k * kLn2Hi is exact.
inline constexpr double kLn2Hi = 6.93147180369123816490e-01;
inline constexpr double kLn2Lo = 1.90821492927058770002e-10;
inline constexpr double kInvLn2 = 1.4426950408889634;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// The page's standard library has no std::bit_cast yet.
inline uint64_t Bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}
inline double FromBits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

/// sin r for |r| <= pi/4: r - r^3/3! + ... + r^17/17!.
inline double SinPoly(double r) {
    constexpr double c[] = {2.8114572543455206e-15, -7.647163731819816e-13, 1.6059043836821613e-10,
                            -2.505210838544172e-08, 2.7557319223985893e-06, -0.0001984126984126984,
                            0.008333333333333333,   -0.16666666666666666};
    const double z = r * r;
    double p = 0.0;
    for (double k : c)
        p = p * z + k;
    return r + r * z * p;
}

/// cos r for |r| <= pi/4: 1 - r^2/2! + ... + r^18/18!.
inline double CosPoly(double r) {
    constexpr double c[] = {
        -1.5619206968586225e-16, 4.779477332387385e-14,  -1.1470745597729725e-11,
        2.08767569878681e-09,    -2.755731922398589e-07, 2.48015873015873e-05,
        -0.001388888888888889,   0.041666666666666664,   -0.5};
    const double z = r * r;
    double p = 0.0;
    for (double k : c)
        p = p * z + k;
    return 1.0 + z * p;
}

/// x = r + n * pi/2 with |r| <= pi/4 (a little more for very large x); n modulo 4 is returned.
inline int Reduce(double x, double& r) {
    // Accurate below 10^6 or so. Far out, a whole turn is taken off first: exact, so still the
    // same everywhere.
    if (std::fabs(x) > 1e9)
        x = std::fmod(x, 2.0 * kPi);
    const double k = std::floor(x * kTwoOverPi + 0.5);
    r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    return static_cast<int>(static_cast<int64_t>(k) & 3);
}

/// atan x for 0 <= x <= 1: halving the angle twice (atan x = 2 atan(x / (1 + sqrt(1 + x^2))))
/// brings x under tan(pi/16), where the series x - x^3/3 + ... to x^25 is enough.
inline double AtanUnit(double x) {
    for (int i = 0; i < 2; ++i)
        x = x / (1.0 + std::sqrt(1.0 + x * x));
    const double z = x * x;
    double p = 0.0;
    for (int n = 25; n >= 3; n -= 2)
        p = p * z + ((n & 2) ? -1.0 : 1.0) / n;
    return 4.0 * (x + x * z * p);
}

}  // namespace detail

inline double Sin(double x) {
    if (!std::isfinite(x))
        return detail::kNaN;
    double r;
    switch (detail::Reduce(x, r)) {
        case 0:
            return detail::SinPoly(r);
        case 1:
            return detail::CosPoly(r);
        case 2:
            return -detail::SinPoly(r);
        default:
            return -detail::CosPoly(r);
    }
}

inline double Cos(double x) {
    if (!std::isfinite(x))
        return detail::kNaN;
    double r;
    switch (detail::Reduce(x, r)) {
        case 0:
            return detail::CosPoly(r);
        case 1:
            return -detail::SinPoly(r);
        case 2:
            return -detail::CosPoly(r);
        default:
            return detail::SinPoly(r);
    }
}

inline double Tan(double x) {
    if (!std::isfinite(x))
        return detail::kNaN;
    double r;
    const int n = detail::Reduce(x, r);
    const double s = detail::SinPoly(r);
    const double c = detail::CosPoly(r);
    return (n & 1) ? -c / s : s / c;
}

inline double Atan(double x) {
    if (std::isnan(x))
        return x;
    const double a = std::fabs(x);
    const double t = a <= 1.0 ? detail::AtanUnit(a) : detail::kHalfPi - detail::AtanUnit(1.0 / a);
    return std::copysign(t, x);
}

/// The angle of the point (x, y) from +x, in -pi..pi, with the usual signed zeros and infinities.
inline double Atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y))
        return x + y;
    if (y == 0.0)
        return std::signbit(x) ? std::copysign(detail::kPi, y) : y;
    if (x == 0.0)
        return std::copysign(detail::kHalfPi, y);
    if (std::isinf(x)) {
        if (std::isinf(y))
            return std::copysign(x > 0 ? detail::kPi / 4 : 3 * detail::kPi / 4, y);
        return std::copysign(x > 0 ? 0.0 : detail::kPi, y);
    }
    const double a = Atan(std::fabs(y / x));
    return std::copysign(x > 0 ? a : detail::kPi - a, y);
}

/// NaN outside -1..1.
inline double Asin(double x) {
    return Atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

/// NaN outside -1..1.
inline double Acos(double x) {
    return Atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

inline double Exp(double x) {
    if (std::isnan(x))
        return x;
    if (x > 709.782712893384)
        return detail::kInf;
    if (x < -745.1332191019412)
        return 0.0;
    // x = k ln 2 + r with |r| <= ln 2 / 2; e^r by its series to r^14/14!.
    const double k = std::floor(x * detail::kInvLn2 + 0.5);
    const double r = (x - k * detail::kLn2Hi) - k * detail::kLn2Lo;
    double p = 1.0;
    for (int n = 14; n >= 1; --n)
        p = 1.0 + p * r / n;
    // 2^k in two halves, each a normal number, so that only the last product rounds.
    const int ki = static_cast<int>(k);
    const int half = ki / 2;
    auto pow2 = [](int e) { return detail::FromBits(static_cast<uint64_t>(e + 1023) << 52); };
    return p * pow2(half) * pow2(ki - half);
}

/// NaN below 0, -infinity at 0.
inline double Log(double x) {
    if (std::isnan(x) || x < 0.0)
        return detail::kNaN;
    if (x == 0.0)
        return -detail::kInf;
    if (std::isinf(x))
        return x;
    int e = 0;
    if (x < std::numeric_limits<double>::min()) {
        x *= 18014398509481984.0;  // 2^54: subnormals made normal
        e = -54;
    }
    // x = m 2^e with m in sqrt(1/2)..sqrt(2); log m = 2 atanh s, s = (m - 1) / (m + 1), by its
    // series to s^23.
    const uint64_t bits = detail::Bits(x);
    e += static_cast<int>(bits >> 52) - 1023;
    double m = detail::FromBits((bits & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL);
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double z = s * s;
    double p = 0.0;
    for (int n = 23; n >= 3; n -= 2)
        p = p * z + 1.0 / n;
    const double logm = 2.0 * (s + s * z * p);
    return e * detail::kLn2Hi + (e * detail::kLn2Lo + logm);
}

/// x^y with the usual special cases: a negative x takes integer powers only (NaN otherwise).
inline double Pow(double x, double y) {
    if (y == 0.0 || x == 1.0)
        return 1.0;
    if (std::isnan(x) || std::isnan(y))
        return detail::kNaN;
    if (std::signbit(x)) {
        if (std::isfinite(y) && std::floor(y) == y) {
            const double p = Pow(-x, y);
            return std::fmod(y, 2.0) != 0.0 ? -p : p;
        }
        if (x == -1.0)
            return 1.0;  // y is infinite
        return x == 0.0 || std::isinf(x) ? Pow(-x, y) : detail::kNaN;
    }
    if (std::fabs(y) <= 64.0 && std::floor(y) == y) {
        // Small integer powers by squaring: exact where the result is, as x * x is.
        double p = 1.0;
        double b = x;
        for (int n = static_cast<int>(std::fabs(y)); n > 0; n >>= 1, b *= b)
            if (n & 1)
                p *= b;
        return y < 0.0 ? 1.0 / p : p;
    }
    return Exp(y * Log(x));
}

/// sqrt(x^2 + y^2) for floats: the squares exact in double, the sum and the root rounded there.
inline float Hypot(float x, float y) {
    const double dx = x;
    const double dy = y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

inline float Sin(float x) {
    return static_cast<float>(Sin(static_cast<double>(x)));
}
inline float Cos(float x) {
    return static_cast<float>(Cos(static_cast<double>(x)));
}
inline float Tan(float x) {
    return static_cast<float>(Tan(static_cast<double>(x)));
}
inline float Atan(float x) {
    return static_cast<float>(Atan(static_cast<double>(x)));
}
inline float Atan2(float y, float x) {
    return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float Asin(float x) {
    return static_cast<float>(Asin(static_cast<double>(x)));
}
inline float Acos(float x) {
    return static_cast<float>(Acos(static_cast<double>(x)));
}
inline float Exp(float x) {
    return static_cast<float>(Exp(static_cast<double>(x)));
}
inline float Log(float x) {
    return static_cast<float>(Log(static_cast<double>(x)));
}
inline float Pow(float x, float y) {
    return static_cast<float>(Pow(static_cast<double>(x), static_cast<double>(y)));
}

}  // namespace orbit::simmath

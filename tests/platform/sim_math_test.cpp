/*
 * Checks the simulation's own maths functions in three ways: within a small error of the long
 * double library over wide ranges, exactly at special values such as infinities and signed zeros,
 * and bit for bit against recorded results. The first test tells whether a function is accurate,
 * the last whether it still computes the same thing; an equally accurate rewrite could pass the
 * first and fail the last.
 */
#include "platform/math/SimMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orbit::simmath {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Within `ulps` units in the last place of the reference, or (near zero) of 1.
void ExpectClose(double got, long double want, double ulps, const char* what, double x) {
    // The allowed error grows with the result but never falls below that for 1. At 2 ulps a result
    // of 100 may be off by about 4.4e-14, while one of 0.001 gets the same 4.4e-16 as 1 does. Near
    // a zero of sine a purely relative limit would be far stricter.
    const double scale = std::fmax(std::fabs(static_cast<double>(want)), 1.0);
    EXPECT_LE(std::fabs(static_cast<double>(got - want)),
              ulps * std::numeric_limits<double>::epsilon() * scale)
        << what << "(" << x << ") = " << got << ", wanted " << static_cast<double>(want);
}

TEST(SimMath, AgreesWithTheExtendedPrecisionLibraryOverTheRangesTheGameUses) {
    for (int i = -4000; i <= 4000; ++i) {
        const double x = i * 0.0251;                // -100..100
        const double u = i / 4000.0;                // -1..1
        // The division is between integers, so the exponent moves in whole steps and p is an exact
        // power of two.
        const double p = std::ldexp(1.0, i / 150);  // 2^-26..2^26
        ExpectClose(Sin(x), sinl(x), 2, "sin", x);
        ExpectClose(Cos(x), cosl(x), 2, "cos", x);
        // The factor keeps the argument within 1.5, just short of the pole at pi / 2, about 1.571.
        ExpectClose(Tan(u * 1.5), tanl(u * 1.5), 4, "tan", u * 1.5);
        ExpectClose(Atan(x), atanl(x), 4, "atan", x);
        ExpectClose(Atan2(u, -0.3), atan2l(u, -0.3L), 4, "atan2", u);
        ExpectClose(Asin(u), asinl(u), 4, "asin", u);
        ExpectClose(Acos(u), acosl(u), 4, "acos", u);
        // The argument reaches about 703, still below the 709.8 or so where a double overflows.
        ExpectClose(Exp(x * 7), expl(x * 7), 4, "exp", x * 7);
        ExpectClose(Log(p * 1.37), logl(p * 1.37), 4, "log", p * 1.37);
        ExpectClose(Pow(p, u * 3), powl(p, u * 3), 64, "pow", p);
        const float f = static_cast<float>(x);
        // Floats get no tolerance: the result must equal the long double value rounded to float.
        EXPECT_EQ(Sin(f), static_cast<float>(sinl(f))) << f;
        EXPECT_EQ(Atan2(f, 1.5f), static_cast<float>(atan2l(f, 1.5L))) << f;
    }
}

TEST(SimMath, SpecialValuesAsTheStandardFunctionsHaveThem) {
    const double pi = 3.141592653589793;
    // Compared as bits where zeros are involved, since == takes -0.0 and 0.0 as equal and would
    // miss a lost sign.
    EXPECT_EQ(std::bit_cast<uint64_t>(Atan2(0.0, -0.0)), std::bit_cast<uint64_t>(pi));
    EXPECT_EQ(std::bit_cast<uint64_t>(Atan2(-0.0, 1.0)), std::bit_cast<uint64_t>(-0.0));
    EXPECT_EQ(Atan2(-0.0, -1.0), -pi);
    EXPECT_EQ(Atan2(1.0, 0.0), pi / 2);
    EXPECT_EQ(Atan2(-kInf, kInf), -pi / 4);
    EXPECT_EQ(Atan2(1.0, -kInf), pi);
    EXPECT_EQ(Acos(1.0), 0.0);
    EXPECT_EQ(Acos(-1.0), pi);
    EXPECT_EQ(Asin(1.0), pi / 2);
    EXPECT_TRUE(std::isnan(Asin(1.0000001)));
    EXPECT_TRUE(std::isnan(Sin(kInf)));
    EXPECT_EQ(Log(0.0), -kInf);
    EXPECT_TRUE(std::isnan(Log(-1.0)));
    EXPECT_EQ(Log(1.0), 0.0);
    // The smallest subnormal, 2^-1074, so the result is -1074 x ln 2. Code that takes the exponent
    // bits as for a normal number would get this wrong.
    EXPECT_NEAR(Log(4.9406564584124654e-324), -744.44007192138126, 1e-12);
    EXPECT_EQ(Exp(0.0), 1.0);
    // Just past the two ends of the range: e^x overflows above about 709.8 and rounds to zero
    // below about -745.1.
    EXPECT_EQ(Exp(710.0), kInf);
    EXPECT_EQ(Exp(-746.0), 0.0);
    EXPECT_EQ(Pow(-2.0, 3.0), -8.0);
    EXPECT_EQ(Pow(10.0, -2.0), 1.0 / 100.0);
    EXPECT_EQ(Pow(0.0, -1.0), kInf);
    EXPECT_EQ(Pow(-0.0, -1.0), -kInf);
    EXPECT_EQ(Pow(std::nan(""), 0.0), 1.0);
    EXPECT_EQ(Pow(0.5, kInf), 0.0);
    // 1.0 / 3.0 is not a whole number, and a negative base then has no real power: NaN, not -2.
    EXPECT_TRUE(std::isnan(Pow(-8.0, 1.0 / 3.0)));
    EXPECT_EQ(Hypot(3.0f, 4.0f), 5.0f);
}

// The bits every build kind must compute: a change here changes what runs do, so the simulation's
// version has to be raised with it.
TEST(SimMath, TheSameBitsOnEveryBuild) {
    struct Case {
        double x;
        uint64_t bits[10];  // sin, cos, tan, atan, atan2(x, -0.75), asin(x/128), acos(x/128),
                            // exp, log |x|, |x|^1.5
    };
    // Hexadecimal literals give the inputs exactly: the first three are 0.5, -2.75 and 100.25.
    const Case cases[] = {
        {0x1p-1,
         {0x3fdeaee8744b05f0ULL, 0x3fec1528065b7d50ULL, 0x3fe17b4f5bf3474aULL,
          0x3fddac670561bb4eULL, 0x40046dc09ec29432ULL, 0x3f700002aaabdde0ULL,
          0x3ff911fb5199813aULL, 0x3ffa61298e1e069cULL, 0xbfe62e42fefa39efULL,
          0x3fd6a09e667f3bcdULL}},
        {-0x1.6p+1,
         {0xbfd86d2239c183fbULL, 0xbfed93e294faed14ULL, 0x3fda6d3f2d2fbddeULL,
          0xbff38d6a6ce13353ULL, 0xbffd648cd67db72aULL, 0xbf96006ef090ef4dULL,
          0x3ff979fd100670d5ULL, 0x3fb05d93892fa010ULL, 0x3ff02f84700434a8ULL,
          0x40123dcec5be3c73ULL}},
        {0x1.91p+6,
         {0xbfd1bf00980dc35dULL, 0x3feebec72ba6b0ecULL, 0xbfd278694556d190ULL,
          0x3ff8f92010a9ab6dULL, 0x3ff9409fe41b7653ULL, 0x3feccb2b3c239887ULL,
          0x3fe578cb6c64c1a9ULL, 0x48f8c39b9134bac4ULL, 0x40126e4046808320ULL,
          0x408f5e04cc49d9c9ULL}},
        {0x1.0624dd2f1a9fcp-10,
         {0x3f50624da5218a62ULL, 0x3feffffef390876cULL, 0x3f50624e2e91ebe4ULL,
          0x3f50624d77516e15ULL, 0x40091f404766d57aULL, 0x3ee0624dd2f2613dULL,
          0x3ff921f3231d439fULL, 0x3ff0041919b7ee34ULL, 0xc01ba18a998fffa0ULL,
          0x3f009456549be1beULL}},
    };
    for (const Case& c : cases) {
        const double x = c.x;
        // The order must match that of bits in Case. Dividing by 128, a power of two, is exact
        // here and brings 100.25 to about 0.783, inside the domain of arcsine and arccosine; the
        // absolute value keeps -2.75 from giving NaN in the logarithm and the power.
        const double got[10] = {
            Sin(x),        Cos(x),        Tan(x), Atan(x),           Atan2(x, -0.75),
            Asin(x / 128), Acos(x / 128), Exp(x), Log(std::fabs(x)), Pow(std::fabs(x), 1.5)};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(std::bit_cast<uint64_t>(got[i]), c.bits[i])
                << "function " << i << " of " << x;
    }
}

}  // namespace
}  // namespace orbit::simmath

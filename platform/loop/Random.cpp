/*
 * Turns a 64-bit seed into a repeatable stream of numbers. Seed fills the four state words,
 * NextU32 advances them, and the other draws take their bits from NextU32, so results depend on
 * the seed and the order of calls.
 */
#include "platform/loop/Random.h"

#include "platform/math/SimMath.h"

#include <cmath>

namespace orbit {

namespace {
uint32_t Rotl(uint32_t x, int k) {
    // k must lie in 1..31, as a shift by 32 is undefined.
    return (x << k) | (x >> (32 - k));
}
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(uint64_t seed) {
    const uint64_t a = SplitMix(seed);
    const uint64_t b = SplitMix(seed);
    s_[0] = static_cast<uint32_t>(a);
    s_[1] = static_cast<uint32_t>(a >> 32);
    s_[2] = static_cast<uint32_t>(b);
    s_[3] = static_cast<uint32_t>(b >> 32);
}

uint32_t Random::NextU32() {
    const uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

int Random::Range(int lo, int hi) {
    if (hi <= lo)
        return lo;
    // Widened first, because hi - lo can exceed an int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
    // Lemire's multiply-shift with rejection: unbiased for every span.
    uint64_t m = static_cast<uint64_t>(NextU32()) * span;
    uint32_t low = static_cast<uint32_t>(m);
    if (low < span) {
        // This is 2^32 mod span: for a span of 6 it is 4, so low words 0..3 are drawn again and
        // each result keeps equally many inputs.
        const uint32_t threshold = static_cast<uint32_t>((0x100000000ull - span) % span);
        while (low < threshold) {
            m = static_cast<uint64_t>(NextU32()) * span;
            low = static_cast<uint32_t>(m);
        }
    }
    return static_cast<int>(lo + static_cast<int64_t>(m >> 32));
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 reaches both 0 and 1 exactly.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float lo, float hi) {
    return lo + (hi - lo) * Value();
}

Vec3 Random::OnUnitSphere() {
    // Equal slices of z cut equal areas from a sphere, so a uniform z gives no crowding at the
    // poles.
    const float z = Range(-1.0f, 1.0f);
    const float phi = Range(0.0f, 2.0f * kPi);
    const float r = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
    return Vec3(r * simmath::Cos(phi), r * simmath::Sin(phi), z);
}

}  // namespace orbit

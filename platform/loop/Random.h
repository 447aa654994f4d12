#pragma once

#include <cstdint>

#include "platform/scene/Math.h"

namespace orbit {

/// The engine's seeded generator (xoshiro128**). Whole-number ranges exclude the upper bound;
/// float ranges include both bounds. Our own mappings, so runs replay the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    /// lo <= n < hi; returns lo when hi <= lo.
    int Range(int lo, int hi);
    /// lo <= x <= hi.
    float Range(float lo, float hi);
    /// 0 <= x <= 1.
    float Value();
    /// A uniform point on the unit sphere.
    Vec3 OnUnitSphere();

private:
    uint32_t s_[4];
};

}  // namespace orbit

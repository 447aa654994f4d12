#include "meta/UnixTime.h"

#include <cmath>

#include "platform/loop/World.h"

namespace orbit {

int32_t UnixTime32(const Clock& clock) {
    const double seconds = std::trunc(clock.UnixSeconds());
    // Keep the low 32 bits: the stored stamps are 32-bit, and differences stay exact when wrapped.
    const auto whole = static_cast<int64_t>(seconds);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

int32_t UnixTimeNow() {
    return UnixTime32(World::Current().GetClock());
}

int32_t SecondsSince(int32_t now, int32_t stamp) {
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(stamp));
}

}  // namespace orbit

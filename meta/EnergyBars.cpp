#include "meta/EnergyBars.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "meta/StoredKeys.h"
#include "meta/UnixTime.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"

namespace orbit::energy {

int32_t BarsLeft(const KeyValueStore& store) {
    // A count outside 0..5 (a damaged or edited store) would name a slot that does not exist.
    return std::clamp(store.GetInt(keys::kBar, kMaxBars), 0, kMaxBars);
}

void SpendBar(KeyValueStore& store, int32_t now) {
    int32_t c = BarsLeft(store);
    if (c > 0)
        --c;
    const std::string slot = keys::TimeBar(kMaxBars - c);
    // A stamp of 0 means "full"; the one second in 136 years where the clock reads 0 stamps 1.
    // One commit: a crash between the count and the stamp would give the bar back.
    const KeyValueStore::IntEntry spend[] = {{keys::kBar, c}, {slot, now != 0 ? now : 1}};
    store.SetInts(spend);
}

bool SlotRefilled(int32_t stamp, int32_t now) {
    return stamp != 0 && SecondsWaited(stamp, now) > kRefillSeconds;
}

int32_t SecondsWaited(int32_t stamp, int32_t now) {
    return std::max<int32_t>(SecondsSince(now, stamp), 0);
}

std::optional<int32_t> SecondsToNextBar(const KeyValueStore& store, int32_t now) {
    std::optional<int32_t> next;
    for (int slot = 1; slot <= kMaxBars; ++slot) {
        const int32_t stamp = store.GetInt(keys::TimeBar(slot), 0);
        if (stamp == 0)
            continue;
        const int64_t left = int64_t{kRefillSeconds} - SecondsWaited(stamp, now);
        const auto clamped = static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
        if (!next || clamped < *next)
            next = clamped;
    }
    return next;
}

std::string ClockText(int32_t seconds) {
    const int32_t s = std::max<int32_t>(seconds, 0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
    return buf;
}

std::string NextBarText(const Language& lang, const KeyValueStore& store, int32_t now) {
    const std::optional<int32_t> left = SecondsToNextBar(store, now);
    return left ? lang.Tr("next bar in %s", {ClockText(*left)}) : "";
}

}  // namespace orbit::energy

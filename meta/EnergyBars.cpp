#include "meta/EnergyBars.h"

#include <algorithm>
#include <string>

#include "meta/StoredKeys.h"
#include "meta/UnixTime.h"
#include "platform/store/KeyValueStore.h"

namespace orbit::energy {

int32_t BarsLeft(const KeyValueStore& store) {
    return store.GetInt(keys::kBar, kMaxBars);
}

void SpendBar(KeyValueStore& store, int32_t now) {
    // A count outside 0..5 (a damaged or edited store) would name a slot that does not exist.
    int32_t c = std::clamp(BarsLeft(store), 0, kMaxBars);
    if (c > 0)
        --c;
    const std::string slot = keys::TimeBar(kMaxBars - c);
    // A stamp of 0 means "full"; the one second in 136 years where the clock reads 0 stamps 1.
    // One commit: a crash between the count and the stamp would give the bar back.
    const KeyValueStore::IntEntry spend[] = {{keys::kBar, c}, {slot, now != 0 ? now : 1}};
    store.SetInts(spend);
}

bool SlotRefilled(int32_t stamp, int32_t now) {
    return stamp != 0 && SecondsSince(now, stamp) > kRefillSeconds;
}

}  // namespace orbit::energy

#include "meta/EnergyBars.h"

#include "meta/StoredKeys.h"
#include "meta/UnixTime.h"
#include "platform/store/KeyValueStore.h"

namespace orbit::energy {

int32_t BarsLeft(const KeyValueStore& store) {
    return store.GetInt(keys::kBar, kMaxBars);
}

void SpendBar(KeyValueStore& store, int32_t now) {
    int32_t c = BarsLeft(store);
    if (c > 0)
        --c;
    store.SetInt(keys::kBar, c);
    const int slot = kMaxBars - c;
    // A stamp of 0 means "full"; the one second in 136 years where the clock reads 0 stamps 1.
    store.SetInt(keys::TimeBar(slot), now != 0 ? now : 1);
}

bool SlotRefilled(int32_t stamp, int32_t now) {
    return stamp != 0 && SecondsSince(now, stamp) > kRefillSeconds;
}

}  // namespace orbit::energy

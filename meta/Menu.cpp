#include "meta/Menu.h"

#include "meta/EnergyBars.h"
#include "meta/StoredKeys.h"
#include "meta/UnixTime.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/RawImage.h"

namespace orbit {

int32_t Menu::GetUnixTime() {
    return UnixTimeNow();
}

void Menu::Paint(size_t bar, Vec4 color) {
    if (bar >= bars.size() || !bars[bar])
        return;
    if (auto* image = bars[bar]->GetComponent<RawImage>())
        image->color = color;
}

void Menu::OnFirstFrame() {
    KeyValueStore& store = GetWorld().Store();
    const int n = static_cast<int>(bars.size());
    index = store.GetInt(keys::kBar, n);
    int found = 0;
    for (int j = 1; j <= n; ++j) {
        const int32_t now = GetUnixTime();
        const std::string slot = keys::TimeBar(j);
        if (energy::SlotRefilled(store.GetInt(slot, 0), now)) {
            Paint(static_cast<size_t>(j - 1), energy::kFullColor);
            store.SetInt(slot, 0);
        }
        if (store.GetInt(slot, 0) == 0) {
            ++found;
            index = found;
            store.SetInt(keys::kBar, found);
        }
    }
    for (int i = 0; i < n - index; ++i)
        Paint(static_cast<size_t>(i), energy::kEmptyColor);
}

}  // namespace orbit

#include "meta/BarCountdown.h"

#include "meta/EnergyBars.h"
#include "meta/Menu.h"
#include "meta/UnixTime.h"
#include "platform/ui/Text.h"

namespace orbit {

void BarCountdown::OnFrame() {
    const int32_t now = UnixTimeNow();
    // The text changes once a second: the store is read no more often.
    if (!first_ && now == shown_)
        return;
    first_ = false;
    shown_ = now;
    const KeyValueStore& store = GetWorld().Store();
    const std::optional<int32_t> left = energy::SecondsToNextBar(store, now);
    if (left && *left < 0 && menu)
        menu->RecountShown();
    if (text)
        text->text = energy::NextBarText(store, now);
}

}  // namespace orbit

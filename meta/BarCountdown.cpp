/*
 * Refreshes the bar countdown and the start control when the clock second or the language changes.
 * Each refresh reads the time left from the store, has the menu recount if that moment has passed,
 * and then words both captions.
 */
#include "meta/BarCountdown.h"

#include "meta/EnergyBars.h"
#include "meta/Menu.h"
#include "meta/UnixTime.h"
#include "platform/ui/Language.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace orbit {

void BarCountdown::OnFrame() {
    const int32_t now = UnixTimeNow();
    // The text changes once a second: the store is read no more often.
    const Language& lang = GetWorld().System<Language>();
    if (!first_ && now == shown_ && lang.Revision() == language_)
        return;
    first_ = false;
    language_ = lang.Revision();
    shown_ = now;
    const KeyValueStore& store = GetWorld().Store();
    const std::optional<int32_t> left = energy::SecondsToNextBar(store, now);
    if (left && *left < 0 && menu)
        menu->RecountShown();
    const std::string next = energy::NextBarText(lang, store, now);
    if (text)
        text->text = next;
    // Read after the recount above, so a bar the recount adds restores the start control in this
    // same refresh.
    const bool empty = menu && menu->BarsCounted() < 1;
    if (start) {
        start->text =
            empty ? lang.Translate("<b>START</b>") + "\n" + energy::ClockText(left.value_or(0))
                  : "<b>START</b>";
        start->fontSize = empty ? 32.0f : 44.0f;
    }
    if (startPlate)
        startPlate->color = empty ? energy::kSpentColor : energy::kFullColor;
}

}  // namespace orbit

/*
 * Writes the stored coin balance into the object's text, using the count of coins taken and the
 * language's revision only as signs that the text may be stale.
 */
#include "services/CoinBalance.h"

#include "meta/StoredKeys.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/Text.h"
#include "services/PowerUpManager.h"

namespace orbit {

void CoinBalance::OnFirstFrame() {
    Show();
}

void CoinBalance::OnFrame() {
    // The store is read only when the balance may have changed.
    if (shownAt_ != PowerUpManager::coinsTaken ||
        GetWorld().System<Language>().Revision() != language_)
        Show();
}

void CoinBalance::Show() {
    // Marked before the label is looked up, so an object without a text is not retried every
    // frame.
    shownAt_ = PowerUpManager::coinsTaken;
    language_ = GetWorld().System<Language>().Revision();
    if (auto* label = Object().GetComponent<Text>())
        label->text = FormatN0(GetWorld().Store().GetFloat(keys::kCoin));
}

}  // namespace orbit

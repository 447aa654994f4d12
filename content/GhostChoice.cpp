/*
 * Turns the stored number into a GhostChoice and a choice into its label, with a fallback in both
 * for values outside the known ones.
 */
#include "content/GhostChoice.h"

#include "platform/store/KeyValueStore.h"

namespace orbit {

GhostChoice StoredGhostChoice(const KeyValueStore& store) {
    const int32_t stored = store.GetInt(kGhostKey, 0);
    // Both ends are checked before the cast: 2 gives Off, while 3 or -1 gives DaysBest.
    return stored >= 0 && stored < kGhostChoices ? static_cast<GhostChoice>(stored)
                                                 : GhostChoice::DaysBest;
}

std::string_view GhostChoiceName(GhostChoice choice) {
    switch (choice) {
        case GhostChoice::DaysBest:
            return "Ghost: day's best";
        case GhostChoice::MyBest:
            return "Ghost: my best";
        case GhostChoice::Off:
            break;
    }
    return "Ghost: off";
}

}  // namespace orbit

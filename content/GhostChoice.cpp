/*
 * Reads the player's ghost setting as a checked enum value and gives each choice its label.
 */
#include "content/GhostChoice.h"

#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"

namespace orbit {

GhostChoice StoredGhostChoice(const KeyValueStore& store) {
    const int32_t stored = store.GetInt(kGhostKey, 0);
    // The range check needs choices numbered from 0 without gaps: 2 gives Off, 3 or -1 gives
    // DaysBest.
    return stored >= 0 && stored < kGhostChoices ? static_cast<GhostChoice>(stored)
                                                 : GhostChoice::DaysBest;
}

std::string_view GhostChoiceName(GhostChoice choice) {
    switch (choice) {
        case GhostChoice::DaysBest:
            return N_("Ghost: day's best");
        case GhostChoice::MyBest:
            return N_("Ghost: my best");
        case GhostChoice::Off:
            // Leaves the switch for the final return, which also catches values outside the enum.
            break;
    }
    return N_("Ghost: off");
}

}  // namespace orbit

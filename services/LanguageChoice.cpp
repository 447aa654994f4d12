/*
 * Picks the language index from the caller, the store or the device, in that order, and hands it
 * to the world's language system.
 */
#include "services/LanguageChoice.h"

#include "meta/StoredKeys.h"
#include "platform/loop/World.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Language.h"

namespace orbit::languagechoice {

int Stored(World& world) {
    const int stored = world.Store().GetInt(keys::kLanguage, -1);
    const int count = static_cast<int>(Language::All().size());
    return stored >= 0 && stored < count ? stored : Language::FromDevice();
}

void Set(World& world, int index) {
    world.Store().SetInt(keys::kLanguage, index);
    world.System<Language>().Set(index);
}

void Apply(World& world, std::optional<int> given) {
    // The optional is tested, not its value, so a given index of 0 still wins over the stored
    // choice.
    const int index = given ? *given : Stored(world);
    Language& language = world.System<Language>();
    if (language.Current() != index)
        language.Set(index);
}

}  // namespace orbit::languagechoice

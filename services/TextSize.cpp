/*
 * Turns a text size, an index from 0 to 2, into a label and a font scale, and passes that scale to
 * the world's font library. Set changes the store and the library together, while Apply reads the
 * store alone, for a world whose library does not have the scale yet.
 */
#include "services/TextSize.h"

#include <cassert>

#include "meta/StoredKeys.h"
#include "platform/loop/World.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Language.h"

namespace orbit::textsize {

namespace {
bool Valid(int size) {
    return size >= 0 && size < kCount;
}
}  // namespace

std::string_view Name(int size) {
    assert(Valid(size) && "one of the three text sizes");
    constexpr std::string_view names[kCount] = {N_("Small"), N_("Normal"), N_("Large")};
    return names[size];
}

float Scale(int size) {
    assert(Valid(size) && "one of the three text sizes");
    // Large makes the smallest labels (26 units, about 15 pixels on a small window) readable.
    constexpr float scales[kCount] = {0.85f, 1.0f, 1.3f};
    return scales[size];
}

int Stored(World& world) {
    const int size = world.Store().GetInt(keys::kTextSize, kNormal);
    // A stored 7 or -1 reads as normal, so the assert in Scale holds whatever the store contains.
    return Valid(size) ? size : kNormal;
}

void Set(World& world, int size) {
    assert(Valid(size) && "one of the three text sizes");
    world.Store().SetInt(keys::kTextSize, size);
    world.System<FontLibrary>().SetTextScale(Scale(size));
}

void Apply(World& world) {
    world.System<FontLibrary>().SetTextScale(Scale(Stored(world)));
}

}  // namespace orbit::textsize

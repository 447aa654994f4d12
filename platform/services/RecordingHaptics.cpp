/*
 * Puts a call-counting fake into a world and keeps a reference for the test.
 */
#include "platform/services/RecordingHaptics.h"

namespace orbit {

RecordingHaptics& RecordingHaptics::Install(World& world) {
    auto fake = std::make_unique<RecordingHaptics>();
    RecordingHaptics& ref = *fake;
    world.SetSystem<Haptics>(std::move(fake));
    return ref;
}

}  // namespace orbit

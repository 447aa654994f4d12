#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// The device's vibration: a short "pop" and a short "peek". Installed by the app
/// (`world.SetSystem<Haptics>(...)`: `SdlHaptics` on a device, `RecordingHaptics` in tests); game
/// code reaches it with `world.FindSystem<Haptics>()`.
class Haptics : public WorldSystem {
public:
    /// Finds the vibration device; safe to call more than once. `Pop` and `Peek` call it
    /// themselves.
    virtual void Initialise() = 0;
    /// A short, light vibration.
    virtual void Pop() = 0;
    /// A short, stronger vibration.
    virtual void Peek() = 0;
    /// There is a device that vibrates (found first when not yet looked for): the settings say
    /// so where there is none.
    virtual bool Available() = 0;
};

}  // namespace orbit

#pragma once

#include "platform/services/Haptics.h"

namespace orbit {

/// Haptics for tests: counts the calls.
class RecordingHaptics final : public Haptics {
public:
    /// Installs a fresh fake as the world's haptics and returns it.
    static RecordingHaptics& Install(World& world);

    void Initialise() override { ++initialiseCount; }
    void Pop() override { ++popCount; }
    void Peek() override { ++peekCount; }
    bool Available() override { return available; }

    int initialiseCount = 0;
    int popCount = 0;
    int peekCount = 0;
    bool available = true;
};

}  // namespace orbit

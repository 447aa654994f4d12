#pragma once

#include <cstdint>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

/// The main menu. Before its first frame it recounts the energy bars, refilling the slots whose
/// wait is over, and paints the bar display objects.
class Menu : public Behaviour {
public:
    std::vector<Ref<SceneObject>> bars;

private:
    int index = 5;

public:
    /// Whole seconds since 1970-01-01 00:00:00 UTC (a wrapping 32-bit stamp).
    static int32_t GetUnixTime();

    void OnFirstFrame() override;

    /// Bars counted as left by the last recount.
    int BarsCounted() const { return index; }

private:
    void Paint(size_t bar, Vec4 color);
};

}  // namespace orbit

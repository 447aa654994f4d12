#pragma once

#include <iosfwd>

namespace orbit {

class World;

/// What a headless run prints at its end: a few readable lines, then one JSON object.
class RunSummary {
public:
    /// `startupMs`: from the start of the run to the end of its first frame.
    explicit RunSummary(World& world, double startupMs = 0.0)
        : world_(world), startupMs_(startupMs) {}
    void Print(std::ostream& out, int frames) const;

private:
    World& world_;
    double startupMs_;
};

}  // namespace orbit

#pragma once

#include <iosfwd>

namespace orbit {

class World;

/// What a headless run prints at its end: a few readable lines, then one JSON object.
class RunSummary {
public:
    explicit RunSummary(World& world) : world_(world) {}
    void Print(std::ostream& out, int frames) const;

private:
    World& world_;
};

}  // namespace orbit

#pragma once

#include "platform/loop/World.h"

namespace orbit {

/// An obstacle's collider stays off for its first 1.3 s, while it rises.
class Obstacle : public Behaviour {
public:
    void OnFirstFrame() override;

private:
    Routine addCollider();
};

}  // namespace orbit

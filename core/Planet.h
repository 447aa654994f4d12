#pragma once

#include <memory>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Material;

/// A planet's level settings, handed to the player and the spawner when it is created, and the
/// run's score clock.
class Planet : public Behaviour {
public:
    /// The run score, shared by the whole game (one a world).
    static float& Score(World& world = World::Current());
    float rotationSpeed = 50.0f;
    std::vector<std::shared_ptr<Material>> foliageMaterials;
    std::vector<const Template*> obstaclesPrefab;
    std::vector<const Template*> treesPrefab;
    bool fog = false;
    float score2Unclock = 1000000.0f;

    /// The planet's radius in world units.
    static float Size() { return 10.0f; }

    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace orbit

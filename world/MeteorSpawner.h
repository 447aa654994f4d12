#pragma once

#include <memory>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Material;

/// Fills the planet: a meteor now and every 10 s, and surface objects raised from the planet's
/// centre at a fixed period.
class MeteorSpawner : public Behaviour {
public:
    const Template* meteorPrefab = nullptr;
    std::vector<const Template*> obstaclesPrefab;
    std::vector<const Template*> treesPrefab;
    std::vector<const Template*> animalsPrefab;

private:
    std::vector<const Template*> objectsPrefab;
    bool objectsBuilt = false;

public:
    std::vector<std::shared_ptr<Material>> foliageMaterials;
    std::vector<const Template*> powerUpPrefab;
    std::vector<const Template*> coinsPrefab;
    float time = 1.0f;
    float interpolationPeriod = 1.0f;

    void OnFirstFrame() override;
    void OnFrame() override;

    /// The combined list, once built (tests).
    const std::vector<const Template*>& CombinedList() const { return objectsPrefab; }
    bool CombinedListBuilt() const { return objectsBuilt; }
    /// The object being raised, and where it goes (tests).
    SceneObject* NewestObject() const { return newCharacter.Get(); }
    Vec3 Destination() const { return pos; }

private:
    SceneObject* SpawnObstacles();
    void WarnOnce(bool& warned, const std::string& what);
    Routine SpawnMeteor();
    Routine LoadObstacles();

    Ref<SceneObject> newCharacter;
    Ref<SceneObject> planet;
    Vec3 pos{0.0f};
    bool warnedEmptyEntry_ = false;
    bool warnedNoFoliage_ = false;
    bool warnedNoPlanet_ = false;
};

}  // namespace orbit

#include "core/Planet.h"

#include "core/GameManager.h"
#include "core/PlayerController.h"
#include "world/MeteorSpawner.h"

namespace orbit {

namespace {
/// The run state of the planet's class: one a world.
struct PlanetState {
    float score = 0.0f;
};
}  // namespace

float& Planet::Score(World& world) {
    return world.State<PlanetState>().score;
}

void Planet::OnCreate() {
    World& w = GetWorld();
    SceneObject* player = w.FindWithTag("Player");
    SceneObject* spawnerObject = w.Find("MeteorSpawner");
    MeteorSpawner* spawner = spawnerObject ? spawnerObject->GetComponent<MeteorSpawner>() : nullptr;
    if (player)
        if (auto* pc = player->GetComponent<PlayerController>())
            pc->rotationSpeed = rotationSpeed;
    // A scene that only shows the planet (the menu) has no spawner to fill.
    if (spawner) {
        if (!foliageMaterials.empty())
            spawner->foliageMaterials = foliageMaterials;
        if (!obstaclesPrefab.empty())
            spawner->obstaclesPrefab = obstaclesPrefab;
        if (!treesPrefab.empty())
            spawner->treesPrefab = treesPrefab;
    }
    w.GetEnvironment().fog = w.ActiveSceneName() == "Main" && fog;
}

void Planet::OnFrame() {
    // The clock belongs to a run: a planet shown without a run manager (the menu) leaves it alone.
    const GameManager* gm = GameManager::instance().Get();
    if (gm && !gm->is_paused)
        Score(GetWorld()) += 1.0f;
}

}  // namespace orbit

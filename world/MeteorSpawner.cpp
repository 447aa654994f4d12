/*
 * Runs two routines beside a per-frame loop. SpawnMeteor repeats by restarting itself, and
 * LoadObstacles merges the template lists once, which opens the gate for OnFrame to spawn surface
 * objects. SpawnObstacles creates an object at the origin and stores its goal in pos; OnFrame then
 * raises the newest object towards it, so a new spawn ends the rise of the one before.
 */
#include "world/MeteorSpawner.h"

#include "core/Planet.h"
#include "platform/render/MeshRenderer.h"

namespace orbit {

void MeteorSpawner::OnFirstFrame() {
    StartRoutine(SpawnMeteor());
    StartRoutine(LoadObstacles());
}

Routine MeteorSpawner::SpawnMeteor() {
    World& w = GetWorld();
    if (meteorPrefab)
        w.Instantiate(*meteorPrefab, w.GetRandom().OnUnitSphere() * 40.0f, Identity());
    co_await WaitSeconds{10.0f};
    StartRoutine(SpawnMeteor());
}

Routine MeteorSpawner::LoadObstacles() {
    co_await WaitSeconds{1.0f};
    objectsPrefab.clear();
    // The power-ups must stay last: SpawnObstacles recognises them by their place at the end of
    // the combined list.
    for (const auto* list :
         {&obstaclesPrefab, &animalsPrefab, &coinsPrefab, &treesPrefab, &powerUpPrefab})
        objectsPrefab.insert(objectsPrefab.end(), list->begin(), list->end());
    objectsBuilt = true;
}

void MeteorSpawner::OnFrame() {
    World& w = GetWorld();
    // The search repeats each frame until an object with the tag turns up.
    if (!planet)
        if (SceneObject* p = w.FindWithTag("Planet"))
            planet = p->Handle();
    const float dt = w.GetTime().deltaTime;
    time += dt;
    // A tenth of the period is the real interval: 1.0 gives a spawn about every 0.1 seconds.
    if (time >= interpolationPeriod / 10.0f && objectsBuilt) {
        time = 0.0f;
        // An empty entry skips this spawn only: the object still rising keeps rising.
        if (SceneObject* spawned = SpawnObstacles())
            newCharacter = spawned->Handle();
    }
    if (SceneObject* c = newCharacter.Get()) {
        Transform& t = c->GetTransform();
        // Covers a share of the remaining way, 0.14 at a 0.02 second frame, so the object slows as
        // it arrives. The clamp stops a long frame from overshooting.
        const float f = Clamp01(dt * 7.0f);
        const Vec3 p = t.Position();
        t.SetPosition(p + (pos - p) * f);
        // Facing the origin and then tipping back a quarter turn leaves the object's up axis
        // pointing outwards.
        t.SetRotation(LookRotation(Vec3(0.0f) - t.Position(), Vec3(0, 1, 0)));
        t.RotateLocal(Vec3(-90.0f, 0.0f, 0.0f));
    }
}

void MeteorSpawner::WarnOnce(bool& warned, const std::string& what) {
    if (warned)
        return;
    warned = true;
    GetWorld().GetLog().Warning("MeteorSpawner \"" + Object().Name() + "\": " + what);
}

SceneObject* MeteorSpawner::SpawnObstacles() {
    World& w = GetWorld();
    Random& random = w.GetRandom();
    const int n = static_cast<int>(objectsPrefab.size());
    const int k = static_cast<int>(powerUpPrefab.size());
    if (n == 0)
        return nullptr;
    int a = random.Range(0, n);
    const Vec3 destination = random.OnUnitSphere() * Planet::Size();
    const int r = random.Range(0, 5);
    // A power-up survives one time in five; otherwise the entry is drawn again, once. With 2
    // power-ups among 10 entries their chance falls from 20% to 0.2 * (0.2 + 0.8 * 0.2) = 7.2%.
    if (r != 0 && a >= n - k)
        a = random.Range(0, n);
    const Template* entry = objectsPrefab[static_cast<size_t>(a)];
    if (!entry) {
        WarnOnce(warnedEmptyEntry_, "an entry of its template lists is empty");
        return nullptr;
    }
    // Written only after the entry proved usable, because the object still rising heads for the
    // old value until then.
    pos = destination;
    SceneObject& obj = w.Instantiate(*entry, Vec3(0.0f), Identity());
    if (SceneObject* foliage = obj.Child("Foliage")) {
        if (foliageMaterials.empty()) {
            WarnOnce(warnedNoFoliage_, "no foliage materials for \"" + obj.Name() + "\"");
        } else {
            const auto& material = foliageMaterials[static_cast<size_t>(
                random.Range(0, static_cast<int>(foliageMaterials.size())))];
            // An empty material in the list means no foliage: the child is removed.
            if (!material)
                w.Destroy(*foliage);
            else if (auto* renderer = foliage->GetComponent<MeshRenderer>())
                renderer->material = material;
        }
    }
    if (planet)
        obj.SetParent(planet.Get(), false);
    else
        WarnOnce(warnedNoPlanet_, "no object tagged \"Planet\" to place surface objects on");
    return &obj;
}

}  // namespace orbit

/*
 * Runs the spawner in a nearly empty world and checks when it creates objects, where they go and
 * which templates it picks. The fixture supplies a bare object tagged as the planet and tiny named
 * templates, and copies are recognised by their "(Clone)" names. Meteors appear from the first
 * frame, while surface objects wait until the template lists have been combined after one second.
 * From then on a new object is drawn at intervals, starts below the surface and rises to a
 * destination on it. Tests fill the lists before that second has passed, because later changes to
 * them are not picked up.
 */
#include <map>

#include "core/FauxGravityAttractor.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "tests/support/TestWorld.h"
#include "world/MeteorSpawner.h"

namespace orbit {
namespace {

// The optional "Foliage" child carries the renderer to which the spawner gives a material, or
// which it removes.
Template Named(const char* name, bool foliage = false) {
    return Template(name, [foliage](SceneObject& root) {
        if (foliage)
            root.AddChild("Foliage").AddComponent<MeshRenderer>();
    });
}

class SpawnerTest : public test::WorldTest {
protected:
    SpawnerTest() {
        planet = &world.CreateObject("Planet");
        planet->SetTag("Planet");
        spawner = &world.CreateObject("MeteorSpawner").AddComponent<MeteorSpawner>();
        spawner->meteorPrefab = &meteor;
    }
    std::vector<SceneObject*> Copies(const std::string& name) {
        std::vector<SceneObject*> out;
        // Destroyed objects can still be in the world's list, so they are skipped.
        for (const auto& o : world.Objects())
            if (o->Name() == name + "(Clone)" && !o->IsDestroyed())
                out.push_back(o.get());
        return out;
    }
    // The spawner's lists hold addresses of templates, so the templates are members that live as
    // long as the test.
    Template meteor = Named("Meteor");
    Template rock = Named("Rock");
    Template tree = Named("Tree", true);
    SceneObject* planet;
    MeteorSpawner* spawner;
};

TEST_F(SpawnerTest, MeteorsEveryTenSecondsFortyUnitsOut) {
    world.Frame(1.0f / 60);
    ASSERT_EQ(Copies("Meteor").size(), 1u);
    // The first meteor comes with the first frame and the others 10 s apart: one at about 9.9 s,
    // two at 10.1 s, three at 20.1 s.
    Seconds(9.9);
    EXPECT_EQ(Copies("Meteor").size(), 1u);
    Seconds(0.2);
    EXPECT_EQ(Copies("Meteor").size(), 2u);
    Seconds(10.0);
    const auto meteors = Copies("Meteor");
    ASSERT_EQ(meteors.size(), 3u);
    for (SceneObject* m : meteors) {
        // Measured from the planet's centre, so 30 units above a surface of radius 10.
        EXPECT_NEAR(glm::length(m->GetTransform().Position()), 40.0f, 1e-3f);
        EXPECT_EQ(m->Parent(), nullptr);
    }
}

TEST_F(SpawnerTest, CombinedListBuiltOnceInOrderAfterOneSecond) {
    Template animal = Named("Animal"), coin = Named("Coin"), power = Named("Power");
    spawner->obstaclesPrefab = {&rock};
    spawner->animalsPrefab = {&animal};
    spawner->coinsPrefab = {&coin};
    spawner->treesPrefab = {&tree};
    spawner->powerUpPrefab = {&power};
    spawner->foliageMaterials = {Material::Create(Vec4(1))};
    world.Frame(1.0f / 60);
    EXPECT_FALSE(spawner->CombinedListBuilt());
    // The clock stands at about 0.92 s here and at about 1.07 s after the next wait, on either
    // side of the one-second mark.
    Seconds(0.9);
    EXPECT_EQ(world.Objects().size(), 3u);  // planet, spawner, one meteor: nothing raised yet
    Seconds(0.15);
    ASSERT_TRUE(spawner->CombinedListBuilt());
    EXPECT_EQ(spawner->CombinedList(),
              (std::vector<const Template*>{&rock, &animal, &coin, &tree, &power}));
    // The combined list is a copy made once: emptying a source list afterwards must not shrink it.
    spawner->obstaclesPrefab.clear();
    Seconds(0.5);
    EXPECT_EQ(spawner->CombinedList().size(), 5u);
}

TEST_F(SpawnerTest, SurfaceObjectRisesToTheSurfaceUpright) {
    spawner->obstaclesPrefab = {&rock};
    spawner->interpolationPeriod = 100.0f;  // one object every 10 s
    // `time` counts towards the next spawn, so presetting it to the full 10 s interval makes one
    // due at once.
    spawner->time = 10.0f;                  // the first as soon as the list exists
    Seconds(1.05);
    SceneObject* obj = spawner->NewestObject();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->Parent(), planet);
    const Vec3 dest = spawner->Destination();
    EXPECT_NEAR(glm::length(dest), 10.0f, 1e-4f);
    // Each frame covers min(1, 7 dt) of the remaining distance.
    const Vec3 before = obj->GetTransform().Position();
    world.Frame(0.05f);
    const Vec3 after = obj->GetTransform().Position();
    // With dt = 0.05 the share is 7 * 0.05 = 0.35, so an object 2 units short would move 0.7.
    EXPECT_NEAR(glm::distance(after, before + (dest - before) * 0.35f), 0.0f, 1e-4f);
    // The remaining distance shrinks by a factor each frame, so the object gets as close as the
    // tolerance asks without a fixed arrival time.
    Seconds(3.0);
    const Transform& t = obj->GetTransform();
    EXPECT_NEAR(glm::distance(t.Position(), dest), 0.0f, 1e-3f);
    EXPECT_GT(glm::dot(t.Up(), Normalize(dest)), 0.9999f);
    // Forward lies along the surface towards the +Y pole.
    EXPECT_NEAR(glm::dot(t.Forward(), Normalize(dest)), 0.0f, 1e-4f);
    // Two directions along the surface fit the check above; the sign picks the one that leads to
    // the pole.
    EXPECT_GE(glm::dot(t.Forward(), Vec3(0, 1, 0)), 0.0f);
}

TEST_F(SpawnerTest, NewerObjectLeavesThePreviousInPlace) {
    spawner->obstaclesPrefab = {&rock};
    // The interval is a tenth of this value in seconds, as 100 gives 10 s in the test above.
    spawner->interpolationPeriod = 1.0f;  // every 0.1 s: faster than an object rises
    Seconds(1.05);
    Ref<SceneObject> first = spawner->NewestObject()->Handle();
    Seconds(0.1);
    ASSERT_NE(spawner->NewestObject(), first.Get());
    const Vec3 left = first->GetTransform().Position();
    Seconds(1.0);
    // Only the newest object is moved. The earlier one stops for good where it was when its
    // successor appeared, still below the surface.
    EXPECT_EQ(first->GetTransform().Position(), left);
    EXPECT_LT(glm::length(left), 10.0f);
}

TEST_F(SpawnerTest, FoliageMaterialOrRemoval) {
    auto leaf = Material::Create(Vec4(0, 1, 0, 1));
    spawner->treesPrefab = {&tree};
    spawner->interpolationPeriod = 100.0f;
    struct Case {
        std::shared_ptr<Material> material;
        bool kept;
    };
    // A null entry in the material list means the foliage child is removed, not left without a
    // material.
    for (const Case& c : {Case{leaf, true}, Case{nullptr, false}}) {
        spawner->foliageMaterials = {c.material};
        // Restarts the interval for each case, so the object examined after 10.05 s was created
        // with that case's material.
        spawner->time = 0.0f;
        Seconds(10.05);
        SceneObject* obj = spawner->NewestObject();
        ASSERT_NE(obj, nullptr);
        // Lets the removal of the child finish before it is looked up.
        world.Frame(1.0f / 60);
        SceneObject* foliage = obj->Child("Foliage");
        EXPECT_EQ(foliage != nullptr, c.kept);
        if (foliage) {
            EXPECT_EQ(foliage->GetComponent<MeshRenderer>()->material, leaf);
        }
    }
}

TEST_F(SpawnerTest, EmptyFoliageListAndEmptyEntryWarnOnce) {
    // Two separate faults in the setup: no foliage materials at all, and a null template. Each
    // must be logged once, however many spawns run into it.
    spawner->treesPrefab = {&tree, nullptr};
    Seconds(5.0);  // dozens of spawns
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "no foliage materials"), 1);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "entry of its template lists is empty"), 1);
}

TEST_F(SpawnerTest, AnEmptyEntrySkipsTheSpawnAndTheRisingObjectRisesOn) {
    spawner->obstaclesPrefab = {&rock, nullptr};
    Seconds(1.05);
    ASSERT_NE(spawner->NewestObject(), nullptr);
    // Half the draws are the empty entry: the newest rock must stay in hand, heading where it was.
    for (int i = 0; i < 300; ++i) {
        SceneObject* before = spawner->NewestObject();
        const Vec3 destination = spawner->Destination();
        Frames(1);
        ASSERT_NE(spawner->NewestObject(), nullptr) << "frame " << i;
        // The same object means that nothing was spawned in this frame, or that the empty entry
        // was drawn; neither may change the destination. A new object brings its own.
        if (spawner->NewestObject() == before) {
            EXPECT_EQ(spawner->Destination(), destination) << "frame " << i;
        }
    }
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "entry of its template lists is empty"), 1);
}

TEST_F(SpawnerTest, WithoutAPlanetObjectsStayAtTheCentreAndOneWarningNamesTheSpawner) {
    // Removed before the first frame, so the spawner never runs with a planet present.
    world.Destroy(*planet);
    spawner->obstaclesPrefab = {&rock};
    Seconds(3.0);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning,
                                   "MeteorSpawner \"MeteorSpawner\": no object tagged"),
              1);
    ASSERT_NE(spawner->NewestObject(), nullptr);
    EXPECT_EQ(spawner->NewestObject()->Parent(), nullptr);
}

TEST(SpawnerDrawTest, PowerUpRedrawProbabilities) {
    // 10 entries of which 2 are power-ups: 3.6 % each power-up, 11.6 % each other entry.
    World world(nullptr, 12345);
    world.GetLog().SetEcho(false);
    std::vector<Template> templates;
    templates.reserve(10);
    for (int i = 0; i < 10; ++i)
        templates.push_back(Template("T" + std::to_string(i), [](SceneObject&) {}));
    SceneObject& planet = world.CreateObject("Planet");
    planet.SetTag("Planet");
    auto& spawner = world.CreateObject("MeteorSpawner").AddComponent<MeteorSpawner>();
    // Addresses are taken after the vector has been filled, since growing it could move the
    // templates.
    for (int i = 0; i < 8; ++i)
        spawner.obstaclesPrefab.push_back(&templates[i]);
    spawner.powerUpPrefab = {&templates[8], &templates[9]};
    spawner.interpolationPeriod = 0.0f;  // one per frame
    // 70 frames are about 1.17 s, enough for the combined list to exist, so each counted frame has
    // an object to read.
    world.Run(70, 1.0f / 60);
    std::map<std::string, int> counts;
    // With this many draws the standard deviation of a share near 0.116 is about 0.0016, so the
    // tolerance of 0.006 is more than three times as wide, yet far smaller than the gap to 10 %.
    constexpr int kDraws = 40000;
    for (int i = 0; i < kDraws; ++i) {
        world.Frame(1.0f / 60);
        counts[spawner.NewestObject()->Name()]++;
        // Removed once counted, so the world does not grow by an object per draw.
        world.Destroy(*spawner.NewestObject());
    }
    for (int i = 0; i < 10; ++i) {
        const double p = counts["T" + std::to_string(i) + "(Clone)"] / double(kDraws);
        // Without the re-draw every entry would be 10 %; with a re-draw every time, power-ups 2 %.
        EXPECT_NEAR(p, i < 8 ? 0.116 : 0.036, 0.006) << i;
    }
}

}  // namespace
}  // namespace orbit

/*
 * Runs the planet and vehicle selection in a scene built from small templates and checks which
 * copies show, whether the lock overlay is up and what is written back to the store. The fixture
 * makes templates and pictures once, and each Open loads a new scene from them. Stored choices and
 * the best score have to be set before Open, since the selection reads them as it is created;
 * after that the tests step through planets by direct calls.
 */
#include <deque>

#include "core/Planet.h"
#include "meta/ChangePlanet.h"
#include "meta/StoredKeys.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Text.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// Planets that unlock at 0, 1000 and the construction default, two vehicles, the lock overlay and
/// the "Car" that holds the vehicle.
class PlanetSelectionTest : public test::WorldTest {
protected:
    PlanetSelectionTest() {
        // A negative score is a marker, not a threshold: it leaves the planet with the value it
        // was constructed with, which the unlock test expects to be 1,000,000.
        for (auto [name, unlock] :
             {std::pair{"Green", 0.0f}, std::pair{"Sand", 1000.0f}, std::pair{"Ice", -1.0f}})
            planets.push_back(&templates.emplace_back(name, [unlock](SceneObject& root) {
                root.SetTag("Planet");
                auto& p = root.AddComponent<Planet>();
                if (unlock >= 0.0f)
                    p.score2Unclock = unlock;
                // The renderer and the first child are the two things Shown looks at, so each
                // planet template needs both.
                root.AddComponent<MeshRenderer>();
                root.AddChild("Decor");
            }));
        for (const char* name : {"Kart", "Truck"})
            vehicles.push_back(&templates.emplace_back(name, [](SceneObject& root) {
                root.SetTag("Vehicle");
                root.AddChild("Frame");
                root.AddChild("Body");
            }));
        world.RegisterScene("Select", [this](World& w) { Build(w); });
        // One picture for each planet, matched by index. They look alike, but each is its own
        // object, so comparing pointers tells which one the background uses.
        for (int i = 0; i < 3; ++i)
            pictures.push_back(std::make_shared<Texture>(1, 1, std::vector<uint8_t>(4, 255)));
    }

    /// Loads a scene with the selection (and the lock overlay when `overlay`); the selection's
    /// creation step runs once the scene is built.
    ChangePlanet& Open(bool withOverlay = true) {
        // Has to be set before the load, because Build reads it.
        overlay = withOverlay;
        world.LoadSceneNow("Select");
        return *selection;
    }
    void Build(World& w) {
        if (overlay) {
            SceneObject& holder = w.CreateObject("PlanetPlaceHolder");
            veil = &holder.AddComponent<MeshRenderer>();
            // Must stay the holder's first child, since Locked reads it by position.
            SceneObject& lock = holder.AddChild("Lock");
            label = &lock.AddChild("Score").AddComponent<Text>();
        }
        car = &w.CreateObject("Car");
        // Away from the origin, so that a vehicle left at the origin would fail the position
        // check.
        car->GetTransform().SetPosition(Vec3(0, 10.5f, 0));
        SceneObject& back = w.CreateObject("Background");
        // The background gets a material of its own, on which the tests read the picture that was
        // put there.
        background = &back.AddComponent<MeshRenderer>(nullptr, Material::Create(Vec4(1)));
        SceneObject& o = w.CreateObject("Selection");
        selection = &o.AddComponent<ChangePlanet>();
        selection->planets = planets;
        selection->Vehicles = vehicles;
        selection->planetTextureArr = pictures;
        selection->background = back.HandleTo(background);
    }

    /// Names of the planet copies whose renderer is on and first child active.
    std::vector<std::string> Shown() const {
        // Planets visited earlier stay in the scene switched off and are still found by tag, so
        // the tag alone does not say which one is on show.
        std::vector<std::string> names;
        for (SceneObject* p : world.FindAllWithTag("Planet"))
            if (p->GetComponent<MeshRenderer>()->Enabled() && p->Child(size_t{0})->ActiveSelf())
                names.push_back(p->Name());
        return names;
    }
    // Needs a scene opened with the overlay; without it the holder is not found and there is
    // nothing to read.
    bool Locked() const { return world.Find("PlanetPlaceHolder")->Child(size_t{0})->ActiveSelf(); }
    void Best(float score) { world.Store().SetFloat(keys::kHighScore, score); }
    KeyValueStore& Store() { return world.Store(); }

    // A deque keeps its elements in place when more are added at the end. The pointers in
    // `planets` and `vehicles` depend on that; a vector could move the templates and leave them
    // dangling.
    std::deque<Template> templates;
    std::vector<const Template*> planets, vehicles;
    std::vector<std::shared_ptr<Texture>> pictures;
    MeshRenderer* veil = nullptr;
    MeshRenderer* background = nullptr;
    Text* label = nullptr;
    SceneObject* car = nullptr;
    ChangePlanet* selection = nullptr;
    bool overlay = true;
};

TEST_F(PlanetSelectionTest, AnEmptyStoreShowsTheFirstPlanetAndVehicleUnderTheCar) {
    Open();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Green(Clone)"});
    EXPECT_FALSE(Locked());
    EXPECT_FALSE(veil->Enabled());
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(Store().GetInt("Locked_Planet", -1), 0);
    EXPECT_EQ(background->material->mainTexture, pictures[0]);
    SceneObject* kart = world.Find("Kart(Clone)");
    ASSERT_NE(kart, nullptr);
    EXPECT_EQ(kart->Parent(), car);
    EXPECT_NEAR(glm::distance(kart->GetTransform().Position(), Vec3(0, 10.5f, 0)), 0, 1e-5f);
    EXPECT_TRUE(kart->Child(size_t{0})->ActiveSelf());
}

// Reaching the score is enough: the 1000 planet is locked at 999 and open at 1000. The planet with
// score 0 is open even to a player who has scored nothing.
TEST_F(PlanetSelectionTest, APlanetUnlocksWhenTheBestScoreReachesItsScore) {
    struct Case {
        int planet;
        float best;
        bool locked;
        const char* label;
    };
    for (const Case& c : {Case{1, 999.0f, true, "Score: 1,000"}, Case{1, 1000.0f, false, ""},
                          Case{2, 999999.0f, true, "Score: 1,000,000"},
                          Case{2, 1000000.0f, false, ""}, Case{0, 0.0f, false, ""}}) {
        SCOPED_TRACE(c.best);
        // Score and choice are stored before each Open, and each case gets a newly built scene, so
        // no overlay state carries over.
        Best(c.best);
        Store().SetInt("Planet", c.planet);
        Open();
        EXPECT_EQ(Locked(), c.locked);
        EXPECT_EQ(veil->Enabled(), c.locked);
        EXPECT_EQ(Store().GetInt("Locked_Planet"), c.locked ? 1 : 0);
        if (c.locked) {
            EXPECT_EQ(label->text, c.label);
        }
        // A locked planet stays the stored choice.
        EXPECT_EQ(Store().GetInt("Planet"), c.planet);
    }
}

// The steps go from 0 to 1, 2, 0 and then back to 2. With no best score stored, only planet 0 is
// unlocked, so the stored lock flag changes along the way.
TEST_F(PlanetSelectionTest, SteppingWrapsAndCreatesEachPlanetOnce) {
    ChangePlanet& s = Open();
    s.NextPlanet();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Sand(Clone)"});
    EXPECT_EQ(Store().GetInt("Locked_Planet"), 1);
    EXPECT_EQ(background->material->mainTexture, pictures[1]);
    s.NextPlanet();
    s.NextPlanet();  // from the last to the first
    EXPECT_EQ(Shown(), std::vector<std::string>{"Green(Clone)"});
    EXPECT_EQ(Store().GetInt("Locked_Planet"), 0);
    s.PrevPlanet();  // from the first to the last
    EXPECT_EQ(Shown(), std::vector<std::string>{"Ice(Clone)"});
    EXPECT_EQ(Store().GetInt("Planet"), 2);
    // Four steps but three copies: coming back to a planet shows its existing copy again.
    EXPECT_EQ(world.FindAllWithTag("Planet").size(), 3u);
}

TEST_F(PlanetSelectionTest, ASinglePlanetStepsOntoItself) {
    // Done before Open, because Build hands the list to the selection. With one entry, a step
    // either way wraps to index 0.
    planets.resize(1);
    ChangePlanet& s = Open(false);
    s.NextPlanet();
    s.PrevPlanet();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Green(Clone)"});
    EXPECT_EQ(world.FindAllWithTag("Planet").size(), 1u);
    // Without the overlay the lock state is not touched.
    EXPECT_FALSE(Store().HasKey("Locked_Planet"));
}

TEST_F(PlanetSelectionTest, StoredChoicesOutsideTheListFallBackToTheFirstWithOneWarning) {
    // 7 is far outside the three planets, while 2 is the first index past the two vehicles, the
    // edge of the range check.
    Store().SetInt("Planet", 7);
    Store().SetInt("Vehicle", 2);
    Open();
    EXPECT_EQ(Shown(), std::vector<std::string>{"Green(Clone)"});
    EXPECT_NE(world.Find("Kart(Clone)"), nullptr);
    // The fallback is written back, so the bad index does not remain in the store.
    EXPECT_EQ(Store().GetInt("Planet"), 0);
    EXPECT_EQ(Store().GetInt("Vehicle"), 0);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "stored planet 7"), 1);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "stored vehicle 2"), 1);
}

TEST_F(PlanetSelectionTest, TheStoredVehicleIsShown) {
    Store().SetInt("Vehicle", 1);
    Open();
    EXPECT_EQ(world.Find("Kart(Clone)"), nullptr);
    SceneObject* truck = world.Find("Truck(Clone)");
    ASSERT_NE(truck, nullptr);
    // Child 1 is "Body"; the first test looks at child 0, so between them both positions are
    // checked.
    EXPECT_TRUE(truck->Child(size_t{1})->ActiveSelf());
}

}  // namespace
}  // namespace orbit

/*
 * Checks what happens when tagged objects touch: which contacts crash the player, which destroy
 * scenery, and what points, sounds, effects and vibration follow. A small scene is built for each
 * test, and most contacts are handed straight to the behaviours of one object; two tests let the
 * physics step find the overlap instead. The outcome is read from shared places: the planet's
 * score, the crash and rocket point counters, the run manager's panel and the named copies of
 * effect templates. Those counters are not set back here, so tests compare differences.
 */
#include "core/FauxGravityAttractor.h"
#include "core/FauxGravityBody.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "core/PlayerCollision.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Text.h"
#include "services/AudioManager.h"
#include "services/ScoreUI.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TestScene.h"
#include "tests/support/TestWorld.h"
#include "world/Rocket.h"

namespace orbit {
namespace {

/// A game scene with a player, the run manager, the score label and a sound registry; contacts
/// are handed to the rules directly, as the physics step would.
class ContactRulesTest : public test::WorldTest {
protected:
    ContactRulesTest() {
        haptics = &RecordingHaptics::Install(world);
        // The builder runs again at each load, so a test that calls SetUp itself gets a new scene,
        // while the haptics recorder, the store and the templates carry on from the old one.
        world.RegisterScene("Game", [this](World& w) { Build(w); });
    }
    void Build(World& w) {
        auto& audio = w.CreateObject("AudioManager").AddComponent<AudioManager>();
        for (const char* name :
             {"FireExlosion", "PlayerExplosion", "TreeExplosion", "AnimalExplosion"}) {
            // 2205 samples at 22050 per second last 0.1 s, so a test has to ask whether a sound is
            // playing right after the contact. The names are lookup keys: the tests ask for
            // "FireExlosion" in this same spelling.
            Sound s;
            s.name = name;
            s.clip = std::make_shared<AudioClip>(name, std::vector<float>(2205, 0.1f), 22050);
            s.volume = 1.0f;
            s.pitch = 1.0f;
            audio.sounds.push_back(s);
        }
        test::AddPlanet(w);
        SceneObject& car = test::AddVehicle(w);
        car.AddComponent<PlayerController>();
        car.AddComponent<PlayerCollision>().deathEffect = &playerExplosion;
        car.AddChild("Driver");
        SceneObject& label = w.CreateObject("Score");
        auto& score = label.AddComponent<ScoreUI>();
        score.details_textPrefab = &popup;
        SceneObject& panel = w.CreateObject("panel");
        // Hidden from the start, so that finding it active later can be put down to the end of the
        // run.
        panel.SetActive(false);
        auto& gm = w.CreateObject("manager").AddComponent<GameManager>();
        gm.gameOverUI = panel.Handle();
    }
    void SetUp() override {
        world.LoadSceneNow("Game");
        world.Frame(0.02f);
    }
    /// An object with the given tag and a collider, to touch or be touched.
    Collider& Thing(const char* tag, const Template* death = nullptr) {
        // Without `death` the object gets no PlayerCollision, so it has no contact rules of its
        // own and serves as the other side of a touch.
        SceneObject& o = world.CreateObject(tag);
        o.SetTag(tag);
        o.GetTransform().SetPosition(Vec3(5, 5, 5));
        auto& c = o.AddComponent<BoxCollider>();
        if (death)
            o.AddComponent<PlayerCollision>().deathEffect = death;
        return c;
    }
    // Tells one side only: the behaviours of `self` hear of `other`, and `other` hears nothing.
    // This keeps the rules of the two sides apart, so the order of the arguments matters.
    void Touch(Collider& self, Collider& other) {
        for (const auto& comp : self.Object().Components())
            if (auto* b = dynamic_cast<Behaviour*>(comp.get()))
                b->OnContact(Contact{&other, Vec3(0), Vec3(0)});
    }
    SceneObject& Player() { return *world.FindWithTag("Player"); }
    Collider& PlayerBox() { return *Player().GetComponent<BoxCollider>(); }
    int Copies(const char* name) {
        int n = 0;
        // Copies are recognised by the template's name with "(Clone)" added. An object marked as
        // destroyed can still be in the list, so it is left out of the count.
        for (const auto& o : world.Objects())
            n += o->Name() == std::string(name) + "(Clone)" && !o->IsDestroyed();
        return n;
    }
    // The pop-ups hang under the score label, so its children with a Text are the points shown so
    // far.
    std::vector<std::string> PopupTexts() {
        std::vector<std::string> out;
        for (SceneObject* c : world.Find("Score")->Children())
            if (auto* t = c->GetComponent<Text>())
                out.push_back(t->text);
        return out;
    }

    // Components keep the addresses of these templates, so they belong to the fixture; locals of
    // Build would be gone before the first contact. The empty builders are enough because effects
    // are counted by name.
    Template playerExplosion{"PlayerExplosion", [](SceneObject&) {}};
    Template treeExplosion{"TreeExplosion", [](SceneObject&) {}};
    Template animalExplosion{"AnimalExplosion", [](SceneObject&) {}};
    Template popup{"Popup", [](SceneObject& r) { r.AddComponent<Text>(); }};
    RecordingHaptics* haptics;
};

TEST_F(ContactRulesTest, PlayerCrashesOnHazardsOnly) {
    Collider& animal = Thing("Animal");
    Touch(PlayerBox(), animal);
    EXPECT_EQ(Copies("PlayerExplosion"), 0);
    EXPECT_FALSE(GameManager::instance()->gameOverUI->ActiveSelf());
    for (const char* hazard : {"Meteor", "Obstacle", "Tree", "Rocket"}) {
        // A new scene for each hazard: the effect copy, the open panel and the missing driver of
        // the last crash would otherwise spoil the next round.
        SetUp();
        Touch(PlayerBox(), Thing(hazard));
        EXPECT_EQ(Copies("PlayerExplosion"), 1) << hazard;
        EXPECT_TRUE(test::SoundPlaying("PlayerExplosion")) << hazard;
        EXPECT_FALSE(GameManager::instance()->gameOverUI->ActiveSelf())
            << "the crash is seen first";
        Seconds(GameManager::kPanelDelay);
        EXPECT_TRUE(GameManager::instance()->gameOverUI->ActiveSelf()) << hazard;
        // The driver can no longer be found, while the vehicle itself has to stay in the scene as
        // the wreck.
        EXPECT_EQ(world.Find("Driver"), nullptr) << hazard;
        EXPECT_FALSE(Player().IsDestroyed());
    }
}

TEST_F(ContactRulesTest, CrashSequencePinsTheWreckAfterAFewTenths) {
    const int peeks = haptics->peekCount;
    // The counter belongs to the class and may already hold crashes from earlier tests, so the
    // test notes its value first.
    const int crashesBefore = PlayerCollision::crashes();
    Touch(PlayerBox(), Thing("Meteor"));
    EXPECT_EQ(haptics->peekCount, peeks + 1);
    EXPECT_EQ(PlayerCollision::crashes(), crashesBefore + 1);
    // 0.28 s is just short of the 0.3 s pin, and the 0.05 s further down makes 0.33 s. The second
    // hit must not put the pin off: timed from that hit it would come at 0.58 s and the collider
    // would still be enabled.
    Seconds(0.28);
    EXPECT_TRUE(PlayerBox().Enabled());
    // A second hazard within the 0.3 s repeats the whole sequence, but the run ends once.
    const int crashes = PlayerCollision::crashes();
    Touch(PlayerBox(), Thing("Tree"));
    EXPECT_EQ(Copies("PlayerExplosion"), 2);
    EXPECT_EQ(haptics->peekCount, peeks + 2);
    EXPECT_EQ(PlayerCollision::crashes(), crashes);
    Seconds(0.05);
    EXPECT_FALSE(PlayerBox().Enabled());
    EXPECT_TRUE(Player().GetComponent<FauxGravityBody>()->placeOnSurface);
    // The scene still changes 5 s after the first end of the run.
    Ref<GameManager> run = GameManager::instance();
    // 0.28 + 0.05 + 4.6 = 4.93 s since the first crash, and 0.1 s more passes the 5 s. The Ref
    // turns empty when the manager goes away with its scene.
    Seconds(4.6);
    EXPECT_TRUE(run);
    Seconds(0.1);
    EXPECT_FALSE(run);
}

TEST_F(ContactRulesTest, NoVibrationWhenSwitchedOff) {
    // A stored 1 means off. It is written before the reload, so that the new scene finds it even
    // if the value is read just once at the start.
    world.Store().SetInt("Vibration", 1);
    SetUp();
    const int peeks = haptics->peekCount;
    Touch(PlayerBox(), Thing("Obstacle"));
    EXPECT_EQ(haptics->peekCount, peeks);
}

TEST_F(ContactRulesTest, ThePlayersRocketHitsOnSceneryScoreWithThePopup) {
    enum class Shooter { Player, Enemy, Nobody };
    struct Case {
        const char* tag;
        int multiplier;
        Shooter shooter;
        int points;
        const char* popup;
    };
    // Rows differ in target, multiplier and shooter. The tree row has the one multiplier other
    // than 1: 20,000 is 2 times 10,000. An animal costs points, and a car blows up without points
    // or a pop-up.
    const Case cases[] = {
        {"Obstacle", 1, Shooter::Player, 1000, "+ 1,000"},
        {"Tree", 2, Shooter::Player, 20000, "+ 20,000"},
        {"Animal", 1, Shooter::Player, -5000, "-5,000"},
        {"Car", 1, Shooter::Player, 0, nullptr},
        // Another's rocket still blows the scenery up, but the player earns and loses nothing.
        {"Tree", 1, Shooter::Enemy, 0, nullptr},
        {"Animal", 1, Shooter::Enemy, 0, nullptr},
        {"Obstacle", 1, Shooter::Nobody, 0, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        PlayerController::instance()->extraPts = c.multiplier;
        // Every target gets the tree effect whatever its tag, so that one template name is enough
        // for the count at the end.
        Collider& target = Thing(c.tag, &treeExplosion);
        Collider& rocket = Thing("Rocket");
        if (c.shooter != Shooter::Nobody) {
            // The enemy is just an object that is not the player. For Nobody the rocket has the
            // tag but no Rocket component, so there is no shooter to ask for.
            SceneObject& shooter =
                c.shooter == Shooter::Player ? Player() : Thing("Obstacle").Object();
            rocket.Object().AddComponent<Rocket>().shooter = shooter.Handle();
        }
        // No frame runs between this reading and the checks, so the difference comes from the hit
        // alone and can be compared exactly.
        const float before = Planet::Score();
        const long long pointsBefore = PlayerCollision::rocketPoints();
        Touch(target, rocket);
        EXPECT_EQ(Planet::Score() - before, static_cast<float>(c.points)) << c.tag;
        EXPECT_EQ(PlayerCollision::rocketPoints() - pointsBefore, c.points) << c.tag;
        const auto texts = PopupTexts();
        if (c.popup) {
            // ASSERT leaves the test here if the list is empty; EXPECT would go on and read
            // texts[0] out of range.
            ASSERT_EQ(texts.size(), 1u) << c.tag;
            EXPECT_EQ(texts[0], c.popup);
        } else {
            EXPECT_TRUE(texts.empty()) << c.tag;
        }
        EXPECT_TRUE(target.Object().IsDestroyed()) << c.tag;
        EXPECT_EQ(Copies("TreeExplosion"), 1) << c.tag;
    }
}

TEST_F(ContactRulesTest, ARevivedRunThatCrashesAgainCountsAgain) {
    const int crashes = PlayerCollision::crashes();
    Touch(PlayerBox(), Thing("Meteor"));
    GameManager::instance()->PauseGame();   // the video starts
    GameManager::instance()->ResumeGame();  // watched to the end
    EXPECT_FALSE(GameManager::instance()->RunOver());
    Touch(PlayerBox(), Thing("Obstacle"));
    EXPECT_EQ(PlayerCollision::crashes(), crashes + 2);
    // The counter follows ended runs, not calls. The meteor makes 1, and ResumeGame opens the run
    // again so that the obstacle makes 2; this call finds the run already over and adds nothing.
    GameManager::instance()->EndGame();  // a skipped video ends the same run again
    EXPECT_EQ(PlayerCollision::crashes(), crashes + 2);
}

TEST_F(ContactRulesTest, SceneryHitByMeteorOrSceneryIsDestroyedWithoutPoints) {
    Collider& tree = Thing("Tree", &treeExplosion);
    const float before = Planet::Score();
    Touch(tree, Thing("Meteor"));
    EXPECT_TRUE(tree.Object().IsDestroyed());
    EXPECT_EQ(Planet::Score(), before);
    Collider& other = Thing("Obstacle", &treeExplosion);
    // An animal is not enough to destroy an obstacle, although the object has the same rules and
    // effect as the tree that the meteor destroyed.
    Touch(other, Thing("Animal"));
    EXPECT_FALSE(other.Object().IsDestroyed());
}

TEST_F(ContactRulesTest, ATreeRisenIntoARockDestroysBothWithoutPointsInARealPhysicsWorld) {
    // Neither has a body: the physics step must find the overlap when the tree arrives.
    Collider& rockBox = Thing("Obstacle", &treeExplosion);
    rockBox.Object().GetTransform().SetPosition(Vec3(10.5f, 0, 0));
    const Ref<SceneObject> rock = rockBox.Object().Handle();
    SceneObject* planet = world.FindWithTag("Planet");
    struct Riser {
        Ref<SceneObject> tree;
        Vec3 to;
    };
    // The first tree ends 0.3 away from the rock and overlaps it; the second ends on the opposite
    // side, where nothing stands.
    Riser risers[] = {{Thing("Tree", &treeExplosion).Object().Handle(), Vec3(10.5f, 0.3f, 0)},
                      {Thing("Tree", &treeExplosion).Object().Handle(), Vec3(-10.5f, 0, 0)}};
    for (Riser& r : risers) {
        r.tree->SetParent(planet, false);
        // Both trees start at the planet's centre but move before the first frame. The first move
        // is 10.5 * 7/60 = 1.225 in opposite directions, so with the planet at the origin they are
        // about 2.45 apart when physics first sees them.
        r.tree->GetTransform().SetLocalPosition(Vec3(0.0f));
    }
    // Nothing in this scene may add points per frame, or the exact comparison after 120 frames
    // would fail.
    const float before = Planet::Score();
    // Raised as the spawner raises them: a fraction of the remaining way each frame.
    for (int i = 0; i < 120; ++i) {
        for (Riser& r : risers) {
            // A tree can be destroyed in the middle of the loop, which empties its Ref, so this
            // has to be asked again before each use.
            if (!r.tree)
                continue;
            Transform& t = r.tree->GetTransform();
            t.SetPosition(t.Position() + (r.to - t.Position()) * (7.0f / 60.0f));
        }
        Frames(1);
    }
    EXPECT_FALSE(rock);
    EXPECT_FALSE(risers[0].tree);
    EXPECT_TRUE(risers[1].tree) << "a tree risen to a free spot stays";
    EXPECT_EQ(Planet::Score(), before);
    EXPECT_TRUE(PopupTexts().empty());
}

TEST_F(ContactRulesTest, AnimalExplosionPlaysFireSound) {
    Collider& animal = Thing("Animal", &animalExplosion);
    Touch(animal, Thing("Obstacle"));
    EXPECT_TRUE(test::SoundPlaying("FireExlosion"));
    // A sound with this name is registered, so its silence shows that the rule chose the fire
    // sound and not that a clip was absent.
    EXPECT_FALSE(test::SoundPlaying("AnimalExplosion"));
}

TEST_F(ContactRulesTest, EffectsAreRemovedAfterOneSecond) {
    Touch(PlayerBox(), Thing("Meteor"));
    Seconds(0.9);
    EXPECT_EQ(Copies("PlayerExplosion"), 1);
    // 0.9 + 0.15 = 1.05 s, just past the lifetime of one second.
    Seconds(0.15);
    EXPECT_EQ(Copies("PlayerExplosion"), 0);
}

TEST_F(ContactRulesTest, RealContactThroughThePhysicsStep) {
    // A meteor falling onto the (parked) vehicle ends the run through the engine's contact events.
    PlayerController::instance()->moveSpeed = 0.0f;
    SceneObject& m = world.CreateObject("meteor");
    m.SetTag("Meteor");
    m.GetTransform().SetPosition(Vec3(0, 14, 0));
    RigidBody::Settings s;
    s.useGravity = false;
    // With gravity off the meteor falls at a steady 10 units per second from height 14. It meets
    // the vehicle early enough for the panel delay to pass within the same second.
    m.AddComponent<RigidBody>(s).SetVelocity(Vec3(0, -10, 0));
    m.AddComponent<SphereCollider>(0.5f);
    Seconds(1.0, 0.02f);
    EXPECT_TRUE(GameManager::instance()->gameOverUI->ActiveSelf());
    EXPECT_EQ(GameManager::instance()->cause, "Hit by a meteor");
}

}  // namespace
}  // namespace orbit

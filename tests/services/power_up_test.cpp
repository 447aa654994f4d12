/*
 * Puts pickups in the car's way and checks what taking them does, from the parts a pickup
 * assembles to the moment its effect runs out. Contact with the outer hull's trigger goes through
 * PowerUpManager, which banks a coin or starts a timed effect on the player. Timed effects share
 * one gauge of fifteen seconds, so a new one ends the one before it, while a coin leaves the gauge
 * and the running effect alone. The tests read the result from the store, the gauge, the car's
 * collider and body, and the objects in the world. A separate fixture covers spinning and particle
 * scaling.
 */
#include "content/Library.h"
#include "content/Ui.h"
#include "core/FauxGravityBody.h"
#include "core/PlayerController.h"
#include "meta/StoredKeys.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/CustomizablePowerUp.h"
#include "services/PowerUpManager.h"
#include "services/PowerUpRotation.h"
#include "services/RadialProgress.h"
#include "services/ScaleParticles.h"
#include "services/TakeablePowerUp.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

/// The game's planet, car, canvas (with its gauge) and pickup templates, without the spawner. The
/// car stands still, so a pickup placed on it is taken in the next physics step.
class PowerUpTest : public test::WorldTest {
protected:
    PowerUpTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        RecordingHaptics::Install(world);
        world.RegisterScene("Game", [](World& w) {
            const Library& library = Library::Get();
            w.Instantiate(library.planet, Vec3(0), Identity());
            // The planet is centred on the origin and the car starts 10 units above it, the same
            // radius at which Place puts pickups.
            w.Instantiate(library.playerCar, Vec3(0, 10.0f, 0), Identity()).SetName("Player");
            SceneObject& cam = w.CreateObject("Main Camera");
            cam.SetTag("MainCamera");
            cam.AddComponent<Camera>();
            BuildGameCanvas(w);
        });
        world.LoadSceneNow("Game");
        world.Frame(0.02f);
        Player().moveSpeed = 0.0f;
        Seconds(0.5, 0.02f);  // settled on its wheels
    }
    PlayerController& Player() { return *PlayerController::instance(); }
    SceneObject& Car() { return Player().Object(); }
    RadialProgress& Gauge() { return *RadialProgress::instance(); }
    float Fill() { return Gauge().Object().GetComponent<Image>()->fillAmount; }
    // Invisible and Solid both ask for two signs at once. A car with just one of them changed is
    // neither, so an effect that is half applied or half undone fails whichever check a test
    // makes.
    bool Invisible() {
        return Car().GetComponent<BoxCollider>()->IsTrigger() &&
               Car().GetComponent<FauxGravityBody>()->placeOnSurface;
    }
    bool Solid() {
        return !Car().GetComponent<BoxCollider>()->IsTrigger() &&
               !Car().GetComponent<FauxGravityBody>()->placeOnSurface;
    }
    float Coins() { return world.Store().GetFloat(keys::kCoin); }
    /// A pickup on the surface `forward` units ahead of the car.
    SceneObject& Place(const Template& t, float forward = 0.0f) {
        // The offset is taken along the car's straight forward direction and then pulled back onto
        // the sphere of radius 10. A forward of 6 from a car at radius 10 gives an angle of
        // atan(0.6), about 31 degrees, or roughly 5.4 units along the ground. The rotation turns
        // the pickup's up axis away from the planet's centre.
        const Transform& car = Car().GetTransform();
        const Vec3 dir = Normalize(car.Position() + car.Forward() * forward);
        return world.Instantiate(t, dir * 10.0f, FromToRotation(Vec3(0, 1, 0), dir));
    }
    /// Puts a pickup where the car stands and steps once: the car drives into its trigger.
    Ref<SceneObject> Take(const Template& t) {
        SceneObject& pickup = Place(t);
        world.Frame(0.02f);
        return pickup.Handle();
    }
    /// The effect objects tagged "PowerUp" under the driver.
    size_t Auras() { return world.FindAllWithTag("PowerUp").size(); }
    // Reads the colour from the template itself, so a test can compare it with the gauge or the
    // burst after the pickup has gone.
    static Vec4 ColorOf(const Template& t) {
        return t.PrototypeComponent<CustomizablePowerUp>()->lightColor;
    }
    const Library& lib = Library::Get();
};

TEST_F(PowerUpTest, AssemblesHullsItemEffectAndLightInOrder) {
    SceneObject& pickup = Place(lib.targetPowerUp, 6.0f);
    world.Frame(0.02f);
    const Transform& root = pickup.GetTransform();
    // Half a unit along the pickup's own up axis, not the world's, since the pickup stands tilted
    // on the sphere.
    const Vec3 centre = root.Position() + root.Up() * 0.5f;
    const char* names[] = {"Extern Hull", "Intern Hull", "Item", "Effect", "Light"};
    ASSERT_EQ(pickup.ChildCount(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(pickup.Child(i)->Name(), names[i]);
    const auto* record = pickup.GetComponent<CustomizablePowerUp>();
    // A turn about the part's own z axis leaves its forward direction as it was, so the comparison
    // holds however far the part has spun.
    for (const char* name : {"Extern Hull", "Intern Hull", "Effect"}) {
        const Transform& part = pickup.Child(name)->GetTransform();
        EXPECT_LT(glm::distance(part.Position(), centre), 1e-4f) << name;
        // Spun about its z axis since, by its first frame's turn.
        EXPECT_NEAR(glm::dot(part.Forward(), root.Forward()), 1.0f, 1e-4f) << name;
    }
    const Transform& item = pickup.Child("Item")->GetTransform();
    EXPECT_LT(glm::distance(item.Position(), centre), 1e-4f);
    // Turning the forward axis (0, 0, 1) by 90 degrees about x gives (0, -1, 0). The pickup stands
    // ahead of the car, where its own axes are tilted, so an item that inherited that tilt would
    // fail here.
    EXPECT_NEAR(glm::dot(item.Forward(), Vec3(0, -1, 0)), 1.0f, 1e-4f)
        << "90 degrees about the world's x axis, whatever the pickup's turn";

    SceneObject& hull = *pickup.Child("Extern Hull");
    EXPECT_NE(hull.GetComponent<TakeablePowerUp>(), nullptr);
    EXPECT_EQ(hull.GetComponent<PowerUpRotation>()->rotationSpeed, record->externHullRotSpeed);
    EXPECT_EQ(hull.GetComponentInChildren<MeshRenderer>()->material, record->externHullMaterial);
    EXPECT_EQ(pickup.Child("Item")->GetComponentInChildren<MeshRenderer>()->material,
              record->itemMaterial);
    // The trigger belongs to the outer hull alone; the inner one must not offer a second way to
    // take the same pickup.
    EXPECT_EQ(pickup.Child("Intern Hull")->GetComponent<TakeablePowerUp>(), nullptr);

    SceneObject& light = *pickup.Child("Light");
    EXPECT_LT(glm::distance(light.GetTransform().Position(), root.Position()), 1e-4f);
    const auto* point = light.GetComponent<Light>();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->type, Light::Type::Point);
    EXPECT_EQ(point->color, record->lightColor);
    EXPECT_EQ(point->intensity, 3.0f);
    EXPECT_EQ(point->range, 4.0f);
}

TEST_F(PowerUpTest, DrivingIntoACoinBanksItAndLeavesTheGaugeAlone) {
    Player().moveSpeed = 10.0f;
    Ref<SceneObject> coin = Place(lib.coin, 3.0f).Handle();
    // The loop ends as soon as the Ref turns false, which means the pickup was destroyed; 60
    // frames limit the drive to one second if that does not happen.
    for (int i = 0; i < 60 && coin; ++i)
        world.Frame(1.0f / 60);
    EXPECT_FALSE(coin) << "the whole pickup is gone";
    EXPECT_EQ(Coins(), 1.0f);
    EXPECT_EQ(world.System<AudioSystem>().OneShotCount(), 1u) << "its pickup sound";
    EXPECT_EQ(Fill(), 0.0f);
    // A pending call on the gauge would mean that the coin had started a countdown.
    EXPECT_FALSE(Gauge().HasDeferredCalls());
    EXPECT_EQ(PowerUpManager::Instance()->Count(), 1);

    Take(lib.coin);
    EXPECT_EQ(Coins(), 2.0f);
    // The text on the canvas is checked one frame after the coin is banked, to give it time to
    // pick up the new balance.
    Frames(1);
    const SceneObject* balance = world.Find("Coins")->Child("Value");
    EXPECT_EQ(balance->GetComponent<Text>()->text, "2") << "the balance on the game canvas";
}

TEST_F(PowerUpTest, TakingAPickupLeavesABurstOfItsColourThatSquashesAndGoes) {
    Take(lib.doublePowerUp);
    SceneObject* burst = world.Find("PickupBurst(Clone)");
    ASSERT_NE(burst, nullptr);
    const Vec3 violet(ColorOf(lib.doublePowerUp));
    const SceneObject* squash = burst->Child("Squash");
    EXPECT_EQ(Vec3(squash->GetComponent<MeshRenderer>()->material->color), violet);
    // Four steps of 0.02 s catch the burst in mid-squash, wider than its normal size along x and
    // flatter along y.
    Seconds(0.08, 0.02f);
    const Vec3 flat = squash->GetTransform().LocalScale();
    EXPECT_GT(flat.x, 1.0f);
    EXPECT_LT(flat.y, 1.0f);
    Seconds(0.5, 0.02f);
    EXPECT_EQ(world.Find("PickupBurst(Clone)"), nullptr) << "gone in half a second";
}

TEST_F(PowerUpTest, CoinDuringAPowerUpLeavesItRunning) {
    Take(lib.doublePowerUp);
    Seconds(3.0);
    const float fill = Fill();
    Take(lib.coin);
    EXPECT_EQ(Player().extraPts, 2);
    // Taking the coin costs one step of 0.02 s, which drains 0.02 / 15, about 0.0013 of the gauge.
    // That fits well inside the tolerance, whereas a restart from about 0.8 to 1 would not.
    EXPECT_NEAR(Fill(), fill, 0.01f);
    EXPECT_EQ(Gauge().color, ColorOf(lib.doublePowerUp));
}

TEST_F(PowerUpTest, GaugeDrainsOverFifteenSecondsThenClearsTheEffect) {
    Take(lib.invisiblePowerUp);
    EXPECT_EQ(Gauge().color, ColorOf(lib.invisiblePowerUp));
    EXPECT_EQ(Gauge().Object().GetComponent<Image>()->color, ColorOf(lib.invisiblePowerUp));
    EXPECT_NEAR(Fill(), 1.0f, 0.01f);
    ASSERT_EQ(Auras(), 1u);
    EXPECT_EQ(world.FindWithTag("PowerUp")->Parent(), world.FindWithTag("Driver"));
    EXPECT_TRUE(Invisible());

    // The waits close in on the end of the 15 s: 7.5 s leaves half the gauge, 14.9 s still has the
    // effect, and 15.1 s is past it.
    Seconds(7.5);
    EXPECT_NEAR(Fill(), 0.5f, 0.01f);
    Seconds(7.4);
    EXPECT_EQ(Auras(), 1u);
    EXPECT_TRUE(Invisible());
    Seconds(0.2);
    EXPECT_EQ(Auras(), 0u);
    EXPECT_EQ(Fill(), 0.0f);
    EXPECT_TRUE(Solid());
}

TEST_F(PowerUpTest, TheSamePowerUpAgainRestartsItsFullTime) {
    Take(lib.invisiblePowerUp);
    Seconds(5.0);
    Take(lib.invisiblePowerUp);
    EXPECT_EQ(Auras(), 1u) << "the first one's effect is gone at once";
    EXPECT_NEAR(Fill(), 1.0f, 0.01f);
    // This reaches 19.8 s after the first pickup but 14.8 s after the second, so a countdown left
    // over from the first would already have cleared the effect.
    Seconds(14.8);
    EXPECT_EQ(Auras(), 1u) << "no clean-up 15 s after the first";
    EXPECT_TRUE(Invisible());
    Seconds(0.3);
    EXPECT_EQ(Auras(), 0u) << "but 15 s after the second";
    EXPECT_TRUE(Solid());
}

TEST_F(PowerUpTest, DoubleDuringInvisibleEndsTheInvisibilityAtOnce) {
    Take(lib.invisiblePowerUp);
    Seconds(5.0);
    Take(lib.doublePowerUp);
    EXPECT_TRUE(Solid());
    EXPECT_EQ(Auras(), 0u);
    EXPECT_EQ(Player().extraPts, 2);
    EXPECT_EQ(Gauge().color, ColorOf(lib.doublePowerUp));
    // By now 19.9 s have passed since the invisibility began. Its own end, had it still been
    // pending, would fall inside this wait and could have reset the doubled points early.
    Seconds(14.9);
    EXPECT_EQ(Player().extraPts, 2) << "a fresh 15 s";
    Seconds(0.2);
    EXPECT_EQ(Player().extraPts, 1);
    EXPECT_TRUE(Solid()) << "the stopped invisibility never ran its last step";
}

TEST_F(PowerUpTest, TargetFiresHomingRocketsWhileItLasts) {
    Take(lib.targetPowerUp);
    EXPECT_EQ(Player().fixedRocketPrefab, &lib.homingRocket);
    // Calls the rocket launch directly, so the kind of rocket depends on fixedRocketPrefab alone:
    // the homing one while it is set, the plain one once it is null again.
    Player().addRocket();
    EXPECT_NE(world.Find("HomingRocket(Clone)"), nullptr);
    Seconds(15.1);
    EXPECT_EQ(Player().fixedRocketPrefab, nullptr);
    Player().addRocket();
    EXPECT_NE(world.Find("Rocket(Clone)"), nullptr);
}

/// Each name's effect, taken while "Target" runs: every timed power-up replaces it.
struct NameCase {
    const char* name;
    bool restartsGauge;
    bool invisible;
    bool homing;
    // 1 is the ordinary value and 2 means doubled points.
    int extraPts;
    float coins;
};

class PowerUpNameTest : public PowerUpTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PowerUpNameTest, EffectOfEachName) {
    const NameCase& c = GetParam();
    // The lambda keeps a reference to the case, which is fine here because the parameter outlives
    // the template and its use in this test.
    const Template named("Named", [&c](SceneObject& root) {
        auto& p = root.AddComponent<CustomizablePowerUp>();
        const auto* model = Library::Get().targetPowerUp.PrototypeComponent<CustomizablePowerUp>();
        p.powerUpName = c.name;
        p.isTakeable = true;
        // Borrowing a hull from a stock pickup gives this one the trigger without which it could
        // not be taken.
        p.externHull = model->externHull;
        p.specialPrefab = std::string(c.name) == "Invisible" ? &Library::Get().invisibleAura
                                                             : &Library::Get().homingRocket;
        // A colour made up for this test, so finding it on the gauge shows that this pickup
        // restarted it.
        p.lightColor = Vec4(0.1f, 0.2f, 0.3f, 1.0f);
    });
    Take(lib.targetPowerUp);
    Seconds(2.0);
    Take(named);
    // Both sides are booleans, so a false in the table demands that the gauge kept its old colour.
    // The same goes for the fill: after 2 s of "Target" it stands near 13 / 15, about 0.87, and
    // exceeds 0.99 only after a restart.
    EXPECT_EQ(Gauge().color == Vec4(0.1f, 0.2f, 0.3f, 1.0f), c.restartsGauge);
    EXPECT_EQ(Fill() > 0.99f, c.restartsGauge);
    EXPECT_EQ(Invisible(), c.invisible);
    EXPECT_EQ(Auras(), c.invisible ? 1u : 0u);
    EXPECT_EQ(Player().fixedRocketPrefab == &lib.homingRocket, c.homing);
    EXPECT_EQ(Player().extraPts, c.extraPts);
    EXPECT_EQ(Coins(), c.coins);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, ""), 0);
}

// "Coin" is the one row that leaves the homing rockets of the running "Target" in place without a
// restart. Names are matched by exact case: "coin" banks nothing and, like the unknown "Shield",
// still takes over the gauge and ends "Target" while adding no effect of its own.
INSTANTIATE_TEST_SUITE_P(Names, PowerUpNameTest,
                         ::testing::Values(NameCase{"Coin", false, false, true, 1, 1.0f},
                                           NameCase{"Invisible", true, true, false, 1, 0.0f},
                                           NameCase{"Target", true, false, true, 1, 0.0f},
                                           NameCase{"Double", true, false, false, 2, 0.0f},
                                           NameCase{"coin", true, false, false, 1, 0.0f},
                                           NameCase{"Shield", true, false, false, 1, 0.0f}),
                         [](const auto& param) { return std::string(param.param.name) + "Case"; });

TEST_F(PowerUpTest, PickupsWithoutAnArmedTriggerCannotBeTaken) {
    // Three ways to end up without a trigger: takeable but no outer hull, an outer hull but not
    // marked takeable, and marked takeable with nothing else filled in.
    const auto* coin = lib.coin.PrototypeComponent<CustomizablePowerUp>();
    const Template noHull("NoHull", [](SceneObject& root) {
        auto& p = root.AddComponent<CustomizablePowerUp>();
        p.powerUpName = "Coin";
        p.isTakeable = true;
        p.item = &Library::Get().doubleSymbol;
    });
    const Template notTakeable("NotTakeable", [coin](SceneObject& root) {
        auto& p = root.AddComponent<CustomizablePowerUp>();
        p.powerUpName = "Coin";
        p.externHull = coin->externHull;
    });
    const Template empty("Empty", [](SceneObject& root) {
        root.AddComponent<CustomizablePowerUp>().isTakeable = true;
    });
    for (const Template* t : {&noHull, &notTakeable, &empty}) {
        Ref<SceneObject> pickup = Take(*t);
        Frames(3);
        EXPECT_TRUE(pickup) << t->Name();
        std::vector<TakeablePowerUp*> triggers;
        pickup->GetComponentsInChildren(triggers, true);
        EXPECT_TRUE(triggers.empty()) << t->Name();
        EXPECT_NE(pickup->Child("Light"), nullptr) << t->Name() << ": the light is always made";
        // Cleared away so that the next template meets the car alone.
        world.Destroy(*pickup);
    }
    // Searched for by name, since Instance() creates the manager on demand and would defeat the
    // check.
    EXPECT_EQ(world.Find("PowerUpManager (Singleton)"), nullptr) << "nothing was taken";
    EXPECT_EQ(Coins(), 0.0f);
}

TEST_F(PowerUpTest, NoSpinAtSpeedZero) {
    const Template still("Still", [](SceneObject& root) {
        auto& p = root.AddComponent<CustomizablePowerUp>();
        p.externHull = Library::Get().coin.PrototypeComponent<CustomizablePowerUp>()->externHull;
        p.item = &Library::Get().doubleSymbol;
        // The hull's speed stays at its default while the item's is -20, so a negative speed gives
        // no spinning component either.
        p.itemRotSpeed = -20.0f;
    });
    SceneObject& pickup = Place(still, 6.0f);
    world.Frame(0.02f);
    EXPECT_EQ(pickup.Child("Extern Hull")->GetComponent<PowerUpRotation>(), nullptr);
    EXPECT_EQ(pickup.Child("Item")->GetComponent<PowerUpRotation>(), nullptr);
}

TEST_F(PowerUpTest, AMissingDriverOnlyLosesTheLook) {
    world.Destroy(*world.FindWithTag("Driver"));
    Frames(1);
    // Invisibility still changes the collider and the body when there is no driver to carry the
    // aura. Two pickups are taken, yet one warning is expected, so the message must not repeat.
    Take(lib.invisiblePowerUp);
    Take(lib.invisiblePowerUp);
    EXPECT_TRUE(Invisible());
    EXPECT_EQ(Auras(), 0u);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Warning, "\"Driver\""), 1);
}

TEST_F(PowerUpTest, OnceTheManagerIsGoneAPickupStaysUntouched) {
    // Instance() makes the manager here and it is destroyed at once. It must not be made again
    // afterwards, so the coin finds nobody to take it: it stays in the world, nothing is banked,
    // and a warning is logged.
    world.Destroy(PowerUpManager::Instance()->Object());
    Frames(1);
    Ref<SceneObject> coin = Take(lib.coin);
    Frames(2);
    EXPECT_TRUE(coin);
    EXPECT_EQ(Coins(), 0.0f);
    EXPECT_GE(world.GetLog().Count(LogLevel::Warning, "already destroyed on application quit"), 1);
}

class SpinTest : public test::WorldTest {};

TEST_F(SpinTest, TurnsAboutItsOwnZAxisAndScalesParticles) {
    SceneObject& o = world.CreateObject("Spinner");
    o.GetTransform().SetLocalRotation(AngleAxis(90, Vec3(1, 0, 0)));
    auto& spin = o.AddComponent<PowerUpRotation>();
    EXPECT_EQ(spin.rotationSpeed, 99.0f);
    spin.SetRotationSpeed(90.0f);
    Frames(60);
    // Sixty frames at 90 degrees a second make a quarter turn. The spin stands on the right of the
    // product, which applies it about the object's own z axis instead of the world's.
    const Quat expected = AngleAxis(90, Vec3(1, 0, 0)) * AngleAxis(90, Vec3(0, 0, 1));
    EXPECT_LT(Angle(o.GetTransform().Rotation(), expected), 0.5f);
    spin.SetReverse(true);
    // The same time in reverse undoes the quarter turn and leaves just the starting tilt.
    Frames(60);
    EXPECT_LT(Angle(o.GetTransform().Rotation(), AngleAxis(90, Vec3(1, 0, 0))), 0.5f)
        << "reversed, it turns back";

    SceneObject& parent = world.CreateObject("Parent");
    parent.GetTransform().SetLocalScale(Vec3(2.0f));
    SceneObject& effect = world.CreateObject("Effect", &parent);
    effect.GetTransform().SetLocalScale(Vec3(0.1f));
    auto& particles = effect.AddComponent<ParticleSystem>();
    effect.AddComponent<ScaleParticles>();
    Frames(1);
    // The size follows the length of the world scale vector: 2 times 0.1 is 0.2 on each of the
    // three axes, whose length is 0.2 times the square root of 3, about 0.346.
    EXPECT_NEAR(particles.startSize, 0.2f * std::sqrt(3.0f), 1e-5f);
}

}  // namespace
}  // namespace orbit

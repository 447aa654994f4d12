/*
 * Checks the pickups' content: what the spawner of Main offers, what the gauge shows while a
 * power-up runs, and which special templates the power-ups carry. Two of the tests read components
 * from template prototypes without making any pickup; the gauge test instantiates pickups, hands
 * them to PowerUpManager and lets game time pass. Where Main is needed, silent audio and the
 * scenes are set up before it is loaded.
 */
#include <set>

#include "content/Content.h"
#include "content/Library.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "services/CustomizablePowerUp.h"
#include "services/PowerUpManager.h"
#include "services/RadialProgress.h"
#include "tests/support/TestWorld.h"
#include "world/MeteorSpawner.h"
#include "world/Rocket.h"

namespace orbit {
namespace {

// Adds nothing to the world fixture; it gives these tests a suite name of their own.
class PickupsContentTest : public test::WorldTest {};

TEST_F(PickupsContentTest, TheSpawnerOfMainOffersTheCoinAndThreePowerUps) {
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    RegisterScenes(world);
    world.LoadSceneNow("Main");
    const auto* spawner = world.Find("MeteorSpawner")->GetComponent<MeteorSpawner>();
    // Asserted rather than expected, because the next check indexes the first element.
    ASSERT_EQ(spawner->coinsPrefab.size(), 1u);
    EXPECT_EQ(spawner->coinsPrefab[0]->PrototypeComponent<CustomizablePowerUp>()->powerUpName,
              "Coin");
    // Sets drop duplicates, so if two of three power-ups shared a symbol or a colour, the size
    // would come out as 2.
    std::set<std::string> names;
    std::set<const Template*> symbols;
    // A set needs an ordering, which a tuple of floats has, so the colour is split into its
    // components.
    std::set<std::tuple<float, float, float>> colours;
    for (const Template* t : spawner->powerUpPrefab) {
        const auto* p = t->PrototypeComponent<CustomizablePowerUp>();
        ASSERT_NE(p, nullptr) << t->Name();
        names.insert(p->powerUpName);
        symbols.insert(p->item);
        colours.insert({p->lightColor.x, p->lightColor.y, p->lightColor.z});
        EXPECT_TRUE(p->isTakeable);
        ASSERT_NE(p->externHull, nullptr);
        const auto* trigger = p->externHull->PrototypeComponent<SphereCollider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->IsTrigger());
        EXPECT_NE(p->pickUpSound, nullptr);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Invisible", "Target", "Double"}));
    EXPECT_EQ(symbols.size(), 3u) << "each its own symbol";
    EXPECT_EQ(colours.size(), 3u) << "each its own colour";

    // A gauge on the game canvas, idle and empty.
    Frames(1);
    ASSERT_TRUE(RadialProgress::instance());
    // The timings in the gauge test rest on these 15 seconds.
    EXPECT_EQ(RadialProgress::instance()->duration, 15.0f);
}

TEST_F(PickupsContentTest, TheGaugeNamesTheRunningPowerUpWithItsSymbolUntilItEnds) {
    world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
    RegisterScenes(world);
    world.LoadSceneNow("Main");
    // Switched off so that the spawner adds no pickups of its own beside those made below.
    world.Find("MeteorSpawner")->SetActive(false);
    Frames(1);
    EXPECT_EQ(world.Find("PowerUpName"), nullptr) << "nothing runs yet";
    const Library& lib = Library::Get();
    for (const auto& [t, name] : {std::pair{&lib.doublePowerUp, "Double points"},
                                  std::pair{&lib.targetPowerUp, "Homing rockets"}}) {
        // The pickup goes straight to the manager, so nothing has to run into it for the power-up
        // to start.
        SceneObject& pickup = world.Instantiate(*t, Vec3(0, 30, 0), Identity());
        PowerUpManager::Instance()->Add(*pickup.GetComponent<CustomizablePowerUp>());
        Frames(1);
        ASSERT_NE(world.Find("PowerUpName"), nullptr);
        EXPECT_EQ(world.Find("PowerUpName")->GetComponent<Text>()->text, name);
        const auto* symbol = world.Find("Symbol")->GetComponent<RawImage>();
        EXPECT_EQ(symbol->texture, pickup.GetComponent<CustomizablePowerUp>()->gaugeSymbol);
        // Without this check, two null textures would pass the comparison above.
        EXPECT_NE(symbol->texture, nullptr);
        // Short of the gauge's 15 seconds, so the second power-up is added while the first still
        // runs.
        Seconds(10.0);
    }
    // The second restarted the clock: it shows for its full time, then both hide.
    EXPECT_NE(world.Find("PowerUpName"), nullptr);
    // By now 20 seconds have passed since the first pickup but 10 since the second, so a name
    // still showing proves the restart. Another 5.5 make 15.5, just past the duration.
    Seconds(5.5);
    EXPECT_EQ(world.Find("PowerUpName"), nullptr);
    EXPECT_EQ(world.Find("Symbol"), nullptr);
}

TEST_F(PickupsContentTest, SpecialTemplatesAreTheAuraAndTheHomingRocket) {
    const Library& lib = Library::Get();
    const auto* invisible = lib.invisiblePowerUp.PrototypeComponent<CustomizablePowerUp>();
    ASSERT_NE(invisible->specialPrefab, nullptr);
    // The aura carries the tag that the gauge's clean-up goes by, which the pickups checked below
    // must not have.
    EXPECT_EQ(invisible->specialPrefab->Prototype().Tag(), "PowerUp");
    const auto* target = lib.targetPowerUp.PrototypeComponent<CustomizablePowerUp>();
    ASSERT_NE(target->specialPrefab, nullptr);
    EXPECT_TRUE(target->specialPrefab->PrototypeComponent<Rocket>()->isTrageted);
    // The pickups themselves carry no "PowerUp" tag: the gauge's clean-up leaves them alone.
    for (const Template* t :
         {&lib.coin, &lib.invisiblePowerUp, &lib.targetPowerUp, &lib.doublePowerUp})
        EXPECT_NE(t->Prototype().Tag(), "PowerUp") << t->Name();
}

}  // namespace
}  // namespace orbit

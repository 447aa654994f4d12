/*
 * Checks that a stored planet, vehicle and fitted part show in the scenes built from them, that a
 * garage purchase reaches the next run, and that the game binary stores or rejects a planet
 * option. The fixture's tests write keys to the world's store, load a scene and step frames before
 * looking objects up by name. The process tests run the binary on a temporary data folder, where
 * one run's saved state is the next one's input.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "bot/Bot.h"
#include "content/Content.h"
#include "core/PlayerController.h"
#include "platform/audio/AudioSystem.h"
#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

using test::RunGameBinary;
using test::TempDir;

class ChosenPlanetTest : public test::WorldTest {
protected:
    ChosenPlanetTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        RegisterScenes(world);
    }
    /// The vehicle copy under the player's "Car" (or the menu's), and the roof fitted to it.
    std::string VehicleAndRoof() {
        SceneObject* holder = world.Find("Car");
        if (!holder || holder->ChildCount() == 0)
            return "";
        const SceneObject* vehicle = holder->Child(size_t{0});
        // The vehicle's first child must have a "Roof" child, even when nothing is fitted: an
        // empty roof gives "none", and the empty string is kept for a missing holder or vehicle.
        const SceneObject* roof = vehicle->Child(size_t{0})->Child("Roof");
        return vehicle->Name() + " / " +
               (roof->ChildCount() ? roof->Child(size_t{0})->Name() : std::string("none"));
    }
};

TEST_F(ChosenPlanetTest, TheRunAndTheMenuShowTheChosenPlanetAndTheOutfittedVehicle) {
    KeyValueStore& store = world.Store();
    store.SetInt("Planet", 1);
    store.SetInt("Vehicle", 2);
    // The 2 in Roof_item_2 is the part's and the 2 in Roof_2 the vehicle's: part 2 is marked as
    // owned, then fitted to vehicle 2.
    store.SetInt("Roof_item_2", 1);
    store.SetInt("Roof_2", 2);
    for (const char* scene : {"Main", "Menu 1"}) {
        SCOPED_TRACE(scene);
        world.LoadSceneNow(scene);
        world.Frame(0.02f);
        EXPECT_NE(world.Find("Dunes(Clone)"), nullptr);
        // Exactly one on the second pass too, so the first scene's planet has not stayed beside
        // the new one.
        EXPECT_EQ(world.FindAllWithTag("Planet").size(), 1u);
        EXPECT_EQ(VehicleAndRoof(), "Hauler(Clone) / Roof Rack(Clone)");
    }
    // The planet's turning rate reached the player of the run.
    world.LoadSceneNow("Main");
    world.Frame(0.02f);
    EXPECT_EQ(PlayerController::instance->rotationSpeed, 55.0f);
}

TEST_F(ChosenPlanetTest, CoinsFromRunsBuyAPartThatTheNextRunShows) {
    KeyValueStore& store = world.Store();
    store.SetFloat("Coin", 20.0f);  // a few runs' coins
    world.LoadSceneNow("Garage");
    Bot bot;
    // 900 frames of 1/60 s give the bot 15 seconds in the garage.
    for (int i = 0; i < 900; ++i) {
        bot.Drive(world);
        world.Frame(1.0f / 60);
    }
    // The first vehicle is the player's from the start; its free parts are taken, and the one
    // part the coins pay for.
    EXPECT_EQ(store.GetInt("Headlight_item_2"), 1);
    EXPECT_EQ(store.GetInt("Headlight_0"), 2);
    // 20 coins less the 5 left: 15 went on the one part that is not free.
    EXPECT_EQ(store.GetFloat("Coin"), 5.0f);
    world.LoadSceneNow("Main");
    world.Frame(0.02f);
    const SceneObject* lamp = world.Find("Car")->Child(size_t{0})->FindDescendant("Headlight");
    ASSERT_NE(lamp, nullptr);
    ASSERT_EQ(lamp->ChildCount(), 1u);
    EXPECT_EQ(lamp->Child(size_t{0})->Name(), "Twin Beams(Clone)");
}

TEST(ChosenPlanetRunTest, ThePlanetOptionChoosesAndStoresThePlanet) {
    TempDir data;
    const auto r =
        RunGameBinary({"--headless", "--frames", "30", "--planet", "2", "--data-dir", data.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.LastLine().find("\"planet\":2,\"planet_name\":\"Frostbite\""), std::string::npos)
        << r.LastLine();
    // Without --planet, the 2 can only come from what the first run saved in this folder.
    const auto again = RunGameBinary({"--headless", "--frames", "1", "--data-dir", data.Path()});
    EXPECT_NE(again.LastLine().find("\"planet\":2"), std::string::npos) << again.LastLine();

    // 9 is a whole number but no planet, "one" is not a number at all; both must end with exit
    // code 2 and their own message.
    for (auto [value, message] : {std::pair{"9", "--planet 9 is not a planet"},
                                  std::pair{"one", "--planet needs a whole number"}}) {
        const auto bad = RunGameBinary(
            {"--headless", "--frames", "1", "--planet", value, "--data-dir", data.Path()});
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_NE(bad.err.find(message), std::string::npos) << bad.err;
    }
}

TEST(ChosenPlanetRunTest, TheGarageScreenshotIsTaken) {
    TempDir data;
    const std::string shot = data.Path() + "/garage.png";
    const auto r = RunGameBinary({"--headless", "--scene", "Garage", "--frames", "10",
                                  "--screenshot", shot, "--data-dir", data.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.LastLine().find("\"scene\":\"Garage\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
}  // namespace orbit

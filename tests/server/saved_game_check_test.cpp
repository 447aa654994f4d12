/*
 * Passes lists of stored entries to ImplausibleSavedGame and reads its answer: an empty string
 * means accepted, other text means refused. The first test builds a store from the key names and
 * key functions the game uses, and wants it accepted entry by entry and as a whole. The second
 * wants each of its bad entries refused when it is the only one in the store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/GhostChoice.h"
#include "meta/StoredKeys.h"
#include "platform/ui/HorizontalSelector.h"
#include "platform/ui/RadialDial.h"
#include "replay/SavedGameCheck.h"

namespace orbit {
namespace {

// The flag after the key tells which value counts: false for the integer, true for the float. The
// other value is left at zero.
StoredEntry Int(std::string key, int32_t value) {
    return {std::move(key), false, value, 0.0f};
}
StoredEntry Float(std::string key, float value) {
    return {std::move(key), true, 0, value};
}

// Every key the game writes, as its own writers name it, at the edges of what play can give: a
// real player's saved game is never refused.
TEST(SavedGameCheckTest, EveryKeyTheGameWritesIsAcceptedAtItsEdges) {
    // Keys come from the shared constants and functions instead of typed text, so a renamed key
    // reaches the check under its new name.
    const std::vector<StoredEntry> store = {
        Int(std::string(keys::kBar), 5),
        Float(std::string(keys::kHighScore), 123456.0f),
        Float(std::string(keys::kCoin), 0.0f),
        Int(std::string(keys::kPlanet), 3),
        Int(std::string(keys::kLockedPlanet), 1),
        Int(std::string(keys::kVehicle), 12),
        Int(std::string(keys::kAudio), 0),
        Int(std::string(keys::kVibration), 1),
        Int(std::string(keys::kTextSize), 2),
        Int(std::string(keys::kHintsFollowed), 2),
        Int(std::string(keys::kReduceMotion), 1),
        Int(std::string(kGhostKey), 2),
        Int(std::string(keys::kKeySteerLeft), -1),
        Int(std::string(keys::kKeySteerRight), 40),
        Int(std::string(keys::kKeyFire), 0),
        Int(std::string(keys::kKeyPause), 7),
        Int(std::string(keys::kDailyDate), 20261225),
        Int(std::string(keys::kDailySeed), 2147483647),
        Int(std::string(keys::kDailyPlanet), 0),
        Int(keys::TimeBar(1), 0),
        Int(keys::TimeBar(5), 1'800'000'000),
        Int(keys::VehicleItem(12), 1),
        Int(keys::WeaponItem(3), 1),
        Int(keys::HeadlightItem(4), 1),
        Int(keys::RoofItem(5), 1),
        Int(keys::BullbarItem(6), 1),
        Int(keys::TireItem(7), 1),
        Int(keys::Weapon(12), 3),
        Int(keys::Headlight(12), 4),
        Int(keys::Roof(12), 5),
        Int(keys::Bullbar(12), 6),
        Int(keys::Tire(12), 7),
        Int(keys::SelectorValue(keys::kControlsSaveName), 2),
        Int(HorizontalSelector::Key("Controls"), 1),
        Float(keys::Radial(1.0f), -135.5f),
        Float(RadialDial::Key(1), 270.0f),
    };
    // Alone first, so that a refusal points at its key; then together, as entries that pass singly
    // must also pass side by side.
    for (const StoredEntry& e : store)
        EXPECT_EQ(ImplausibleSavedGame({e}), "") << e.key;
    EXPECT_EQ(ImplausibleSavedGame(store), "");
}

TEST(SavedGameCheckTest, UnknownKeysWrongTypesAndValuesOutOfRangeAreRefused) {
    // Several cases lie one step past a value accepted above: bar 6 after 5, text size 3 after 2,
    // ghost 3 after 2, vehicle item 2 after 1. The bar as 5.0f has an accepted number but the
    // wrong type, so the type is checked as well as the range.
    const std::vector<StoredEntry> bad = {
        Int("ServerUrl", 1),
        Int("Cheat", 1),
        Float(std::string(keys::kBar), 5.0f),
        Int(std::string(keys::kBar), 6),
        Float(std::string(keys::kCoin), -1.0f),
        Float(std::string(keys::kHighScore), 1e13f),
        Int(std::string(keys::kTextSize), 3),
        Int(std::string(kGhostKey), 3),
        Int(keys::VehicleItem(12), 2),
        Int(std::string(keys::kDailySeed), 0),
        Int(std::string(keys::kDailyDate), 99999999),
    };
    // Each entry gets a store of its own, so one refusal cannot hide another entry that slipped
    // through.
    for (const StoredEntry& e : bad)
        EXPECT_NE(ImplausibleSavedGame({e}), "") << e.key;
}

}  // namespace
}  // namespace orbit

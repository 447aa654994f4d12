#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// Every key of the persistent store that the game reads or writes, formed in one place.
namespace orbit::keys {

inline constexpr std::string_view kBar = "Bar";
inline constexpr std::string_view kHighScore = "HighScore";
inline constexpr std::string_view kCoin = "Coin";
inline constexpr std::string_view kPlanet = "Planet";
inline constexpr std::string_view kLockedPlanet = "Locked_Planet";
inline constexpr std::string_view kVehicle = "Vehicle";
inline constexpr std::string_view kAudio = "Audio";
inline constexpr std::string_view kVibration = "Vibration";

/// 1: no camera shake; absent or 0: the camera shakes on crashes and explosions near the player.
inline constexpr std::string_view kReduceMotion = "Reduce motion";
/// The player's text size: 0 small, 1 normal, 2 large; absent: normal.
inline constexpr std::string_view kTextSize = "TextSize";
/// The player's language, by its index in the game's list (0 English, 1 German, 2 French,
/// 3 Spanish, 4 Brazilian Portuguese, 5 Italian, 6 Polish, 7 Russian); absent or -1: the device's.
inline constexpr std::string_view kLanguage = "Language";
/// Runs in which the player followed the controls hint (steered and fired); the hint shows while
/// this is below 2. Absent: 0.
inline constexpr std::string_view kHintsFollowed = "HintsFollowed";
/// The key bound to an action, by its number in the game's key list; absent or -1: the action's
/// default keys.
inline constexpr std::string_view kKeySteerLeft = "KeySteerLeft";
inline constexpr std::string_view kKeySteerRight = "KeySteerRight";
inline constexpr std::string_view kKeyFire = "KeyFire";
inline constexpr std::string_view kKeyPause = "KeyPause";

/// The day's challenge as the server told it, kept so that the day plays offline: its date as the
/// number YYYYMMDD, its seed and its planet. Absent: none fetched yet.
inline constexpr std::string_view kDailyDate = "DailyDate";
inline constexpr std::string_view kDailySeed = "DailySeed";
inline constexpr std::string_view kDailyPlanet = "DailyPlanet";

/// Energy bar slot 1..5: 0 when full, else the Unix time it was spent.
std::string TimeBar(int slot);

/// Ownership of a vehicle or part, by item id: 1 when owned.
std::string VehicleItem(int itemId);
std::string WeaponItem(int itemId);
std::string HeadlightItem(int itemId);
std::string RoofItem(int itemId);
std::string BullbarItem(int itemId);
std::string TireItem(int itemId);

/// The part fitted to a vehicle, by vehicle id: the part's item id.
std::string Weapon(int vehicleId);
std::string Headlight(int vehicleId);
std::string Roof(int vehicleId);
std::string Bullbar(int vehicleId);
std::string Tire(int vehicleId);

/// The key a horizontal selector of the user-interface kit saves under: its save name followed by
/// "HSelectorValue". The control-scheme selector's save name is "Controls".
std::string SelectorValue(std::string_view saveName);
inline constexpr std::string_view kControlsSaveName = "Controls";
inline constexpr std::string_view kControlsHSelectorValue = "ControlsHSelectorValue";

/// The key of a radial dial: its id in plain decimal (1.0 is "1") followed by "Radial".
std::string Radial(float dialId);

}  // namespace orbit::keys

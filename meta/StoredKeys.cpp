/*
 * Builds the store keys that end in a number or start with a given name. The prefix alone tells
 * ownership from fitting: TireItem(3) gives "Tire_item_3", while Tire(3) gives "Tire_3". Changing
 * a prefix or the number's form leaves values saved under the old key unread.
 */
#include "meta/StoredKeys.h"

#include <charconv>

namespace orbit::keys {

namespace {
std::string Numbered(std::string_view prefix, int n) {
    std::string key(prefix);
    key += std::to_string(n);
    return key;
}
}  // namespace

std::string TimeBar(int slot) {
    return Numbered("TimeBar-", slot);
}

std::string VehicleItem(int itemId) {
    return Numbered("Vehicle_item_", itemId);
}
std::string WeaponItem(int itemId) {
    return Numbered("Weapon_item_", itemId);
}
std::string HeadlightItem(int itemId) {
    return Numbered("Headlight_item_", itemId);
}
std::string RoofItem(int itemId) {
    return Numbered("Roof_item_", itemId);
}
std::string BullbarItem(int itemId) {
    return Numbered("Bullbar_item_", itemId);
}
std::string TireItem(int itemId) {
    return Numbered("Tire_item_", itemId);
}

std::string Weapon(int vehicleId) {
    return Numbered("Weapon_", vehicleId);
}
std::string Headlight(int vehicleId) {
    return Numbered("Headlight_", vehicleId);
}
std::string Roof(int vehicleId) {
    return Numbered("Roof_", vehicleId);
}
std::string Bullbar(int vehicleId) {
    return Numbered("Bullbar_", vehicleId);
}
std::string Tire(int vehicleId) {
    return Numbered("Tire_", vehicleId);
}

// For "Controls" this must equal kControlsHSelectorValue, which spells out the same key as a
// constant.
std::string SelectorValue(std::string_view saveName) {
    return std::string(saveName) + "HSelectorValue";
}

std::string Radial(float dialId) {
    // Shortest round-trip form: 1.0 prints as "1", 2.5 as "2.5".
    char buf[32];
    // 32 characters hold any float in this form, so the error code needs no check. No terminator
    // is written, so the string is cut at res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, dialId);
    return std::string(buf, res.ptr) + "Radial";
}

}  // namespace orbit::keys

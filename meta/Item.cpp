/*
 * Maps each kind of shop item to its stored keys and derives an item's owned and in-use flags from
 * them. Ownership keys take the item's id, equipment keys the vehicle's, so what is fitted is
 * recorded per vehicle. The flags are a snapshot: after the store changes, checkAquisition must
 * run again.
 */
#include "meta/Item.h"

#include "meta/StoredKeys.h"

namespace orbit {

namespace item {

std::string OwnershipKey(int32_t type, int32_t itemId) {
    switch (type) {
        case kVehicle:
            return keys::VehicleItem(itemId);
        case kWeapon:
            return keys::WeaponItem(itemId);
        case kHeadlight:
            return keys::HeadlightItem(itemId);
        case kRoof:
            return keys::RoofItem(itemId);
        case kBullbar:
            return keys::BullbarItem(itemId);
        case kTire:
            return keys::TireItem(itemId);
        default:
            assert(false && "no ownership key for this kind");
            return {};
    }
}

// Vehicles have no case here, as the one in use is stored under keys::kVehicle itself.
std::string EquipmentKey(int32_t type, int32_t vehicleId) {
    switch (type) {
        case kWeapon:
            return keys::Weapon(vehicleId);
        case kHeadlight:
            return keys::Headlight(vehicleId);
        case kRoof:
            return keys::Roof(vehicleId);
        case kBullbar:
            return keys::Bullbar(vehicleId);
        case kTire:
            return keys::Tire(vehicleId);
        default:
            assert(false && "no equipment key for this kind");
            return {};
    }
}

}  // namespace item

void Item::checkAquisition() {
    const KeyValueStore& store = GetWorld().Store();
    // Read before the flags, because the equipment key of a part depends on the chosen vehicle.
    car_id = store.GetInt(keys::kVehicle, 0);
    if (type < item::kVehicle || type > item::kTire)
        return;
    // The vehicle a new player starts with (the default of "Vehicle") is theirs from the start.
    is_acquired =
        store.GetInt(item::OwnershipKey(type, id), 0) == 1 || (type == item::kVehicle && id == 0);
    if (type == item::kVehicle)
        is_used = id == store.GetInt(keys::kVehicle, 0);
    else
        is_used = id == store.GetInt(item::EquipmentKey(type, car_id), 0);
}

}  // namespace orbit

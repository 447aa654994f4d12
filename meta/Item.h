#pragma once

#include <cstdint>
#include <string>

#include "platform/loop/World.h"

namespace orbit {

/// Kind codes of `Item::type`.
namespace item {
inline constexpr int32_t kVehicle = 0;
inline constexpr int32_t kWeapon = 1;
inline constexpr int32_t kHeadlight = 2;
inline constexpr int32_t kRoof = 3;
inline constexpr int32_t kBullbar = 4;
inline constexpr int32_t kTire = 5;

/// The stored key that says an item of kind `type` is owned (1) or not.
std::string OwnershipKey(int32_t type, int32_t itemId);
/// The stored key of the part of kind `type` (1 to 5) fitted to a vehicle.
std::string EquipmentKey(int32_t type, int32_t vehicleId);
}  // namespace item

/// The shop record on every vehicle and part template: its price, kind and id, and whether the
/// store says it is owned and in use.
class Item : public Behaviour {
public:
    float price = 0.0f;
    bool is_acquired = false;
    bool is_used = false;
    int32_t type = 0;
    int32_t id = 0;

private:
    int32_t car_id = 0;

public:
    void OnCreate() override { checkAquisition(); }

    /// Recomputes the flags from the store; a kind code outside 0..5 keeps them as they are.
    void checkAquisition();
};

}  // namespace orbit

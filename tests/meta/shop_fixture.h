#pragma once

#include <deque>
#include <string>
#include <vector>

#include "meta/Catalogue.h"
#include "meta/Item.h"
#include "meta/Vehicle.h"
#include "tests/support/TestWorld.h"

namespace orbit::test {

/// Small vehicle and part templates with known ids and prices, and helpers to look at what is
/// fitted. Ids are out of order on purpose: the tire set with id 0 is the second of its list.
class ShopTest : public WorldTest {
protected:
    ShopTest() {
        weaponsL = {&Part("WeaponA", item::kWeapon, 0, 10), &Part("WeaponB", item::kWeapon, 5, 50)};
        weaponsR = {&Part("WeaponAR", item::kWeapon, 0, 10),
                    &Part("WeaponBR", item::kWeapon, 5, 50)};
        headlights = {&Part("LampA", item::kHeadlight, 0, 0),
                      &Part("LampB", item::kHeadlight, 3, 30)};
        roofs = {&Part("RoofA", item::kRoof, 0, 0), &Part("RoofB", item::kRoof, 7, 70)};
        bullbars = {&Part("BarA", item::kBullbar, 0, 0), &Part("BarB", item::kBullbar, 2, 20)};
        tiresL = {&Part("TireX", item::kTire, 4, 40), &Part("TireO", item::kTire, 0, 0)};
        tiresR = {&Part("TireXR", item::kTire, 4, 40), &Part("TireOR", item::kTire, 0, 0)};
        for (int v = 0; v < 3; ++v)
            vehicles.push_back(&VehicleTemplate("Rig" + std::to_string(v), v, 100.0f * v));
    }

    const Template& Part(std::string name, int32_t type, int32_t id, float price) {
        return templates.emplace_back(name, [type, id, price](SceneObject& root) {
            auto& item = root.AddComponent<Item>();
            item.type = type;
            item.id = id;
            item.price = price;
        });
    }

    /// A vehicle whose template carries a stock weapon under "WeaponL".
    const Template& VehicleTemplate(std::string name, int32_t id, float price) {
        return templates.emplace_back(name, [this, id, price](SceneObject& root) {
            root.SetTag("Vehicle");
            auto& item = root.AddComponent<Item>();
            item.id = id;
            item.price = price;
            auto& v = root.AddComponent<Vehicle>();
            v.id = id;
            v.weaponsLeft = weaponsL;
            v.weaponsRight = weaponsR;
            v.headlights = headlights;
            v.roofs = roofs;
            v.bullbars = bullbars;
            v.tiresLeft = tiresL;
            v.tiresRight = tiresR;
            SceneObject& frame = root.AddChild("Frame");
            for (std::string_view mount : kMountNames)
                frame.AddChild(std::string(mount));
            frame.Child("WeaponL")->AddChild("Stock");
        });
    }

    /// The names of the children of `mount` that are not being destroyed.
    static std::vector<std::string> Fitted(const SceneObject& vehicle, const char* mount) {
        std::vector<std::string> names;
        for (const SceneObject* c : vehicle.Child(size_t{0})->Child(mount)->Children())
            if (!c->IsDestroyed())
                names.push_back(c->Name());
        return names;
    }

    KeyValueStore& Store() { return world.Store(); }

    std::deque<Template> templates;
    std::vector<const Template*> weaponsL, weaponsR, headlights, roofs, bullbars, tiresL, tiresR;
    std::vector<const Template*> vehicles;
};

}  // namespace orbit::test

/*
 * Fits parts to copies of the fixture's vehicles and checks three things together: the copies
 * under each mount, the keys written to the store and the flags on the returned item. Ownership is
 * stored by part type and part id, as in "Roof_item_7", and equipment by part type and vehicle id,
 * as in "Roof_1". A vehicle fits its stored parts during its first frame, so tests that need them
 * write the store before making the copy.
 */
#include "meta/Item.h"
#include "meta/StoredKeys.h"
#include "meta/Vehicle.h"
#include "tests/meta/shop_fixture.h"

namespace orbit {
namespace {

// Vehicle 1 is the default copy, so its equipment keys end in "_1". That keeps them apart from the
// keys of vehicle 0, which is the one in use when no vehicle is stored.
class VehiclePartsTest : public test::ShopTest {
protected:
    /// A copy of vehicle `v` whose stored parts have been fitted (its first frame has run).
    SceneObject& Copy(int v = 1) {
        SceneObject& o = world.Instantiate(*vehicles[static_cast<size_t>(v)], Vec3(0), Identity());
        world.Frame(0.02f);
        return o;
    }
    /// An item of `type` and `id` made on its own, its flags checked on creation.
    Item& Lone(int32_t type, int32_t id) {
        SceneObject& o = world.CreateObject("Lone");
        auto& item = o.AddComponent<Item>();
        // Type and id are set before the check, which needs them to find the stored values for
        // this item.
        item.type = type;
        item.id = id;
        item.checkAquisition();
        return item;
    }
};

TEST_F(VehiclePartsTest, EachFittingBuildsItsCopiesRecordsItsKeysAndReturnsItsItem) {
    struct Case {
        int32_t type;
        int32_t id;
        std::vector<std::pair<const char*, const char*>> copies;  // mount, template
        const char* returnedMount;
        const char* ownership;
        const char* equipment;
    };
    // Tires and weapons come in left and right templates that share an id, so one fitting fills
    // several mounts. The item returned is the one on `returnedMount`: the front left tire, or the
    // left weapon.
    const Case cases[] = {
        {item::kTire,
         4,
         {{"TireBL", "TireX"}, {"TireBR", "TireXR"}, {"TireFL", "TireX"}, {"TireFR", "TireXR"}},
         "TireFL",
         "Tire_item_4",
         "Tire_1"},
        {item::kWeapon,
         5,
         {{"WeaponL", "WeaponB"}, {"WeaponR", "WeaponBR"}},
         "WeaponL",
         "Weapon_item_5",
         "Weapon_1"},
        {item::kHeadlight,
         3,
         {{"Headlight", "LampB"}},
         "Headlight",
         "Headlight_item_3",
         "Headlight_1"},
        {item::kRoof, 7, {{"Roof", "RoofB"}}, "Roof", "Roof_item_7", "Roof_1"},
        {item::kBullbar, 2, {{"BullBar", "BarB"}}, "BullBar", "Bullbar_item_2", "Bullbar_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ownership);
        // The car is new for each case but the store is not: parts recorded by earlier cases are
        // fitted to it as well. This does no harm, as each case checks a different part type.
        SceneObject& car = Copy();
        Vehicle& v = *car.GetComponent<Vehicle>();
        // The first flag records ownership and the second records the part as this vehicle's
        // equipment; here both are on, so both keys are expected.
        Item* item = v.Fit(c.type, c.id, true, true);
        ASSERT_NE(item, nullptr);
        for (const auto& [mount, name] : c.copies)
            EXPECT_EQ(Fitted(car, mount), std::vector<std::string>{std::string(name) + "(Clone)"})
                << mount;
        EXPECT_EQ(item->Object().Parent()->Name(), c.returnedMount);
        EXPECT_EQ(item->id, c.id);
        EXPECT_EQ(Store().GetInt(c.ownership), 1);
        EXPECT_EQ(Store().GetInt(c.equipment, -1), c.id);
        EXPECT_TRUE(item->is_acquired);
        EXPECT_TRUE(item->is_used);
        world.Destroy(car);
        // The frame lets the destruction finish before the next case makes its car.
        world.Frame(0.02f);
    }
}

TEST_F(VehiclePartsTest, TheFlagsSayWhatIsRecorded) {
    SceneObject& car = Copy();
    Vehicle& v = *car.GetComponent<Vehicle>();

    // An owned weapon shown while browsing: nothing written, in use only by its own check.
    Store().SetInt("Weapon_item_5", 1);
    // With no vehicle stored, the in-use check looks at vehicle 0, whose weapon reads as 0. That
    // is not 5, so the item is owned but not in use.
    Item* shown = v.addWeapon(5, false, false);
    EXPECT_TRUE(shown->is_acquired);
    EXPECT_FALSE(shown->is_used);
    EXPECT_FALSE(Store().HasKey("Weapon_1"));

    // A purchase records ownership only.
    Item* bought = v.addRoof(7, true, false);
    EXPECT_TRUE(bought->is_acquired);
    EXPECT_EQ(Store().GetInt("Roof_item_7"), 1);
    EXPECT_FALSE(Store().HasKey("Roof_1"));

    // Fitting what is not owned shows it and writes nothing.
    Item* unowned = v.addBullbar(2, false, true);
    // The part is still built on its mount, so a shopper can see it before paying.
    EXPECT_EQ(Fitted(car, "BullBar"), std::vector<std::string>{"BarB(Clone)"});
    EXPECT_FALSE(unowned->is_acquired);
    EXPECT_FALSE(Store().HasKey("Bullbar_1"));
    EXPECT_FALSE(Store().HasKey("Bullbar_item_2"));
}

TEST_F(VehiclePartsTest, AnIdNoTemplateCarriesFitsTheFirstOfTheList) {
    SceneObject& car = Copy();
    Vehicle& v = *car.GetComponent<Vehicle>();
    // Ownership of tire 4 is stored first, because equipment is written only for an owned part,
    // and the key is what shows which id was recorded.
    Store().SetInt("Tire_item_4", 1);
    Item* tire = v.addTire(99, false, true);
    EXPECT_EQ(Fitted(car, "TireFR"), std::vector<std::string>{"TireXR(Clone)"});
    // The fallback goes by position: the first tire in the list has id 4, although one with id 0
    // exists. The id recorded is that of the part fitted, 4, and not the 99 asked for.
    EXPECT_EQ(tire->id, 4);
    EXPECT_EQ(Store().GetInt("Tire_1"), 4);
}

TEST_F(VehiclePartsTest, AFreshVehicleKeepsItsStockAndGetsTheTireSetWithIdZero) {
    SceneObject& car = Copy();
    // No weapon is stored for this vehicle, so the template's own weapon is left on its mount.
    EXPECT_EQ(Fitted(car, "WeaponL"), std::vector<std::string>{"Stock"});
    EXPECT_TRUE(Fitted(car, "Roof").empty());
    // The default tire set is looked up by its id: id 0 is second in the list, so taking the first
    // entry would give TireX instead.
    for (const char* mount : {"TireBL", "TireFL"})
        EXPECT_EQ(Fitted(car, mount), std::vector<std::string>{"TireO(Clone)"});
    for (const char* mount : {"TireBR", "TireFR"})
        EXPECT_EQ(Fitted(car, mount), std::vector<std::string>{"TireOR(Clone)"});
    // Nothing is owned, so nothing was written.
    EXPECT_FALSE(Store().HasKey("Tire_1"));
}

TEST_F(VehiclePartsTest, StoredPartsAreFittedBeforeTheFirstFrame) {
    Store().SetInt("Weapon_1", 5);
    Store().SetInt("Weapon_item_5", 1);
    Store().SetInt("Roof_1", 7);  // not owned: shown, nothing written
    // A stored -1 fits nothing, so the mount is expected to stay empty.
    Store().SetInt("Headlight_1", -1);
    Store().SetInt("Tire_1", 4);
    SceneObject& car = Copy();
    EXPECT_EQ(Fitted(car, "WeaponL"), std::vector<std::string>{"WeaponB(Clone)"});
    EXPECT_EQ(Fitted(car, "WeaponR"), std::vector<std::string>{"WeaponBR(Clone)"});
    EXPECT_EQ(Fitted(car, "Roof"), std::vector<std::string>{"RoofB(Clone)"});
    EXPECT_TRUE(Fitted(car, "Headlight").empty());
    EXPECT_EQ(Fitted(car, "TireFL"), std::vector<std::string>{"TireX(Clone)"});
    EXPECT_FALSE(Store().HasKey("Roof_item_7"));
    // Another vehicle's keys are its own.
    SceneObject& other = Copy(2);
    // Vehicle 2 reads keys ending in "_2", which are not set, so it keeps its stock weapon while
    // vehicle 1 carries WeaponB.
    EXPECT_EQ(Fitted(other, "WeaponL"), std::vector<std::string>{"Stock"});
}

TEST_F(VehiclePartsTest, OwnershipAndUseFollowTheStore) {
    // For an item that is itself a vehicle, being in use means that its id equals the stored
    // vehicle.
    Store().SetInt("Vehicle", 2);
    EXPECT_TRUE(Lone(item::kVehicle, 2).is_used);
    EXPECT_FALSE(Lone(item::kVehicle, 1).is_used);

    Store().SetInt("Roof_item_7", 2);  // only 1 means owned
    EXPECT_FALSE(Lone(item::kRoof, 7).is_acquired);
    Store().SetInt("Roof_item_7", 1);
    EXPECT_TRUE(Lone(item::kRoof, 7).is_acquired);

    // The in-use test of a part reads the stored vehicle's key; nothing stored reads 0.
    EXPECT_TRUE(Lone(item::kHeadlight, 0).is_used);
    // Vehicle 2 is the stored one, so its headlight 3 is in use. The 0 stored for vehicle 1 is a
    // decoy: reading that key instead would swap the two results.
    Store().SetInt("Headlight_2", 3);
    Store().SetInt("Headlight_1", 0);
    EXPECT_TRUE(Lone(item::kHeadlight, 3).is_used);
    EXPECT_FALSE(Lone(item::kHeadlight, 0).is_used);

    SceneObject& o = world.CreateObject("Odd");
    auto& odd = o.AddComponent<Item>();
    odd.type = 7;
    // Set beforehand so that the test can see the check leave this flag alone for such a type,
    // rather than compute it from the store.
    odd.is_acquired = true;
    odd.checkAquisition();
    EXPECT_TRUE(odd.is_acquired);
    EXPECT_FALSE(odd.is_used);
}

}  // namespace
}  // namespace orbit

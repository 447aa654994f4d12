/*
 * Fits parts to a vehicle from one table, kFittings, whose rows say which mounts, template lists
 * and copies each kind of part uses. The add calls and OnFirstFrame all go through Fit, which
 * clears the kind's mounts, picks a template by item id, places its copies and, if asked, stores
 * ownership and fitting. A new kind of part needs a row here and a wider range in Row.
 */
#include "meta/Vehicle.h"

#include "meta/Item.h"
#include "meta/StoredKeys.h"

namespace orbit {

namespace {
Ref<Item> HandleOf(Item* item) {
    return item ? item->Object().HandleTo(item) : Ref<Item>();
}
}  // namespace

// A copy is a pair {list, mount}. In the tire row {1, 3} puts a tiresRight template on mounts[3],
// TireFR, and the last number, 3, returns the fourth copy, {0, 2}: a tiresLeft template on TireFL.
// The counts must match the entries filled in, and a row whose second list is null may only use
// list 0.
const std::array<Vehicle::Fitting, 5> Vehicle::kFittings = {{
    {item::kWeapon,
     {{{"WeaponL", &Vehicle::weaponLeft}, {"WeaponR", &Vehicle::weaponRight}}},
     2,
     {&Vehicle::weaponsLeft, &Vehicle::weaponsRight},
     {{{0, 0}, {1, 1}}},
     2,
     0},
    {item::kHeadlight,
     {{{"Headlight", &Vehicle::headlight}}},
     1,
     {&Vehicle::headlights, nullptr},
     {{{0, 0}}},
     1,
     0},
    {item::kRoof, {{{"Roof", &Vehicle::roof}}}, 1, {&Vehicle::roofs, nullptr}, {{{0, 0}}}, 1, 0},
    {item::kBullbar,
     {{{"BullBar", &Vehicle::bullbar}}},
     1,
     {&Vehicle::bullbars, nullptr},
     {{{0, 0}}},
     1,
     0},
    {item::kTire,
     {{{"TireBL", &Vehicle::TireBL},
       {"TireBR", &Vehicle::TireBR},
       {"TireFL", &Vehicle::TireFL},
       {"TireFR", &Vehicle::TireFR}}},
     4,
     {&Vehicle::tiresLeft, &Vehicle::tiresRight},
     {{{0, 0}, {1, 1}, {1, 3}, {0, 2}}},
     4,
     3},
}};

const Vehicle::Fitting& Vehicle::Row(int32_t type) {
    assert(type >= item::kWeapon && type <= item::kTire && "parts are of kinds 1 to 5");
    for (const Fitting& row : kFittings)
        if (row.type == type)
            return row;
    return kFittings[0];
}

const std::vector<const Template*>& Vehicle::Offered(int32_t type) const {
    return this->*Row(type).lists[0];
}

Item* Vehicle::Fit(int32_t type, int32_t i, bool add, bool set) {
    const Fitting& row = Row(type);
    World& w = GetWorld();
    SceneObject* frame = Object().Child(size_t{0});
    // The mounts are looked up by name on every call, and one that is not found leaves an empty
    // handle, which the later steps pass over.
    for (int m = 0; m < row.mountCount; ++m) {
        SceneObject* mount = frame ? frame->Child(row.mounts[m].name) : nullptr;
        assert(mount && "a vehicle holds every mount point under its first child");
        this->*row.mounts[m].field = mount ? mount->Handle() : Ref<SceneObject>();
    }
    for (int m = 0; m < row.mountCount; ++m)
        if (SceneObject* mount = (this->*row.mounts[m].field).Get())
            for (SceneObject* child : mount->Children())
                w.Destroy(*child);

    const std::vector<const Template*>& first = this->*row.lists[0];
    assert(!first.empty() && "every part list holds at least one template");
    // Only the first list is searched, and the position found is used for both lists, so paired
    // lists must keep the same order. With ids 0, 4, 7 and i = 4, chosen is 1 and both sides take
    // their entry 1. An unknown id keeps position 0.
    size_t chosen = 0;
    for (size_t k = 0; k < first.size(); ++k) {
        const Item* candidate = first[k]->PrototypeComponent<Item>();
        if (candidate && candidate->id == i) {
            chosen = k;
            break;
        }
    }

    Item* fitted = nullptr;
    for (int c = 0; c < row.copyCount; ++c) {
        const Copy& copy = row.copies[c];
        const std::vector<const Template*>& list = this->*row.lists[copy.list];
        SceneObject* mount = (this->*row.mounts[copy.mount].field).Get();
        if (chosen >= list.size() || !mount)
            continue;
        SceneObject& part = w.Instantiate(*list[chosen], Vec3(0.0f), Identity());
        part.SetParent(mount, false);
        if (c == row.returned)
            fitted = part.GetComponent<Item>();
    }
    assert(fitted && "every part template carries an Item");
    if (!fitted)
        return nullptr;

    KeyValueStore& store = w.Store();
    if (add) {
        // The id stored is that of the part really fitted, which differs from `i` when the search
        // fell back to the first template.
        store.SetInt(item::OwnershipKey(type, fitted->id), 1);
        fitted->is_acquired = true;
    }
    // This comes after the add step, so a call with both flags on a part not yet owned records it
    // as owned and then as fitted.
    if (fitted->is_acquired && set) {
        store.SetInt(item::EquipmentKey(type, id), fitted->id);
        fitted->is_used = true;
    }
    return fitted;
}

Item* Vehicle::addWeapon(int32_t i, bool add, bool set) {
    return Fit(item::kWeapon, i, add, set);
}
Item* Vehicle::addHeadLight(int32_t i, bool add, bool set) {
    return Fit(item::kHeadlight, i, add, set);
}
Item* Vehicle::addRoof(int32_t i, bool add, bool set) {
    return Fit(item::kRoof, i, add, set);
}
Item* Vehicle::addBullbar(int32_t i, bool add, bool set) {
    return Fit(item::kBullbar, i, add, set);
}
Item* Vehicle::addTire(int32_t i, bool add, bool set) {
    return Fit(item::kTire, i, add, set);
}

void Vehicle::OnFirstFrame() {
    const KeyValueStore& store = GetWorld().Store();
    // Kinds with nothing stored keep what the template carries; tires are always fitted.
    for (int32_t type : {item::kWeapon, item::kHeadlight, item::kRoof, item::kBullbar}) {
        // -1 stands for "nothing stored", since 0 can be a real item id. Tires below default to 0
        // instead.
        const int32_t stored = store.GetInt(item::EquipmentKey(type, id), -1);
        if (stored != -1)
            sub_price = HandleOf(Fit(type, stored, false, true));
    }
    sub_price = HandleOf(Fit(item::kTire, store.GetInt(keys::Tire(id), 0), false, true));
}

}  // namespace orbit

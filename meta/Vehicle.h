#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Item;

/// The outfitting of a vehicle: where each kind of part is mounted, which part templates the
/// vehicle offers, and the fitting of one part of a kind. Before its first frame it fits the parts
/// stored for it. The mount points are children of the vehicle's first child.
class Vehicle : public Behaviour {
public:
    std::vector<const Template*> headlights;
    std::vector<const Template*> roofs;
    std::vector<const Template*> tiresLeft;
    std::vector<const Template*> tiresRight;
    std::vector<const Template*> bullbars;
    std::vector<const Template*> weaponsLeft;
    std::vector<const Template*> weaponsRight;
    int32_t id = 0;

private:
    Ref<Item> sub_price;
    Ref<SceneObject> headlight;
    Ref<SceneObject> roof;
    Ref<SceneObject> bullbar;
    Ref<SceneObject> weaponLeft;
    Ref<SceneObject> weaponRight;
    Ref<SceneObject> TireBL;
    Ref<SceneObject> TireBR;
    Ref<SceneObject> TireFL;
    Ref<SceneObject> TireFR;

public:
    void OnFirstFrame() override;

    /// Each fits the part of its kind whose item id is `i` (the first of the list when none is),
    /// replacing the parts of that kind fitted so far. `add` records the part as owned; `set`
    /// records it as fitted to this vehicle when it is owned. Returns the part's `Item`.
    Item* addWeapon(int32_t i, bool add, bool set);
    Item* addHeadLight(int32_t i, bool add, bool set);
    Item* addRoof(int32_t i, bool add, bool set);
    Item* addBullbar(int32_t i, bool add, bool set);
    Item* addTire(int32_t i, bool add, bool set);

    /// The fitting of kind `type` (1 to 5 of `Item::type`), as the calls above.
    Item* Fit(int32_t type, int32_t i, bool add, bool set);
    /// The list whose templates a kind is browsed and matched by (the left-hand one of a pair).
    const std::vector<const Template*>& Offered(int32_t type) const;

private:
    using MountField = Ref<SceneObject> Vehicle::*;
    using ListField = std::vector<const Template*> Vehicle::*;
    struct Mount {
        const char* name;
        MountField field;
    };
    struct Copy {
        int list;
        int mount;
    };
    /// One row of the fitting family: its kind, mount points, lists, copies and returned copy.
    struct Fitting {
        int32_t type;
        std::array<Mount, 4> mounts;
        int mountCount;
        std::array<ListField, 2> lists;
        std::array<Copy, 4> copies;
        int copyCount;
        int returned;
    };
    static const std::array<Fitting, 5> kFittings;
    static const Fitting& Row(int32_t type);
};

}  // namespace orbit

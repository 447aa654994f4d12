/*
 * Runs the garage: browses vehicles and the parts offered for the vehicle on the stand, previews
 * the chosen one, and buys or fits it. `index` holds the category and `indexItem` the place in its
 * list; the browsing calls change these and then go through `setData`, which builds the object,
 * keeps its `Item` in `item` and has `handleItem` redraw the labels and buttons. Previews pass
 * false for both `add` and `set`, so they record neither ownership nor fitting.
 */
#include "meta/VehicleController.h"

#include "meta/Item.h"
#include "meta/StoredKeys.h"
#include "meta/Vehicle.h"
#include "platform/render/Animator.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

namespace orbit {

namespace {
/// The kind code of `Item::type` that garage category 1 to 5 browses.
int32_t KindOf(int category) {
    // Categories and kind codes part ways after 2: category 3 is tires (code 5), 4 is roofs (3)
    // and 5 is bullbars (4).
    constexpr int32_t kinds[VehicleController::kCategories] = {
        item::kVehicle, item::kWeapon, item::kHeadlight, item::kTire, item::kRoof, item::kBullbar};
    return kinds[category];
}
}  // namespace

void VehicleController::OnFirstFrame() {
    KeyValueStore& store = GetWorld().Store();
    // Saved before the first `handleItem`, which may grey the button; read later, the grey would
    // pass for its normal colour.
    if (buyBtn)
        if (const auto* image = buyBtn->GetComponent<RawImage>())
            buyColor_ = image->color;
    coins = store.GetFloat(keys::kCoin);
    indexVehicle = store.GetInt(keys::kVehicle, 0);
    Item* shown = addCar(indexVehicle, false, false);
    item = shown ? shown->Object().HandleTo(shown) : Ref<Item>();
    handleItem();
    if (Coin)
        Coin->text = FormatN0(coins);
}

Item* VehicleController::addCar(int32_t i, bool add, bool set) {
    World& w = GetWorld();
    KeyValueStore& store = w.Store();
    assert(car && !vehicles.empty() && "the garage needs its stand and vehicles");
    for (SceneObject* child : car->Children())
        w.Destroy(*child);
    // A bad index is corrected in the store even for a preview: 7 with four vehicles stores 0 and
    // shows the first.
    if (i < 0 || static_cast<size_t>(i) >= vehicles.size()) {
        store.SetInt(keys::kVehicle, 0);
        i = 0;
    }
    SceneObject& copy = w.Instantiate(*vehicles[static_cast<size_t>(i)], Vec3(0.0f), Identity());
    copy.SetParent(car.Get(), false);
    Vehicle* outfit = copy.GetComponent<Vehicle>();
    vehicle = copy.HandleTo(outfit);
    Item* r = copy.GetComponent<Item>();
    assert(outfit && r && "a vehicle template carries a Vehicle and an Item");
    // Comes before the `set` step, so a call with both flags can buy and fit at once.
    if (add) {
        store.SetInt(keys::VehicleItem(r->id), 1);
        r->is_acquired = true;
    }
    if (r->is_acquired && set) {
        // Stores the item id, while `OnFirstFrame` uses the value as a position in `vehicles`; a
        // vehicle's id must therefore equal its place in that list.
        store.SetInt(keys::kVehicle, r->id);
        r->is_used = true;
    }
    return r;
}

void VehicleController::handleItem() {
    Item* shown = item.Get();
    if (!shown)
        return;
    GetWorld().GetLog().Info(std::string(shown->is_acquired ? "True" : "False") + " " +
                             std::to_string(shown->id));
    if (nameHolder) {
        std::string name = shown->Object().Name();
        // An instance named "Truck(Clone)" is shown as "Truck".
        if (const size_t clone = name.rfind("(Clone)"); clone != std::string::npos)
            name.erase(clone);
        nameHolder->text = name;  // a catalogue name: the label translates it
    }
    if (status)
        status->text = !shown->is_acquired ? "" : shown->is_used ? N_("Fitted") : N_("Owned");
    // An exact balance is enough, the same rule by which `BuyItem` refuses only when `coins <
    // price`.
    const bool affordable = coins >= shown->price;
    if (priceHolder) {
        priceHolder->text = FormatN0(shown->price);
        priceHolder->color = affordable ? priceColor : tooDearColor;
        priceHolder->Object().SetActive(!shown->is_acquired);
    }
    if (buyBtn) {
        buyBtn->SetActive(!shown->is_acquired);
        // Greyed, not disabled: pressed anyway, it says why with the failure notice.
        if (auto* image = buyBtn->GetComponent<RawImage>())
            image->color = affordable ? buyColor_ : Vec4(0.45f, 0.45f, 0.5f, buyColor_.w);
    }
    // An item not owned shows the buy button, an owned one not in use shows this one, and one in
    // use shows neither.
    if (addBtn)
        addBtn->SetActive(shown->is_acquired && !shown->is_used);
}

int VehicleController::ListLength() const {
    if (index == 0)
        return static_cast<int>(vehicles.size());
    const Vehicle* v = vehicle.Get();
    return v ? static_cast<int>(v->Offered(KindOf(index)).size()) : 0;
}

// The first argument is ignored: callers set `index` and `indexItem` beforehand. When nothing can
// be built, `item` is emptied and `handleItem` leaves the display as it was.
void VehicleController::setData(int, bool add, bool set) {
    Item* built = nullptr;
    if (index == 0) {
        built = addCar(indexItem, add, set);
    } else if (Vehicle* v = vehicle.Get()) {
        const int32_t kind = KindOf(index);
        const std::vector<const Template*>& list = v->Offered(kind);
        if (indexItem >= 0 && static_cast<size_t>(indexItem) < list.size()) {
            // `Fit` looks parts up by item id, not by list position, so the id is read from the
            // template.
            const Item* wanted = list[static_cast<size_t>(indexItem)]->PrototypeComponent<Item>();
            built = v->Fit(kind, wanted ? wanted->id : 0, add, set);
        }
    }
    item = built ? built->Object().HandleTo(built) : Ref<Item>();
    handleItem();
}

void VehicleController::setIndex(int i) {
    assert(i >= 0 && i < kCategories && "garage categories are 0 to 5");
    index = i;
    indexItem = 0;
    setData(i, false, false);
}

void VehicleController::nextItem() {
    const int n = ListLength();
    // Wraps at the end: with four entries, 3 goes to 0.
    indexItem = indexItem >= n - 1 ? 0 : indexItem + 1;
    setData(indexItem, false, false);
}

void VehicleController::prevItem() {
    const int n = ListLength();
    // Wraps at the start: with four entries, 0 goes to 3. An empty list gives -1, which the range
    // check in `setData` turns away.
    indexItem = indexItem <= 0 ? n - 1 : indexItem - 1;
    setData(indexItem, false, false);
}

void VehicleController::Notify(const Ref<Animator>& notice) {
    // Played from its beginning, so a second press restarts a notice that is still showing.
    if (notice)
        notice->Play("Notification In", 0, 0.0f);
}

void VehicleController::BuyItem() {
    Item* shown = item.Get();
    if (!shown)
        return;
    KeyValueStore& store = GetWorld().Store();
    const float price = shown->price;
    bool bought = false;
    // One commit on the balance the file holds now: a kill keeps both the coins and the part or
    // neither, and coins another writer stored since the garage opened are not spent twice.
    const bool landed = store.Transaction([&] {
        coins = store.GetFloat(keys::kCoin);
        if (coins < price)
            return;
        // Taken off before `setData`, so that its redraw judges prices by the new balance. The
        // ownership it records belongs to the same transaction.
        coins -= price;
        store.SetFloat(keys::kCoin, coins);
        setData(indexItem, true, false);
        bought = true;
    });
    if (bought && !landed) {
        // Nothing was stored: show what the saved game still holds.
        bought = false;
        // With 800 coins and a price of 300, `coins` is 500 by now; rereading restores the saved
        // balance, and rebuilding the item drops the owned flag set on the copy.
        coins = store.GetFloat(keys::kCoin);
        setData(indexItem, false, false);
    }
    // Refreshed after a refusal too, since the transaction may have read a different balance.
    if (Coin)
        Coin->text = FormatN0(coins);
    Notify(bought ? success : failure);
}

void VehicleController::SetItem() {
    Notify(addedAnim);
    // With `add` false, only an item already owned is recorded as fitted.
    setData(indexItem, false, true);
}

}  // namespace orbit

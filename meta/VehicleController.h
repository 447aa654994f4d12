#pragma once

#include <cstdint>
#include <vector>

#include "platform/loop/World.h"

namespace orbit {

class Animator;
class Item;
class Text;
class Vehicle;

/// The garage shop: browses the vehicles and, for the vehicle on the stand, its parts in five
/// categories; shows the price and the right controls for the item on show; buys with the coins
/// and fits through the vehicle's fitting operations. Browsing only builds the item on the stand:
/// nothing is stored until it is bought or fitted.
class VehicleController : public Behaviour {
public:
    /// The garage's categories (`index`): its own numbering, not the kind codes of `Item::type`.
    static constexpr int kCategories = 6;

    std::vector<const Template*> vehicles;
    Ref<SceneObject> car;
    Ref<Text> priceHolder;
    Ref<SceneObject> buyBtn;
    Ref<SceneObject> addBtn;

private:
    Ref<Vehicle> vehicle;
    int index = 0;
    int32_t indexVehicle = 0;
    int indexItem = 0;
    Ref<Item> item;
    float coins = 0.0f;

public:
    Ref<Text> Coin;
    Ref<Animator> success;
    Ref<Animator> failure;
    Ref<Animator> addedAnim;
    /// Shows the name of the item on show (its template's name); may be empty.
    Ref<Text> nameHolder;
    /// Says "Fitted" or "Owned" for an item the player has, nothing for one on sale; may be empty.
    Ref<Text> status;
    /// The price while the coins reach it, and while they do not (the buy control is greyed then).
    Vec4 priceColor{1.0f};
    Vec4 tooDearColor{0.9f, 0.3f, 0.25f, 1.0f};

    /// Opens the garage on the stored vehicle, category 0, browse position 0.
    void OnFirstFrame() override;

    void setIndex(int i);
    void nextItem();
    void prevItem();
    void BuyItem();
    void SetItem();
    /// Builds the item at the browse position with the given flags; `i` is not used.
    void setData(int i, bool add, bool set);

    /// The category being browsed and the item on show (for the controls and tests).
    int Category() const { return index; }
    Item* Shown() const { return item.Get(); }
    /// Length of the list browsed in the current category.
    int ListLength() const;

private:
    void handleItem();
    Item* addCar(int32_t i, bool add, bool set);
    void Notify(const Ref<Animator>& notice);

    Vec4 buyColor_{1.0f};  // the buy control's own colour, read at the first frame
};

}  // namespace orbit

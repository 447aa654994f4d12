#include <sqlite3.h>

#include "meta/StoredKeys.h"
#include "meta/VehicleController.h"
#include "meta/turnCar.h"
#include "platform/input/Input.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "tests/meta/shop_fixture.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

/// The garage with the fixture's three vehicles (priced 0, 100 and 200): a stand with its turning
/// component, labels, controls and notices; the garage opens at the first frame.
class GarageTest : public test::ShopTest {
protected:
    GarageTest() {
        world.RegisterScene("Garage", [this](World& w) { Build(w); });
    }
    /// The garage scene, in `w`.
    void Build(World& w) {
        SceneObject& cam = w.CreateObject("UI Camera");
        auto& camera = cam.AddComponent<Camera>();
        SceneObject& stand = w.CreateObject("Stand");
        stand.AddComponent<turnCar>().UICam = cam.HandleTo(&camera);
        SceneObject& holder = stand.AddChild("Car");
        shop = &w.CreateObject("Shop").AddComponent<VehicleController>();
        shop->vehicles = vehicles;
        shop->car = holder.Handle();
        SceneObject& price = w.CreateObject("Price");
        shop->priceHolder = price.HandleTo(&price.AddComponent<Text>());
        SceneObject& coin = w.CreateObject("Coin");
        shop->Coin = coin.HandleTo(&coin.AddComponent<Text>());
        SceneObject& buy = w.CreateObject("Buy");
        buy.AddComponent<RawImage>().color = Vec4(1, 0.7f, 0.2f, 1);
        shop->buyBtn = buy.Handle();
        SceneObject& status = w.CreateObject("Status");
        shop->status = status.HandleTo(&status.AddComponent<Text>());
        shop->addBtn = w.CreateObject("Fit").Handle();
        auto notice = [&w](const char* name) {
            SceneObject& o = w.CreateObject(name);
            auto& a = o.AddComponent<Animator>();
            a.AddState("Hidden");
            a.AddState("Notification In");
            return o.HandleTo(&a);
        };
        shop->success = notice("Success");
        shop->failure = notice("Failure");
        shop->addedAnim = notice("Added");
    }
    VehicleController& Open(float coins = 0.0f) {
        if (coins > 0.0f)
            Store().SetFloat("Coin", coins);
        world.LoadSceneNow("Garage");
        world.Frame(0.02f);
        return *shop;
    }
    /// The newest vehicle copy on the stand (a replaced one stays a child until the end of the
    /// frame).
    SceneObject& OnStand() { return *world.Find("Stand")->Child(size_t{0})->Children().back(); }
    std::string Price() { return shop->priceHolder->text; }
    std::string Balance() { return shop->Coin->text; }
    bool Shows(const char* control) { return world.Find(control) != nullptr; }
    bool Played(const char* notice) {
        return world.Find(notice)->GetComponent<Animator>()->IsInState("Notification In");
    }

    VehicleController* shop = nullptr;
};

TEST_F(GarageTest, OpensOnTheStoredVehicleAndBrowsesFromPositionZero) {
    Store().SetInt("Vehicle", 2);
    VehicleController& g = Open(1234);
    EXPECT_EQ(OnStand().Name(), "Rig2(Clone)");
    EXPECT_EQ(Price(), "200");
    EXPECT_EQ(Balance(), "1,234");
    EXPECT_TRUE(Shows("Buy"));
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info, "False 2"));
    g.nextItem();
    EXPECT_EQ(OnStand().Name(), "Rig1(Clone)");
    // Browsing stores nothing.
    EXPECT_EQ(Store().GetInt("Vehicle"), 2);
}

TEST_F(GarageTest, AStoredVehicleOutOfRangeShowsTheFirstAndIsReset) {
    Store().SetInt("Vehicle", 9);
    Open();
    EXPECT_EQ(OnStand().Name(), "Rig0(Clone)");
    EXPECT_EQ(Store().GetInt("Vehicle", -1), 0);
}

TEST_F(GarageTest, BuyingWithExactlyEnoughThenFittingAVehicle) {
    VehicleController& g = Open(100);
    g.nextItem();  // Rig1, 100 coins
    g.BuyItem();
    EXPECT_TRUE(Played("Success"));
    EXPECT_EQ(Store().GetFloat("Coin"), 0.0f);
    EXPECT_EQ(Balance(), "0");
    EXPECT_EQ(Store().GetInt("Vehicle_item_1"), 1);
    EXPECT_FALSE(Shows("Buy"));
    EXPECT_FALSE(Shows("Price"));
    EXPECT_TRUE(Shows("Fit"));
    EXPECT_EQ(Store().GetInt("Vehicle"), 0);  // bought, not yet chosen
    g.SetItem();
    EXPECT_TRUE(Played("Added"));
    EXPECT_EQ(Store().GetInt("Vehicle"), 1);
    EXPECT_FALSE(Shows("Fit"));
}

TEST_F(GarageTest, ABuySpendsTheBalanceStoredNowNotTheOneReadAtOpening) {
    VehicleController& g = Open(100);
    Store().SetFloat("Coin", 600.0f);  // coins stored since, by a run or another writer
    g.nextItem();
    g.BuyItem();
    EXPECT_TRUE(Played("Success"));
    EXPECT_EQ(Store().GetFloat("Coin"), 500.0f);
    EXPECT_EQ(Balance(), "500");
    EXPECT_EQ(Store().GetInt("Vehicle_item_1"), 1);
}

TEST_F(GarageTest, TooFewCoinsChangeNothing) {
    VehicleController& g = Open(99);
    g.nextItem();
    const SceneObject* shown = &OnStand();
    g.BuyItem();
    EXPECT_TRUE(Played("Failure"));
    EXPECT_FALSE(Played("Success"));
    EXPECT_EQ(Store().GetFloat("Coin"), 99.0f);
    EXPECT_FALSE(Store().HasKey("Vehicle_item_1"));
    EXPECT_EQ(&OnStand(), shown);
    EXPECT_TRUE(Shows("Buy"));
}

// A purchase the saved game refuses (its second write fails) is undone whole, and the balance
// shown is the one still stored, not the one the purchase would have left.
TEST_F(GarageTest, AFailedPurchaseShowsTheBalanceTheSavedGameStillHolds) {
    test::TempDir dir;
    const std::string path = dir.Path() + "/orbit-rush.db";
    Log log;
    log.SetEcho(false);
    StoreOpenResult opened = OpenSqliteStore(path, log);
    ASSERT_NE(opened.store, nullptr) << opened.error;
    World saved(std::move(opened.store));
    saved.GetLog().SetEcho(false);
    saved.RegisterScene("Garage", [this](World& w) { Build(w); });
    saved.Store().SetFloat("Coin", 150.0f);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.key = "
                           "'Vehicle_item_1' BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    saved.LoadSceneNow("Garage");
    saved.Frame(0.02f);
    shop->nextItem();  // Rig1, 100 coins
    shop->BuyItem();
    EXPECT_EQ(shop->Coin->text, "150");
    EXPECT_EQ(saved.Store().GetFloat("Coin"), 150.0f);
    EXPECT_FALSE(saved.Store().HasKey("Vehicle_item_1"));
    EXPECT_TRUE(saved.Find("Failure")->GetComponent<Animator>()->IsInState("Notification In"));
    EXPECT_TRUE(saved.Find("Buy")) << "still for sale";
}

TEST_F(GarageTest, AFreeItemCanAlwaysBeBought) {
    VehicleController& g = Open();
    EXPECT_EQ(Price(), "0");
    g.BuyItem();
    EXPECT_TRUE(Played("Success"));
    EXPECT_EQ(Store().GetInt("Vehicle_item_0"), 1);
    // The vehicle shown is the stored one, so it is already in use: no fit control.
    EXPECT_FALSE(Shows("Fit"));
}

TEST_F(GarageTest, WhatThePlayerHasSaysOwnedOrFittedAndBuyIsGreyedWhereTheCoinsFallShort) {
    VehicleController& g = Open(150);
    const Text& status = *shop->status;
    // The vehicle a new player starts with is theirs: fitted, nothing to buy.
    EXPECT_EQ(status.text, "Fitted");
    EXPECT_FALSE(Shows("Buy"));
    g.nextItem();  // Rig1, 100 coins
    EXPECT_EQ(status.text, "");
    EXPECT_EQ(shop->priceHolder->color, shop->priceColor);
    const Vec4 buyColor = world.Find("Buy")->GetComponent<RawImage>()->color;
    g.BuyItem();
    EXPECT_EQ(status.text, "Owned");
    g.SetItem();
    EXPECT_EQ(status.text, "Fitted");
    g.nextItem();  // Rig2, 200 coins: 50 left
    EXPECT_EQ(shop->priceHolder->color, shop->tooDearColor);
    EXPECT_NE(world.Find("Buy")->GetComponent<RawImage>()->color, buyColor);
    g.BuyItem();
    EXPECT_TRUE(Played("Failure")) << "greyed, it still says why";
    g.nextItem();  // Rig0 again: owned, not fitted now
    EXPECT_EQ(status.text, "Owned");
}

TEST_F(GarageTest, PartsAreBrowsedWithWrapAroundBoughtAndFittedOnTheVehicleOnShow) {
    VehicleController& g = Open(60);
    g.setIndex(1);  // weapons: WeaponA (0), WeaponB (5)
    EXPECT_EQ(Fitted(OnStand(), "WeaponL"), std::vector<std::string>{"WeaponA(Clone)"});
    g.prevItem();  // from the first to the last
    EXPECT_EQ(Fitted(OnStand(), "WeaponL"), std::vector<std::string>{"WeaponB(Clone)"});
    EXPECT_EQ(Price(), "50");
    g.nextItem();  // from the last to the first
    EXPECT_EQ(Fitted(OnStand(), "WeaponL"), std::vector<std::string>{"WeaponA(Clone)"});
    g.nextItem();
    g.BuyItem();
    EXPECT_EQ(Store().GetFloat("Coin"), 10.0f);
    EXPECT_EQ(Store().GetInt("Weapon_item_5"), 1);
    EXPECT_FALSE(Store().HasKey("Weapon_0"));
    g.SetItem();
    EXPECT_EQ(Store().GetInt("Weapon_0"), 5);
    EXPECT_FALSE(Shows("Fit"));

    // Another category starts at its first item, built on the same vehicle.
    g.setIndex(3);  // tires: TireX (4), TireO (0)
    EXPECT_EQ(Fitted(OnStand(), "TireFR"), std::vector<std::string>{"TireXR(Clone)"});
    EXPECT_EQ(Fitted(OnStand(), "WeaponL"), std::vector<std::string>{"WeaponB(Clone)"});
    EXPECT_EQ(OnStand().Name(), "Rig0(Clone)");
}

TEST_F(GarageTest, DraggingTurnsTheVehicleLikeAGlobe) {
    Open();
    Input& input = world.System<Input>();
    const Quat before = OnStand().GetTransform().Rotation();
    input.InjectTouch(0, Vec2(400, 300), TouchPhase::Began);
    world.Frame(0.02f);
    EXPECT_LT(Angle(OnStand().GetTransform().Rotation(), before),
              1e-3f);  // the press turns nothing
    input.InjectTouch(0, Vec2(500, 300), TouchPhase::Moved);
    world.Frame(0.02f);
    const Quat after = OnStand().GetTransform().Rotation();
    EXPECT_NEAR(Angle(after, before), 10.0f, 1e-2f);  // 100 pixels, 0.1 degrees each
    // Dragging right under a camera looking along +Z brings the near side (-Z) to the right.
    const Vec3 near = after * glm::inverse(before) * Vec3(0, 0, -1);
    EXPECT_GT(near.x, 0.1f);
    EXPECT_NEAR(near.y, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace orbit

/*
 * Builds the garage scene in one pass: the stand with its camera and light, then a canvas of
 * controls around a VehicleController. The controller is made before the controls, because their
 * click handlers need a handle to it, and it is then given handles to the texts, buttons and
 * notices it works with. Clicks therefore run from a button to the controller, and results come
 * back through those handles. Controls whose place depends on the screen's shape are registered
 * with one OrientationLayout, with the wide placement first and the narrow one second.
 */
#include "content/Garage.h"

#include <array>

#include "content/CatalogueTemplates.h"
#include "content/Palette.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "meta/VehicleController.h"
#include "meta/turnCar.h"
#include "platform/render/AnimationClip.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Flow.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/Language.h"
#include "platform/ui/OrientationLayout.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/SettingController.h"

namespace orbit {

namespace {
using palette::Rgb;

// A caption's position is the category number its tab passes to setIndex, so the order must match
// the controller's categories. Each string serves as both the tab's object name and its caption.
constexpr std::array<const char*, VehicleController::kCategories> kTabs = {
    N_("Cars"), N_("Weapons"), N_("Lights"), N_("Tires"), N_("Roofs"), N_("Bullbars")};
const Vec4 kTabColor = Rgb(70, 80, 120);
const Vec4 kTabChosen = Rgb(74, 206, 190);
const Vec4 kCoinColor = Rgb(255, 200, 60);

// Returns the same button so that the call can wrap its creation. The button must have a Text on
// it or below it, as the result of the search is used without a check.
SceneObject& Captioned(SceneObject& button, float size) {
    button.GetComponentInChildren<Text>()->fontSize = size;
    return button;
}

/// A notice that pops up for a moment when "Notification In" plays, and is hidden otherwise.
Animator& Notice(SceneObject& canvas, const char* name, const char* text, Vec4 color) {
    // Above the buy control and the item's state, clear of the item's name at the top.
    SceneObject& n = ui::Element(canvas, name, Vec2(0.5f, 0), Vec2(0, 200), Vec2(440, 80));
    auto& plate = n.AddComponent<RawImage>();
    plate.texture = textures::RoundedBox();
    plate.color = color;
    SceneObject& label = ui::Element(n, "Text", Vec2(0.5f), Vec2(0), Vec2(440, 80));
    ui::Label(label, text, 36, Vec4(1));
    // Both clips are built on the first call and then shared by all the notices, including those
    // of later visits to the garage, so they must not be changed for a single notice.
    static const auto hidden = [] {
        auto c = std::make_shared<AnimationClip>("Hidden", 0.1f);
        c->Scale("", {{0.0f, Vec3(0.0f)}});
        return c;
    }();
    static const auto in = [] {
        auto c = std::make_shared<AnimationClip>("Notification In", 1.6f);
        // Grows from a fifth to full size in 0.15 s, holds until 1.4 s and shrinks away by 1.6 s,
        // the clip's length. Ending at zero scale leaves the notice as invisible as the "Hidden"
        // clip does.
        c->Scale("",
                 {{0.0f, Vec3(0.2f)}, {0.15f, Vec3(1.0f)}, {1.4f, Vec3(1.0f)}, {1.6f, Vec3(0.0f)}},
                 Ease::InOut);
        return c;
    }();
    auto& animator = n.AddComponent<Animator>();
    animator.AddState("Hidden", hidden);
    animator.AddState("Notification In", in);
    return animator;
}

/// The stand: the turning component above the vehicle holder (its first child) and a disc.
SceneObject& Stand(World& w, Camera& camera) {
    SceneObject& stand = w.CreateObject("Stand");
    stand.AddComponent<turnCar>().UICam = camera.Object().HandleTo(&camera);
    // The holder has to be added before the disc: BuildGarage fetches it as child 0, both to turn
    // it and to hand it to the controller.
    stand.AddChild("Car");
    SceneObject& disc = stand.AddChild("Disc");
    disc.GetTransform().SetLocalPosition(Vec3(0, -0.12f, 0));
    static const auto top = Mesh::Cylinder(1.8f, 0.12f, 32);
    disc.AddComponent<MeshRenderer>(top, palette::Get(Rgb(90, 96, 120)));
    static const auto floor = Mesh::Plane(Vec2(400.0f));
    SceneObject& ground = w.CreateObject("Floor");
    ground.GetTransform().SetPosition(Vec3(0, -0.13f, 0));
    ground.AddComponent<MeshRenderer>(floor, palette::Get(Rgb(36, 40, 58)));
    return stand;
}
}  // namespace

void BuildGarage(World& w) {
    SettingController::ApplyStored(w);
    Environment& env = w.GetEnvironment();
    env.fog = false;
    env.skyTop = Vec3(0.06f, 0.07f, 0.12f);
    env.skyBottom = Vec3(0.22f, 0.25f, 0.36f);

    SceneObject& cam = w.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    auto& camera = cam.AddComponent<Camera>();
    camera.fieldOfView = 40.0f;
    // The view drops 0.95 over the 4.8 to the stand, so from a height of 1.5 it passes 0.55 above
    // the stand's origin. Moving the camera means working out this direction again.
    cam.GetTransform().SetPositionAndRotation(Vec3(0, 1.5f, -4.8f),
                                              LookRotation(Vec3(0, -0.95f, 4.8f)));
    // As a child of the camera the light has its angles measured from the view direction, so
    // turning the camera turns the light as well.
    SceneObject& sun = cam.AddChild("Directional Light");
    sun.GetTransform().SetLocalRotation(Euler(30, 25, 0));
    sun.AddComponent<Light>(Light::Type::Directional).intensity = 1.1f;

    SceneObject& stand = Stand(w, camera);
    // The vehicle turned three quarters towards the camera shows its side and its front.
    stand.Child(size_t{0})->GetTransform().SetLocalRotation(Euler(0, 215, 0));

    SceneObject& canvas = ui::Canvas(w);
    auto& shop = w.CreateObject("VehicleController").AddComponent<VehicleController>();
    shop.vehicles = CatalogueTemplates::Get().Vehicles();
    shop.car = stand.Child(size_t{0})->Handle();
    // Handlers keep this handle instead of a reference and test it before use, so a click that
    // comes after the controller has gone does nothing.
    const Ref<VehicleController> ref = shop.Object().HandleTo(&shop);

    SceneObject& title = ui::Element(canvas, "Title", Vec2(0.5f, 1), Vec2(0, -20), Vec2(600, 70));
    ui::Label(title, N_("<b>GARAGE</b>"), 56, Vec4(1)).font = Font::Use::Display;

    auto& layout = canvas.AddComponent<OrientationLayout>();
    // Beside the title where the screen is wide, under it where it is narrow.
    SceneObject& balance = ui::Element(canvas, "Balance", Vec2(1, 1), Vec2(0), Vec2(260, 56));
    // In the narrow placement the balance fits between its neighbours: the title ends 90 below the
    // top edge, the balance takes 96 to 152, and the tabs begin at 160.
    layout.Add(*balance.GetComponent<RectTransform>(), {Vec2(1, 1), Vec2(-30, -30), Vec2(260, 56)},
               {Vec2(1, 1), Vec2(-24, -96), Vec2(260, 56)});
    SceneObject& coin = ui::Element(balance, "Icon", Vec2(0, 0.5f), Vec2(0), Vec2(44));
    auto& coinImage = coin.AddComponent<RawImage>();
    coinImage.texture = textures::CoinIcon();
    coinImage.color = kCoinColor;
    SceneObject& coins = ui::Element(balance, "Coin", Vec2(0, 0.5f), Vec2(56, 0), Vec2(200, 56));
    Text& coinText = ui::Label(coins, "0", 40, kCoinColor);
    coinText.font = Font::Use::Display;
    coinText.alignment = TextAlignment::MiddleLeft;
    shop.Coin = coins.HandleTo(&coinText);

    // Tabs: choosing one switches the category and marks its tab.
    auto tabs = std::make_shared<std::vector<Ref<RawImage>>>();
    // The list is still empty when this lambda is made. Holding it through a shared pointer lets
    // every copy of the lambda see the tabs added later, and keeps the list alive as long as a
    // button can call it.
    auto choose = [ref, tabs](int category) {
        if (!ref)
            return;
        ref->setIndex(category);
        for (size_t t = 0; t < tabs->size(); ++t)
            if (RawImage* image = (*tabs)[t].Get())
                image->color = static_cast<int>(t) == category ? kTabChosen : kTabColor;
    };
    // Across the screen under the title and the balance: one row where it is wide, more where not.
    SceneObject& tabRow = canvas.AddChild("Tabs");
    auto& tabRect = tabRow.AddComponent<RectTransform>();
    tabRect.anchorMin = Vec2(0, 1);
    tabRect.anchorMax = Vec2(1, 1);
    tabRect.pivot = Vec2(0.5f, 1);
    tabRect.anchoredPosition = Vec2(0, -160);
    // With the anchors at both side edges, the width is an amount added to the canvas's own: -48
    // leaves a margin of 24 on each side, so a canvas 1280 wide gives a row of 1232.
    tabRect.sizeDelta = Vec2(-48, 200);
    tabRow.AddComponent<Flow>().spacing = Vec2(12);
    // The first tab is coloured as chosen without a call to setIndex, which relies on the
    // controller starting at category 0. Tabs must be added to the list in category order, since
    // choose compares list positions with the category.
    for (int t = 0; t < VehicleController::kCategories; ++t) {
        SceneObject& tab =
            Captioned(ui::TextButton(
                          tabRow, kTabs[t], kTabs[t], Vec2(0), t == 0 ? kTabChosen : kTabColor,
                          [choose, t] { choose(t); }, Vec2(156, 88)),
                      26);
        tabs->push_back(tab.HandleTo(tab.GetComponent<RawImage>()));
    }

    auto next = [ref] {
        if (ref)
            ref->nextItem();
    };
    auto prev = [ref] {
        if (ref)
            ref->prevItem();
    };
    // At the screen's sides, either side of the car.
    for (auto [name, texture, side, action] :
         {std::tuple{"Prev", textures::ArrowLeft(), 0.0f, std::function<void()>(prev)},
          std::tuple{"Next", textures::ArrowRight(), 1.0f, std::function<void()>(next)}}) {
        // The side value is the horizontal anchor, 0 for the left edge and 1 for the right, and
        // its sign test turns the inset of 24 inwards on either side.
        SceneObject& arrow = ui::Element(canvas, name, Vec2(side, 0.5f),
                                         Vec2(side > 0 ? -24.0f : 24.0f, -20), Vec2(110));
        auto& image = arrow.AddComponent<RawImage>();
        image.texture = texture;
        image.color = Vec4(1, 1, 1, 0.85f);
        // The actions are wrapped in std::function because each lambda has a type of its own,
        // while the list looped over needs tuples of one type.
        arrow.AddComponent<Button>().onClick = action;
    }

    // The item's name above its buy or fit control, and the price beside it, which shows exactly
    // when the buy control does: along the bottom where the screen is wide, stacked at the bottom
    // right where it is narrow. The way back and the hint stand at the bottom left.
    SceneObject& name = ui::Element(canvas, "Name", Vec2(0.5f, 0), Vec2(0), Vec2(600, 50));
    layout.Add(*name.GetComponent<RectTransform>(), {Vec2(0.5f, 0), Vec2(0, 140), Vec2(600, 50)},
               {Vec2(0.5f, 0), Vec2(0, 230), Vec2(640, 50)});
    Text& nameText = ui::Label(name, "", 34, Vec4(1));
    shop.nameHolder = name.HandleTo(&nameText);
    shop.priceColor = kCoinColor;

    // Owned or fitted where the price stands: an item has one or the other.
    const OrientationLayout::Placement besideBuyWide{Vec2(0.5f, 0), Vec2(300, 44), Vec2(180, 60)};
    // The 124 clears the buy control below, which starts at 24 and is 88 high, so it ends at 112.
    const OrientationLayout::Placement besideBuyNarrow{Vec2(1, 0), Vec2(-24, 124), Vec2(180, 60)};
    SceneObject& status = ui::Element(canvas, "Status", Vec2(0.5f, 0), Vec2(0), Vec2(180, 60));
    layout.Add(*status.GetComponent<RectTransform>(), besideBuyWide, besideBuyNarrow);
    shop.status = status.HandleTo(&ui::Label(status, "", 28, kTabChosen));

    SceneObject& price = ui::Element(canvas, "Price", Vec2(0.5f, 0), Vec2(0), Vec2(180, 60));
    layout.Add(*price.GetComponent<RectTransform>(), besideBuyWide, besideBuyNarrow);
    Text& priceText = ui::Label(price, "0", 44, kCoinColor);
    priceText.font = Font::Use::Display;
    priceText.alignment = TextAlignment::MiddleLeft;
    shop.priceHolder = price.HandleTo(&priceText);
    // Hangs to the left of the price's box and moves with it as its child. In the wide placement
    // the box runs from 210 to 390 right of centre and the coin from 158 to 198, clear of the buy
    // control's edge at 120.
    SceneObject& priceCoin = ui::Element(price, "Icon", Vec2(0, 0.5f), Vec2(-52, 0), Vec2(40));
    auto& priceImage = priceCoin.AddComponent<RawImage>();
    priceImage.texture = textures::CoinIcon();
    priceImage.color = kCoinColor;

    auto buy = [ref] {
        if (ref)
            ref->BuyItem();
    };
    auto fit = [ref] {
        if (ref)
            ref->SetItem();
    };
    const Vec2 buySize(240, 88);
    SceneObject& buyBtn = Captioned(
        ui::TextButton(canvas, "Buy", N_("Buy"), Vec2(0), Rgb(250, 180, 60), buy, buySize), 36);
    SceneObject& addBtn = Captioned(
        ui::TextButton(canvas, "Fit", N_("Fit"), Vec2(0), Rgb(74, 206, 190), fit, buySize), 36);
    // Both controls get the same rectangle, so the layout works only while at most one of them is
    // showing; the controller receives both objects just below.
    for (SceneObject* b : {&buyBtn, &addBtn})
        layout.Add(*b->GetComponent<RectTransform>(), {Vec2(0.5f, 0), Vec2(0, 30), buySize},
                   {Vec2(1, 0), Vec2(-24, 24), buySize});
    shop.buyBtn = buyBtn.Handle();
    shop.addBtn = addBtn.Handle();
    // Shared by the button and by the focus scope's back action, so both ways out stay the same.
    auto back = [&w] { w.LoadScene("Menu 1"); };
    ui::TextButton(canvas, "Back", N_("Menu"), Vec2(24, 24), Rgb(120, 130, 170), back,
                   Vec2(200, 88), Vec2(0, 0));
    SceneObject& hint = ui::Element(canvas, "Hint", Vec2(0, 0), Vec2(24, 124), Vec2(340, 60));
    Text& hintText = ui::Label(hint, N_("Drag to turn the car"), 24, Vec4(1, 1, 1, 0.6f));
    hintText.alignment = TextAlignment::MiddleLeft;

    // The three notices stand in the same place and differ in text and colour, so two playing at
    // once would overlap.
    Animator& success = Notice(canvas, "Success", N_("Bought!"), Rgb(60, 170, 90, 235));
    Animator& failure = Notice(canvas, "Failure", N_("Not enough coins"), Rgb(200, 80, 70, 235));
    Animator& added = Notice(canvas, "Added", N_("Fitted"), Rgb(74, 150, 206, 235));
    shop.success = success.Object().HandleTo(&success);
    shop.failure = failure.Object().HandleTo(&failure);
    shop.addedAnim = added.Object().HandleTo(&added);

    // Keys and the gamepad move the focus over the controls; Escape and B go back to the menu.
    auto& scope = canvas.AddComponent<FocusScope>();
    // Naming Selectable makes this a handle to the base type; left to deduction it would be one to
    // Button.
    scope.firstSelected = buyBtn.HandleTo<Selectable>(buyBtn.GetComponent<Button>());
    scope.onBack = back;
}

}  // namespace orbit

#include "content/MenuCanvas.h"

#include <functional>
#include <string>
#include <vector>

#include "content/Palette.h"
#include "content/PlanetSelection.h"
#include "content/SettingsPanel.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "meta/BarCountdown.h"
#include "meta/EnergyBars.h"
#include "meta/Menu.h"
#include "platform/loop/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/OrientationLayout.h"
#include "platform/ui/PopIn.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/SettingController.h"
#include "services/SocialPlatforms.h"

namespace orbit {

namespace {
using palette::Rgb;
using Placement = OrientationLayout::Placement;

const Vec4 kSecondary = Rgb(96, 112, 170);

/// The start control and the others: a column at the right of a landscape screen, start on top;
/// on a portrait screen start above a row of the others along the bottom. More can join the list;
/// the layout makes room.
struct MenuControl {
    const char* name;
    const char* caption;
    std::function<void()> onClick;
};
SceneObject& PlaceControls(SceneObject& canvas, OrientationLayout& layout, MenuControl start,
                           const std::vector<MenuControl>& others) {
    const float n = static_cast<float>(others.size());
    const float gap = 18.0f;
    const Vec2 startSize(300, 96), columnSize(240, 72);
    // The column is centred on the right edge's middle.
    const float top = 0.5f * (startSize.y + n * columnSize.y + n * gap);
    SceneObject& startButton = ui::TextButton(canvas, start.name, start.caption, Vec2(0),
                                              energy::kFullColor, std::move(start.onClick));
    startButton.GetComponentInChildren<Text>()->fontSize = 44;
    layout.Add(*startButton.GetComponent<RectTransform>(),
               {Vec2(1, 0.5f), Vec2(-40, top - 0.5f * startSize.y), startSize},
               {Vec2(0.5f, 0), Vec2(0, 140), Vec2(340, 100)});
    const float rowWidth = std::min(210.0f, (680.0f - 20.0f * (n - 1.0f)) / n);
    for (size_t i = 0; i < others.size(); ++i) {
        const float k = static_cast<float>(i);
        SceneObject& b = ui::TextButton(canvas, others[i].name, others[i].caption, Vec2(0),
                                        kSecondary, others[i].onClick);
        const float y = top - startSize.y - gap - k * (columnSize.y + gap) - 0.5f * columnSize.y;
        const Placement landscape{Vec2(1, 0.5f), Vec2(-70, y), columnSize};
        const Placement portrait{Vec2(0.5f, 0),
                                 Vec2((k - (n - 1.0f) * 0.5f) * (rowWidth + 20.0f), 36),
                                 Vec2(rowWidth, 76)};
        layout.Add(*b.GetComponent<RectTransform>(), landscape, portrait);
    }
    return startButton;
}
#ifndef __EMSCRIPTEN__
/// Escape in the menu asks before the game closes: a card of its own over the whole menu, Quit or
/// Stay; Escape and B there stay.
SceneObject& BuildQuitQuestion(World& w, const Ref<Menu>& menu) {
    SceneObject& card = ui::Canvas(w);
    card.SetName("QuitQuestion");
    card.GetComponent<Canvas>()->modal = true;
    SceneObject& shade = ui::Element(card, "Shade", Vec2(0.5f), Vec2(0), Vec2(0));
    shade.GetComponent<RectTransform>()->Stretch();
    shade.AddComponent<RawImage>().color = Rgb(0, 0, 0, 150);
    SceneObject& panel = ui::Element(card, "Panel", Vec2(0.5f), Vec2(0), Vec2(480, 250));
    ui::Picture(panel, textures::RoundedBox(), Rgb(20, 24, 48));
    panel.AddComponent<PopIn>();
    SceneObject& ask = ui::Element(panel, "Question", Vec2(0.5f, 1), Vec2(0, -24), Vec2(440, 90));
    ui::Label(ask, "Quit the game?", 38, Vec4(1));
    const Ref<SceneObject> self = card.Handle();
    const Vec2 size(200, 76);
    ui::TextButton(
        panel, "Yes", "Quit", Vec2(-110, 30), Rgb(220, 90, 80),
        [menu] {
            if (menu)
                menu->Quit();
        },
        size);
    SceneObject& stay = ui::TextButton(
        panel, "No", "Stay", Vec2(110, 30), energy::kFullColor,
        [self] {
            if (self)
                self->SetActive(false);
        },
        size);
    auto& scope = card.AddComponent<FocusScope>();
    scope.firstSelected = stay.HandleTo<Selectable>(stay.GetComponent<Button>());
    scope.onBack = [self] {
        if (self)
            self->SetActive(false);
    };
    card.SetActive(false);
    return card;
}
#endif
}  // namespace

SceneObject& BuildMenuCanvas(World& w, Menu& menu) {
    const Ref<Menu> menuRef = menu.Object().HandleTo(&menu);
    SceneObject& canvas = ui::Canvas(w);
    auto& layout = canvas.AddComponent<OrientationLayout>();

    SceneObject& title = ui::Element(canvas, "Title", Vec2(0.5f, 1), Vec2(0, -24), Vec2(800, 90));
    ui::Label(title, "<b>ORBIT RUSH</b>", 72, Vec4(1));

    SceneObject& barRow = ui::Element(canvas, "Bars", Vec2(0.5f, 1), Vec2(0, -126), Vec2(320, 22));
    for (int i = 0; i < energy::kMaxBars; ++i) {
        SceneObject& bar = ui::Element(barRow, "Bar" + std::to_string(i + 1), Vec2(0, 0.5f),
                                       Vec2(66.0f * static_cast<float>(i), 0), Vec2(56, 22));
        ui::Picture(bar, textures::RoundedBox(), energy::kFullColor);
        menu.bars.push_back(bar.Handle());
    }
    SceneObject& countdown =
        ui::Element(canvas, "NextBar", Vec2(0.5f, 1), Vec2(0, -154), Vec2(500, 34));
    Text& countdownText = ui::Label(countdown, "", 26, Rgb(255, 220, 150));
    auto& timer = countdown.AddComponent<BarCountdown>();
    timer.text = countdown.HandleTo(&countdownText);
    timer.menu = menuRef;

    std::vector<MenuControl> others = {
        {"SettingsButton", "Settings",
         [] {
             if (SettingController* settings = SettingController::instance.Get())
                 settings->showSetting();
         }},
        {"Garage", "Garage", [&w] { w.LoadScene("Garage"); }},
        {"Leaderboard", "Scores",
         [] {
             if (SocialPlatforms* social = SocialPlatforms::instance.Get())
                 social->OpenLeaderboard();
         }},
        // The car and the balls, without a run: no energy spent.
        {"Sandbox", "Sandbox", [&w] { w.LoadScene("Sandbox"); }}};
#ifndef __EMSCRIPTEN__
    // A page cannot close itself: the browser build has no Quit.
    others.push_back({"Quit", "Quit", [menuRef] {
                          if (menuRef)
                              menuRef->Quit();
                      }});
#endif
    SceneObject& start = PlaceControls(canvas, layout,
                                       {"Start", "<b>START</b>",
                                        [menuRef] {
                                            if (menuRef)
                                                menuRef->StartGame();
                                        }},
                                       others);
    SceneObject& best = ui::BestScoreLabel(canvas, Vec2(0));
    layout.Add(*best.GetComponent<RectTransform>(), {Vec2(0, 1), Vec2(24, -24), Vec2(360, 44)},
               {Vec2(0, 1), Vec2(24, -200), Vec2(360, 44)});
    SceneObject& coins = ui::CoinLabel(canvas, Vec2(0));
    layout.Add(*coins.GetComponent<RectTransform>(), {Vec2(0, 1), Vec2(24, -72), Vec2(360, 44)},
               {Vec2(0, 1), Vec2(24, -248), Vec2(360, 44)});
    timer.start = start.HandleTo(start.GetComponentInChildren<Text>());
    // The panel and the leaderboard screen draw over the menu's controls.
    BuildMenuSelection(w, canvas);
    BuildSettingsPanel(canvas);
    BuildLeaderboardScreen(canvas);

    auto& scope = canvas.AddComponent<FocusScope>();
    scope.firstSelected = start.HandleTo<Selectable>(start.GetComponent<Button>());
#ifdef __EMSCRIPTEN__
    // Escape has nothing to leave in a page; it must not end the game loop either.
    scope.onBack = [] {};
#else
    SceneObject& question = BuildQuitQuestion(w, menuRef);
    scope.onBack = [q = question.Handle()] {
        if (q)
            q->SetActive(true);
    };
#endif
    scope.onMove = [menuRef] {
        if (menuRef)
            menuRef->Hover();
    };
    return canvas;
}

}  // namespace orbit

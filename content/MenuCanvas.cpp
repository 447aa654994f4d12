#include "content/MenuCanvas.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/CatalogueTemplates.h"
#include "content/Palette.h"
#include "content/PlanetSelection.h"
#include "content/SettingsPanel.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "meta/BarCountdown.h"
#include "meta/DailyPanel.h"
#include "meta/EnergyBars.h"
#include "meta/Menu.h"
#include "platform/loop/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Flow.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/Language.h"
#include "platform/ui/OrientationLayout.h"
#include "platform/ui/PopIn.h"
#include "platform/ui/PopOut.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/LeaderboardScreen.h"
#include "services/SettingController.h"
#include "services/SocialPlatforms.h"

namespace orbit {

namespace {
using palette::Rgb;
using Placement = OrientationLayout::Placement;

const Vec4 kSecondary = Rgb(96, 112, 170);

/// The start control and the others, in rows that flow: at the bottom right of a landscape
/// screen, start across the top and the others in two columns; along the bottom of a portrait
/// one, start first in two rows, the others narrower there. More can join the list: the flow makes
/// rows for them.
struct MenuControl {
    const char* name;
    const char* caption;
    std::function<void()> onClick;
};
SceneObject& PlaceControls(SceneObject& canvas, OrientationLayout& layout, MenuControl start,
                           const std::vector<MenuControl>& others) {
    const Vec2 size(200, 88);
    const float startHeight = 96.0f;
    const float gap = 16.0f;
    const float columns = 2.0f;
    const float rows = std::ceil(static_cast<float>(others.size()) / columns);
    const float columnWidth = columns * size.x + gap;
    SceneObject& flow = ui::Element(canvas, "MenuControls", Vec2(0.5f), Vec2(0), Vec2(0));
    flow.AddComponent<Flow>().spacing = Vec2(gap);
    layout.Add(*flow.GetComponent<RectTransform>(),
               {Vec2(1, 0), Vec2(-40, 30), Vec2(columnWidth, startHeight + rows * (size.y + gap))},
               {Vec2(0.5f, 0), Vec2(0, 24), Vec2(672, startHeight + gap + size.y)});

    SceneObject& startButton = ui::TextButton(flow, start.name, start.caption, Vec2(0),
                                              energy::kFullColor, std::move(start.onClick));
    startButton.GetComponentInChildren<Text>()->fontSize = 44;
    layout.Add(*startButton.GetComponent<RectTransform>(),
               {Vec2(0.5f), Vec2(0), Vec2(columnWidth, startHeight)},
               {Vec2(0.5f), Vec2(0), Vec2(size.x, startHeight)});
    // Portrait, four of them fill a row of the flow's width, and start and two more the first.
    const Vec2 portraitSize(152, size.y);
    for (const MenuControl& c : others) {
        SceneObject& b =
            ui::TextButton(flow, c.name, c.caption, Vec2(0), kSecondary, c.onClick, size);
        layout.Add(*b.GetComponent<RectTransform>(), {Vec2(0.5f), Vec2(0), size},
                   {Vec2(0.5f), Vec2(0), portraitSize});
    }
    return startButton;
}
/// A card of its own over the whole menu, which takes every touch while it shows.
SceneObject& ModalCard(World& w, const char* name) {
    SceneObject& card = ui::Canvas(w);
    card.SetName(name);
    card.GetComponent<Canvas>()->modal = true;
    SceneObject& shade = ui::Element(card, "Shade", Vec2(0.5f), Vec2(0), Vec2(0));
    shade.GetComponent<RectTransform>()->Stretch();
    shade.AddComponent<RawImage>().color = Rgb(0, 0, 0, 150);
    return card;
}

/// The card's panel in the middle of the screen, popping in and out.
SceneObject& CardPanel(SceneObject& card, Vec2 size) {
    SceneObject& panel = ui::Element(card, "Panel", Vec2(0.5f), Vec2(0), size);
    ui::Picture(panel, textures::RoundedBox(), Rgb(20, 24, 48));
    panel.AddComponent<PopIn>();
    panel.AddComponent<PopOut>();
    return panel;
}

/// A press of START without a bar answers with what needs none: a card over the menu with the
/// wait for the next bar, the sandbox, the garage and the day's board; Escape and B close it.
SceneObject& BuildNoEnergyCard(World& w, const Ref<LeaderboardScreen>& board) {
    SceneObject& card = ModalCard(w, "NoEnergy");
    SceneObject& panel = CardPanel(card, Vec2(520, 420));
    SceneObject& title = ui::Element(panel, "Title", Vec2(0.5f, 1), Vec2(0, -20), Vec2(480, 60));
    ui::Label(title, N_("<b>No energy</b>"), 42, energy::kEmptyColor).font = Font::Use::Display;
    SceneObject& wait = ui::Element(panel, "Wait", Vec2(0.5f, 1), Vec2(0, -84), Vec2(480, 40));
    auto& timer = wait.AddComponent<BarCountdown>();
    timer.text = wait.HandleTo(&ui::Label(wait, "", 28, Rgb(255, 220, 150)));
    SceneObject& free = ui::Element(panel, "Free", Vec2(0.5f, 1), Vec2(0, -128), Vec2(480, 40));
    ui::Label(free, N_("Meanwhile, these need none:"), 26, Vec4(1));
    const Ref<SceneObject> self = card.Handle();
    const Vec2 size(220, 88);
    SceneObject& sandbox = ui::TextButton(
        panel, "FreeSandbox", N_("Sandbox"), Vec2(-120, 126), kSecondary,
        [&w] { w.LoadScene("Sandbox"); }, size);
    ui::TextButton(
        panel, "FreeGarage", N_("Garage"), Vec2(120, 126), kSecondary,
        [&w] { w.LoadScene("Garage"); }, size);
    SceneObject& today = ui::TextButton(
        panel, "TodaysBoard", N_("Today's board"), Vec2(-120, 24), kSecondary,
        [self, board] {
            if (self)
                self->SetActive(false);
            if (SocialPlatforms* social = SocialPlatforms::instance.Get())
                social->OpenLeaderboard();
            if (board && board->Object().ActiveSelf())
                board->ToggleDay();
        },
        size);
    today.GetComponentInChildren<Text>()->fontSize = 28;
    auto close = [self] {
        if (self)
            self->SetActive(false);
    };
    ui::TextButton(panel, "CloseNoEnergy", N_("Close"), Vec2(120, 24), Rgb(120, 130, 170), close,
                   size);
    auto& scope = card.AddComponent<FocusScope>();
    scope.firstSelected = sandbox.HandleTo<Selectable>(sandbox.GetComponent<Button>());
    scope.onBack = close;
    card.SetActive(false);
    return card;
}
#ifndef __EMSCRIPTEN__
/// Escape in the menu asks before the game closes: a card of its own over the whole menu, Quit or
/// Stay; Escape and B there stay.
SceneObject& BuildQuitQuestion(World& w, const Ref<Menu>& menu) {
    SceneObject& card = ModalCard(w, "QuitQuestion");
    SceneObject& panel = CardPanel(card, Vec2(480, 250));
    SceneObject& ask = ui::Element(panel, "Question", Vec2(0.5f, 1), Vec2(0, -24), Vec2(440, 90));
    ui::Label(ask, N_("Quit the game?"), 38, Vec4(1));
    const Ref<SceneObject> self = card.Handle();
    const Vec2 size(200, 76);
    ui::TextButton(
        panel, "Yes", N_("Quit"), Vec2(-110, 30), Rgb(220, 90, 80),
        [menu] {
            if (menu)
                menu->Quit();
        },
        size);
    SceneObject& stay = ui::TextButton(
        panel, "No", N_("Stay"), Vec2(110, 30), energy::kFullColor,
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

    SceneObject& title = ui::Element(canvas, "Title", Vec2(0.5f, 1), Vec2(0, -24), Vec2(680, 100));
    ui::Label(title, "<b>ORBIT RUSH</b>", 72, Vec4(1)).font = Font::Use::Display;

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

    // Made with its button, below.
    auto daily = std::make_shared<Ref<DailyPanel>>();
    std::vector<MenuControl> others = {
        // The day's run for everyone: its date, the time left and the player's standing.
        {"Daily", "",
         [daily] {
             if (*daily)
                 (*daily)->Play();
         }},
        {"SettingsButton", N_("Settings"),
         [] {
             if (SettingController* settings = SettingController::instance.Get())
                 settings->showSetting();
         }},
        {"Garage", N_("Garage"), [&w] { w.LoadScene("Garage"); }},
        {"Leaderboard", N_("Scores"),
         [] {
             if (SocialPlatforms* social = SocialPlatforms::instance.Get())
                 social->OpenLeaderboard();
         }},
        // The car and the balls, without a run: no energy spent.
        {"Sandbox", N_("Sandbox"), [&w] { w.LoadScene("Sandbox"); }}};
#ifndef __EMSCRIPTEN__
    // A page cannot close itself: the browser build has no Quit.
    others.push_back({"Quit", N_("Quit"), [menuRef] {
                          if (menuRef)
                              menuRef->Quit();
                      }});
#endif
    SceneObject& start = PlaceControls(canvas, layout,
                                       {"Start", N_("<b>START</b>"),
                                        [menuRef] {
                                            if (menuRef)
                                                menuRef->StartGame();
                                        }},
                                       others);
    SceneObject& dailyButton = *w.Find("Daily");
    Text& dailyText = *dailyButton.GetComponentInChildren<Text>();
    dailyText.fontSize = 21;
    dailyText.font = Font::Use::Body;
    auto& panel = dailyButton.AddComponent<DailyPanel>();
    panel.text = dailyButton.HandleTo(&dailyText);
    panel.menu = menuRef;
    panel.planets = static_cast<int>(CatalogueTemplates::Get().planets.size());
    *daily = dailyButton.HandleTo(&panel);
    SceneObject& best = ui::BestScoreLabel(canvas, Vec2(0));
    layout.Add(*best.GetComponent<RectTransform>(), {Vec2(0, 1), Vec2(24, -24), Vec2(360, 44)},
               {Vec2(0, 1), Vec2(24, -200), Vec2(360, 44)});
    SceneObject& coins = ui::CoinLabel(canvas, Vec2(0));
    layout.Add(*coins.GetComponent<RectTransform>(), {Vec2(0, 1), Vec2(24, -72), Vec2(360, 44)},
               {Vec2(0, 1), Vec2(24, -248), Vec2(360, 44)});
    timer.start = start.HandleTo(start.GetComponentInChildren<Text>());
    timer.startPlate = start.HandleTo(start.GetComponent<RawImage>());
    // The panel and the leaderboard screen draw over the menu's controls.
    BuildMenuSelection(w, canvas);
    BuildSettingsPanel(canvas);
    SceneObject& board = BuildLeaderboardScreen(canvas);
    menu.noEnergyCard =
        BuildNoEnergyCard(w, board.HandleTo(board.GetComponent<LeaderboardScreen>())).Handle();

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

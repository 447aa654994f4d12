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
#include "platform/ui/FocusScope.h"
#include "platform/ui/OrientationLayout.h"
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
}  // namespace

SceneObject& BuildMenuCanvas(World& w, Menu& menu) {
    const Ref<Menu> menuRef = menu.Object().HandleTo(&menu);
    SceneObject& canvas = ui::Canvas(w);
    auto& layout = canvas.AddComponent<OrientationLayout>();

    SceneObject& title = ui::Element(canvas, "Title", Vec2(0.5f, 1), Vec2(0, -24), Vec2(800, 90));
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

    SceneObject& start =
        PlaceControls(canvas, layout,
                      {"Start", "<b>START</b>",
                       [menuRef] {
                           if (menuRef)
                               menuRef->StartGame();
                       }},
                      {{"SettingsButton", "Settings",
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
                       {"Sandbox", "Sandbox", [&w] { w.LoadScene("Sandbox"); }},
                       {"Quit", "Quit", [menuRef] {
                            if (menuRef)
                                menuRef->Quit();
                        }}});
    // The panel and the leaderboard screen draw over the menu's controls.
    BuildMenuSelection(w, canvas);
    BuildSettingsPanel(canvas);
    BuildLeaderboardScreen(canvas);

    auto& scope = canvas.AddComponent<FocusScope>();
    scope.firstSelected = start.HandleTo<Selectable>(start.GetComponent<Button>());
    scope.onBack = [menuRef] {
        if (menuRef)
            menuRef->Quit();
    };
    scope.onMove = [menuRef] {
        if (menuRef)
            menuRef->Hover();
    };
    return canvas;
}

}  // namespace orbit

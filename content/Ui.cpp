/*
 * Builds the user interface of the game scene as a tree of scene objects with components attached.
 * The helpers in `ui` make single pieces such as a tinted picture, a captioned button or a label
 * row, and the builders below put them together into steering controls, score labels, a power-up
 * gauge and a game-over panel. `BuildGameCanvas` runs those builders on one canvas, and its order
 * counts: the step that lists the HUD objects looks them up by name, so they must exist by then.
 * Components and click handlers reach other objects through handles, and the handlers test these
 * before use because the target may be gone by the time of the click.
 */
#include "content/Ui.h"

#include "content/Library.h"
#include "content/Palette.h"
#include "content/ScoreMotion.h"
#include "content/Textures.h"
#include "core/GameManager.h"
#include "core/GameOverHud.h"
#include "core/GameOverStatus.h"
#include "core/PlayerController.h"
#include "meta/DailyChallenge.h"
#include "platform/loop/World.h"
#include "platform/ui/ArrowButtons.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FixedJoystick.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/Image.h"
#include "platform/ui/Language.h"
#include "platform/ui/PopIn.h"
#include "platform/ui/PopOut.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SteeringWheel.h"
#include "platform/ui/Text.h"
#include "services/CoinBalance.h"
#include "services/ControlHint.h"
#include "services/FinalScoreUI.h"
#include "services/HighScore.h"
#include "services/LeaderboardScreen.h"
#include "services/RadialProgress.h"
#include "services/ScoreUI.h"
#include "services/SocialPlatforms.h"

namespace orbit {

namespace ui {

SceneObject& Canvas(World& w) {
    SceneObject& canvas = w.CreateObject("Canvas");
    // Inside `ui` the bare name `Canvas` means this function, so the component type has to be
    // written with its namespace.
    canvas.AddComponent<orbit::Canvas>();
    return canvas;
}

RawImage& Picture(SceneObject& o, const std::shared_ptr<Texture>& texture, Vec4 tint) {
    auto& image = o.AddComponent<RawImage>();
    image.texture = texture;
    image.color = tint;
    return image;
}

// The button is two objects: the outer one carries the rounded box and the click handler, and a
// child carries the caption.
SceneObject& TextButton(SceneObject& parent, const char* name, const char* caption, Vec2 position,
                        Vec4 color, std::function<void()> onClick, Vec2 size, Vec2 anchor) {
    SceneObject& b = Element(parent, name, anchor, position, size);
    Picture(b, textures::RoundedBox(), color);
    // The handler may be empty: the game-over panel's Revive button passes nullptr and is returned
    // to the caller of `BuildGameCanvas` instead.
    b.AddComponent<orbit::Button>().onClick = std::move(onClick);
    SceneObject& text = b.AddChild("Text");
    // The caption is stretched over its parent, so it fits whatever `size` the caller chose.
    text.AddComponent<RectTransform>().Stretch();
    Label(text, caption, 32, Vec4(1)).font = Font::Use::Display;
    return b;
}

// The row is 360 wide: 90 for the caption, then 270 for the number starting at x = 90. `CoinLabel`
// starts its number at 90 too, so the two numbers line up when both rows are placed at the same x.
SceneObject& BestScoreLabel(SceneObject& parent, Vec2 position) {
    SceneObject& best = Element(parent, "BestScore", Vec2(0, 1), position, Vec2(360, 44));
    SceneObject& caption = Element(best, "Caption", Vec2(0, 0.5f), Vec2(0), Vec2(90, 44));
    Label(caption, N_("BEST"), 26, palette::Rgb(255, 220, 120)).alignment =
        TextAlignment::MiddleLeft;
    SceneObject& value = Element(best, "Value", Vec2(0, 0.5f), Vec2(90, 0), Vec2(270, 44));
    Label(value, "0", 30, Vec4(1)).alignment = TextAlignment::MiddleLeft;
    // `HighScore` sits on the same object as the number's label, so the "0" above is just the
    // starting text.
    value.AddComponent<HighScore>();
    return best;
}

SceneObject& CoinLabel(SceneObject& parent, Vec2 position) {
    SceneObject& coins = Element(parent, "Coins", Vec2(0, 1), position, Vec2(360, 44));
    SceneObject& icon = Element(coins, "Icon", Vec2(0, 0.5f), Vec2(4, 0), Vec2(30));
    // The icon is 30 wide and starts at x = 4, well inside the 90 units kept free before the
    // number.
    Picture(icon, textures::CoinIcon(), palette::Rgb(255, 200, 40));
    SceneObject& balance = Element(coins, "Value", Vec2(0, 0.5f), Vec2(90, 0), Vec2(270, 44));
    Label(balance, "0", 30, palette::Rgb(255, 220, 120)).alignment = TextAlignment::MiddleLeft;
    balance.AddComponent<CoinBalance>();
    return coins;
}

}  // namespace ui

namespace {
using palette::Rgb;
using ui::Picture;
using ui::TextButton;
const Vec4 kControlTint(1, 1, 1, 0.35f);
const Vec4 kHandleTint(1, 1, 1, 0.75f);
/// Seconds the game-over panel waits before it takes input.
constexpr float kPanelSettle = 0.75f;

// The control's root covers the whole canvas, so a child anchored at (0, 0) sits in the canvas's
// own bottom-left corner. The object's name matters as well: `BuildGameCanvas` finds the steering
// controls by it.
SceneObject& Control(SceneObject& canvas, const char* name) {
    SceneObject& o = canvas.AddChild(name);
    o.SetTag("Control");
    o.AddComponent<RectTransform>().Stretch();
    return o;
}

// Builds three ways to steer, all in the bottom-left corner and overlapping one another: the
// joystick base starts at (60, 60), the left arrow at (50, 60) and the wheel at (60, 60). Nothing
// here chooses between them or hides one.
void SteeringControls(SceneObject& canvas) {
    SceneObject& joy = Control(canvas, "Fixed Joystick");
    SceneObject& base = ui::Element(joy, "Base", Vec2(0, 0), Vec2(60, 60), Vec2(220));
    Picture(base, textures::Ring(), kControlTint);
    auto& stick = base.AddComponent<FixedJoystick>();
    SceneObject& handle = ui::Element(base, "Handle", Vec2(0.5f), Vec2(0), Vec2(100));
    Picture(handle, textures::Disc(), kHandleTint);
    // The joystick component lives on the base and is given the knob's rectangle, so the knob must
    // be built first.
    stick.handle = handle.HandleTo(handle.GetComponent<RectTransform>());

    SceneObject& arrows = Control(canvas, "Arrows");
    auto& pair = arrows.AddComponent<ArrowButtons>();
    SceneObject& left = ui::Element(arrows, "Left", Vec2(0, 0), Vec2(50, 60), Vec2(150));
    Picture(left, textures::ArrowLeft(), kHandleTint);
    // The left arrow covers x from 50 to 200, so starting this one at 230 leaves a gap of 30
    // between them.
    SceneObject& right = ui::Element(arrows, "Right", Vec2(0, 0), Vec2(230, 60), Vec2(150));
    Picture(right, textures::ArrowRight(), kHandleTint);
    pair.left = left.HandleTo(left.GetComponent<RectTransform>());
    pair.right = right.HandleTo(right.GetComponent<RectTransform>());

    SceneObject& wheelArea = Control(canvas, "SteeringWheel");
    SceneObject& wheel = ui::Element(wheelArea, "Wheel", Vec2(0, 0), Vec2(60, 60), Vec2(240));
    Picture(wheel, textures::Wheel(), kHandleTint);
    wheel.AddComponent<SteeringWheel>();
}

void LaunchControl(SceneObject& canvas) {
    SceneObject& fire = ui::Element(canvas, "Fire", Vec2(1, 0), Vec2(-60, 60), Vec2(170));
    Picture(fire, textures::Disc(), Rgb(230, 80, 60, 200));
    SceneObject& icon = ui::Element(fire, "Icon", Vec2(0.5f), Vec2(0), Vec2(90));
    Picture(icon, textures::ArrowUp(), Vec4(1));
    // The player is looked up at each press, not captured when the canvas is built, so a press
    // while there is no player does nothing.
    fire.AddComponent<Button>().onClick = [] {
        if (PlayerController* player = PlayerController::instance.Get())
            player->addRocket();
    };
}

void ScoreLabels(SceneObject& canvas) {
    SceneObject& score = ui::Element(canvas, "Score", Vec2(0.5f, 1), Vec2(0, -24), Vec2(500, 80));
    auto& scoreUi = score.AddComponent<ScoreUI>();
    SceneObject& number = ui::Element(score, "Value", Vec2(0.5f), Vec2(0), Vec2(500, 80));
    Text& label = ui::Label(number, "0", 64, Vec4(1));
    label.font = Font::Use::Display;
    number.AddComponent<ScorePop>();
    // `ScoreUI` is on the outer object while the label it is given is on the child, next to
    // `ScorePop`.
    scoreUi.text = number.HandleTo(&label);
    scoreUi.details_textPrefab = &Library::Get().scorePopup;

    // The rows in this corner step down by 48: best score at -24, coins at -72, and the daily tag
    // at -120. A 44-high row therefore leaves 4 units before the next.
    ui::BestScoreLabel(canvas, Vec2(24, -24));
    ui::CoinLabel(canvas, Vec2(24, -72));

    // The day's run for everyone looks it: DAILY and its date under the coins.
    World& w = *canvas.GetWorld();
    if (const DailyChallenge* daily = ActiveDaily(w)) {
        SceneObject& tag =
            ui::Element(canvas, "DailyTag", Vec2(0, 1), Vec2(24, -120), Vec2(220, 40));
        // The sentence is translated here, with the date filled in, so the label holds finished
        // text.
        Text& text = ui::Label(tag, w.System<Language>().Tr("<b>DAILY</b> %s", {daily->date}), 26,
                               Rgb(74, 206, 190));
        text.alignment = TextAlignment::MiddleLeft;
        // Translation is off because the text with its date is no longer a phrase to look up.
        text.translate = false;
    }
}

/// The power-up gauge: a ring in the colour of the running power-up that shrinks as its time runs
/// out, over a faint track. Nothing shows while no power-up runs.
void PowerUpGauge(SceneObject& canvas) {
    // Left of the pause control in the top-right corner, level with it.
    SceneObject& track =
        ui::Element(canvas, "PowerUpTrack", Vec2(1, 1), Vec2(-128, -11), Vec2(110));
    RawImage& ring = Picture(track, textures::Ring(), Vec4(1, 1, 1, 0.15f));
    SceneObject& gauge = ui::Element(track, "RadialProgress", Vec2(0.5f), Vec2(0), Vec2(110));
    // The shrinking ring is an `Image`, whose `fillAmount` sets how much of it is drawn; it starts
    // at 0, so no part of the ring shows. The faint track behind it is a plain `RawImage`.
    auto& image = gauge.AddComponent<Image>();
    image.texture = textures::Ring();
    image.fillAmount = 0.0f;
    auto& progress = gauge.AddComponent<RadialProgress>();
    progress.track = track.HandleTo(&ring);
    SceneObject& symbol = ui::Element(track, "Symbol", Vec2(0.5f), Vec2(0), Vec2(56));
    // The picture starts without a texture and the object is switched off below, so no blank
    // square shows before there is a symbol to display.
    progress.symbolImage = symbol.HandleTo(&Picture(symbol, nullptr, Vec4(1)));
    symbol.SetActive(false);
    SceneObject& name =
        ui::Element(track, "PowerUpName", Vec2(0.5f, 0), Vec2(0, -40), Vec2(240, 36));
    progress.nameLabel = name.HandleTo(&ui::Label(name, "", 26, Vec4(1)));
    name.SetActive(false);
}

/// How to steer and fire, under the score (and a daily run's tag), in a new player's first runs.
void Hint(SceneObject& canvas) {
    // The hint goes just under whatever is above it. The score starts at -24 and is 80 high,
    // ending at -104, so -116 leaves 12 units. The daily tag starts at -120 and is 40 high, ending
    // at -160, so -168 leaves 8.
    const float top = ActiveDaily(*canvas.GetWorld()) ? -168.0f : -116.0f;
    SceneObject& hint =
        ui::Element(canvas, "ControlHint", Vec2(0.5f, 1), Vec2(0, top), Vec2(760, 84));
    Picture(hint, textures::RoundedBox(), Rgb(20, 24, 48, 170));
    SceneObject& line = ui::Element(hint, "Text", Vec2(0.5f), Vec2(0), Vec2(740, 84));
    hint.AddComponent<ControlHint>().text = line.HandleTo(&ui::Label(line, "", 28, Vec4(1)));
}

}  // namespace

// The returned pointers are plain addresses of objects in the world, so they are good only as long
// as those objects exist.
GameCanvas BuildGameCanvas(World& w) {
    SceneObject& canvas = ui::Canvas(w);
    SteeringControls(canvas);
    LaunchControl(canvas);
    ScoreLabels(canvas);
    PowerUpGauge(canvas);
    Hint(canvas);

    SceneObject& panel = ui::Element(canvas, "GameOver", Vec2(0.5f), Vec2(0), Vec2(620, 600));
    Picture(panel, textures::Panel(), Rgb(20, 24, 48));
    panel.AddComponent<GameOver>();
    panel.AddComponent<PopIn>();
    panel.AddComponent<PopOut>();
    SceneObject& title = ui::Element(panel, "Title", Vec2(0.5f, 1), Vec2(0, -20), Vec2(600, 70));
    ui::Label(title, N_("<b>GAME OVER</b>"), 54, Rgb(255, 120, 100)).font = Font::Use::Display;
    // The references this component needs are filled in further down, as the objects they point to
    // are made.
    auto& status = panel.AddComponent<GameOverStatus>();
    SceneObject& cause = ui::Element(panel, "Cause", Vec2(0.5f, 1), Vec2(0, -92), Vec2(600, 40));
    status.cause = cause.HandleTo(&ui::Label(cause, "", 30, Rgb(255, 200, 180)));
    SceneObject& final =
        ui::Element(panel, "FinalScore", Vec2(0.5f, 1), Vec2(0, -140), Vec2(600, 110));
    ui::Label(final, "", 36, Vec4(1));
    auto& finalScore = final.AddComponent<FinalScoreUI>();
    SceneObject& best = ui::Element(panel, "NewBest", Vec2(0.5f, 1), Vec2(0, -250), Vec2(600, 44));
    ui::Label(best, N_("<b>New best!</b>"), 38, Rgb(255, 215, 90));
    best.SetActive(false);
    // The object was switched off above, and the final score gets a handle to it so that it can be
    // shown later.
    finalScore.newBest = best.Handle();
    SceneObject& countdown =
        ui::Element(panel, "Countdown", Vec2(0.5f, 0), Vec2(0, 222), Vec2(600, 64));
    status.countdown = countdown.HandleTo(&ui::Label(countdown, "", 26, Rgb(200, 210, 240)));
    // The lower part of the panel is a grid. Buttons are 240 wide and centred at -125 and 125,
    // leaving 10 between them; the rows start at 24 and 124 and are 88 high, leaving 12. The upper
    // row ends at 212, just under the countdown at 222. Restart goes through `GameOver::Restart`,
    // which refuses without an energy bar, while Menu asks the manager directly.
    SceneObject& restart = TextButton(panel, "Restart", N_("Restart"), Vec2(-125, 124),
                                      Rgb(74, 206, 190), [gameOver = panel.Handle()] {
                                          if (gameOver)
                                              gameOver->GetComponent<GameOver>()->Restart();
                                      });
    TextButton(panel, "Menu", N_("Menu"), Vec2(125, 124), Rgb(120, 130, 170), [] {
        if (GameManager* gm = GameManager::instance.Get())
            gm->Menu();
    });
    SceneObject& revive = ui::TextButton(panel, "AdsButton", N_("Revive"), Vec2(-125, 24),
                                         Rgb(250, 180, 60), nullptr);
    SceneObject& scores =
        ui::TextButton(panel, "Leaderboard", N_("Scores"), Vec2(125, 24), Rgb(110, 150, 230), [] {
            if (SocialPlatforms* social = SocialPlatforms::instance.Get())
                social->OpenLeaderboard();
        });
    status.restart = restart.HandleTo(restart.GetComponent<orbit::Button>());
    status.revive = revive.Handle();
    // Scores shares the bottom row with Revive, so the status component gets its rectangle along
    // with the Revive object.
    status.besideRevive = scores.HandleTo(scores.GetComponent<RectTransform>());
    // Keys and the gamepad start on Restart; Escape goes back to the menu. It comes in while the
    // player is steering and firing: a moment passes before it takes input, and fire never
    // confirms it.
    auto& scope = panel.AddComponent<FocusScope>();
    scope.settleSeconds = kPanelSettle;
    scope.fireSubmits = false;
    scope.firstSelected = restart.HandleTo<Selectable>(restart.GetComponent<orbit::Button>());
    scope.onBack = [] {
        if (GameManager* gm = GameManager::instance.Get())
            gm->Menu();
    };
    // Hidden only after its contents are built; it stays off until something activates it, as
    // `GameManager::ShowPanel` does for its panel.
    panel.SetActive(false);

    // This component is on the canvas rather than the panel, which starts switched off.
    auto& hud = canvas.AddComponent<GameOverHud>();
    hud.panel = panel.Handle();
    for (const char* name :
         {"Score", "Fixed Joystick", "Arrows", "SteeringWheel", "Fire", "ControlHint"})
        hud.hud.push_back(canvas.Child(name)->Handle());

    BuildLeaderboardScreen(canvas);
    return {&panel, &revive};
}

SceneObject& BuildLeaderboardScreen(SceneObject& canvas) {
    // A card of its own over the screen it opens from, opaque: it takes every touch while it
    // shows, and nothing of the screen under it shows through.
    SceneObject& board = canvas.AddChild("LeaderboardScreen");
    // While this canvas covers the game-over panel, `GameManager::OnFrame` holds the countdown, so
    // the scene does not change behind an open score list.
    board.AddComponent<orbit::Canvas>().modal = true;
    SceneObject& shade = board.AddChild("Shade");
    auto& cover = shade.AddComponent<RectTransform>();
    cover.Stretch();
    cover.bleed = true;
    Picture(shade, nullptr, Rgb(10, 12, 26));
    SceneObject& card = ui::Element(board, "Card", Vec2(0.5f), Vec2(0), Vec2(560, 620));
    Picture(card, textures::Panel(), Rgb(16, 20, 40));
    card.AddComponent<PopIn>();
    card.AddComponent<PopOut>();
    SceneObject& heading = ui::Element(card, "Title", Vec2(0.5f, 1), Vec2(0, -16), Vec2(520, 60));
    Text& title = ui::Label(heading, N_("<b>BEST SCORES</b>"), 42, Rgb(255, 215, 90));
    title.font = Font::Use::Display;
    // The list runs from 86 to 486 below the top of the 620-high card, leaving 134 at the bottom.
    // The buttons take up to 108 of that.
    SceneObject& list = ui::Element(card, "Rows", Vec2(0.5f, 1), Vec2(0, -86), Vec2(500, 400));
    Text& rows = ui::Label(list, "", 28, Vec4(1));
    rows.alignment = TextAlignment::UpperLeft;
    rows.translate = false;  // players' names, in the words the screen made
    auto& screen = board.AddComponent<LeaderboardScreen>();
    screen.rows = list.HandleTo(&rows);
    screen.heading = heading.HandleTo(&title);
    // The handlers below each copy this handle and test it, so a click after the screen is
    // destroyed does nothing.
    const Ref<LeaderboardScreen> ref = board.HandleTo(&screen);
    // Over each row's line, a control that watches its run; the screen places and shows them.
    for (size_t i = 0; i < static_cast<size_t>(screen.count); ++i) {
        // Names count from 1 but indices from 0, so "Row 1" calls `Watch(0)`.
        SceneObject& row = ui::Element(list, "Row " + std::to_string(i + 1), Vec2(0.5f, 1), Vec2(0),
                                       Vec2(500, 34));
        Picture(row, textures::RoundedBox(), Rgb(255, 255, 255, 10));
        row.AddComponent<orbit::Button>().onClick = [ref, i] {
            if (ref)
                ref->Watch(i);
        };
        // Added in loop order, so the entry at index i is the control that calls `Watch(i)`.
        screen.rowControls.push_back(row.HandleTo(row.GetComponent<RectTransform>()));
        row.SetActive(false);
    }
    // One action serves both the Close button and the focus scope's way back.
    auto hide = [ref] {
        if (ref)
            ref->Hide();
    };
    // Close first: the screen opens with the focus on it.
    TextButton(card, "Close", N_("Close"), Vec2(130, 20), Rgb(120, 130, 170), hide);
    TextButton(card, "Today", N_("Today"), Vec2(-130, 20), Rgb(70, 150, 140), [ref] {
        if (ref)
            ref->ToggleDay();
    });
    // Unlike the game-over panel's scope, this one names no `firstSelected`, so the order in which
    // the buttons were made matters.
    board.AddComponent<FocusScope>().onBack = hide;
    board.SetActive(false);
    return board;
}

}  // namespace orbit

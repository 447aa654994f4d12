/*
 * Runs the pause screen as three states told apart by two handles: closed, open (root_ set) and
 * counting down (count_ set). Update polls the input and moves between them, and the screen's
 * buttons do so by callback. Open freezes the world, Resume swaps the screen for a count over the
 * still frozen run, and Close ends either state and lets the world go on. Leaving the run passes
 * through Ask, which holds the chosen action until it is confirmed.
 */
#include "session/PauseMenu.h"

#include <cmath>
#include <functional>
#include <string>

#include "content/Palette.h"
#include "content/SettingsPanel.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "core/GameManager.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/Language.h"
#include "platform/ui/PopIn.h"
#include "platform/ui/PopOut.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "services/SettingController.h"

namespace orbit {

namespace {
using palette::Rgb;

constexpr const char* kLeaveForMenu = N_("Leave for the menu?\nThis run will be lost.");

bool InRun() {
    return static_cast<bool>(GameManager::instance);
}
}  // namespace

// The count is handled first, then the open screen, then the closed state, and the first two
// return, so the Escape that closes the screen cannot open it again in the same call.
void PauseMenu::Update(World& world, bool away) {
    escapeOutsideRun_ = false;
    // Tried again each frame while the handle is empty, which covers a scene whose Canvas is not
    // there yet.
    if (InRun() && !control_)
        AddControl(world);
    const Input& in = world.System<Input>();
    const bool escape = in.KeyDown(Key::Escape);
    const bool toggle =
        escape || in.ActionDown(Action::Pause) || in.ButtonDown(GamepadButton::Start);
    if (Resuming()) {
        Count(world, toggle || away);
        return;
    }
    if (IsOpen()) {
        // A screen over it (the settings, a key being chosen) takes the keys itself.
        if (FocusScope::Top(world) != root_->GetComponent<FocusScope>())
            return;
        // With the question up, Escape and B answer it with no; the pause action and Start still
        // resume at once.
        if (confirm_ && confirm_->ActiveSelf() && (escape || in.ButtonDown(GamepadButton::B)))
            Ask("", "", {});
        else if (toggle || in.ButtonDown(GamepadButton::B))
            Resume(world);
        return;
    }
    // A screen driven by keys (the game-over panel, the menu and its panels) takes Escape itself.
    const FocusScope* screen = FocusScope::Top(world);
    // Only Escape is left to such a screen: the pause action, Start and a lost window still pause
    // a run under it.
    const bool screenGoesBack = escape && screen && screen->onBack;
    if (InRun() && ((toggle && !screenGoesBack) || away))
        Open(world);
    else if (escape && !screenGoesBack)
        escapeOutsideRun_ = true;
}

void PauseMenu::AddControl(World& world) {
    SceneObject* canvas = world.Find("Canvas");
    if (!canvas)
        return;
    SceneObject& b = ui::Element(*canvas, "PauseControl", Vec2(1, 1), Vec2(-24, -24), Vec2(88));
    auto& image = b.AddComponent<RawImage>();
    image.texture = textures::RoundedBox();
    image.color = Rgb(20, 24, 48, 160);
    SceneObject& icon = ui::Element(b, "Icon", Vec2(0.5f), Vec2(0), Vec2(48));
    icon.AddComponent<RawImage>().texture = textures::PauseIcon();
    // The callbacks here and in Open hold this menu and the world by address, so both must stay in
    // place as long as the controls can be pressed.
    b.AddComponent<Button>().onClick = [this, &world] { Open(world); };
    control_ = b.Handle();
}

void PauseMenu::Open(World& world) {
    if (IsOpen())
        return;
    SceneObject& canvas = ui::Canvas(world);
    canvas.SetName("Pause");
    SceneObject& shade = ui::Element(canvas, "Shade", Vec2(0.5f), Vec2(0), Vec2(0));
    shade.GetComponent<RectTransform>()->Stretch();
    shade.GetComponent<RectTransform>()->bleed = true;
    shade.AddComponent<RawImage>().color = Rgb(0, 0, 0, 140);

    SceneObject& panel = ui::Element(canvas, "Panel", Vec2(0.5f), Vec2(0), Vec2(420, 580));
    auto& image = panel.AddComponent<RawImage>();
    image.texture = textures::RoundedBox();
    image.color = Rgb(20, 24, 48);
    panel.AddComponent<PopIn>();
    panel.AddComponent<PopOut>();
    SceneObject& title = ui::Element(panel, "Title", Vec2(0.5f, 1), Vec2(0, -20), Vec2(400, 70));
    ui::Label(title, N_("<b>PAUSED</b>"), 54, Rgb(255, 215, 90));

    SceneObject& buttons = ui::Element(panel, "Buttons", Vec2(0.5f), Vec2(0), Vec2(0));
    buttons.GetComponent<RectTransform>()->Stretch();
    ui::TextButton(buttons, "Resume", N_("Resume"), Vec2(0, 366), Rgb(74, 206, 190),
                   [this, &world] { Resume(world); });
    ui::TextButton(buttons, "Settings", N_("Settings"), Vec2(0, 254), Rgb(120, 130, 170), [] {
        if (SettingController* settings = SettingController::instance.Get())
            settings->showSetting();
    });
    ui::TextButton(buttons, "Menu", N_("Menu"), Vec2(0, 142), Rgb(120, 130, 170), [this, &world] {
        Ask(kLeaveForMenu, N_("Leave"), [this, &world] { ToMenu(world); });
    });
#ifdef __EMSCRIPTEN__
    // A page cannot close itself: Quit leaves the run for the menu.
    std::function<void()> quit = [this, &world] {
        Ask(kLeaveForMenu, N_("Quit"), [this, &world] { ToMenu(world); });
    };
#else
    std::function<void()> quit = [this] {
        Ask(N_("Quit the game?\nThis run will be lost."), N_("Quit"), [this] {
            if (GameManager* gm = GameManager::instance.Get())
                gm->Abandon();
            // Abandon has come first, so the recording that ends with the session is not handed on
            // as a finished run.
            quit_ = true;
        });
    };
#endif
    ui::TextButton(buttons, "Quit", N_("Quit"), Vec2(0, 30), Rgb(220, 90, 80), std::move(quit));

    // Leaving the run asks first: the question and its Yes are set by what was chosen.
    SceneObject& confirm = ui::Element(panel, "Confirm", Vec2(0.5f), Vec2(0), Vec2(0));
    confirm.GetComponent<RectTransform>()->Stretch();
    SceneObject& ask = ui::Element(confirm, "Question", Vec2(0.5f), Vec2(0, 40), Vec2(400, 120));
    ui::Label(ask, "", 32, Vec4(1));
    SceneObject& yes = ui::TextButton(
        confirm, "Yes", "", Vec2(-105, 30), Rgb(220, 90, 80),
        [this] {
            // The action runs out of leave_ itself, so it must not call Ask, which would replace
            // the function while it is running.
            if (leave_)
                leave_();
        },
        Vec2(190, 88));
    ui::TextButton(
        confirm, "No", N_("Stay"), Vec2(105, 30), Rgb(74, 206, 190), [this] { Ask("", "", {}); },
        Vec2(190, 88));
    confirm.SetActive(false);
    // Keys and the gamepad reach its controls; Escape and B are handled above.
    canvas.AddComponent<FocusScope>();
    // Over the paused game, as in the menu.
    BuildSettingsPanel(canvas);

    root_ = canvas.Handle();
    buttons_ = buttons.Handle();
    confirm_ = confirm.Handle();
    question_ = ask.Handle();
    yes_ = yes.Handle();
    world.KeepAwake(canvas);
    world.SetFrozen(true);
}

// An empty `leave` means nothing is being asked. One flag switches the buttons and the question in
// opposite senses, so they never show together.
void PauseMenu::Ask(const char* question, const char* yes, std::function<void()> leave) {
    leave_ = std::move(leave);
    const bool asking = static_cast<bool>(leave_);
    if (buttons_)
        buttons_->SetActive(!asking);
    if (confirm_)
        confirm_->SetActive(asking);
    if (question_)
        question_->GetComponent<Text>()->text = question;
    // Relies on the button's caption being a child named Text that carries a Text component;
    // neither is checked.
    if (yes_)
        yes_->Child("Text")->GetComponent<Text>()->text = yes;
}

// Abandon comes before Menu so that the run is already marked as left when the next scene load
// ends its recording.
void PauseMenu::ToMenu(World& world) {
    Close(world);
    if (GameManager* gm = GameManager::instance.Get()) {
        gm->Abandon();
        gm->Menu();
    }
}

void PauseMenu::Close(World& world) {
    if (root_)
        world.Destroy(*root_);
    if (count_)
        world.Destroy(*count_);
    // Emptying the handles makes IsOpen and Resuming false from here on, whichever of the two
    // states was closed.
    root_ = {};
    count_ = {};
    world.SetFrozen(false);
}

void PauseMenu::Resume(World& world) {
    Close(world);
    // The player's hands find the controls again before the run goes on.
    SceneObject& canvas = ui::Canvas(world);
    canvas.SetName("ResumeCount");
    SceneObject& number = ui::Element(canvas, "Number", Vec2(0.5f), Vec2(0), Vec2(300, 220));
    Text& label = ui::Label(number, "", 180, Vec4(1));
    label.font = Font::Use::Display;
    count_ = canvas.Handle();
    countLeft_ = kResumeCount;
    world.KeepAwake(canvas);
    world.SetFrozen(true);
    // Shows the 3 at once instead of leaving the label blank until the next Update.
    Count(world, false);
}

// Needs a live count_, which it uses unchecked. The number is the time left rounded up: 3.0 and
// 2.98 show 3, 2.0 shows 2 and 0.01 shows 1. The test for the end comes before the label is set,
// so 0 is never shown.
void PauseMenu::Count(World& world, bool pause) {
    if (pause) {
        // The count must go before Open, which leaves count_ alone: Update looks at Resuming
        // first, so a count left behind would go on running under the reopened screen. The world
        // stays frozen throughout.
        world.Destroy(*count_);
        count_ = {};
        Open(world);
        return;
    }
    if (countLeft_ <= 0.0f) {
        Close(world);
        return;
    }
    if (Text* label = count_->GetComponentInChildren<Text>())
        label->text = "<b>" + std::to_string(static_cast<int>(std::ceil(countLeft_))) + "</b>";
    countLeft_ -= world.GetTime().uiDeltaTime;
}

}  // namespace orbit

#include "content/MenuCanvas.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/Palette.h"
#include "content/PlanetSelection.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "meta/BarCountdown.h"
#include "meta/EnergyBars.h"
#include "meta/Menu.h"
#include "platform/loop/World.h"
#include "platform/render/AnimationClip.h"
#include "platform/render/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/HorizontalSelector.h"
#include "platform/ui/Image.h"
#include "platform/ui/OrientationLayout.h"
#include "platform/ui/RadialDial.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "services/AudioManager.h"
#include "services/SettingController.h"
#include "services/SocialPlatforms.h"

namespace orbit {

namespace {
using palette::Rgb;
using Placement = OrientationLayout::Placement;

const Vec4 kPanelColor = Rgb(18, 22, 46, 250);
const Vec4 kBackdrop = Rgb(6, 8, 20, 150);
const Vec4 kTabNormal = Rgb(58, 66, 104);
const Vec4 kTabPressed = Rgb(74, 206, 190);
const Vec4 kSecondary = Rgb(96, 112, 170);
constexpr float kMusicDialId = 1.0f;

// The animation states the settings code plays, and the clips behind them.
std::shared_ptr<const AnimationClip> PanelOpening() {
    static const auto clip = [] {
        auto c = std::make_shared<AnimationClip>("Main Panel Opening", 0.22f);
        c->Scale("Window", {{0.0f, Vec3(0.85f, 0.85f, 1)}, {0.22f, Vec3(1)}}, Ease::InOut);
        c->Alpha("Window", {{0.0f, 0.0f}, {0.16f, kPanelColor.w}});
        c->Alpha("", {{0.0f, 0.0f}, {0.22f, kBackdrop.w}});
        return c;
    }();
    return clip;
}
std::shared_ptr<const AnimationClip> SubPanelIn() {
    static const auto clip = [] {
        auto c = std::make_shared<AnimationClip>("MM Panel In", 0.18f);
        c->Scale("", {{0.0f, Vec3(0.92f, 0.92f, 1)}, {0.18f, Vec3(1)}}, Ease::InOut);
        return c;
    }();
    return clip;
}
std::shared_ptr<const AnimationClip> SubPanelOut() {
    // Scaled to nothing: not drawn, not touched, not reached by the focus.
    static const auto clip = [] {
        auto c = std::make_shared<AnimationClip>("MM Panel Out", 0.01f);
        c->Scale("", {{0.0f, Vec3(0, 0, 1)}});
        return c;
    }();
    return clip;
}
std::shared_ptr<const AnimationClip> TabColor(const char* name, Vec4 to) {
    auto c = std::make_shared<AnimationClip>(name, 0.15f);
    c->Color("", {{0.15f, to}});
    return c;
}

void AddSubPanelStates(Animator& a) {
    a.AddState("Idle");
    a.AddState("MM Panel In", SubPanelIn());
    a.AddState("MM Panel Out", SubPanelOut());
}
void AddTabStates(Animator& a) {
    static const auto pressed = TabColor("TB Hover to Pressed", kTabPressed);
    static const auto normal = TabColor("TB Pressed to Normal", kTabNormal);
    a.AddState("Idle");
    a.AddState("TB Hover to Pressed", pressed);
    a.AddState("TB Pressed to Normal", normal);
}

Text& Caption(SceneObject& parent, const char* name, const char* text, Vec2 position, Vec2 size,
              float fontSize, TextAlignment alignment = TextAlignment::MiddleLeft) {
    SceneObject& o = ui::Element(parent, name, Vec2(0.5f), position, size);
    Text& t = ui::Label(o, text, fontSize, Vec4(1));
    t.alignment = alignment;
    return t;
}

Toggle& Switch(SceneObject& parent, const char* name, Vec2 position) {
    SceneObject& track = ui::Element(parent, name, Vec2(0.5f), position, Vec2(124, 58));
    ui::Picture(track, textures::RoundedBox(), Vec4(1));
    SceneObject& knob = ui::Element(track, "Knob", Vec2(0.5f), Vec2(0), Vec2(50, 50));
    ui::Picture(knob, textures::Disc(), Vec4(1));
    auto& toggle = track.AddComponent<Toggle>();
    toggle.knob = knob.HandleTo(knob.GetComponent<RectTransform>());
    return toggle;
}

void SoundPanel(SceneObject& panel, Ref<SettingController> settings) {
    Caption(panel, "MusicLabel", "Music", Vec2(-120, 100), Vec2(260, 56), 34);
    Toggle& music = Switch(panel, "MusicSwitch", Vec2(150, 100));
    settings->audioToggle = music.Object().HandleTo(&music);
    music.onValueChanged = [settings](bool on) {
        if (!settings)
            return;
        if (!on) {
            settings->turnOffMusic();
            return;
        }
        settings->turnOnMusic();
        // The theme restarts at its own level: bring back the dial's, once it has been set.
        World& w = settings->GetWorld();
        if (AudioManager* audio = AudioManager::instance.Get();
            audio && w.Store().HasKey(RadialDial::Key(static_cast<int>(kMusicDialId))))
            audio->changeVolume(kMusicDialId);
    };

    Caption(panel, "VolumeLabel", "Volume", Vec2(-120, -60), Vec2(260, 56), 34);
    SceneObject& dialObject =
        ui::Element(panel, "VolumeDial", Vec2(0.5f), Vec2(150, -60), Vec2(170, 170));
    ui::Picture(dialObject, textures::Ring(), Rgb(255, 255, 255, 60));
    SceneObject& fillObject = ui::Element(dialObject, "Fill", Vec2(0.5f), Vec2(0), Vec2(170));
    auto& fill = fillObject.AddComponent<Image>();
    fill.texture = textures::Ring();
    fill.color = kTabPressed;
    SceneObject& knob = ui::Element(dialObject, "Knob", Vec2(0.5f), Vec2(0), Vec2(30));
    ui::Picture(knob, textures::Disc(), Vec4(1));
    Text& percent =
        Caption(dialObject, "Value", "", Vec2(0), Vec2(120, 50), 32, TextAlignment::MiddleCenter);
    auto& dial = dialObject.AddComponent<RadialDial>();
    dial.label = percent.Object().HandleTo(&percent);
    dial.id = static_cast<int>(kMusicDialId);
    dial.rememberValue = true;
    dial.fill = fillObject.HandleTo(&fill);
    dial.knob = knob.HandleTo(knob.GetComponent<RectTransform>());
    dial.onValueChanged = [](float) {
        if (AudioManager* audio = AudioManager::instance.Get())
            audio->changeVolume(kMusicDialId);
    };
}

void ControlsPanel(SceneObject& panel, Ref<SettingController> settings) {
    Caption(panel, "SteeringLabel", "Steering", Vec2(0, 140), Vec2(400, 44), 32,
            TextAlignment::MiddleCenter);
    SceneObject& box =
        ui::Element(panel, "SteeringSelector", Vec2(0.5f), Vec2(0, 40), Vec2(440, 140));
    ui::Picture(box, textures::RoundedBox(), Rgb(255, 255, 255, 24));
    auto& selector = box.AddComponent<HorizontalSelector>();
    selector.items = {{"Joystick", textures::Joystick()},
                      {"Arrow buttons", textures::ArrowPair()},
                      {"Steering wheel", textures::Wheel()},
                      {"Tilt the phone", textures::Tilt()}};
    selector.saveValue = true;
    selector.selectorTag = "Controls";
    SceneObject& pictureObject = ui::Element(box, "Picture", Vec2(0.5f), Vec2(0, 18), Vec2(84));
    RawImage& picture = ui::Picture(pictureObject, nullptr, Vec4(1));
    selector.picture = pictureObject.HandleTo(&picture);
    Text& name =
        Caption(box, "Name", "", Vec2(0, -46), Vec2(300, 40), 28, TextAlignment::MiddleCenter);
    selector.label = name.Object().HandleTo(&name);
    const Ref<HorizontalSelector> ref = box.HandleTo(&selector);
    for (int step : {-1, 1}) {
        SceneObject& arrow = ui::TextButton(
            box, step < 0 ? "Previous" : "Next", "", Vec2(step * 180.0f, 0), Vec4(0, 0, 0, 0),
            [ref, step] {
                if (ref)
                    step < 0 ? ref->Backward() : ref->Forward();
            },
            Vec2(64, 64), Vec2(0.5f));
        ui::Picture(ui::Element(arrow, "Icon", Vec2(0.5f), Vec2(0), Vec2(44)),
                    step < 0 ? textures::ArrowLeft() : textures::ArrowRight(), Vec4(1));
        // The selector is one stop for the focus: left and right step it.
        arrow.GetComponent<Button>()->navigable = false;
    }

    Caption(panel, "VibrationLabel", "Vibration", Vec2(-120, -110), Vec2(260, 56), 34);
    Toggle& vibration = Switch(panel, "VibrationSwitch", Vec2(150, -110));
    settings->vibrationToggle = vibration.Object().HandleTo(&vibration);
    vibration.onValueChanged = [settings](bool on) {
        if (settings)
            on ? settings->turnOnVibration() : settings->turnOffVibration();
    };
}

void SettingsPanel(World& w, SceneObject& canvas) {
    auto& settings = w.CreateObject("SettingController").AddComponent<SettingController>();
    const Ref<SettingController> ref = settings.Object().HandleTo(&settings);
    // A dimmed screen behind the window shows that the menu waits for the panel to close.
    SceneObject& root = canvas.AddChild("Settings");
    root.AddComponent<RectTransform>().Stretch();
    ui::Picture(root, nullptr, kBackdrop);
    root.AddComponent<Animator>().AddState("Main Panel Opening", PanelOpening());
    settings.mainPanels = root.Handle();
    SceneObject& panel = ui::Element(root, "Window", Vec2(0.5f), Vec2(0), Vec2(640, 600));
    ui::Picture(panel, textures::Panel(), kPanelColor);

    Caption(panel, "Title", "<b>SETTINGS</b>", Vec2(0, 250), Vec2(600, 60), 44,
            TextAlignment::MiddleCenter);
    const char* tabs[] = {"Sound", "Controls"};
    for (int i = 0; i < 2; ++i) {
        SceneObject& tab = ui::TextButton(
            panel, (std::string(tabs[i]) + "Tab").c_str(), tabs[i],
            Vec2(-115.0f + 230.0f * static_cast<float>(i), 176), i == 0 ? kTabPressed : kTabNormal,
            [ref, i] {
                if (ref)
                    ref->PanelAnim(i);
            },
            Vec2(214, 60), Vec2(0.5f));
        AddTabStates(tab.AddComponent<Animator>());
        settings.buttons.push_back(tab.Handle());
    }
    for (int i = 0; i < 2; ++i) {
        SceneObject& sub = ui::Element(panel, std::string(tabs[i]) + "Panel", Vec2(0.5f),
                                       Vec2(0, -20), Vec2(600, 340));
        AddSubPanelStates(sub.AddComponent<Animator>());
        i == 0 ? SoundPanel(sub, ref) : ControlsPanel(sub, ref);
        // Only the first sub-panel shows before a tab is chosen.
        if (i > 0)
            sub.GetTransform().SetLocalScale(Vec3(0, 0, 1));
        settings.panels.push_back(sub.Handle());
    }
    auto hide = [ref] {
        if (ref)
            ref->hideSetting();
    };
    ui::TextButton(panel, "Close", "Close", Vec2(0, 26), kSecondary, hide, Vec2(230, 70));
    root.AddComponent<FocusScope>().onBack = hide;
    root.SetActive(false);
}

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
    SettingsPanel(w, canvas);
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

/*
 * Builds the settings window, hidden, around a SettingController that shows, hides and switches
 * its parts. Build makes the controller first, because the tab buttons and several controls hold a
 * handle to it, then adds a button and a sub-panel for each tab in the same order, so that one
 * index stands for both. The sub-panels look up stored settings and what the device can do while
 * they are built. Their callbacks pass each change on at once, so there is no step to apply or
 * undo them.
 */
#include "content/SettingsPanel.h"

#include <array>
#include <memory>
#include <string>

#include "content/GhostChoice.h"
#include "content/Palette.h"
#include "content/Textures.h"
#include "content/Ui.h"
#include "core/PlayerController.h"
#include "meta/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/loop/World.h"
#include "platform/render/AnimationClip.h"
#include "platform/render/Animator.h"
#include "platform/scene/Template.h"
#include "platform/services/Haptics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Flow.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/HorizontalSelector.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyCapture.h"
#include "platform/ui/Language.h"
#include "platform/ui/PopOut.h"
#include "platform/ui/RadialDial.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "services/AudioManager.h"
#include "services/ControlHint.h"
#include "services/KeyBindings.h"
#include "services/LanguageChoice.h"
#include "services/SettingController.h"
#include "services/TextSize.h"

namespace orbit {

namespace {
using palette::Rgb;

// Opaque: the screen below must not show through the controls.
const Vec4 kPanelColor = Rgb(18, 22, 46);
// Partly see-through, and its alpha is also where the opening fade ends.
const Vec4 kBackdrop = Rgb(6, 8, 20, 150);
const Vec4 kTabNormal = Rgb(58, 66, 104);
const Vec4 kTabPressed = Rgb(74, 206, 190);
const Vec4 kButtonColor = Rgb(96, 112, 170);
// This is the dial's id, not a level. The same number picks the dial's stored key and is the
// argument of changeVolume, so it is a float here and cast to int for the other uses.
constexpr float kMusicDialId = 1.0f;
// Relies on the actions being numbered from 0 without gaps, with Count after the last: the keys
// tab casts each index below it to an Action.
constexpr int kActions = static_cast<int>(Action::Count);

// The animation states the settings code plays, and the clips behind them.
std::shared_ptr<const AnimationClip> PanelOpening() {
    static const auto clip = [] {
        // The tracks find their targets by name, so "Window" and "Backdrop" must stay the names
        // Build gives those children. Each fade ends at its colour's own alpha, which leaves the
        // window looking as it was built.
        auto c = std::make_shared<AnimationClip>("Main Panel Opening", 0.22f);
        c->Scale("Window", {{0.0f, Vec3(0.85f, 0.85f, 1)}, {0.22f, Vec3(1)}}, Ease::InOut);
        c->Alpha("Window", {{0.0f, 0.0f}, {0.16f, kPanelColor.w}});
        c->Alpha("Backdrop", {{0.0f, 0.0f}, {0.22f, kBackdrop.w}});
        return c;
    }();
    return clip;
}
std::shared_ptr<const AnimationClip> SubPanelIn() {
    static const auto clip = [] {
        auto c = std::make_shared<AnimationClip>("MM Panel In", 0.18f);
        // The empty path stands for the object that carries the Animator, here the sub-panel
        // itself, so one clip serves every tab.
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
    // The single key is the end colour at 0.15 s; the clip names no colour to start from.
    c->Color("", {{0.15f, to}});
    return c;
}

void AddSubPanelStates(Animator& a) {
    // Idle has no clip, so it leaves alone the scale that Build gave the sub-panel.
    a.AddState("Idle");
    a.AddState("MM Panel In", SubPanelIn());
    a.AddState("MM Panel Out", SubPanelOut());
}
void AddTabStates(Animator& a) {
    // TabColor makes a new clip at each call, so the two are kept here and shared by all the tabs.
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

// Makes only the parts of a switch and links the knob to its Toggle. The state and the callback
// are left to the caller.
Toggle& Switch(SceneObject& parent, const char* name, Vec2 position) {
    SceneObject& track = ui::Element(parent, name, Vec2(0.5f), position, Vec2(150, 88));
    ui::Picture(track, textures::RoundedBox(), Vec4(1));
    SceneObject& knob = ui::Element(track, "Knob", Vec2(0.5f), Vec2(0), Vec2(72, 72));
    ui::Picture(knob, textures::Disc(), Vec4(1));
    auto& toggle = track.AddComponent<Toggle>();
    toggle.knob = knob.HandleTo(knob.GetComponent<RectTransform>());
    return toggle;
}

/// A row for a `Flow`: the switch `<key>Switch` in the middle, under the control above it so that
/// Down reaches it, and its caption `<key>Label` at its left.
Toggle& LabelledSwitch(SceneObject& flow, const std::string& key, const char* caption,
                       float fontSize) {
    // The caption covers -240 to -80 of the row and the switch -75 to 75, so a wider caption would
    // run under the switch.
    SceneObject& row = ui::Element(flow, key, Vec2(0.5f), Vec2(0), Vec2(480, 88));
    Caption(row, (key + "Label").c_str(), caption, Vec2(-160, 0), Vec2(160, 88), fontSize);
    return Switch(row, (key + "Switch").c_str(), Vec2(0));
}

void SoundPanel(SceneObject& panel, Ref<SettingController> settings) {
    Caption(panel, "MusicLabel", N_("Music"), Vec2(-120, 100), Vec2(260, 56), 34);
    Toggle& music = Switch(panel, "MusicSwitch", Vec2(150, 100));
    // Set without a check, so the handle must be live when the panel is built. The callback below
    // can run much later and does check it.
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

    Caption(panel, "VolumeLabel", N_("Volume"), Vec2(-120, -60), Vec2(260, 56), 34);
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
    // The label, the fill and the knob are three views of this one dial's value, each linked by a
    // handle.
    auto& dial = dialObject.AddComponent<RadialDial>();
    dial.label = percent.Object().HandleTo(&percent);
    dial.id = static_cast<int>(kMusicDialId);
    dial.rememberValue = true;
    dial.fill = fillObject.HandleTo(&fill);
    dial.knob = knob.HandleTo(knob.GetComponent<RectTransform>());
    // The new value is not passed on: changeVolume is given the dial's id. Without an AudioManager
    // the dial still turns, but nothing else happens.
    dial.onValueChanged = [](float) {
        if (AudioManager* audio = AudioManager::instance.Get())
            audio->changeVolume(kMusicDialId);
    };
}

/// Arrow buttons either side of a selector; the selector itself is the one stop for the focus,
/// where left and right step it.
void SelectorArrows(SceneObject& box, HorizontalSelector& selector, float reach) {
    // Each arrow's callback copies this handle and its own step, so it keeps its direction and
    // does nothing once the selector is gone.
    const Ref<HorizontalSelector> ref = box.HandleTo(&selector);
    for (int step : {-1, 1}) {
        // With a reach of 268, an arrow 88 wide begins at 224, just outside the 440-wide box that
        // ends at 220, and stops at 312, inside the sub-panel's half width of 330.
        SceneObject& arrow = ui::TextButton(
            box, step < 0 ? "Previous" : "Next", "", Vec2(static_cast<float>(step) * reach, 0),
            Vec4(1, 1, 1, 0.06f),
            [ref, step] {
                if (ref)
                    step < 0 ? ref->Backward() : ref->Forward();
            },
            Vec2(88, 88), Vec2(0.5f));
        ui::Picture(ui::Element(arrow, "Icon", Vec2(0.5f), Vec2(0), Vec2(48)),
                    step < 0 ? textures::ArrowLeft() : textures::ArrowRight(), Vec4(1));
        auto* button = arrow.GetComponent<Button>();
        // Out of the focus order, or moving left and right would land on the arrows instead of
        // stepping the selector.
        button->navigable = false;
        // A white arrow on a faint tile: the mouse over it shows by the tile's opacity.
        button->hoverTint.w = 3.0f;
    }
}

void ControlsPanel(SceneObject& panel, Ref<SettingController> settings) {
    World& w = *panel.GetWorld();
    // The caption inside the selector's box leaves room below for a column of switches.
    SceneObject& box =
        ui::Element(panel, "SteeringSelector", Vec2(0.5f), Vec2(0, 95), Vec2(440, 170));
    ui::Picture(box, textures::RoundedBox(), Rgb(255, 255, 255, 24));
    Caption(box, "SteeringLabel", N_("Steering"), Vec2(0, 62), Vec2(400, 36), 28,
            TextAlignment::MiddleCenter);
    auto& selector = box.AddComponent<HorizontalSelector>();
    // The position in this list is the value that gets chosen: 0 joystick, 1 arrow buttons, 2
    // steering wheel. Reordering the items would change what an earlier choice means.
    selector.items = {{N_("Joystick"), textures::Joystick()},
                      {N_("Arrow buttons"), textures::ArrowPair()},
                      {N_("Steering wheel"), textures::Wheel()}};
    // Added last, so that the other three keep the same index on devices with and without an
    // accelerometer.
    if (w.System<Input>().HasAccelerometer())
        selector.items.push_back({N_("Tilt the phone"), textures::Tilt()});
    selector.saveValue = true;
    selector.selectorTag = "Controls";
    // Chosen on the pause screen, it steers the run under it at once.
    selector.onValueChanged = [](int) {
        // The index is ignored and the player is told to use the stored scheme, so the choice must
        // be in the store by the time this runs. In a scene without a player there is nothing to
        // update.
        if (PlayerController* player = PlayerController::instance.Get())
            player->UseStoredScheme();
    };
    SceneObject& pictureObject = ui::Element(box, "Picture", Vec2(0.5f), Vec2(0, 2), Vec2(76));
    RawImage& picture = ui::Picture(pictureObject, nullptr, Vec4(1));
    selector.picture = pictureObject.HandleTo(&picture);
    Text& name =
        Caption(box, "Name", "", Vec2(0, -60), Vec2(300, 40), 28, TextAlignment::MiddleCenter);
    selector.label = name.Object().HandleTo(&name);
    SelectorArrows(box, selector, 268.0f);

    // The switches in a column under the selector, so that Down from it reaches them before the
    // Close control below.
    SceneObject& switches =
        ui::Element(panel, "Switches", Vec2(0.5f), Vec2(0, -93), Vec2(480, 186));
    // Two rows of 88 with 10 between them take up the whole 186; a third switch would need a
    // taller box.
    switches.AddComponent<Flow>().spacing = Vec2(16, 10);
    // The system may be absent altogether, which counts the same as having no vibration.
    Haptics* haptics = w.FindSystem<Haptics>();
    const bool canVibrate = haptics && haptics->Available();
    Toggle& vibration = LabelledSwitch(switches, "Vibration",
                                       canVibrate ? N_("Vibration") : N_("Vibration: none here"),
                                       canVibrate ? 34 : 28);
    settings->vibrationToggle = vibration.Object().HandleTo(&vibration);
    vibration.onValueChanged = [settings](bool on) {
        if (settings)
            on ? settings->turnOnVibration() : settings->turnOffVibration();
    };
    if (!canVibrate) {
        // Closed to both touch and focus. One grey for on and off keeps a switch that has no
        // effect from seeming to be set.
        vibration.interactable = false;
        vibration.navigable = false;
        vibration.onColor = vibration.offColor = Rgb(115, 120, 140, 90);
    }

    // On: the controls hint shows again from the next run, as for a new player.
    Toggle& hints = LabelledSwitch(switches, "Hints", N_("Show hints"), 34);
    // Set before the callback is attached, so building the panel cannot write to the store.
    hints.isOn = ControlHint::Wanted(w.Store());
    hints.onValueChanged = [&w](bool on) {
        // The store holds a count and not a yes or no. On puts it back to 0, and off sets it
        // straight to kRunsToLearn, the figure for a player who needs no more hints.
        w.Store().SetInt(keys::kHintsFollowed, on ? 0 : ControlHint::kRunsToLearn);
    };
}

void TextPanel(SceneObject& panel) {
    World& w = *panel.GetWorld();
    // Each language by its own name, so that a player lost in another one finds theirs.
    SceneObject& languageBox =
        ui::Element(panel, "LanguageSelector", Vec2(0.5f), Vec2(0, 136), Vec2(440, 88));
    ui::Picture(languageBox, textures::RoundedBox(), Rgb(255, 255, 255, 24));
    auto& language = languageBox.AddComponent<HorizontalSelector>();
    // Items follow the order of Language::All(), so an item's index is also the number that
    // Current gives and languagechoice::Set takes.
    for (const LanguageInfo& info : Language::All())
        language.items.push_back({info.name, nullptr});
    language.defaultIndex = w.System<Language>().Current();
    Text& languageName =
        Caption(languageBox, "Name", "", Vec2(0), Vec2(340, 50), 30, TextAlignment::MiddleCenter);
    // The names are shown as they are; looking them up for translation would defeat listing each
    // language in its own words.
    languageName.translate = false;
    language.label = languageName.Object().HandleTo(&languageName);
    language.onValueChanged = [&w](int index) { languagechoice::Set(w, index); };
    SelectorArrows(languageBox, language, 268.0f);

    SceneObject& box =
        ui::Element(panel, "TextSizeSelector", Vec2(0.5f), Vec2(0, 40), Vec2(440, 96));
    ui::Picture(box, textures::RoundedBox(), Rgb(255, 255, 255, 24));
    auto& selector = box.AddComponent<HorizontalSelector>();
    // The selectors on this tab do not set saveValue. Each starts from the index already in force,
    // and its callback passes a new one on to be kept.
    for (int size = 0; size < textsize::kCount; ++size)
        selector.items.push_back({std::string(textsize::Name(size)), nullptr});
    selector.defaultIndex = textsize::Stored(w);
    Text& name =
        Caption(box, "Name", "", Vec2(0, -14), Vec2(300, 44), 32, TextAlignment::MiddleCenter);
    Caption(box, "TextSizeLabel", N_("Text size"), Vec2(0, 27), Vec2(300, 30), 22,
            TextAlignment::MiddleCenter);
    selector.label = name.Object().HandleTo(&name);
    selector.onValueChanged = [&w](int size) { textsize::Set(w, size); };
    SelectorArrows(box, selector, 268.0f);

    // Which run a daily run races beside the player.
    SceneObject& ghostBox =
        ui::Element(panel, "GhostSelector", Vec2(0.5f), Vec2(0, -56), Vec2(440, 88));
    ui::Picture(ghostBox, textures::RoundedBox(), Rgb(255, 255, 255, 24));
    auto& ghost = ghostBox.AddComponent<HorizontalSelector>();
    // The items follow the numbers of GhostChoice, and the chosen index is stored as it is.
    // Renumbering the enum would give saved choices another meaning.
    for (int choice = 0; choice < kGhostChoices; ++choice)
        ghost.items.push_back(
            {std::string(GhostChoiceName(static_cast<GhostChoice>(choice))), nullptr});
    ghost.defaultIndex = static_cast<int>(StoredGhostChoice(w.Store()));
    Text& ghostName =
        Caption(ghostBox, "Name", "", Vec2(0), Vec2(340, 50), 30, TextAlignment::MiddleCenter);
    ghost.label = ghostName.Object().HandleTo(&ghostName);
    ghost.onValueChanged = [&w](int choice) { w.Store().SetInt(kGhostKey, choice); };
    SelectorArrows(ghostBox, ghost, 268.0f);

    // The four rows of this tab stand almost edge to edge: the selectors are 4 units apart and
    // this row begins at -100, right where the ghost selector ends. Another row would need the
    // others moved.
    SceneObject& switches =
        ui::Element(panel, "Switches", Vec2(0.5f), Vec2(0, -144), Vec2(480, 88));
    switches.AddComponent<Flow>();
    Toggle& reduce = LabelledSwitch(switches, "ReduceMotion", N_("Reduce motion"), 34);
    // Only a stored 1 means on; a key that was never written reads as 0, so motion is not reduced
    // by default.
    reduce.isOn = w.Store().GetInt(keys::kReduceMotion, 0) == 1;
    reduce.onValueChanged = [&w](bool on) { w.Store().SetInt(keys::kReduceMotion, on ? 1 : 0); };
}

/// The keys tab: each action with the keys it is on; choosing one waits for the next key.
struct KeysTab {
    // One label for each action, at the index of its Action value.
    std::array<Ref<Text>, kActions> keys;
    Ref<Text> prompt;
    Ref<KeyCapture> capture;
    // The action the next captured key goes to. A key button sets it before it starts the capture,
    // so this first value is only a placeholder.
    Action choosing = Action::SteerLeft;

    // Rewrites every label from the bindings now in force. The labels do not follow the input
    // system by themselves, so call this after each change.
    void Show(World& w) {
        const Input& input = w.System<Input>();
        for (int i = 0; i < kActions; ++i)
            if (Text* t = keys[static_cast<size_t>(i)].Get())
                t->text = bindings::Describe(input.Binding(static_cast<Action>(i)));
    }
};

void KeysPanel(SceneObject& panel, SceneObject& root) {
    World& w = *panel.GetWorld();
    // The callbacks share ownership of this state, which keeps it alive after KeysPanel returns
    // and until the last of them is gone.
    auto tab = std::make_shared<KeysTab>();
    // Each action beside its keys: two to a row.
    SceneObject& list = ui::Element(panel, "Bindings", Vec2(0.5f), Vec2(0, 20), Vec2(660, 300));
    // Two pairs need 320 + 16 + 320 = 656 of the 660 width. Three rows need 3 * 88 + 2 * 12 = 288
    // of the 300 height, so there is room for six actions.
    list.AddComponent<Flow>().spacing = Vec2(16, 12);
    for (int i = 0; i < kActions; ++i) {
        const Action action = static_cast<Action>(i);
        // The one name serves as the object's name, the stem of its children's names and the
        // caption.
        const std::string name(bindings::ActionName(action));
        SceneObject& pair = ui::Element(list, name, Vec2(0.5f), Vec2(0), Vec2(320, 88));
        Caption(pair, (name + " Label").c_str(), name.c_str(), Vec2(-82, 0), Vec2(150, 88), 30);
        SceneObject& button = ui::TextButton(
            pair, (name + " Key").c_str(), "", Vec2(78, 0), kTabNormal,
            [tab, action] {
                KeyCapture* capture = tab->capture.Get();
                if (!capture)
                    return;
                // Has to come before the capture is switched on, because onKey binds whatever key
                // arrives to this action.
                tab->choosing = action;
                if (Text* prompt = tab->prompt.Get()) {
                    // The prompt is put together at each click, since it contains the action's
                    // name, and so it follows a change of language made after the panel was built.
                    const Language& lang = prompt->GetWorld().System<Language>();
                    prompt->text =
                        lang.Tr("Press a key for %s\nEscape cancels",
                                {lang.Translate(std::string(bindings::ActionName(action)))});
                }
                capture->Object().SetActive(true);
            },
            Vec2(164, 88), Vec2(0.5f));
        // The button is made with an empty caption but must still have a Text child, which is used
        // here without a check. Show fills it in.
        Text* caption = button.GetComponentInChildren<Text>();
        tab->keys[static_cast<size_t>(i)] = caption->Object().HandleTo(caption);
    }
    ui::TextButton(
        panel, "ResetKeys", N_("Reset keys"), Vec2(0, -130), kButtonColor,
        [tab, &w] {
            // Reset changes the bindings only; the labels show the old keys until Show runs.
            bindings::Reset(w);
            tab->Show(w);
        },
        Vec2(260, 88), Vec2(0.5f));

    // Over the whole window while it waits; a click anywhere cancels, for touch and mouse.
    SceneObject& wait = root.AddChild("KeyCapture");
    // A child of the root and not of the keys sub-panel, which covers only 660 by 360 and is
    // scaled away when another tab is chosen.
    wait.AddComponent<RectTransform>().Stretch();
    ui::Picture(wait, nullptr, Rgb(0, 0, 0, 190));
    SceneObject& box = ui::Element(wait, "Prompt", Vec2(0.5f), Vec2(0), Vec2(660, 170));
    ui::Picture(box, textures::RoundedBox(), kTabNormal);
    SceneObject& promptObject = box.AddChild("Text");
    promptObject.AddComponent<RectTransform>().Stretch();
    Text& prompt = ui::Label(promptObject, "", 38, Vec4(1));
    tab->prompt = promptObject.HandleTo(&prompt);
    auto& capture = wait.AddComponent<KeyCapture>();
    tab->capture = wait.HandleTo(&capture);
    capture.onKey = [tab, &w](Key key) {
        // Bind can turn a key down. The labels then stay as they are, and the capture is told that
        // the key was not taken.
        if (!bindings::Bind(w, tab->choosing, key))
            return false;
        tab->Show(w);
        return true;
    };
    auto& cancel = wait.AddComponent<Button>();
    // The button fills the whole overlay to catch clicks, so it is no stop for the focus.
    cancel.navigable = false;
    cancel.onClick = [tab] {
        if (KeyCapture* c = tab->capture.Get())
            c->Cancel();
    };
    // Starts switched off; clicking one of the key buttons activates it.
    wait.SetActive(false);
    // The first fill of the labels, which have been empty up to here.
    tab->Show(w);
}

void Build(SceneObject& root) {
    // The controller sits on a child object, and the callbacks below reach it through a handle
    // that they test before use.
    auto& settings = root.AddChild("SettingController").AddComponent<SettingController>();
    const Ref<SettingController> ref = settings.Object().HandleTo(&settings);
    // A card of its own over the screen it opens from: it takes every touch while it shows.
    root.AddComponent<Canvas>().modal = true;
    // A dimmed screen behind the window shows that the screen below waits for the panel to close.
    SceneObject& backdrop = root.AddChild("Backdrop");
    auto& cover = backdrop.AddComponent<RectTransform>();
    cover.Stretch();
    cover.bleed = true;
    ui::Picture(backdrop, nullptr, kBackdrop);
    root.AddComponent<Animator>().AddState("Main Panel Opening", PanelOpening());
    settings.mainPanels = root.Handle();
    // Fits the safe area of a phone held either way.
    SceneObject& panel = ui::Element(root, "Window", Vec2(0.5f), Vec2(0), Vec2(700, 660));
    ui::Picture(panel, textures::Panel(), kPanelColor);
    panel.AddComponent<PopOut>();

    Caption(panel, "Title", N_("<b>SETTINGS</b>"), Vec2(0, 285), Vec2(600, 60), 44,
            TextAlignment::MiddleCenter);
    // The order here is the tab index used throughout: for the button, for the sub-panel, for
    // PanelAnim and for the choice of builder below. Keys comes last so that leaving it out moves
    // no other tab.
    const char* tabs[] = {N_("Sound"), N_("Controls"), N_("Text"), N_("Keys")};
    // Without a keyboard (a phone, a tablet) there are no keys to choose.
    const int count = root.GetWorld()->System<Input>().HasKeyboard() ? 4 : 3;
    // The offset keeps the row centred for either count: four tabs stand at -249, -83, 83 and 249,
    // three at -166, 0 and 166. At 152 wide they have 14 between them.
    for (int i = 0; i < count; ++i) {
        SceneObject& tab = ui::TextButton(
            panel, (std::string(tabs[i]) + "Tab").c_str(), tabs[i],
            Vec2(166.0f * (static_cast<float>(i) - static_cast<float>(count - 1) / 2.0f), 200),
            i == 0 ? kTabPressed : kTabNormal,
            [ref, i] {
                if (ref)
                    ref->PanelAnim(i);
            },
            Vec2(152, 88), Vec2(0.5f));
        AddTabStates(tab.AddComponent<Animator>());
        // Buttons and panels are filled by two loops in the same order, so entry i of one belongs
        // to entry i of the other.
        settings.buttons.push_back(tab.Handle());
    }
    for (int i = 0; i < count; ++i) {
        SceneObject& sub = ui::Element(panel, std::string(tabs[i]) + "Panel", Vec2(0.5f),
                                       Vec2(0, -30), Vec2(660, 360));
        AddSubPanelStates(sub.AddComponent<Animator>());
        // These cases must follow the order of the names in tabs, as nothing else ties a name to
        // its contents.
        if (i == 0)
            SoundPanel(sub, ref);
        else if (i == 1)
            ControlsPanel(sub, ref);
        else if (i == 2)
            TextPanel(sub);
        else
            KeysPanel(sub, root);
        // Only the first sub-panel shows before a tab is chosen.
        if (i > 0)
            sub.GetTransform().SetLocalScale(Vec3(0, 0, 1));
        // Added whether the sub-panel shows or not; the hidden ones are only scaled to nothing,
        // the same scale that "MM Panel Out" leaves.
        settings.panels.push_back(sub.Handle());
    }
    // Shared by the Close button and the back action, so both ways out do the same.
    auto hide = [ref] {
        if (ref)
            ref->hideSetting();
    };
    ui::TextButton(panel, "Close", N_("Close"), Vec2(0, 20), kButtonColor, hide);
    root.AddComponent<FocusScope>().onBack = hide;
    // Last of all, so that the finished window stays out of sight until it is opened.
    root.SetActive(false);
}
}  // namespace

SceneObject& BuildSettingsPanel(SceneObject& canvas) {
    // The template is made once and used by every call, and each call puts a panel under the
    // canvas it is given.
    static const Template panel("Settings", Build);
    SceneObject& root = canvas.GetWorld()->Instantiate(panel, Vec3(0), Identity(), &canvas);
    root.SetName("Settings");
    return root;
}

}  // namespace orbit

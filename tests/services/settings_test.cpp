/*
 * Checks the settings screen: its two switches, the keys they store, the music they start and
 * stop, and the animated sub-panels with their tabs. The stored values run opposite to the
 * switches: 0 means on and 1 means off, for both "Audio" and "Vibration". The fixture builds
 * switches, panels and an audio registry separately, so a test adds just the parts it needs and
 * can run the settings without the rest. Stored values meant to affect start-up must be written
 * before the first frame of the object that reads them.
 */
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/render/Animator.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Toggle.h"
#include "services/AudioManager.h"
#include "services/SettingController.h"
#include "tests/platform/ui_fixture.h"

namespace orbit {
namespace {

class SettingsTest : public test::UiTest {
protected:
    // Installed before any test adds an audio source, so playing state can be checked without
    // producing sound.
    SettingsTest() { world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent)); }

    /// A switch as the scene draws it: a 120-wide track with a 40-wide knob.
    Toggle& Switch(const char* name, bool sceneState) {
        // The knob is centred on its track, so it can travel (120 - 40) / 2 = 40 to either side.
        // The tests expect it at 40 when on and -40 when off.
        RectTransform& track = Element(name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {120, 50});
        track.Object().AddComponent<RawImage>();
        RectTransform& knob =
            Element("Knob", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40}, &track.Object());
        Toggle& t = track.Object().AddComponent<Toggle>();
        t.knob = knob.Object().HandleTo(&knob);
        t.isOn = sceneState;
        return t;
    }
    // Connects the settings to the switches but not the switches to the settings: a test that
    // operates a switch must set onValueChanged itself.
    SettingController& Settings(bool sceneState = true) {
        auto& s = world.CreateObject("SettingController").AddComponent<SettingController>();
        Toggle& audio = Switch("Music", sceneState);
        Toggle& vibration = Switch("Vibration", sceneState);
        s.audioToggle = audio.Object().HandleTo(&audio);
        s.vibrationToggle = vibration.Object().HandleTo(&vibration);
        return s;
    }
    /// A panel with two sub-panels and two tab buttons, each with the states the settings play.
    void AddPanels(SettingController& s) {
        SceneObject& root = world.CreateObject("MainPanels");
        root.AddComponent<Animator>().AddState("Main Panel Opening");
        s.mainPanels = root.Handle();
        for (int i = 0; i < 2; ++i) {
            SceneObject& panel = world.CreateObject("Panel", &root);
            Animator& pa = panel.AddComponent<Animator>();
            for (const char* state : {"Idle", "MM Panel In", "MM Panel Out"})
                pa.AddState(state);
            SceneObject& tab = world.CreateObject("Tab", &root);
            Animator& ta = tab.AddComponent<Animator>();
            for (const char* state : {"Idle", "TB Hover to Pressed", "TB Pressed to Normal"})
                ta.AddState(state);
            s.panels.push_back(panel.Handle());
            s.buttons.push_back(tab.Handle());
            panelAnimators.push_back(&pa);
            tabAnimators.push_back(&ta);
        }
        // Hidden once built, so showSetting has something to open.
        root.SetActive(false);
    }
    // Lists the panels first, then the tabs, in index order: "panel 0 | panel 1 | tab 0 | tab 1".
    std::string States() const {
        std::string s;
        for (const auto* list : {&panelAnimators, &tabAnimators})
            for (const Animator* a : *list)
                s += (s.empty() ? "" : " | ") + a->CurrentStateName();
        return s;
    }
    // The sound is added after the component, so its source exists only once the manager has
    // started; step a frame before using it. The theme loops, so it cannot stop by running out.
    AudioManager& Registry() {
        auto& m = world.CreateObject("AudioManager").AddComponent<AudioManager>();
        Sound theme;
        theme.name = "MainTheme";
        theme.clip =
            std::make_shared<AudioClip>("MainTheme", std::vector<float>(44100, 0.1f), 22050);
        theme.volume = 0.176f;
        theme.pitch = 1.0f;
        theme.loop = true;
        m.sounds.push_back(std::move(theme));
        return m;
    }

    std::vector<Animator*> panelAnimators;
    std::vector<Animator*> tabAnimators;
};

TEST_F(SettingsTest, SwitchesFollowTheStoredKeysAndDrawThemselvesAtTheirFirstFrame) {
    struct Case {
        int stored;  // -1: absent
        bool sceneState;
        bool on;
    };
    // 0 turns a switch on and 1 turns it off, whatever the scene says. An absent key counts as on,
    // and any other value, here 2, leaves the scene's state alone.
    for (const Case c : {Case{0, false, true}, Case{1, true, false}, Case{-1, false, true},
                         Case{2, false, false}, Case{2, true, true}}) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", scene " << c.sceneState);
        // A new world for each case, so no stored key or settings object carries over from the one
        // before.
        World w;
        w.GetLog().SetEcho(false);
        if (c.stored >= 0) {
            w.Store().SetInt("Audio", c.stored);
            w.Store().SetInt("Vibration", c.stored);
        }
        std::vector<Toggle*> toggles;
        // As a scene loads: the settings' creation step runs once the switches are in place.
        w.RegisterScene("Settings", [&toggles, scene = c.sceneState](World& sw) {
            SceneObject& screen = sw.CreateObject("Canvas");
            screen.AddComponent<Canvas>();
            auto& s = sw.CreateObject("SettingController").AddComponent<SettingController>();
            for (const char* name : {"Music", "Vibration"}) {
                SceneObject& track = sw.CreateObject(name, &screen);
                track.AddComponent<RectTransform>().sizeDelta = Vec2(120, 50);
                SceneObject& knob = sw.CreateObject("Knob", &track);
                auto& knobRect = knob.AddComponent<RectTransform>();
                knobRect.sizeDelta = Vec2(40, 40);
                Toggle& t = track.AddComponent<Toggle>();
                t.knob = knob.HandleTo(&knobRect);
                t.isOn = scene;
                // Filled in the order of the names, so index 0 is Music and index 1 Vibration when
                // the handles are set below.
                toggles.push_back(&t);
            }
            s.audioToggle = toggles[0]->Object().HandleTo(toggles[0]);
            s.vibrationToggle = toggles[1]->Object().HandleTo(toggles[1]);
        });
        w.LoadSceneNow("Settings");
        w.Frame(1.0f / 60);
        for (Toggle* t : toggles) {
            EXPECT_EQ(t->isOn, c.on);
            // Drawn at once, without sliding: the knob sits at its end of the track.
            EXPECT_EQ(t->knob->anchoredPosition.x, c.on ? 40.0f : -40.0f);
        }
        EXPECT_TRUE(SettingController::instance());
    }
}

TEST_F(SettingsTest, OperatingASwitchFlipsItSlidesItsKnobAndStoresTheSetting) {
    SettingController& s = Settings();
    Toggle& vibration = *s.vibrationToggle;
    vibration.onValueChanged = [&s](bool on) { on ? s.turnOnVibration() : s.turnOffVibration(); };
    Frames(1);
    // Press and release arrive before the same frame and must still count as one tap. Both
    // switches lie at the same spot; the test relies on Vibration, created second, getting the
    // touch.
    input.InjectTouch(0, {640, 360}, TouchPhase::Began);
    input.InjectTouch(0, {640, 360}, TouchPhase::Ended);
    Frames(1);
    EXPECT_FALSE(vibration.isOn) << "a quick tap flips it";
    // The fallback passed to GetInt is the opposite of the expected value, so a key that was not
    // written fails the check.
    EXPECT_EQ(world.Store().GetInt("Vibration", 0), 1);
    EXPECT_GT(vibration.knob->anchoredPosition.x, -40.0f) << "still sliding";
    Frames(30);
    EXPECT_EQ(vibration.knob->anchoredPosition.x, -40.0f);
    // Flips the switch without a touch and must also run onValueChanged, or the stored value would
    // stay 1.
    vibration.Submit();
    EXPECT_TRUE(vibration.isOn);
    EXPECT_EQ(world.Store().GetInt("Vibration", 1), 0);
}

TEST_F(SettingsTest, MusicSwitchStoresAndActsOnTheRegistryWhenThereIsOne) {
    SettingController& s = Settings();
    s.turnOffMusic();
    EXPECT_EQ(world.Store().GetInt("Audio", 0), 1) << "without a registry the value is stored";
    s.turnOnMusic();
    EXPECT_EQ(world.Store().GetInt("Audio", 1), 0);

    // Stored as off before the registry starts, so the theme must stay silent through its first
    // frame until the switch is turned on.
    world.Store().SetInt("Audio", 1);
    AudioManager& audio = Registry();
    Frames(1);
    AudioSource& theme = *audio.sounds[0].source;
    EXPECT_FALSE(theme.IsPlaying());
    s.turnOnMusic();
    EXPECT_TRUE(theme.IsPlaying());
    EXPECT_EQ(world.Store().GetInt("Audio", 1), 0);
    s.turnOffMusic();
    EXPECT_FALSE(theme.IsPlaying());
    EXPECT_EQ(world.Store().GetInt("Audio", 0), 1);
}

TEST_F(SettingsTest, PanelOpensClosesAndAnimatesTheChosenTab) {
    SettingController& s = Settings();
    AddPanels(s);
    Frames(1);
    s.showSetting();
    EXPECT_TRUE(s.isOpened);
    EXPECT_TRUE(s.mainPanels->ActiveSelf());
    EXPECT_EQ(s.mainPanels->GetComponent<Animator>()->CurrentStateName(), "Main Panel Opening");
    Frames(1);
    EXPECT_EQ(States(), "Idle | Idle | Idle | Idle") << "the first opening shows index 0 as is";

    s.PanelAnim(1);
    EXPECT_EQ(States(), "MM Panel Out | MM Panel In | TB Pressed to Normal | TB Hover to Pressed");
    // Puts the tabs back to Idle so that a second, unwanted animation would show in the states.
    for (Animator* a : tabAnimators)
        a->Play("Idle");
    s.PanelAnim(1);
    EXPECT_EQ(States(), "MM Panel Out | MM Panel In | Idle | Idle")
        << "the index shown already does nothing, not even the buttons";

    // Hiding sets the index to -1. If it stayed at 0, reopening would find index 0 already shown
    // and animate nothing.
    s.hideSetting();
    EXPECT_FALSE(s.isOpened);
    EXPECT_FALSE(s.mainPanels->ActiveSelf());
    EXPECT_EQ(s.currentPanelIndex, -1);
    s.showSetting();
    EXPECT_EQ(s.currentPanelIndex, 0);
    EXPECT_EQ(States(), "MM Panel In | MM Panel Out | TB Hover to Pressed | TB Pressed to Normal")
        << "reopening plays index 0 in and sends the other sub-panel out";
}

TEST_F(SettingsTest, PanelAnimOutsideTheListsIsAContentErrorNotACrash) {
    SettingController& s = Settings();
    AddPanels(s);
    // Two panels and two tabs exist, so index 5 is out of range: it is logged once and the current
    // index stays 0.
    s.PanelAnim(5);
    EXPECT_EQ(s.currentPanelIndex, 0);
    EXPECT_EQ(world.GetLog().Count(LogLevel::Error, "settings: no sub-panel or tab button 5"), 1);
}

}  // namespace
}  // namespace orbit

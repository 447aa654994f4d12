/*
 * Drives the real menu, garage and run scenes inside the test process with injected keys, gamepad
 * buttons and touches, then reads the focus, the labels, the stored settings and the active scene.
 * The fixture installs its silent and recording systems once, and a test usually calls Open to
 * load the menu, moves the focus by name and presses. Stored values are written before the scene
 * that should show them is loaded. Pointers to scene objects belong to the loaded scene, so tests
 * look them up again after a load.
 */
#include "content/Content.h"
#include "core/GameManager.h"
#include "meta/EnergyBars.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/HorizontalSelector.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "services/LeaderboardScreen.h"
#include "services/SettingController.h"
#include "session/GameHooks.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Keys.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

// The game's own menu scene, driven as a player drives it.
class MenuSceneTest : public test::WorldTest {
protected:
    // The systems go in before the scenes are registered and before any scene is loaded. The
    // haptics pointer is kept so that a test can make the device appear to have no vibration.
    MenuSceneTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        RecordingGameServices::Install(world);
        haptics = &RecordingHaptics::Install(world);
        RegisterScenes(world);
    }
    // The screen size is set before the load, so the scene comes up at that size. Two frames then
    // run before a test looks at anything.
    void Open(Vec2 screen = Vec2(1280, 720)) {
        world.SetScreenSize(screen);
        world.LoadSceneNow("Menu 1");
        Frames(2);
    }
    void Press(Key k) { test::Press(world, k); }
    void Press(GamepadButton b) { test::Press(world, b); }
    std::string Focused() { return test::Focused(world); }
    /// Tabs until the focus is on `name`.
    void FocusOn(const std::string& name) {
        // The limit of 20 presses turns a control that Tab never reaches into a failed check
        // instead of an endless loop. A failed ASSERT leaves only this helper, so the calling test
        // carries on after it.
        for (int i = 0; i < 20 && Focused() != name; ++i)
            Press(Key::Tab);
        ASSERT_EQ(Focused(), name);
    }
    /// The planet's outline on the screen: its centre and the highest, lowest, leftmost and
    /// rightmost pixels of the sphere of radius 10 (and the vehicle's 1.5 above it).
    UiRect PlanetOnScreen() {
        const Camera* cam = world.FindWithTag("MainCamera")->GetComponent<Camera>();
        // Starts inside out, with the minimum huge and the maximum hugely negative, so the first
        // projected point replaces both.
        UiRect r{Vec2(1e9f), Vec2(-1e9f)};
        // Samples a sphere around the world's origin: 64 steps around and 31 rings from top to
        // bottom. Rings 0 and 32 are left out because each would be a single point at a pole. At j
        // = 16, b is half of pi, which gives the widest ring, with a radius of 11.5.
        for (int i = 0; i < 64; ++i)
            for (int j = 1; j < 32; ++j) {
                const float a = static_cast<float>(i) / 64.0f * 2.0f * kPi;
                const float b = static_cast<float>(j) / 32.0f * kPi;
                const Vec3 p =
                    11.5f * Vec3(std::sin(b) * std::cos(a), std::cos(b), std::sin(b) * std::sin(a));
                // Keeps x and y and drops the depth, which the outline does not need.
                const Vec2 s(cam->WorldToScreenPoint(p));
                r.min = glm::min(r.min, s);
                r.max = glm::max(r.max, s);
            }
        return r;
    }
    UiRect ScreenRectOf(const char* name) {
        return world.Find(name)->GetComponent<RectTransform>()->ScreenRect();
    }
    static bool Overlap(const UiRect& a, const UiRect& b) {
        // The comparisons are strict, so rectangles that only share an edge do not overlap: 0 to
        // 10 and 10 to 20 are apart.
        return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
    }
    void RunUntilScene(const char* name, double seconds = 2.0) {
        // Steps one frame at a time and stops as soon as the scene is active, so the default of 2
        // seconds is a limit of about 120 frames and not a fixed wait.
        for (double t = 0; t < seconds && world.ActiveSceneName() != name; t += 1.0 / 60)
            Frames(1);
        ASSERT_EQ(world.ActiveSceneName(), name);
    }

    /// Opens the settings on the Controls tab by keys.
    void OpenControls() {
        FocusOn("SettingsButton");
        Press(Key::Enter);
        FocusOn("ControlsTab");
        Press(Key::Enter);
    }
    // Looks the selector up on each call, because Open loads the scene anew and an earlier
    // reference would not survive that.
    HorizontalSelector& Steering() {
        return *world.Find("SteeringSelector")->GetComponent<HorizontalSelector>();
    }

    Input& input = world.System<Input>();
    // This initialiser runs before the constructor's body, which then sets the pointer to the
    // installed haptics.
    RecordingHaptics* haptics = nullptr;
};

TEST_F(MenuSceneTest, EnterGamepadAOrATapOnThePlanetStartsARun) {
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        Open();
        // The count is static and carries over from one way to the next, so it is compared with
        // its value before the start and not with a fixed number.
        const int runs = GameManager::runs;
        EXPECT_EQ(Focused(), "Start");
        if (way == 0)
            Press(Key::Enter);
        if (way == 1)
            Press(GamepadButton::A);
        if (way == 2) {
            const Camera* cam = world.FindWithTag("MainCamera")->GetComponent<Camera>();
            // The planet sits at the world's origin, so projecting that point gives a touch
            // position on it at any screen size.
            const Vec2 planet(cam->WorldToScreenPoint(Vec3(0)));
            input.InjectTouch(1, planet, TouchPhase::Began);
            input.InjectTouch(1, planet, TouchPhase::Ended);
        }
        EXPECT_EQ(world.ActiveSceneName(), "Menu 1") << "the start animation plays first";
        RunUntilScene("Main");
        EXPECT_EQ(GameManager::runs, runs + 1);
    }
}

TEST_F(MenuSceneTest, SettingsChosenByKeysHoldInTheNextRun) {
    Open();
    FocusOn("SettingsButton");
    Press(Key::Enter);
    ASSERT_TRUE(SettingController::instance->isOpened);
    EXPECT_EQ(Focused(), "SoundTab");
    FocusOn("MusicSwitch");
    Press(Key::Enter);
    // A stored 1 means switched off: after the reload at the end, both this toggle and the
    // vibration toggle read as not on.
    EXPECT_EQ(world.Store().GetInt("Audio"), 1);
    FocusOn("ControlsTab");
    Press(Key::Enter);
    FocusOn("SteeringSelector");
    Press(Key::Right);
    EXPECT_EQ(world.Store().GetInt("ControlsHSelectorValue"), 1);
    FocusOn("VibrationSwitch");
    Press(GamepadButton::A);
    EXPECT_EQ(world.Store().GetInt("Vibration"), 1);
    std::vector<Selectable*> reachable;
    // Asks the topmost focus scope for its controls, which are the ones keys can get to while the
    // panel is open. A switch of the hidden Sound tab must not be among them.
    FocusScope::Top(world)->Controls(reachable);
    for (const Selectable* s : reachable)
        EXPECT_NE(s->Object().Name(), "MusicSwitch") << "only the chosen sub-panel is reachable";

    Press(Key::Escape);
    EXPECT_FALSE(SettingController::instance->isOpened);
    // One Escape must be used up by one thing. If it also reached the menu behind the panel,
    // closing the settings would lead on to quitting.
    EXPECT_FALSE(world.QuitRequested()) << "Escape closed the panel and no more";
    EXPECT_EQ(Focused(), "SettingsButton");
    FocusOn("Start");
    Press(Key::Enter);
    RunUntilScene("Main");
    Frames(1);
    EXPECT_NE(world.Find("Arrows"), nullptr) << "the arrow buttons steer";
    EXPECT_EQ(world.Find("Fixed Joystick"), nullptr);

    world.LoadScene("Menu 1");
    Frames(2);
    // Taken again after the load, since the controller of the earlier menu went away with its
    // scene.
    SettingController& settings = *SettingController::instance;
    EXPECT_FALSE(settings.audioToggle->isOn);
    EXPECT_FALSE(settings.vibrationToggle->isOn);
}

TEST_F(MenuSceneTest, ControlsOfferWhatTheDeviceHasAndDownFromSteeringReachesVibration) {
    struct Case {
        bool accelerometer;
        bool vibration;
        size_t schemes;
        const char* below;  // reached by Down from the steering selector
    };
    // With an accelerometer there are four schemes and tilting is the last one, without it three.
    // Without vibration its switch is passed over, so Down goes from the steering selector
    // straight to the hints.
    for (const Case c :
         {Case{true, true, 4, "VibrationSwitch"}, Case{false, false, 3, "HintsSwitch"}}) {
        SCOPED_TRACE(c.schemes);
        // The device's abilities are set before Open, so that the newly loaded menu finds them.
        input.SetAccelerometerPresent(c.accelerometer);
        haptics->available = c.vibration;
        Open();
        OpenControls();
        EXPECT_EQ(Steering().items.size(), c.schemes);
        // Compares two truth values: the tilt scheme must be last when there is an accelerometer
        // and must not be when there is none.
        EXPECT_EQ(Steering().items.back().name == "Tilt the phone", c.accelerometer);
        EXPECT_EQ(world.Find("VibrationLabel")->GetComponent<Text>()->text,
                  c.vibration ? "Vibration" : "Vibration: none here");
        FocusOn("SteeringSelector");
        Press(Key::Down);
        EXPECT_EQ(Focused(), c.below);
    }
}

TEST_F(MenuSceneTest, TheLanguageChosenInTheSettingsWordsTheMenuAnewAtOnceAndIsKept) {
    Open();
    // Finds the label by name on each call, so it also works for the garage after the menu is
    // gone.
    auto shown = [&](const char* name) {
        return world.Find(name)->GetComponentInChildren<Text>()->Shown();
    };
    EXPECT_EQ(shown("SettingsButton"), "Settings");
    EXPECT_EQ(shown("Leaderboard"), "Scores");
    FocusOn("SettingsButton");
    Press(Key::Enter);
    FocusOn("TextTab");
    Press(Key::Enter);
    FocusOn("LanguageSelector");
    EXPECT_EQ(shown("LanguageSelector"), "English");
    Press(Key::Right);
    Frames(1);
    EXPECT_EQ(world.Store().GetInt("Language"), 1);
    EXPECT_EQ(shown("LanguageSelector"), "Deutsch");
    EXPECT_EQ(shown("SettingsButton"), "Optionen");
    EXPECT_EQ(shown("Leaderboard"), "Rekorde");
    EXPECT_EQ(shown("TextTab"), "Text");
    EXPECT_EQ(shown("BestScore"), "REKORD");
    // Only the beginning is compared, as what follows depends on the day. The full text is printed
    // if the check fails.
    EXPECT_EQ(shown("Daily").rfind("<b>HEUTE</b> ", 0), 0u) << shown("Daily");

    // From index 1 the first step left goes to 0 and the second wraps round to 7.
    Press(Key::Left);
    Press(Key::Left);
    Frames(1);
    EXPECT_EQ(world.Store().GetInt("Language"), 7);
    EXPECT_EQ(shown("SettingsButton"), "Опции");
    EXPECT_EQ(shown("TextTab"), "Текст");
    // The next scene is built in the chosen language.
    world.LoadScene("Garage");
    Frames(2);
    EXPECT_EQ(shown("Back"), "Меню");
}

TEST_F(MenuSceneTest, TheTextSizeChosenInTheSettingsScalesEveryLabelAndHoldsInTheNextRun) {
    Open();
    Text* title = world.Find("Title")->GetComponent<Text>();
    // The height before the change is the measure for the later check, so the test does not depend
    // on the title's font size.
    const float normal = title->PreferredSize().y;
    FocusOn("SettingsButton");
    Press(Key::Enter);
    FocusOn("TextTab");
    Press(Key::Enter);
    FocusOn("TextSizeSelector");
    EXPECT_EQ(world.Find("TextSizeSelector")->GetComponentInChildren<Text>()->text, "Normal");
    Press(Key::Right);
    EXPECT_EQ(world.Store().GetInt("TextSize"), 2);
    EXPECT_EQ(world.Find("TextSizeSelector")->GetComponentInChildren<Text>()->text, "Large");
    EXPECT_GT(title->PreferredSize().y, normal * 1.2f) << "the menu's own labels grew at once";

    // A new font library remembers nothing of the size chosen in the menu, so large labels in the
    // next scene must come from the stored setting.
    world.SetSystem(std::make_unique<FontLibrary>(world));
    world.LoadScene("Main");
    Frames(2);
    // The label has to be taller than 31.2 units, which is 26 enlarged by a fifth.
    EXPECT_GT(world.Find("BestScore")->GetComponentInChildren<Text>()->PreferredSize().y,
              26.0f * 1.2f)
        << "the next scene's labels are large too";
}

TEST_F(MenuSceneTest, TheGhostChosenInTheSettingsIsStoredAndShownAgain) {
    Open();
    const auto openTextTab = [&] {
        FocusOn("SettingsButton");
        Press(Key::Enter);
        FocusOn("TextTab");
        Press(Key::Enter);
    };
    const auto shown = [&] {
        return world.Find("GhostSelector")->GetComponentInChildren<Text>()->text;
    };
    openTextTab();
    FocusOn("TextSizeSelector");
    Press(Key::Down);
    EXPECT_EQ(Focused(), "GhostSelector") << "the ghost's choice sits under the text size";
    EXPECT_EQ(shown(), "Ghost: day's best");
    // Two steps right lead from the day's best past one more choice to off, which is stored as 2.
    Press(Key::Right);
    Press(Key::Right);
    EXPECT_EQ(world.Store().GetInt("Ghost"), 2);
    EXPECT_EQ(shown(), "Ghost: off");
    Press(Key::Down);
    EXPECT_EQ(Focused(), "ReduceMotionSwitch");

    world.LoadScene("Menu 1");
    Frames(2);
    openTextTab();
    EXPECT_EQ(shown(), "Ghost: off") << "the next scene's panel shows the stored choice";
}

// While a key is being captured, Escape has to end the capture alone and leave both the settings
// and the game open. The hooks are installed so that a quit asked for through them would be
// noticed as well as one asked of the world.
TEST_F(MenuSceneTest, AKeyIsChosenAndResetInTheSettingsAndEscapeThereOnlyCancels) {
    GameHooks hooks(nullptr, nullptr, nullptr, nullptr);
    world.SetHooks(&hooks);
    Open();
    FocusOn("SettingsButton");
    Press(Key::Enter);
    FocusOn("KeysTab");
    Press(Key::Enter);
    FocusOn("Steer right Key");
    Press(Key::Enter);
    ASSERT_NE(world.Find("KeyCapture"), nullptr);
    Press(Key::Escape);
    EXPECT_EQ(world.Find("KeyCapture"), nullptr);
    EXPECT_TRUE(SettingController::instance->isOpened);
    EXPECT_FALSE(world.QuitRequested() || hooks.Quit()) << "Escape cancelled the capture only";

    // Enter works at once without moving the focus, which shows that cancelling put the focus back
    // on the same key's row.
    Press(Key::Enter);
    Press(Key::L);
    Text* keys = world.Find("Steer right Key")->GetComponentInChildren<Text>();
    EXPECT_EQ(keys->text, "L");
    FocusOn("ResetKeys");
    Press(Key::Enter);
    EXPECT_EQ(keys->text, "Right / D");
    // A reset stores -1 and not the code of a key, and the label returns to the default pair.
    EXPECT_EQ(world.Store().GetInt("KeySteerRight"), -1);
    // The world belongs to the fixture and outlives the local hooks, so it must let go of them
    // before this function ends.
    world.SetHooks(nullptr);
}

TEST_F(MenuSceneTest, TheScoresControlOpensTheLeaderboardScreenThatKeysCloseAgain) {
    Open();
    FocusOn("Leaderboard");
    Press(GamepadButton::A);
    SceneObject* board = world.Find("LeaderboardScreen");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(Focused(), "Close");
    Press(GamepadButton::B);
    // Closing hides the screen without destroying it, so the pointer found above can still be
    // asked. The focus then returns to the control that opened it.
    EXPECT_FALSE(board->ActiveSelf());
    EXPECT_EQ(Focused(), "Leaderboard");
}

TEST_F(MenuSceneTest, NoRunStartsWithoutEnergyAndTheCountdownShows) {
    world.Store().SetInt("Bar", 0);
    // The five slots are stamped one to five minutes ago. The oldest is 300 seconds old, and a
    // wait of 7200 seconds for a bar leaves 6900, which is the 1:55:00 expected below.
    for (int slot = 1; slot <= 5; ++slot)
        world.Store().SetInt("TimeBar-" + std::to_string(slot),
                             static_cast<int32_t>(now) - 60 * slot);
    Open();
    EXPECT_EQ(world.Find("NextBar")->GetComponent<Text>()->text, "next bar in 1:55:00");
    SceneObject& startButton = *world.Find("Start");
    const Text& start = *startButton.GetComponentInChildren<Text>();
    EXPECT_EQ(start.text, "<b>START</b>\n1:55:00");
    EXPECT_EQ(startButton.GetComponent<RawImage>()->color, energy::kSpentColor) << "greyed";
    // Pressing START says so: a sound, a shake of the bars and a card of what needs no bar.
    Press(Key::Enter);
    EXPECT_TRUE(test::SoundPlaying("NoEnergy"));
    const Transform& bars = world.Find("Bars")->GetTransform();
    // Three frames in, the bars are in the middle of their shake. Another 90 frames, a second and
    // a half, must bring them back to exactly no rotation.
    Frames(3);
    EXPECT_NE(bars.LocalRotation(), Identity());
    Frames(90);
    EXPECT_EQ(bars.LocalRotation(), Identity());
    EXPECT_EQ(world.ActiveSceneName(), "Menu 1");
    // The card takes the focus when it opens and puts it on a choice that can be made without a
    // bar.
    EXPECT_EQ(Focused(), "FreeSandbox");
    EXPECT_EQ(world.Find("NoEnergy")->Child("Panel")->Child("Wait")->GetComponent<Text>()->text,
              "next bar in 1:55:00");
    FocusOn("TodaysBoard");
    Press(Key::Enter);
    EXPECT_EQ(world.Find("NoEnergy"), nullptr);
    SceneObject* board = world.Find("LeaderboardScreen");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetComponent<LeaderboardScreen>()->Board(),
              LeaderboardScreen::DayBoard(world));
    Press(Key::Escape);
    // The bar comes back while the menu shows: START again.
    now += 115 * 60 + 1;
    // The clock has moved 6901 seconds, one more than the 6900 that were left, so the first bar is
    // back. The frames let the open menu notice it without a reload.
    Frames(2);
    EXPECT_EQ(start.text, "<b>START</b>");
    EXPECT_EQ(startButton.GetComponent<RawImage>()->color, energy::kFullColor);
}

TEST_F(MenuSceneTest, TheMenuNamesThePlanetAndShowsTheBestScoreAndTheCoins) {
    world.Store().SetFloat("HighScore", 4321.0f);
    world.Store().SetFloat("Coin", 57.0f);
    Open();
    // The reference is kept across the click on the next planet, so the same label must change its
    // text in place.
    const Text& planet = *world.Find("PlanetName")->GetComponent<Text>();
    EXPECT_EQ(planet.text, "<b>Verdant</b>");
    // The score is stored as a float but shown whole, with a comma between the thousands.
    EXPECT_EQ(world.Find("BestScore")->Child("Value")->GetComponent<Text>()->text, "4,321");
    EXPECT_EQ(world.Find("Coins")->Child("Value")->GetComponent<Text>()->text, "57");
    world.Find("NextPlanet")->GetComponent<Button>()->onClick();
    EXPECT_EQ(planet.text, "<b>Dunes</b>");
}

TEST_F(MenuSceneTest, EscapeAsksBeforeQuittingAndKeysStartOnStay) {
    Open();
    Press(Key::Escape);
    SceneObject* question = world.Find("QuitQuestion");
    ASSERT_NE(question, nullptr);
    // The focus begins on the answer that stays, so pressing Escape and then Enter by habit does
    // not end the game.
    EXPECT_EQ(Focused(), "No");
    Press(Key::Escape);  // Escape again stays
    EXPECT_FALSE(question->ActiveSelf());
    EXPECT_FALSE(world.QuitRequested());
    EXPECT_EQ(Focused(), "Start");
    Press(Key::Escape);
    Press(Key::Enter);  // Stay
    EXPECT_FALSE(question->ActiveSelf());
    EXPECT_FALSE(world.QuitRequested());
}

TEST_F(MenuSceneTest, InTheGarageKeysReachTheBrowseArrowsFromTheTabs) {
    world.LoadSceneNow("Garage");
    Frames(2);
    // Down leads to a different arrow depending on the tab it leaves: from Cars to the previous
    // one, from Bullbars to the next one.
    FocusOn("Cars");
    Press(Key::Down);
    EXPECT_EQ(Focused(), "Prev");
    FocusOn("Bullbars");
    Press(GamepadButton::DpadDown);
    EXPECT_EQ(Focused(), "Next");
}

TEST_F(MenuSceneTest, TheGameOverPanelIsDrivenByKeysAndItsMenuControlReturns) {
    Open();
    Press(Key::Enter);
    RunUntilScene("Main");
    Frames(1);
    // With no focus scope on top, the arrow keys steer the vehicle and do not move a focus. The
    // game over panel brings one back.
    EXPECT_EQ(FocusScope::Top(world), nullptr) << "in a run keys and the gamepad drive";
    GameManager::instance->EndGame();
    Seconds(1.5);  // the panel comes in and settles
    EXPECT_EQ(Focused(), "Restart");
    Press(Key::Right);
    EXPECT_EQ(Focused(), "Menu");
    Press(Key::Enter);
    RunUntilScene("Menu 1");
}

TEST_F(MenuSceneTest, WithoutEnergyTheGameOverPanelsRestartIsGreyedAndPassedOver) {
    world.LoadSceneNow("Main");
    Frames(1);
    // The bar is emptied after Main has loaded but before the run ends, so the panel comes in when
    // there is nothing left to pay for a restart.
    world.Store().SetInt("Bar", 0);
    GameManager::instance->EndGame();
    Seconds(1.5);
    const auto* restart = world.Find("Restart")->GetComponent<Selectable>();
    EXPECT_FALSE(restart->interactable);
    Press(Key::Down);
    EXPECT_NE(Focused(), "Restart");
    // Rules out that the focus avoided Restart only by being on nothing at all.
    EXPECT_NE(Focused(), "none");
}

TEST_F(MenuSceneTest, TheTitleAndTheControlsKeepOffThePlanetAtAnyWindowShape) {
    // Wide, tall and square windows, because the layout has to make room for the planet in
    // different directions.
    for (const Vec2 screen : {Vec2(1280, 720), Vec2(720, 1280), Vec2(1024, 768), Vec2(2400, 1080),
                              Vec2(1080, 2400), Vec2(800, 800)}) {
        SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
        Open(screen);
        const UiRect planet = PlanetOnScreen();
        EXPECT_GT(planet.min.x, 0.0f);
        EXPECT_LT(planet.max.x, screen.x);
        // The planet must also not shrink away to make room: at 1280x720 it has to be more than
        // 216 pixels high.
        EXPECT_GT(planet.Size().y, 0.3f * std::min(screen.x, screen.y)) << "a planet worth seeing";
        for (const char* name :
             {"Title", "NextBar", "Start", "SettingsButton", "Leaderboard", "Quit"})
            EXPECT_FALSE(Overlap(planet, ScreenRectOf(name))) << name;
    }
}

}  // namespace
}  // namespace orbit

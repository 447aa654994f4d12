/*
 * Drives the menu through a small scene under a clock the tests set by hand, and checks what
 * starts a game, how bars are refused, refilled and drawn, and what the countdown says. Most tests
 * fill the store first, then call Load, whose one frame lets the menu recount its bars from the
 * stored stamps; touches or direct calls follow. Results are read from the animator's "Start"
 * flag, the playing sounds, the store, the log and the bar colours. The fixture's pointers refer
 * to the scene built last, so they change with each Load.
 */
#include "meta/Menu.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "meta/BarCountdown.h"
#include "meta/EnergyBars.h"
#include "meta/PlanetMenu.h"
#include "meta/UnixTime.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FocusScope.h"
#include "platform/ui/Language.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "services/AudioManager.h"
#include "services/SettingController.h"
#include "tests/platform/store_faults.h"
#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

// A menu scene in small: the camera with the menu and its start trigger 30 units in front of a
// planet of radius 10, five bars, a settings component, a sound registry with a click, a
// button in the lower-left corner, and the planet touch.
class MenuTest : public test::WorldTest {
protected:
    MenuTest() {
        world.SetSystem(std::make_unique<AudioSystem>(world, AudioBackend::Silent));
        // The builder runs again at each load and reads the fixture's fields then, so a test
        // changes the scene by setting withClick before Load. "Game" stays empty because only its
        // name is checked.
        world.RegisterScene("Menu 1", [this](World& w) { Build(w); });
        world.RegisterScene("Game", [](World&) {});
    }
    // Builds into `w`, which need not be the fixture's `world`: the one-commit test passes its own
    // World, and `menu` then points into that one.
    void Build(World& w) {
        auto& audio = w.CreateObject("AudioManager").AddComponent<AudioManager>();
        for (const char* name : {"MainTheme", "Click", "NoEnergy"}) {
            if (!withClick && std::string(name) == "Click")
                continue;
            Sound s;
            s.name = name;
            // 11025 samples at 22050 per second last half a second; the held-finger test counts
            // its frames against this length.
            s.clip = std::make_shared<AudioClip>(name, std::vector<float>(11025, 0.1f), 22050);
            s.volume = 0.5f;
            s.pitch = 1.0f;
            audio.sounds.push_back(std::move(s));
        }
        SceneObject& cam = w.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.GetTransform().SetPosition(Vec3(0, 0, -30));
        cam.AddComponent<Camera>();
        menu = &cam.AddComponent<Menu>();
        Animator& animator = cam.AddComponent<Animator>();
        animator.AddState("Idle");
        menu->animator = cam.HandleTo(&animator);
        SceneObject& row = w.CreateObject("Bars");
        for (int i = 0; i < 5; ++i) {
            SceneObject& bar = w.CreateObject("Bar", &row);
            bar.AddComponent<RawImage>();
            menu->bars.push_back(bar.Handle());
        }
        w.CreateObject("Planet").AddComponent<SphereCollider>(10.0f);
        SceneObject& canvas = w.CreateObject("Canvas");
        canvas.AddComponent<Canvas>();
        SceneObject& button = w.CreateObject("Settings", &canvas);
        auto& rect = button.AddComponent<RectTransform>();
        // Anchors and pivot at (0, 0) put the button over 0 to 100 pixels both ways from the
        // lower-left corner, so kOnTheButton is its middle.
        rect.SetAnchorsAndPivot(Vec2(0, 0));
        rect.sizeDelta = Vec2(100, 100);
        button.AddComponent<Button>();
        SceneObject& board = w.CreateObject("LeaderboardScreen", &canvas);
        auto& boardRect = board.AddComponent<RectTransform>();
        boardRect.sizeDelta = Vec2(200, 200);
        board.AddComponent<FocusScope>();
        // Hidden at first, since the panel covers kOnPlanet when shown and would take the taps
        // meant for the planet.
        board.SetActive(false);
        leaderboard = &board;
        settings = &w.CreateObject("SettingController").AddComponent<SettingController>();
        w.CreateObject("PlanetMenu").AddComponent<PlanetMenu>();
    }
    void Load() {
        world.LoadSceneNow("Menu 1");
        Frames(1);
        // The registry outlives the scene: the last scene's click must not count.
        AudioManager::instance->Stop("Click");
    }
    bool Started() const { return menu->animator->GetBool("Start"); }
    bool Clicked() { return Playing("Click"); }
    // Gives false for a sound that is not registered as well as for a silent one, so a false
    // result alone does not prove that the sound exists.
    bool Playing(std::string_view name) {
        if (AudioManager* audio = AudioManager::instance.Get())
            for (const Sound& s : audio->sounds)
                if (s.name == name)
                    return s.source->IsPlaying();
        return false;
    }
    /// Spends every bar, now.
    void NoBarLeft() {
        // The count and the stamps have to agree. With a count of 0 but stamps left at 0, the
        // slots would read full and the recount in Load would give the bars back.
        world.Store().SetInt("Bar", 0);
        for (int slot = 1; slot <= 5; ++slot)
            world.Store().SetInt("TimeBar-" + std::to_string(slot), static_cast<int32_t>(now));
    }
    // Press and release are both injected before the frame runs, so the menu must react to a touch
    // that has already ended by then.
    void Tap(Vec2 at, int id = 1) {
        world.System<Input>().InjectTouch(id, at, TouchPhase::Began);
        world.System<Input>().InjectTouch(id, at, TouchPhase::Ended);
        Frames(1);
    }

    static constexpr Vec2 kOnPlanet{640, 360};
    static constexpr Vec2 kBesideIt{40, 700};
    static constexpr Vec2 kOnTheButton{50, 50};
    bool withClick = true;
    // Null until the first Load, and owned by the scene; a copy kept across another Load would
    // point at an object of the old scene.
    Menu* menu = nullptr;
    SettingController* settings = nullptr;
    SceneObject* leaderboard = nullptr;
};

TEST_F(MenuTest, StartNeedsAnUnlockedPlanetAndABar) {
    struct Case {
        int locked;
        int bars;
        bool starts;
    };
    for (const Case c :
         {Case{0, 5, true}, Case{1, 5, false}, Case{0, 0, false}, Case{0, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "locked " << c.locked << ", bars " << c.bars);
        world.Store().SetInt("Locked_Planet", c.locked);
        world.Store().SetInt("Bar", c.bars);
        // Slots above the wanted count are stamped as just spent and the rest are 0, which means
        // full. For one bar, slots 2 to 5 hold `now` and slot 1 holds 0, so the recount keeps the
        // count at 1.
        for (int slot = 1; slot <= 5; ++slot)
            world.Store().SetInt("TimeBar-" + std::to_string(slot),
                                 slot > c.bars ? static_cast<int32_t>(now) : 0);
        Load();
        menu->StartGame();
        EXPECT_EQ(Started(), c.starts);
        EXPECT_EQ(Clicked(), c.starts);
        // A second load gives a new menu whose "Start" is unset and stops the click, so the tap is
        // judged apart from the direct call.
        Load();
        Tap(kOnPlanet);
        EXPECT_EQ(Started(), c.starts) << "a tap on the planet passes the same gates";
    }
}

TEST_F(MenuTest, OnlyATouchOnTheSceneStartsAndNotWhileTheSettingsAreOpen) {
    // One menu serves all the refusals: "Start" stays set once it is set, so a touch wrongly
    // accepted early also fails the checks after it.
    Load();
    Tap(kBesideIt);
    EXPECT_FALSE(Started()) << "a touch that misses every collider";
    Tap(kOnTheButton);
    EXPECT_FALSE(Started()) << "a touch on a control is the control's";
    leaderboard->SetActive(true);
    Tap(kOnPlanet);
    EXPECT_FALSE(Started()) << "a touch on a panel shown over the menu is the panel's";
    leaderboard->SetActive(false);
    settings->isOpened = true;
    Tap(kOnPlanet);
    EXPECT_FALSE(Started()) << "the settings panel is open";
    menu->StartGame();
    EXPECT_TRUE(Started()) << "the start control itself does not look at the panel";

    // StartGame has just set "Start"; without a new scene the two-finger check would pass whatever
    // the touches did.
    Load();
    // Two fingers: the second is cast too.
    world.System<Input>().InjectTouch(1, kBesideIt, TouchPhase::Began);
    world.System<Input>().InjectTouch(2, kOnPlanet, TouchPhase::Began);
    Frames(1);
    EXPECT_TRUE(Started());
}

// A finger held on the planet with no bar left is refused once: the sound plays through and the
// bars shake, instead of both starting afresh every frame; the next touch is refused again.
TEST_F(MenuTest, AFingerHeldWithoutEnergyIsRefusedOncePerTouch) {
    NoBarLeft();
    Load();
    const Transform& row = world.Find("Bars")->GetTransform();
    Input& input = world.System<Input>();
    for (int touch = 1; touch <= 2; ++touch) {
        SCOPED_TRACE(testing::Message() << "touch " << touch);
        input.InjectTouch(touch, kOnPlanet, TouchPhase::Began);
        // Six frames must end within the half second of the sound, and the 30 below must carry it
        // past the end. A refusal repeated each frame would keep restarting the sound and fail the
        // later check.
        Frames(6);
        EXPECT_TRUE(Playing("NoEnergy"));
        EXPECT_NE(row.LocalRotation(), Identity()) << "the bars shake";
        Frames(30);  // the half-second sound is over, the finger still down
        EXPECT_FALSE(Playing("NoEnergy")) << "played once, not restarted every frame";
        EXPECT_EQ(row.LocalRotation(), Identity());
        EXPECT_FALSE(Started());
        input.InjectTouch(touch, kOnPlanet, TouchPhase::Ended);
        Frames(1);
    }
}

// The recount is one commit: a kill right after it became durable finds the count and the slots
// agreeing, where a commit per slot left a count of 0 beside a refilled slot.
TEST_F(MenuTest, TheRecountOfTheBarsLandsInOneCommit) {
    test::TempDir dir;
    const std::string path = dir.Path() + "/orbit-rush.db";
    // The fork comes before the database is opened, because an SQLite connection must not be
    // carried into a child process. The child leaves by _exit, so it never runs the parent's test
    // teardown.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        test::FaultyDisk disk;
        Log startUp;
        startUp.SetEcho(false);
        StoreOpenResult opened = OpenSqliteStore(path, startUp);
        if (!opened.store)
            _exit(10);
        World w(std::move(opened.store));
        w.GetLog().SetEcho(false);
        w.SetClock(std::make_unique<test::ManualClock>(&now));
        w.SetSystem(std::make_unique<AudioSystem>(w, AudioBackend::Silent));
        w.RegisterScene("Menu 1", [this](World& built) { Build(built); });
        w.LoadSceneNow("Menu 1");
        // Lets the menu do its opening recount now, so that the only recount after the kill is
        // armed is the one under test.
        w.Run(1, 1.0f / 60);
        // Every bar spent three hours ago: all of them are back.
        w.Store().SetInt("Bar", 0);
        // Three hours are 10800 seconds, more than the 7200 a refill needs, so all five slots
        // change in the one recount.
        for (int slot = 1; slot <= 5; ++slot)
            w.Store().SetInt("TimeBar-" + std::to_string(slot),
                             static_cast<int32_t>(now) - 3 * 3600);
        // Armed only after the SetInt calls, whose own commits would otherwise use up the single
        // sync allowed.
        disk.KillAfterJournalSyncs(1);
        menu->RecountShown();
        // Reached only if the recount ended without the kill; the parent then reports exit 11,
        // while 10 means the store did not open.
        _exit(11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    Log log;
    log.SetEcho(false);
    StoreOpenResult stored = OpenSqliteStore(path, log);
    ASSERT_NE(stored.store, nullptr) << stored.error;
    EXPECT_EQ(stored.store->GetInt("Bar"), 5);
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(stored.store->GetInt("TimeBar-" + std::to_string(slot)), 0) << slot;
}

TEST_F(MenuTest, QuitLogsBeforeItClicksAndAsksToQuit) {
    withClick = false;  // the missing click shows in the log, after the quit line
    Load();
    // Drops whatever loading wrote, so the two lines expected below come from Quit alone.
    world.GetLog().Clear();
    menu->Quit();
    ASSERT_EQ(world.GetLog().Lines().size(), 2u);
    EXPECT_EQ(world.GetLog().Lines()[0].text, "QUITTING");
    EXPECT_EQ(world.GetLog().Lines()[1].text, "audio: no sound named \"Click\"");
    EXPECT_TRUE(world.QuitRequested());
}

TEST_F(MenuTest, HoverClicksAndLoadLevelLoadsTheNextScene) {
    Load();
    menu->Hover();
    EXPECT_TRUE(Clicked());
    menu->LoadLevel();
    // The scene change is checked after a frame has run, not straight after the call.
    Frames(1);
    EXPECT_EQ(world.ActiveSceneName(), "Game");
}

TEST_F(MenuTest, CountdownToTheNextBar) {
    const auto nowStamp = static_cast<int32_t>(now);
    struct Case {
        const char* name;
        std::vector<int32_t> ago;  // seconds since each spent slot's stamp, slots 1 up
        std::string text;
    };
    // The wait is 7200 seconds less the age of the stamp: 60 gives 7140, or 1:59:00, and 600 gives
    // 6600, or 1:50:00. At exactly 7200 the slot is still waiting, as a refill needs more than
    // that. A future stamp is held to the full two hours.
    const Case cases[] = {
        {"full", {}, ""},
        {"one spent a minute ago", {60}, "next bar in 1:59:00"},
        {"the earliest of two", {600, 60}, "next bar in 1:50:00"},
        {"on its last second", {7200}, "next bar in 0:00:00"},
        {"stamped a day in the future", {-86400}, "next bar in 2:00:00"},
    };
    for (const Case& c : cases) {
        // A new World for each case keeps stamps of the last one out. "Bar" is not set, so the
        // text has to come from the stamps.
        World w;
        for (size_t i = 0; i < c.ago.size(); ++i)
            w.Store().SetInt("TimeBar-" + std::to_string(i + 1), nowStamp - c.ago[i]);
        EXPECT_EQ(energy::NextBarText(w.System<Language>(), w.Store(), nowStamp), c.text) << c.name;
    }
}

TEST_F(MenuTest, AStampInTheFutureIsReadAsNowAndRefillsAfterTheDelay) {
    const auto nowStamp = static_cast<int32_t>(now);
    world.Store().SetInt("Bar", 4);
    world.Store().SetInt("TimeBar-1", nowStamp + 86400);
    Load();
    EXPECT_EQ(world.Store().GetInt("TimeBar-1"), nowStamp);
    EXPECT_EQ(menu->BarsCounted(), 4);
    // One second past the delay counted from the rewritten stamp; counted from the stored one, the
    // bar would be a day away.
    now += 7201;
    menu->RecountShown();
    EXPECT_EQ(menu->BarsCounted(), 5);
}

TEST_F(MenuTest, ABarThatComesBackWhileTheMenuShowsIsCountedAndDrawn) {
    const auto nowStamp = static_cast<int32_t>(now);
    world.Store().SetInt("Bar", 0);
    for (int slot = 1; slot <= 5; ++slot)
        world.Store().SetInt("TimeBar-" + std::to_string(slot), nowStamp - 7200 + slot * 100);
    Load();
    SceneObject& line = world.CreateObject("NextBar");
    Text& text = line.AddComponent<Text>();
    auto& countdown = line.AddComponent<BarCountdown>();
    countdown.text = line.HandleTo(&text);
    countdown.menu = menu->Object().HandleTo(menu);
    Frames(1);
    EXPECT_EQ(text.text, "next bar in 0:01:40");
    EXPECT_EQ(menu->BarsCounted(), 0);
    // Slot 1 is now 7201 seconds old and refills; slot 2 is 7101 old, which leaves the 99 seconds
    // shown below. Nothing here calls RecountShown, so the frame itself must bring the recount
    // about.
    now += 101;
    Frames(1);
    EXPECT_EQ(menu->BarsCounted(), 1);
    EXPECT_EQ(world.Store().GetInt("Bar"), 1);
    EXPECT_EQ(text.text, "next bar in 0:01:39") << "slot 2 is next";
    auto color = [this](int i) { return menu->bars[i]->GetComponent<RawImage>()->color; };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(color(i), energy::kEmptyColor) << i;
    // Bars empty from the first one on, so a count of 1 lights the last bar, although it was slot
    // 1 that refilled.
    EXPECT_EQ(color(4), energy::kFullColor) << "the picture shows the count";
}

}  // namespace
}  // namespace orbit

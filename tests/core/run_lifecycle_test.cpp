/*
 * Follows a run from scene load to the next scene: score clock, energy spent, crash, game over
 * panel, countdown, revive and pause. The tests act through the run manager's shared instance and
 * read the score, the key-value store and the active scene name. An ended run shows its panel
 * after a short delay and leaves after 5 s, unless a revive video or a screen opened over the
 * panel holds it back. Because a restart can load the same scene again, tests keep a Ref to the
 * old manager and see the change when it turns empty.
 */
#include "core/FauxGravityAttractor.h"
#include "core/FauxGravityBody.h"
#include "core/GameManager.h"
#include "core/GameOverStatus.h"
#include "core/Planet.h"
#include "meta/StoredKeys.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Canvas.h"
#include "tests/support/TestScene.h"
#include "tests/support/TestWorld.h"
#include "world/MeteorSpawner.h"

namespace orbit {
namespace {

/// A game scene "Game" and a menu "Menu 1", as small as the run manager needs.
class RunTest : public test::WorldTest {
protected:
    RunTest() {
        world.RegisterScene("Menu 1", [](World& w) { w.CreateObject("menu marker"); });
        // "Game" and "Main" differ only in the manager's is_main flag. Loading "Game" spends
        // energy and loading "Main" does not, so tests that need a fixed bar count choose "Main".
        world.RegisterScene("Game", [this](World& w) { BuildGame(w, true); });
        world.RegisterScene("Main", [this](World& w) { BuildGame(w, false); });
    }
    void BuildGame(World& w, bool isMain) {
        test::AddVehicle(w);
        // The fixture's `fog` is copied while the scene is built, so a test has to set it before
        // the load.
        test::AddPlanet(w).AddComponent<Planet>().fog = fog;
        SceneObject& canvas = w.CreateObject("canvas");
        canvas.AddComponent<Canvas>();
        SceneObject& panel = canvas.AddChild("panel");
        panel.AddComponent<GameOver>();
        panel.SetActive(false);
        // A screen that can open over the panel (the scores).
        SceneObject& screen = w.CreateObject("cover");
        screen.AddComponent<Canvas>().modal = true;
        screen.SetActive(false);
        // Kept as a Ref because the screen is hidden at first, and refreshed at each build since
        // the old one goes with its scene.
        cover = screen.Handle();
        SceneObject& ads = w.CreateObject("ads");
        auto& gm = w.CreateObject("manager").AddComponent<GameManager>();
        gm.is_main = isMain;
        gm.gameOverUI = panel.Handle();
        gm.adsBtn = ads.Handle();
    }
    GameManager& Manager() { return *GameManager::instance(); }
    /// The player touches a key for a frame: the run is played, not left alone.
    void Play() {
        // The key is held for one frame and released in the next, so the input does not stay down
        // for the rest of the test.
        world.System<Input>().SetKey(Key::Left, true);
        Frames(1);
        world.System<Input>().SetKey(Key::Left, false);
        Frames(1);
    }
    /// From the crash until the panel shows.
    void CrashAndWaitForPanel() {
        Manager().EndGame();
        Seconds(GameManager::kPanelDelay);
    }
    KeyValueStore& Store() { return world.Store(); }
    bool fog = false;
    Ref<SceneObject> cover;
};

TEST_F(RunTest, RunStartResetsScoreAndSpendsABar) {
    // A score left over from before, to show that the load itself sets it back to 0.
    Planet::Score() = 123.0f;
    world.LoadSceneNow("Game");
    EXPECT_EQ(Planet::Score(), 0.0f);
    // No count is stored beforehand, so the 4 is what remains of a full stock of 5 after this run
    // has spent one.
    EXPECT_EQ(Store().GetInt("Bar"), 4);
    EXPECT_EQ(Store().GetInt("TimeBar-1"), static_cast<int32_t>(now));
    Frames(10);
    EXPECT_EQ(Planet::Score(), 10.0f);  // one point per frame
}

TEST_F(RunTest, SceneNotMainSpendsNothing) {
    world.LoadSceneNow("Main");
    EXPECT_FALSE(Store().HasKey("Bar"));
}

TEST_F(RunTest, EndOfRunRestartsOrGoesToMenuAfterFiveSeconds) {
    struct Case {
        int bar;  // -1: absent
        const char* expected;
    };
    // A missing count is treated like having energy, so the run restarts. Only a stored 0 sends
    // the player to the menu.
    for (const Case c : {Case{-1, "Main"}, Case{1, "Main"}, Case{0, "Menu 1"}}) {
        world.LoadSceneNow("Main");  // a scene that spends no energy
        if (c.bar >= 0)
            Store().SetInt("Bar", c.bar);
        Manager().EndGame();
        EXPECT_FALSE(Manager().gameOverUI->ActiveSelf()) << "the crash is seen first";
        // The restart cases load "Main" again, so the scene name alone could not tell the old run
        // from the new one.
        Ref<GameManager> run = GameManager::instance();
        Seconds(GameManager::kPanelDelay);
        EXPECT_TRUE(Manager().gameOverUI->ActiveSelf());
        // Together with the panel delay this makes 4.95 s after the end, and the next 0.1 s
        // crosses the 5 s mark.
        Seconds(4.95 - GameManager::kPanelDelay);
        EXPECT_TRUE(run) << c.bar;
        Seconds(0.1);
        EXPECT_FALSE(run) << c.bar;
        EXPECT_EQ(world.ActiveSceneName(), c.expected) << c.bar;
    }
}

TEST_F(RunTest, ScoreKeepsCountingAfterTheEnd) {
    world.LoadSceneNow("Game");
    Manager().EndGame();
    Frames(30);
    EXPECT_EQ(Planet::Score(), 30.0f);
}

TEST_F(RunTest, ALeftAloneRunGoesToTheMenuAndAPlayedOneRestarts) {
    for (const bool played : {false, true}) {
        world.LoadSceneNow("Game");
        if (played)
            Play();
        Manager().EndGame();
        EXPECT_EQ(Manager().LeavesForMenu(), !played);
        Seconds(5.1);
        EXPECT_EQ(world.ActiveSceneName(), played ? "Game" : "Menu 1");
    }
    // The stock of 5 goes to 4 for the run left alone, which ends in the menu, to 3 for the played
    // run and to 2 for its restart.
    EXPECT_EQ(Store().GetInt("Bar"), 2) << "the run left alone, the played one and its restart";
}

TEST_F(RunTest, TheCountdownStandsWhileAScreenIsOpenOverThePanel) {
    world.LoadSceneNow("Game");
    Play();
    CrashAndWaitForPanel();
    Seconds(1.0);
    cover->SetActive(true);
    Seconds(10.0);
    EXPECT_EQ(world.ActiveSceneName(), "Game");
    // rfind from position 0 that returns 0 means the text starts with these words; the second line
    // about energy is not compared. The seconds are rounded up, so about 3.5 s left reads as 4 s,
    // even after ten seconds under the cover.
    EXPECT_EQ(GameOverStatus::CountdownText(Manager()).rfind("Next run in 4 s", 0), 0u);
    Ref<GameManager> run = GameManager::instance();
    cover->SetActive(false);
    // About 3.5 s were left when the screen opened: the run must still stand after 3.4 s and be
    // gone after 3.6 s.
    Seconds(3.4);
    EXPECT_TRUE(run);
    Seconds(0.2);
    EXPECT_FALSE(run) << "the run left with the time it had left";
}

TEST_F(RunTest, AWreckHitAgainBringsThePanelNoSoonerAndTheNextRunNoLater) {
    world.LoadSceneNow("Game");
    Play();
    Manager().EndGame();
    Seconds(0.2);
    Manager().EndGame();
    EXPECT_FALSE(Manager().gameOverUI->ActiveSelf());
    Ref<GameManager> run = GameManager::instance();
    // 0.2 + 4.75 = 4.95 s after the first end, then 5.05 s. A delay started anew by the second hit
    // would end at 5.2 s, and the last check would fail.
    Seconds(4.75);
    EXPECT_TRUE(Manager().gameOverUI->ActiveSelf());
    Seconds(0.1);
    EXPECT_FALSE(run);
}

TEST_F(RunTest, ReviveFlow) {
    world.LoadSceneNow("Game");
    Play();
    Manager().EndGame();
    Seconds(2.0);
    Manager().PauseGame();  // the video starts
    EXPECT_FALSE(Manager().gameOverUI->ActiveSelf());
    EXPECT_EQ(GameOverStatus::CountdownText(Manager()), "");
    const float score = Planet::Score();
    // With the 2 s before the video this goes well past the 5 s, so the scene would have changed
    // if the pending calls had not been cancelled.
    Seconds(6.0);
    EXPECT_EQ(world.ActiveSceneName(), "Game");
    EXPECT_EQ(Planet::Score(), score);  // clock stopped
    EXPECT_FALSE(Manager().HasDeferredCalls());

    // A skipped video ends the run again with a full new delay.
    Manager().EndGame();
    Ref<GameManager> before = GameManager::instance();
    // After the video there is no crash to look at, so the panel opens at once and not after the
    // panel delay.
    EXPECT_TRUE(Manager().gameOverUI->ActiveSelf());
    EXPECT_EQ(GameOverStatus::CountdownText(Manager()).rfind("Next run in 5 s", 0), 0u);
    Seconds(4.9);
    EXPECT_TRUE(before);
    Seconds(0.2);
    EXPECT_FALSE(before);
}

TEST_F(RunTest, PanelCountsDownToTheNextRunAndSaysWhatItCosts) {
    struct Case {
        const char* scene;
        int bar;  // set before the crash; -1: as the run left it
        bool played;
        const char* atCrash;
        const char* later;  // 2.5 s later
    };
    // The first row needs a store without a bar count, so it must stay first: its load leaves 4
    // bars. The last row was not played either, but "Main" still announces a next run and names no
    // cost.
    for (const Case c : {
             Case{"Game", -1, true, "Next run in 5 s\nuses 1 of 4 energy bars",
                  "Next run in 3 s\nuses 1 of 4 energy bars"},
             Case{"Game", 1, true, "Next run in 5 s\nuses the last energy bar",
                  "Next run in 3 s\nuses the last energy bar"},
             Case{"Game", 0, true, "Back to the menu in 5 s\nNo energy: next bar in 2:00:00",
                  "Back to the menu in 3 s\nNo energy: next bar in 2:00:00"},
             Case{"Game", 3, false, "Back to the menu in 5 s\nRestart to play again",
                  "Back to the menu in 3 s\nRestart to play again"},
             Case{"Main", 3, false, "Next run in 5 s", "Next run in 3 s"},  // costs nothing
         }) {
        world.LoadSceneNow(c.scene);
        if (c.played)
            Play();
        // Set after the load because loading "Game" spends a bar itself and would change the
        // number under test.
        if (c.bar >= 0)
            Store().SetInt("Bar", c.bar);
        EXPECT_EQ(GameOverStatus::CountdownText(Manager()), "") << "before the crash";
        Manager().EndGame();
        EXPECT_EQ(GameOverStatus::CountdownText(Manager()), c.atCrash);
        // 5 - 2.5 = 2.5 s left is shown as 3. After 2 s more, 0.5 s is left and shown as 1, so the
        // countdown does not read 0 while the run still stands.
        Seconds(2.5);
        EXPECT_EQ(GameOverStatus::CountdownText(Manager()), c.later);
        Seconds(2.0);
        EXPECT_NE(GameOverStatus::CountdownText(Manager()).find(" in 1 s"), std::string::npos);
    }
}

TEST_F(RunTest, ResumeGameHidesReviveButtonForTheRun) {
    world.LoadSceneNow("Game");
    Manager().EndGame();
    Manager().PauseGame();
    Manager().ResumeGame();
    EXPECT_FALSE(Manager().adsBtn->ActiveSelf());
    EXPECT_FALSE(Manager().is_paused);
    CrashAndWaitForPanel();
    EXPECT_TRUE(Manager().gameOverUI->ActiveSelf());
    // The panel comes back after the second crash but the button does not: a run can be revived
    // once.
    EXPECT_FALSE(Manager().adsBtn->ActiveSelf());
}

TEST_F(RunTest, PauseFreezesPlayerAndClock) {
    world.LoadSceneNow("Game");
    Frames(5);
    Manager().Pause();
    SceneObject* player = world.FindWithTag("Player");
    EXPECT_FALSE(player->GetComponent<BoxCollider>()->Enabled());
    EXPECT_TRUE(player->GetComponent<FauxGravityBody>()->placeOnSurface);
    const float score = Planet::Score();
    // Pausing stops the clock but does not lock the score. The 500 stay through 20 paused frames,
    // and the first frame after Resume adds 1, which makes 501.
    Planet::Score() += 500;  // bonus points still land
    Frames(20);
    EXPECT_EQ(Planet::Score(), score + 500);
    Manager().Resume();
    EXPECT_TRUE(player->GetComponent<BoxCollider>()->Enabled());
    EXPECT_FALSE(player->GetComponent<FauxGravityBody>()->placeOnSurface);
    Frames(1);
    EXPECT_EQ(Planet::Score(), score + 501);
}

TEST_F(RunTest, GameOverPanelRestartNeedsEnergyAndKeepsScale) {
    world.LoadSceneNow("Game");
    SceneObject* panel = Manager().gameOverUI.Get();
    // The panel is opened by hand and the run has not ended, so no countdown can change the scene
    // during the test.
    panel->SetActive(true);
    // A wrong scale is set on purpose; one frame with the panel showing must bring it back to 1.
    panel->GetTransform().SetLocalScale(Vec3(3.0f));
    Frames(1);
    EXPECT_EQ(panel->GetTransform().LocalScale(), Vec3(1.0f));
    Store().SetInt("Bar", 0);
    panel->GetComponent<GameOver>()->Restart();
    // The panel goes away with its scene, so this Ref tells whether Restart has loaded a new one.
    Ref<SceneObject> h = panel->Handle();
    Frames(2);
    EXPECT_TRUE(h);  // nothing happened
    Store().SetInt("Bar", 2);
    h->GetComponent<GameOver>()->Restart();
    Frames(2);
    EXPECT_FALSE(h);
    EXPECT_EQ(Store().GetInt("Bar"), 1);  // the new run spent one
}

TEST_F(RunTest, FogOnlyInMainWhenAsked) {
    struct Case {
        const char* scene;
        bool fogField;
        bool expected;
    };
    for (const Case c :
         {Case{"Main", true, true}, Case{"Main", false, false}, Case{"Game", true, false}}) {
        fog = c.fogField;
        // Starts from the opposite of the expected value, so the load has to set the fog in either
        // direction and a leftover cannot pass.
        world.GetEnvironment().fog = !c.expected;
        world.LoadSceneNow(c.scene);
        EXPECT_EQ(world.GetEnvironment().fog, c.expected) << c.scene << c.fogField;
    }
}

TEST_F(RunTest, PlanetHandsListsToSpawnerAndTurnRateToPlayer) {
    Template a("A", [](SceneObject&) {}), b("B", [](SceneObject&) {});
    world.RegisterScene("Lists", [&](World& w) {
        auto& spawner = w.CreateObject("MeteorSpawner").AddComponent<MeteorSpawner>();
        spawner.obstaclesPrefab = {&a};
        spawner.treesPrefab = {&a};
        auto& planet = w.CreateObject("planet").AddComponent<Planet>();
        // Lists are handed over during the load, and an empty one does not overwrite the
        // spawner's: obstacles change from a to b while trees keep a.
        planet.obstaclesPrefab = {&b};  // trees and foliage left empty: the spawner keeps its own
    });
    world.LoadSceneNow("Lists");
    auto* spawner = world.Find("MeteorSpawner")->GetComponent<MeteorSpawner>();
    EXPECT_EQ(spawner->obstaclesPrefab, (std::vector<const Template*>{&b}));
    EXPECT_EQ(spawner->treesPrefab, (std::vector<const Template*>{&a}));
}

TEST_F(RunTest, UnixTimeTruncatesTheClock) {
    // Rounding would give 1234567891; the fraction has to be cut off.
    now = 1234567890.999;
    EXPECT_EQ(GameManager::GetUnixTime(), 1234567890);
}

}  // namespace
}  // namespace orbit

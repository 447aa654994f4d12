#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Textures.h"
#include "core/GameManager.h"
#include "meta/DailyChallenge.h"
#include "meta/VehicleController.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/services/LocalRewardedVideo.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/Language.h"
#include "platform/ui/LayoutAudit.h"
#include "platform/ui/Text.h"
#include "services/LeaderboardScreen.h"
#include "services/SettingController.h"
#include "services/TextSize.h"
#include "session/DebugOverlay.h"
#include "session/PauseMenu.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

// Phones held both ways (with a notch and a home bar), tablets, laptops and desktops to 4K; sizes
// in points, one pixel a point.
struct ScreenSize {
    Vec2 size;
    World::Insets insets;
};
const ScreenSize kSizes[] = {
    {{390, 844}, {.top = 47, .bottom = 34}},
    {{844, 390}, {.left = 47, .right = 47, .bottom = 21}},
    {{405, 720}, {}},
    {{720, 405}, {}},
    {{768, 1024}, {}},
    {{1024, 768}, {}},
    {{1280, 720}, {}},
    {{1366, 768}, {}},
    {{1920, 1080}, {}},
    {{2560, 1440}, {}},
    {{3840, 2160}, {}},
};

// Frames of UI time for a panel's opening animation to end.
constexpr int kSettle = 30;

/// Every screen of the game, built by its own scene code, at every size of the table and every
/// text size: the layout audit of the user-interface layer finds nothing wrong.
class ScreensLayoutTest : public test::WorldTest {
protected:
    ScreensLayoutTest() { test::SetUpGame(world); }
    void SetUp() override {
        if (!world.System<FontLibrary>().Get())
            GTEST_SKIP() << "no system font (install fonts-dejavu-core)";
    }
    ~ScreensLayoutTest() override { world.SetSafeInsets({}); }

    /// Audits the screen drawn by `roots` (and what they hold) in every language, at every size
    /// and text size.
    void ExpectFits(const std::string& screen, const std::vector<const SceneObject*>& roots) {
        FontLibrary& fonts = world.System<FontLibrary>();
        Language& language = world.System<Language>();
        for (int lang = 0; lang < static_cast<int>(Language::All().size()); ++lang) {
            ASSERT_TRUE(language.Set(lang));
            for (const ScreenSize& s : kSizes)
                for (int text = 0; text < textsize::kCount; ++text) {
                    world.SetScreenSize(s.size);
                    world.SetSafeInsets(s.insets);
                    fonts.SetTextScale(textsize::Scale(text));
                    Frames(1);
                    for (const LayoutProblem& p : AuditLayout(roots))
                        ADD_FAILURE() << screen << " in " << language.Info().code << " at "
                                      << s.size.x << "x" << s.size.y << ", " << textsize::Name(text)
                                      << " text: " << p.control << ": " << p.what;
                }
        }
        ASSERT_TRUE(language.Set(0));
        world.SetScreenSize({1280, 720});
        world.SetSafeInsets({});
        fonts.SetTextScale(1.0f);
    }
    /// The settings panel under `parent`, opened on each of its tabs in turn.
    void ExpectSettingsFit(const std::string& screen, SceneObject& parent) {
        SettingController::instance->showSetting();
        const SceneObject* panel = parent.Child("Settings");
        ASSERT_TRUE(panel && panel->ActiveSelf());
        const char* tabs[] = {"Sound", "Controls", "Text", "Keys"};
        const int count = static_cast<int>(SettingController::instance->panels.size());
        for (int tab = 0; tab < count; ++tab) {
            SettingController::instance->PanelAnim(tab);
            Frames(kSettle);
            ExpectFits(screen + ", " + tabs[tab] + " tab", {panel});
        }
        SceneObject* key = world.Find("Steer right Key");
        if (!key) {
            SettingController::instance->hideSetting();
            Frames(1);
            return;
        }
        // Waiting for a key: its prompt covers the panel and takes every touch.
        key->GetComponent<Button>()->Submit();
        const SceneObject* capture = panel->Child("KeyCapture");
        ASSERT_TRUE(capture->ActiveSelf());
        ExpectFits(screen + ", choosing a key", {capture});
        capture->GetComponent<Button>()->Submit();
        SettingController::instance->hideSetting();
        Frames(1);
    }
    /// The debug overlay, with big figures, over the screen of `canvas`.
    void ExpectOverlayFits(const std::string& screen, SceneObject& canvas) {
        DebugOverlay overlay;
        overlay.Toggle(world);
        overlay.Update(world,
                       RenderStats{.drawCalls = 1234, .instances = 5678, .triangles = 987654},
                       1.0f / 60);
        ExpectFits(screen, {&canvas, world.Find("Debug Overlay")});
        overlay.Toggle(world);
    }
    SceneObject& Canvas() { return *world.Find("Canvas"); }
    /// The leaderboard screen under `canvas`, showing a full board of big scores.
    const SceneObject* ShowFullBoard(SceneObject& canvas) {
        SceneObject& board = *canvas.Child("LeaderboardScreen");
        board.GetComponent<LeaderboardScreen>()->Show("board");
        std::string rows;
        for (int i = 1; i <= 10; ++i)
            rows += std::to_string(i) + ".  Player 1234   1,234,567" + (i < 10 ? "\n" : "");
        board.GetComponent<LeaderboardScreen>()->rows->text = rows;
        Frames(kSettle);
        return &board;
    }
};

TEST_F(ScreensLayoutTest, MenuItsSettingsTheLeaderboardAndTheDebugOverlay) {
    world.LoadSceneNow("Menu 1");
    Frames(2);
    SceneObject& canvas = Canvas();
    ExpectFits("menu", {&canvas});
    ExpectSettingsFit("menu settings", canvas);

    ExpectOverlayFits("debug overlay over the menu", canvas);

    ExpectFits("leaderboard over the menu", {ShowFullBoard(canvas)});

    // A phone has no keyboard: no keys' tab, and the three tabs left fit.
    world.System<Input>().SetKeyboardPresent(false);
    world.LoadSceneNow("Menu 1");
    Frames(2);
    ExpectSettingsFit("phone menu settings", Canvas());
    SettingController::instance->showSetting();
    Frames(1);
    EXPECT_EQ(world.Find("KeysTab"), nullptr);
    EXPECT_NE(world.Find("TextTab"), nullptr);
    SettingController::instance->hideSetting();
    world.System<Input>().SetKeyboardPresent(true);

    // Without energy: START carries the wait, and a press of it opens the card of what is free.
    world.Store().SetInt("Bar", 0);
    for (int slot = 1; slot <= 5; ++slot)
        world.Store().SetInt("TimeBar-" + std::to_string(slot), static_cast<int32_t>(now));
    world.LoadSceneNow("Menu 1");
    Frames(2);
    ExpectFits("menu without energy", {&Canvas()});
    world.Find("Start")->GetComponent<Button>()->onClick();
    Frames(kSettle);
    ExpectFits("no-energy card", {world.Find("NoEnergy")});
}

TEST_F(ScreensLayoutTest, GarageOnEachTab) {
    world.LoadSceneNow("Garage");
    Frames(2);
    const char* tabs[] = {"Cars", "Weapons", "Lights", "Tires", "Roofs", "Bullbars"};
    for (int tab = 0; tab < VehicleController::kCategories; ++tab) {
        world.Find(tabs[tab])->GetComponent<Button>()->Submit();
        Frames(1);
        ExpectFits(std::string("garage, ") + tabs[tab] + " tab", {&Canvas()});
    }
}

TEST_F(ScreensLayoutTest, RunHudPauseItsSettingsTheQuitQuestionGameOverReviveAndLeaderboard) {
    world.LoadSceneNow("Main");
    PauseMenu pause;
    pause.Update(world, false);
    Frames(2);
    SceneObject& canvas = Canvas();
    ExpectFits("run HUD", {&canvas});

    ExpectOverlayFits("debug overlay over a run", canvas);

    pause.Open(world);
    // The panel's opening has run: the audit sees the settled layout.
    Frames(kSettle);
    SceneObject& paused = *world.Find("Pause");
    ExpectFits("pause", {&paused});
    ExpectSettingsFit("pause settings", paused);
    world.Find("Quit")->GetComponent<Button>()->Submit();
    Frames(1);
    ExpectFits("quit question", {&paused});
    pause.Close(world);
    Frames(1);

    GameManager::instance->EndGame();
    Seconds(GameManager::kPanelDelay);
    Frames(kSettle);
    // Held on its panel: the audit's frames in every language would outlast its countdown.
    world.KeepAwake(canvas);
    world.SetFrozen(true);
    ExpectFits("game over", {&canvas});
    world.SetFrozen(false);

    world.SetSystem<RewardedVideo>(std::make_unique<LocalRewardedVideo>(
        world, LocalRewardedVideo::Mode::Watch,
        LocalRewardedVideo::Look{textures::RoundedBox(), textures::Ring()}));
    world.System<RewardedVideo>().Initialize("", true);
    Seconds(LocalRewardedVideo::kReadyDelay + 0.1);
    world.System<RewardedVideo>().Show("rewardedVideo");
    Frames(1);
    const SceneObject* card = world.Find("RewardedVideo");
    ASSERT_NE(card, nullptr);
    ExpectFits("revive card", {card});
    static_cast<LocalRewardedVideo&>(world.System<RewardedVideo>()).Skip();
    Frames(1);

    ExpectFits("leaderboard over game over", {ShowFullBoard(canvas)});
}

TEST_F(ScreensLayoutTest, DailyRunHud) {
    world.System<RunChallenge>().Set(LocalDailyChallenge("2026-12-25", 3));
    world.LoadSceneNow("Main");
    Frames(2);
    ASSERT_NE(world.Find("DailyTag"), nullptr);
    ExpectFits("daily run HUD", {&Canvas()});
}

TEST_F(ScreensLayoutTest, SandboxHud) {
    world.LoadSceneNow("Sandbox");
    Frames(2);
    ExpectFits("sandbox HUD", {&Canvas()});
}

}  // namespace
}  // namespace orbit

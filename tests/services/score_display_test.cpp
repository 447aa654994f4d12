/*
 * Drives the score texts, sign-in, score reporting and the leaderboard screen in a test world
 * whose game services record what reaches them. A test sets the score, the stored best or the
 * services' answers, steps frames, then reads the texts, log, store or recorded reports. The score
 * travels through Planet::Score() and the best through the store's "HighScore" key, so values from
 * one step carry into the next within a test. The services' answers have to be set before the call
 * or frame that asks for them.
 */
#include "core/Planet.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/FinalScoreUI.h"
#include "services/HighScore.h"
#include "services/LeaderboardScreen.h"
#include "services/ScoreUI.h"
#include "services/SocialPlatforms.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

class ScoreDisplayTest : public test::WorldTest {
protected:
    // The label gets its position (3, 4) before the frame that ends the constructor, which makes
    // that the place it later has to return to.
    ScoreDisplayTest() {
        services = &RecordingGameServices::Install(world);
        world.CreateObject("SocialPlatforms").AddComponent<SocialPlatforms>();
        SceneObject& label = world.CreateObject("Score");
        label.AddComponent<RectTransform>().anchoredPosition = Vec2(3, 4);
        scoreUi = &label.AddComponent<ScoreUI>();
        scoreUi->text = label.HandleTo(&label.AddComponent<Text>());
        scoreUi->details_textPrefab = &popup;
        world.Frame(1.0f / 60);
    }
    // Counts on a new popup being appended as the label's last child; null when the label has no
    // children.
    Text* LastPopup() {
        auto& kids = scoreUi->Object().Children();
        return kids.empty() ? nullptr : kids.back()->GetComponent<Text>();
    }
    /// Shows the game-over text once, as the panel's activation does.
    std::string ShowFinal() {
        SceneObject& panel = world.CreateObject("panel");
        // The panel stays inactive until both components are on it, so switching it on is what
        // runs the final text. The string is read back without a frame between, so it must be
        // written during the activation itself.
        panel.SetActive(false);
        panel.AddComponent<Text>();
        panel.AddComponent<FinalScoreUI>();
        panel.SetActive(true);
        return panel.GetComponent<Text>()->text;
    }
    Template popup{"Popup",
                   [](SceneObject& r) { r.AddComponent<Text>().color = Vec4(1, 1, 0, 1); }};
    RecordingGameServices* services;
    ScoreUI* scoreUi;
};

TEST_F(ScoreDisplayTest, LabelShowsTheScoreEveryFrameAndStaysPut) {
    Planet::Score() = 1234567.4f;
    // Pushes the label off its place; the frame that writes the text must also bring it back to
    // (3, 4).
    scoreUi->Object().GetComponent<RectTransform>()->anchoredPosition = Vec2(50, 50);
    world.Frame(1.0f / 60);
    EXPECT_EQ(scoreUi->text->text, "1,234,567");
    EXPECT_EQ(scoreUi->Object().GetComponent<RectTransform>()->anchoredPosition, Vec2(3, 4));
}

TEST_F(ScoreDisplayTest, PopupTextColourAndLifetime) {
    // A gain keeps the prefab's yellow and gets "+ " with a space; a loss shows just its minus
    // sign, in a colour of its own.
    scoreUi->addScore(5000);
    ASSERT_NE(LastPopup(), nullptr);
    EXPECT_EQ(LastPopup()->text, "+ 5,000");
    EXPECT_EQ(LastPopup()->color, Vec4(1, 1, 0, 1));
    EXPECT_EQ(LastPopup()->GetTransform().LocalPosition(), Vec3(0.0f));
    scoreUi->addScore(-5000);
    EXPECT_EQ(LastPopup()->text, "-5,000");
    EXPECT_EQ(LastPopup()->color, Vec4(255, 105, 97, 255) / 255.0f);
    // No frame runs between the two addScore calls, so both popups age together: still there after
    // 0.95 s, gone by 1.05 s.
    Seconds(0.95);
    EXPECT_EQ(scoreUi->Object().ChildCount(), 2u);
    Seconds(0.1);
    EXPECT_EQ(scoreUi->Object().ChildCount(), 0u);
}

TEST_F(ScoreDisplayTest, FinalTextUpdatesBestAndReportsTruncated) {
    // 2.9 tells three conversions apart: the text rounds to 3, the store keeps 2.9, the report is
    // cut to 2.
    Planet::Score() = 2.9f;
    EXPECT_EQ(ShowFinal(), "Score : <i><b>3</b></i> \n HighScore : <i><b>3</b></i> \n");
    EXPECT_FLOAT_EQ(world.Store().GetFloat("HighScore"), 2.9f);
    world.Frame(1.0f / 60);
    ASSERT_EQ(services->reports.size(), 1u);
    EXPECT_EQ(services->reports[0].score, 2);

    // Equal to the best: unchanged; one point higher replaces it; lower is still reported.
    world.Store().SetFloat("HighScore", 100.0f);
    Planet::Score() = 100.0f;
    ShowFinal();
    EXPECT_EQ(world.Store().GetFloat("HighScore"), 100.0f);
    Planet::Score() = 101.0f;
    ShowFinal();
    EXPECT_EQ(world.Store().GetFloat("HighScore"), 101.0f);
    Planet::Score() = 5.0f;
    EXPECT_EQ(ShowFinal(), "Score : <i><b>5</b></i> \n HighScore : <i><b>101</b></i> \n");
    EXPECT_EQ(services->reports.back().score, 5);
}

TEST_F(ScoreDisplayTest, BestScoreLabelFollowsANewBestBeatenDuringTheRun) {
    EXPECT_EQ(HighScore::Score(), 0.0f);
    world.Store().SetFloat("HighScore", 98765.0f);
    SceneObject& best = world.CreateObject("best");
    best.AddComponent<Text>();
    best.AddComponent<HighScore>();
    world.Frame(1.0f / 60);
    EXPECT_EQ(best.GetComponent<Text>()->text, "98,765");
    // 123456 beats the stored 98765, so the game-over text stores it. Nothing here tells the
    // label, which has to pick up the new best by itself in the next frame.
    Planet::Score() = 123456.0f;
    ShowFinal();
    world.Frame(1.0f / 60);
    EXPECT_EQ(best.GetComponent<Text>()->text, "123,456") << "the HUD beside the game-over panel";
}

class LeaderboardTest : public test::WorldTest {
protected:
    LeaderboardTest() { services = &RecordingGameServices::Install(world); }
    // SocialPlatforms is created here, not in the constructor, so a test can first choose how
    // sign-in and the board answer. Calling it again adds another one, which repeats the start-up
    // fetch.
    void Start() {
        world.CreateObject("SocialPlatforms").AddComponent<SocialPlatforms>();
        world.Frame(1.0f / 60);
        world.Frame(1.0f / 60);
    }
    RecordingGameServices* services;
};

TEST_F(LeaderboardTest, SignInLogLines) {
    Start();
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info, "Authentication successful"));
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info,
                                   "Username: Tester\nUser ID: tester-1\nIsUnderage: False"));
}

TEST_F(LeaderboardTest, SignInFailureIsLoggedAndReportsStillGo) {
    services->authenticateSucceeds = false;
    Start();
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info, "Authentication failed"));
    SocialPlatforms::instance()->ReportScore(7);
    EXPECT_EQ(services->reports.size(), 1u);
}

TEST_F(LeaderboardTest, BoardScoreAtStartReplacesStoredBestUnlessZero) {
    world.Store().SetFloat("HighScore", 500.0f);
    services->boardScore = 0;
    Start();
    EXPECT_EQ(world.Store().GetFloat("HighScore"), 500.0f);
    // 120 is lower than the stored 500 and still replaces it: the board's score wins, not the
    // higher of the two.
    services->boardScore = 120;
    Start();
    EXPECT_EQ(world.Store().GetFloat("HighScore"), 120.0f);
}

TEST_F(LeaderboardTest, ReportsLogTheirAnswer) {
    Start();
    SocialPlatforms::instance()->ReportScore(42);
    // Flipped with no frame after the first call: as both log lines are expected, the answer for
    // 42 must be settled when it is reported.
    services->reportSucceeds = false;
    SocialPlatforms::instance()->ReportScore(43);
    world.Frame(1.0f / 60);
    world.Frame(1.0f / 60);
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info, "Reported score successfully"));
    EXPECT_TRUE(world.GetLog().Has(LogLevel::Info, "Failed to report score"));
    EXPECT_EQ(services->reports.size(), 2u);
}

}  // namespace
}  // namespace orbit

namespace orbit {
namespace {

class LeaderboardScreenTest : public test::WorldTest {
protected:
    /// Opens a screen on `services` and steps until its board has been fetched.
    LeaderboardScreen& Open() {
        // Expects the test to have installed the services and set their boards already, since Show
        // starts the fetch.
        SceneObject& board = world.CreateObject("LeaderboardScreen");
        board.SetActive(false);
        auto& screen = board.AddComponent<LeaderboardScreen>();
        screen.rows = board.HandleTo(&board.AddComponent<Text>());
        screen.Show("orbit_rush_high_scores");
        world.Frame(1.0f / 60);
        world.Frame(1.0f / 60);
        return screen;
    }
};

TEST_F(LeaderboardScreenTest, OpensWithTopScoresAndThePlayersOwnHighlighted) {
    auto& services = RecordingGameServices::Install(world);
    services.topScores = {{"Ada", 120000, false}, {"Tester", 90500, true}};
    SceneObject& board = world.CreateObject("LeaderboardScreen");
    board.SetActive(false);
    auto& screen = board.AddComponent<LeaderboardScreen>();
    screen.rows = board.HandleTo(&board.AddComponent<Text>());
    auto& social = world.CreateObject("SocialPlatforms").AddComponent<SocialPlatforms>();
    world.Frame(1.0f / 60);
    social.OpenLeaderboard();
    world.Frame(1.0f / 60);
    EXPECT_TRUE(board.ActiveSelf());
    EXPECT_EQ(screen.rows->text,
              "1.  Ada   120,000\n<color=#ffd75a><b>2.  Tester   90,500</b></color>");
}

TEST_F(LeaderboardScreenTest, AnOnlineBoardShowsItsRanksThePlayersOwnRankOrOffline) {
    auto& services = RecordingGameServices::Install(world);
    services.topScores = {{"Cached", 5, false}};
    GameServices::BoardView board;
    // Two rows share rank 1 and the next has 3, so numbering by position would fail here. No row
    // is the player's own, which is why the rank line follows the list.
    board.rows = {{"Ada", 120000, false, 1}, {"Bo", 90500, false, 1}, {"Cy", 80000, false, 3}};
    board.localRank = 1234;
    services.fetchedBoard = board;
    EXPECT_EQ(Open().rows->text,
              "1.  Ada   120,000\n1.  Bo   90,500\n3.  Cy   80,000\n\nYour rank: 1,234");

    // The cached top score is still set, yet an offline view must show "offline" instead of
    // falling back to it.
    services.fetchedBoard = GameServices::BoardView{{}, 0, true};
    EXPECT_EQ(Open().rows->text, "offline");
}

TEST_F(LeaderboardScreenTest, TodayShowsTheDaysBoardWhoseRowsAskToBeWatched) {
    now = 1798243200.0 + 3600;  // 2026-12-26 01:00 UTC
    auto& services = RecordingGameServices::Install(world);
    GameServices::BoardView board;
    board.rows = {{"Ada", 120000, false, 1}, {"Me", 90500, true, 2}};
    services.fetchedBoard = board;
    LeaderboardScreen& screen = Open();
    Text& heading = world.CreateObject("Heading").AddComponent<Text>();
    screen.heading = heading.Object().HandleTo(&heading);
    // Three controls for a board of two rows, so that one is left over and has to be hidden.
    for (int i = 0; i < 3; ++i) {
        SceneObject& row = world.CreateObject("Row");
        screen.rowControls.push_back(row.HandleTo(&row.AddComponent<RectTransform>()));
    }
    screen.ToggleDay();
    Frames(2);
    EXPECT_EQ(screen.Board(), "daily-2026-12-26");
    EXPECT_EQ(heading.text, "<b>TODAY'S BEST</b>");
    ASSERT_TRUE(screen.rowControls[1]->Object().ActiveSelf());
    EXPECT_FALSE(screen.rowControls[2]->Object().ActiveSelf()) << "a control over no row";
    EXPECT_LT(screen.rowControls[1]->anchoredPosition.y, 0.0f) << "the second row is lower";
    // Watch takes a zero-based row: index 1 is the second row, whose rank is 2.
    screen.Watch(1);
    const WatchRequest& request = world.System<WatchRequest>();
    EXPECT_EQ(request.board, "daily-2026-12-26");
    EXPECT_EQ(request.rank, 2);

    // Back on the board it was opened on; a board without the server's ranks has no runs.
    screen.ToggleDay();
    EXPECT_EQ(screen.Board(), "orbit_rush_high_scores");
    // With no fetched board the rows come from topScores, which carry no ranks, so even the
    // control over the filled first row hides.
    services.fetchedBoard.reset();
    services.topScores = {{"Local", 5, false}};
    screen.Show("orbit_rush_high_scores");
    Frames(2);
    EXPECT_FALSE(screen.rowControls[0]->Object().ActiveSelf());
}

}  // namespace
}  // namespace orbit

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bot/Bot.h"
#include "content/CatalogueTemplates.h"
#include "core/GameManager.h"
#include "meta/DailyChallenge.h"
#include "meta/DailyDate.h"
#include "platform/loop/Log.h"
#include "platform/services/GameServices.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "replay/ReplayCheck.h"
#include "session/DailyBest.h"
#include "session/GameHooks.h"
#include "session/PauseMenu.h"
#include "session/RunUploads.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
/// Enough for the bot to crash on the day's planet, whatever the day.
constexpr int kMostFrames = 60 * 60 * 10;

/// The bot plays today's daily in a world set up as the verifier sets one up, each run handed
/// on as the app hands it (to the kept daily bests too), until `stop` says so after a frame.
class BotSession {
public:
    explicit BotSession(const std::string& folder) : kept_(folder, log_) {
        log_.SetEcho(false);
        date_ = DailyDate(std::time(nullptr));
        std::string error;
        EXPECT_TRUE(CatalogueTemplates::Load(error)) << error;
        Replay blank;
        blank.seed = 7;
        blank.scene = "Main";
        blank.settings = DailySettings(
            LocalDailyChallenge(date_, static_cast<int>(CatalogueTemplates::Get().planets.size())));
        opened_ = OpenReplayWorld(blank);
        EXPECT_EQ(opened_.error, "");
        opened_.player.reset();  // the world's own clock again: this run is played, not replayed
        World& world = *opened_.world;
        uploads_ = std::make_unique<RunUploads>(
            world, nullptr, "watch", [] {}, &hooks_,
            [this, &world](const Replay& replay, long long score) {
                runs.push_back({replay, score});
                kept_.Offer(replay, score, WorldUnixSeconds(world));
            });
        world.SetHooks(&hooks_);
    }
    ~BotSession() { opened_.world->SetHooks(nullptr); }

    /// Frames until `stop` holds after one (true) or the frames run out (false).
    bool Play(const std::function<bool()>& stop) {
        for (int i = 0; i < kMostFrames; ++i) {
            uploads_->BeginFrame(kFrame);
            opened_.world->Frame(kFrame);
            uploads_->EndFrame();
            if (stop())
                return true;
        }
        return false;
    }
    void End() { uploads_->Finish(); }

    World& GetWorld() { return *opened_.world; }
    const DailyBest& Kept() const { return kept_; }
    const std::string& Date() const { return date_; }

    struct Run {
        Replay replay;
        long long claim;
    };
    std::vector<Run> runs;

private:
    Log log_;
    DailyBest kept_;
    std::string date_;
    ReplayWorld opened_;
    Bot bot_;
    GameHooks hooks_{nullptr, &bot_, nullptr, nullptr};
    std::unique_ptr<RunUploads> uploads_;
};

/// The score the game-over panel shows ("1,021" read as 1021).
long long PanelScore() {
    const std::string text =
        GameManager::instance()->gameOverUI->Child("FinalScore")->GetComponent<Text>()->text;
    const size_t from = text.find("<b>") + 3;
    std::string digits;
    for (size_t i = from; i < text.size() && text[i] != '<'; ++i)
        if (text[i] != ',')
            digits += text[i];
    return std::stoll(digits);
}

// The clock counts on behind the game-over panel until the next run: none of that counts.
TEST(ClaimTest, ACrashClaimsThePanelsScoreHoweverLongThePanelShows) {
    for (const int idle : {0, 14, 301}) {
        SCOPED_TRACE(idle);
        test::TempDir dir;
        long long panel = -1;
        std::optional<BotSession::Run> run;
        std::optional<Replay> ghost;
        {
            BotSession session(dir.Path());
            int since = 0;
            ASSERT_TRUE(session.Play([&] {
                const GameManager* gm = GameManager::instance().Get();
                if (panel < 0 && gm && gm->gameOverUI && gm->gameOverUI->ActiveSelf())
                    panel = PanelScore();
                return panel >= 0 && since++ == idle;
            })) << "the bot never crashed";
            session.End();
            ASSERT_FALSE(session.runs.empty());
            run = session.runs[0];
            // The game's one local board (SocialPlatforms' default).
            const std::vector<LeaderboardRow> board =
                session.GetWorld().FindSystem<GameServices>()->TopScores("orbit_rush_high_scores",
                                                                         1);
            ASSERT_EQ(board.size(), 1u);
            EXPECT_EQ(board[0].score, panel) << "the local board";
            ghost = session.Kept().Load(session.Date());
            ASSERT_TRUE(ghost);
            // "daily-YYYY-MM-DD-SCORE.replay"
            const std::string stem =
                std::filesystem::path(session.Kept().ReplayPath(session.Date())).stem().string();
            EXPECT_EQ(stem.substr(stem.rfind('-') + 1), std::to_string(panel))
                << "the kept daily best";
        }
        EXPECT_EQ(run->claim, panel) << "the claim";
        // Played alone, as the server and a ghost play it, once the session's run is gone.
        const ReplayCheck check = CheckReplay(run->replay);
        EXPECT_TRUE(check.verified) << "diverged at " << check.divergedAt;
        EXPECT_EQ(check.bestScore, panel) << "the verifier's, which the board takes";
        EXPECT_EQ(CheckReplay(*ghost).bestScore, panel) << "its ghost, played";
    }
}

/// Clicks the pause screen's control `name`.
bool Click(World& world, const char* name) {
    for (const auto& o : world.Objects())
        if (o->Name() == name && o->ActiveInHierarchy())
            if (Button* b = o->GetComponent<Button>()) {
                b->onClick();
                return true;
            }
    return false;
}

TEST(ClaimTest, ARunLeftFromThePauseMenuIsNotHandedOn) {
    for (const char* leave : {"Menu", "Quit"}) {
        SCOPED_TRACE(leave);
        test::TempDir dir;
        BotSession session(dir.Path());
        int frames = 0;
        ASSERT_TRUE(session.Play([&] { return ++frames == 120; }));
        PauseMenu pause;
        pause.Open(session.GetWorld());
        ASSERT_TRUE(Click(session.GetWorld(), leave));
        ASSERT_TRUE(Click(session.GetWorld(), "Yes"));
        frames = 0;
        session.Play([&] { return ++frames == 2; });
        session.End();
        EXPECT_TRUE(session.runs.empty()) << "a run left counts for nothing";
        EXPECT_FALSE(session.Kept().Load(session.Date()));
    }
}

}  // namespace
}  // namespace orbit

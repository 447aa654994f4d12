#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "content/CatalogueTemplates.h"
#include "content/Content.h"
#include "core/GameManager.h"
#include "core/Planet.h"
#include "meta/DailyChallenge.h"
#include "meta/DailyPanel.h"
#include "meta/StoredKeys.h"
#include "platform/audio/AudioSystem.h"
#include "platform/net/HttpClient.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/services/RecordingHaptics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "replay/Replay.h"
#include "replay/ReplayCheck.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Keys.h"
#include "tests/support/LeaderboardServer.h"
#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

using test::Field;
using test::RunGameBinary;
using test::TempDir;

int Planets() {
    std::string error;
    EXPECT_TRUE(CatalogueTemplates::Load(error)) << error;
    return static_cast<int>(CatalogueTemplates::Get().planets.size());
}

int64_t Now() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

/// Today's local daily worked out apart from the game's code: the UTC date, and the seed and
/// planet of SHA-256("orbit-rush daily " + date) (the first four bytes without the top bit, the
/// fifth modulo the planets).
DailyChallenge TodaysReckonedApart(int planets) {
    const std::time_t now = static_cast<std::time_t>(Now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    const std::string text = std::string("orbit-rush daily ") + date;
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d);
    const uint32_t seed =
        (uint32_t{d[0]} << 24 | uint32_t{d[1]} << 16 | uint32_t{d[2]} << 8 | uint32_t{d[3]}) &
        0x7fffffffu;
    return {date, seed ? seed : 1u, d[4] % planets, std::string("daily-") + date, true};
}

/// The name of the planet a scene shows: the planet object whose surface is drawn.
std::string ShownPlanet(World& w) {
    for (SceneObject* p : w.FindAllWithTag("Planet"))
        if (SceneObject* first = p->Child(size_t{0}); first && first->ActiveSelf())
            return p->Name();
    return "";
}

std::string PlanetClone(int index) {
    return CatalogueTemplates::Get().Planets()[static_cast<size_t>(index)]->Name() + "(Clone)";
}

// A daily's runs in worlds of their own, as two players' games: the same state frame by frame, on
// the day's planet whatever the stored choice; the next day's challenge is another run.
TEST(DailyRunTest, PlayersOfADayMeetTheSameRunOnItsPlanetAndTheNextDayIsAnother) {
    const int planets = Planets();
    const int64_t day = 1798156800 + 3600;  // 2026-12-25, 01:00 UTC
    struct Played {
        uint64_t hash;
        std::string planet;
        int stored;
    };
    auto play = [&](const DailyChallenge& daily, int storedPlanet) {
        double now = static_cast<double>(day);
        World w;
        w.GetLog().SetEcho(false);
        w.SetClock(std::make_unique<test::ManualClock>(&now));
        test::SetUpGame(w);
        w.Store().SetInt(keys::kPlanet, storedPlanet);
        w.System<RunChallenge>().Set(daily);
        w.GetRandom().Seed(daily.seed);
        Planet::Score = 0.0f;
        w.LoadSceneNow("Main");
        w.Run(900, 1.0f / 60);
        return Played{StateHash(w), ShownPlanet(w), w.Store().GetInt(keys::kPlanet)};
    };
    const DailyChallenge today = LocalDailyChallenge(DailyDate(day), planets);
    const DailyChallenge next = LocalDailyChallenge(DailyDate(day + 86400), planets);
    // SHA-256("orbit-rush daily 2026-12-25") begins 2f 61 65 93 0d, of 2026-12-26 3d f3 19 3e
    // 66: the seeds without the top bit, the planets the fifth byte modulo the catalogue's 4.
    ASSERT_EQ(planets, 4);
    EXPECT_EQ(today.date, "2026-12-25");
    EXPECT_EQ(today.seed, 794912147u);
    EXPECT_EQ(today.planet, 13 % 4);
    EXPECT_EQ(next.date, "2026-12-26");
    EXPECT_EQ(next.seed, 1039341886u);
    EXPECT_EQ(next.planet, 102 % 4);
    const int other = (today.planet + 1) % planets;
    const Played first = play(today, other);
    const Played second = play(today, other);
    const Played chosen = play(today, (other + 1) % planets);
    const Played tomorrow = play(next, other);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.planet, PlanetClone(today.planet));
    EXPECT_EQ(first.stored, other) << "the choice stays as it was";
    EXPECT_EQ(chosen.planet, first.planet);
    EXPECT_NE(next.seed, today.seed);
    EXPECT_NE(tomorrow.hash, first.hash);
}

// Two players' headless bot runs of today, recorded on their own saved games with another
// planet chosen: the same run, and its replay verifies through the server's check on that
// choice only because it plays the day's planet.
TEST(DailyRunTest, TodaysRunIsEveryonesAndItsReplayVerifiesOnAnotherStoredPlanet) {
    const int planets = Planets();
    const DailyChallenge today = TodaysReckonedApart(planets);
    const int other = (today.planet + 1) % planets;
    TempDir a, b;
    auto run = [&](const TempDir& dir) {
        return RunGameBinary({"--daily", "--headless", "--bot", "--frames", "1800", "--planet",
                              std::to_string(other), "--data-dir", dir.Path(), "--record",
                              dir.Path() + "/run.rpl"});
    };
    const auto first = run(a);
    const auto second = run(b);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string json = first.LastLine();
    EXPECT_EQ(Field(json, "daily_date"), "\"" + today.date + "\"");
    EXPECT_EQ(Field(json, "daily_seed"), std::to_string(today.seed));
    EXPECT_EQ(Field(json, "planet"), std::to_string(other));
    // Not the state hash: it holds the saved game, whose bar was spent at another second.
    for (const char* key : {"daily_seed", "score", "objects", "runs", "crashes", "coins_taken",
                            "powerups_taken", "rockets_fired", "steering", "animals"})
        EXPECT_EQ(Field(second.LastLine(), key), Field(json, key)) << key;

    std::string error;
    std::optional<Replay> replay = LoadReplay(a.Path() + "/run.rpl", error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->seed, today.seed);
    EXPECT_EQ(replay->Setting("daily"), today.date);
    EXPECT_EQ(replay->Setting("daily_planet"), std::to_string(today.planet));
    const ReplayCheck check = CheckReplay(*replay);
    EXPECT_EQ(check.error, "");
    EXPECT_TRUE(check.verified) << "diverged at " << check.divergedAt;
    EXPECT_EQ(check.frames, 1800);

    for (auto& [name, value] : replay->settings)
        if (name == "daily_planet")
            value = std::to_string(other);
    EXPECT_FALSE(CheckReplay(*replay).verified) << "on the stored planet it is another run";
    for (auto& [name, value] : replay->settings)
        if (name == "daily_planet")
            value = std::to_string(planets);
    EXPECT_NE(CheckReplay(*replay).error, "");
}

// The menu's Daily control with no server: the local daily, started from the control; its run
// spends a bar, its score goes to the local daily board, a restart stays on the day, and back in
// the menu the control shows the best and the rank.
class DailyMenuTest : public test::WorldTest {
protected:
    DailyMenuTest() {
        now = 1798156800 + 20 * 3600 + 30;  // 2026-12-25 20:00:30
        test::SetUpGame(world);
        world.SetSystem<GameServices>(std::make_unique<LocalGameServices>(world, ":memory:"));
        planets = Planets();
    }
    void RunUntilScene(const char* name) {
        for (int i = 0; i < 180 && world.ActiveSceneName() != name; ++i)
            Frames(1);
        ASSERT_EQ(world.ActiveSceneName(), name);
    }
    std::string Caption() { return world.Find("Daily")->GetComponentInChildren<Text>()->text; }
    int planets = 0;
};

TEST_F(DailyMenuTest, TheControlStartsTheDaysRunAndShowsItsStandingAfter) {
    const DailyChallenge today{"2026-12-25", 794912147, 1, "daily-2026-12-25", true};
    const int other = (today.planet + 1) % planets;
    world.Store().SetInt(keys::kPlanet, other);
    world.LoadSceneNow("Menu 1");
    Frames(2);
    EXPECT_EQ(Caption(), "<b>DAILY</b> 2026-12-25\n3:59:30 left\nno run yet");
    now += 1;
    Frames(1);
    EXPECT_EQ(Caption(), "<b>DAILY</b> 2026-12-25\n3:59:29 left\nno run yet");

    for (int i = 0; i < 20 && test::Focused(world) != "Daily"; ++i)
        test::Press(world, Key::Tab);
    ASSERT_EQ(test::Focused(world), "Daily") << "keys reach the control";
    test::Press(world, Key::Enter);
    RunUntilScene("Main");
    const DailyChallenge* playing = ActiveDaily(world);
    ASSERT_NE(playing, nullptr);
    EXPECT_EQ(playing->seed, today.seed);
    EXPECT_TRUE(playing->local);
    Frames(1);
    EXPECT_EQ(ShownPlanet(world), PlanetClone(today.planet));
    EXPECT_EQ(world.Find("DailyTag")->GetComponentInChildren<Text>()->text,
              "<b>DAILY</b> 2026-12-25")
        << "the HUD says whose run it is";
    EXPECT_EQ(world.Store().GetInt(keys::kPlanet), other);
    EXPECT_EQ(world.Store().GetInt(keys::kBar), 4) << "a bar spent like any run's";

    GameManager::instance->EndGame();
    // The panel takes the score as it comes in, a moment after the crash.
    Seconds(GameManager::kPanelDelay - 1.0 / 60);
    Planet::Score = 1233.0f;  // the clock's tick in the panel's frame makes it 1,234
    Frames(1);
    GameManager::instance->Restart();
    RunUntilScene("Main");
    Frames(1);
    ASSERT_NE(ActiveDaily(world), nullptr) << "the restart stays on the day";
    EXPECT_EQ(ShownPlanet(world), PlanetClone(today.planet));

    GameManager::instance->Menu();
    RunUntilScene("Menu 1");
    Frames(3);
    EXPECT_EQ(ActiveDaily(world), nullptr);
    EXPECT_EQ(ShownPlanet(world), PlanetClone(other)) << "the menu shows the choice again";
    EXPECT_EQ(Caption(), "<b>DAILY</b> 2026-12-25\n3:59:29 left\nbest 1,234 \xC2\xB7 #1");
    const auto top = world.System<GameServices>().TopScores("orbit_rush_high_scores", 5);
    ASSERT_EQ(top.size(), 1u) << "and on the board of every run";
}

// Online, the control asks the server for the day, keeps it in the saved game, shows the best and
// the rank on the day's board around this device, and starts the served day's run.
TEST_F(DailyMenuTest, OnlineTheControlShowsTheServedDayAndTheStandingAroundTheDevice) {
    auto until = [&](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < end) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    test::LeaderboardServer server;
    server.ServeDaily(
        R"({"date":"2026-12-25","seed":4242,"planet":1,"board":"daily-2026-12-25","ends":1798243200})");
    auto& online = world.SetSystem<GameServices>(
        std::make_unique<OnlineGameServices>(world, server.Url(), ":memory:", HttpClient::Make()));
    std::optional<bool> signedIn;
    online.Authenticate([&](bool ok) { signedIn = ok; });
    ASSERT_TRUE(until([&] { return signedIn.has_value(); }) && *signedIn);
    const std::string device = online.LocalUserId();
    server.ServeDailyBoard(R"({"rows":[{"rank":1,"name":"Ann","score":5000,"device":")" +
                           std::string(32, 'a') + R"("}],"around":[{"rank":7,"name":"Me",)" +
                           R"("score":900,"device":")" + device + R"("}]})");

    world.LoadSceneNow("Menu 1");
    const std::string shown = "<b>DAILY</b> 2026-12-25\n3:59:30 left\nbest 900 \xC2\xB7 #7";
    ASSERT_TRUE(until([&] { return Caption() == shown; })) << Caption();
    EXPECT_EQ(world.Store().GetInt(keys::kDailySeed), 4242) << "kept for offline";
    const auto asked = server.DailyBoardRequests();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "/v1/boards/daily-2026-12-25?limit=100&around=" + device);

    world.Find("Daily")->GetComponent<Button>()->onClick();
    RunUntilScene("Main");
    ASSERT_NE(ActiveDaily(world), nullptr);
    EXPECT_EQ(ActiveDaily(world)->seed, 4242u);
    EXPECT_FALSE(ActiveDaily(world)->local);
    Frames(1);
    EXPECT_EQ(ShownPlanet(world), PlanetClone(1));
}

// Online: a served day is fetched and kept, and a later start plays it with the server gone; a
// day that cannot be fetched plays the local daily, said in the log, and submits none of its runs.
TEST(DailyOnlineTest, TheServersDayIsKeptForOfflineAndAnUnreachableOneFallsBackToTheLocal) {
    const int planets = Planets();
    const std::string date = DailyDate(Now());
    const uint32_t seed = 424242;
    test::LeaderboardServer server;
    server.ServeDaily("{\"date\":\"" + date + "\",\"seed\":" + std::to_string(seed) +
                      ",\"planet\":" + std::to_string(planets - 1) + ",\"board\":\"daily-" + date +
                      "\",\"ends\":" + std::to_string(Now() + 3600) + "}");
    TempDir data;
    auto start = [&](const TempDir& dir) {
        return RunGameBinary({"--daily", "--headless", "--bot", "--frames", "600", "--server",
                              server.Url(), "--data-dir", dir.Path()});
    };
    const auto fetched = start(data);
    ASSERT_EQ(fetched.exitCode, 0) << fetched.err;
    EXPECT_EQ(Field(fetched.LastLine(), "daily_seed"), std::to_string(seed));
    EXPECT_EQ(Field(fetched.LastLine(), "submitted"), "1");

    server.GoDown();
    const auto kept = start(data);
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(Field(kept.LastLine(), "daily_seed"), std::to_string(seed));

    TempDir fresh;
    const auto local = start(fresh);
    ASSERT_EQ(local.exitCode, 0) << local.err;
    EXPECT_EQ(Field(local.LastLine(), "daily_seed"),
              std::to_string(TodaysReckonedApart(planets).seed));
    EXPECT_NE(local.err.find("playing the local daily"), std::string::npos) << local.err;
    EXPECT_EQ(Field(local.LastLine(), "submitted"), "0");
}

}  // namespace
}  // namespace orbit

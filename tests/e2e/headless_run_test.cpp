#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::RunGameBinary;
using test::TempDir;

TEST(HeadlessRunTest, MainCountsTheScoreAndSpendsABar) {
    TempDir data;
    const auto r = RunGameBinary({"--headless", "--frames", "120", "--data-dir", data.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string json = r.LastLine();
    EXPECT_NE(json.find("\"scene\":\"Main\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"frames\":120"), std::string::npos) << json;
    EXPECT_NE(json.find("\"score\":120"), std::string::npos) << json;
    EXPECT_NE(json.find("\"bar\":4"), std::string::npos) << json;
    EXPECT_NE(json.find("\"game_time_s\":2"), std::string::npos) << json;
    // The next launch finds the bar spent: the store is on disk.
    const auto again = RunGameBinary({"--headless", "--frames", "1", "--data-dir", data.Path()});
    EXPECT_NE(again.LastLine().find("\"bar\":3"), std::string::npos) << again.LastLine();
}

TEST(HeadlessRunTest, TheBotStartsARunFromTheMenu) {
    TempDir data;
    const auto r = RunGameBinary(
        {"--headless", "--scene", "Menu 1", "--bot", "--frames", "300", "--data-dir", data.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string json = r.LastLine();
    EXPECT_NE(json.find("\"scene\":\"Main\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"runs\":1"), std::string::npos) << json;
    EXPECT_NE(json.find("\"bar\":4"), std::string::npos) << json;
}

TEST(HeadlessRunTest, TheTerminalShowsWarningsAndErrorsAndEverythingWithVerbose) {
    TempDir data;
    const std::vector<std::string> menu = {"--headless", "--scene",    "Menu 1",   "--frames",
                                           "3",          "--data-dir", data.Path()};
    const auto quiet = RunGameBinary(menu);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("[info]"), std::string::npos) << quiet.err;
    // The game's own lines are all in the log file beside the saved game.
    std::ifstream file(std::filesystem::path(data.Path()) / "orbit-rush.log");
    const std::string logged((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(logged.find("Authentication successful"), std::string::npos) << logged;

    std::vector<std::string> verbose = menu;
    verbose.push_back("--verbose");
    const auto loud = RunGameBinary(verbose);
    EXPECT_NE(loud.err.find("[info] Authentication successful"), std::string::npos) << loud.err;
}

TEST(HeadlessRunTest, BadCommandLinesFailClearly) {
    TempDir data;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--frames", "many"}, "--frames needs a whole number"},
        {{"--headless", "--scene", "Nowhere", "--data-dir", data.Path()},
         "no scene named \"Nowhere\""},
        {{"--headless", "--data-dir", "/proc/orbit-rush-cannot-be-here"},
         "/proc/orbit-rush-cannot-be-here"},
    };
    for (const Case& c : cases) {
        const auto r = RunGameBinary(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(HeadlessRunTest, DamagedSaveIsSetAsideAndTheGameGoesOn) {
    TempDir data;
    {
        std::ofstream f(data.Path() + "/orbit-rush.db");
        f << "this is not a saved game, but it must not be lost";
    }
    const auto r = RunGameBinary({"--headless", "--frames", "2", "--data-dir", data.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("was damaged"), std::string::npos) << r.err;
    int setAside = 0;
    for (const auto& e : std::filesystem::directory_iterator(data.Path()))
        if (e.path().filename().string().find("orbit-rush.db.damaged-") == 0)
            ++setAside;
    EXPECT_EQ(setAside, 1);
    EXPECT_NE(r.LastLine().find("\"bar\":4"), std::string::npos);
}

TEST(HeadlessRunTest, HelpAndVersion) {
    EXPECT_NE(RunGameBinary({"--help"}).out.find("--data-dir"), std::string::npos);
    const auto v = RunGameBinary({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_EQ(v.out.rfind("orbit-rush ", 0), 0u);
}

}  // namespace
}  // namespace orbit

namespace orbit {
namespace {

TEST(HeadlessRunTest, WithoutADisplayItRunsHeadlessAndSaysWhereTheScreenshotIs) {
    // The tests run with the offscreen video driver: no display to open a window on.
    TempDir data;
    const auto r = RunGameBinary({"--frames", "30", "--data-dir", data.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("no display found"), std::string::npos) << r.err;
    const std::string shot = data.Path() + "/screenshot.png";
    EXPECT_NE(r.out.find("screenshot: " + shot), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
}  // namespace orbit

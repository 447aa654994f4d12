/*
 * Runs the real game binary as a child process and judges it from outside: by its exit code, its
 * two output streams, the JSON on its last line and the files it leaves behind. Tests that touch
 * saved data take a fresh temporary folder, and running twice on one folder shows what reaches the
 * disk. Exit code 0 stands for a good run, 2 for a command line that is refused and 1 for a run
 * whose output could not be written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/SmallDisk.h"

namespace orbit {
namespace {

using test::RunGameBinary;
using test::TempDir;

// Binary mode keeps the bytes exactly as they are on disk, which the before and after comparison
// of the database relies on. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The 120 frames make 2 seconds of game time, so a headless frame is a fixed sixtieth of a second
// however fast the machine is. The score grows by one a frame here. A new folder ends the first
// run with 4 bars and the second with 3, one bar for each run.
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

// Starting in the menu and ending in Main with one run counted shows that the bot pressed its way
// through. The bar count of 4 shows that a start from the menu costs one bar, the same as
// launching straight into Main.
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
    // Without --verbose the info lines must stay off the terminal but still reach the log file, so
    // both places are checked after the same run.
    const auto quiet = RunGameBinary(menu);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("[info]"), std::string::npos) << quiet.err;
    // The game's own lines are all in the log file beside the saved game.
    std::ifstream file(std::filesystem::path(data.Path()) / "orbit-rush.log");
    const std::string logged((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(logged.find("Authentication successful"), std::string::npos) << logged;

    // The same arguments plus one flag, so any difference in the error stream comes from --verbose
    // alone.
    std::vector<std::string> verbose = menu;
    verbose.push_back("--verbose");
    const auto loud = RunGameBinary(verbose);
    EXPECT_NE(loud.err.find("[info] Authentication successful"), std::string::npos) << loud.err;
}

// Each row is a command line and a piece of the message it must produce. The piece is searched for
// anywhere in the error stream, so the wording around it may change freely. Rows that mention
// run.rpl or a.png need no such file, because they expect the combination of options to be
// refused.
TEST(HeadlessRunTest, BadCommandLinesFailClearly) {
    TempDir data;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--frames", "many"}, "--frames needs a whole number"},
        {{"--display-hz", "0"}, "--display-hz needs a whole number of frames per second"},
        {{"--display-hz", "59.94"}, "not \"59.94\""},
        {{"--headless", "--scene", "Nowhere", "--data-dir", data.Path()},
         "no scene named \"Nowhere\""},
        {{"--headless", "--data-dir", "/proc/orbit-rush-cannot-be-here"},
         "/proc/orbit-rush-cannot-be-here"},
        {{"--headless", "--scene", ""}, "--scene needs a value, not an empty one"},
        {{"--headless", "--screenshot", ""}, "--screenshot needs a value, not an empty one"},
        {{"--headless", "--record", ""}, "--record needs a value, not an empty one"},
        {{"--headless", "--replay", ""}, "--replay needs a value, not an empty one"},
        {{"--headless", "--data-dir", ""}, "--data-dir needs a value, not an empty one"},
        {{"--bot-runs", "2", "--replay", "run.rpl"}, "--bot-runs plays its runs headless"},
        {{"--bot-runs", "2", "--record", "run.rpl"}, "--bot-runs plays its runs headless"},
        {{"--bot-runs", "2", "--scene", "Main"}, "--bot-runs plays its runs headless"},
        {{"--bot-runs", "2", "--screenshot", "a.png"}, "--bot-runs plays its runs headless"},
        {{"--replay", "run.rpl", "--planet", "1"}, "it takes no --bot"},
    };
    // The expected message labels a wrong exit code, which tells the rows apart when one fails.
    for (const Case& c : cases) {
        const auto r = RunGameBinary(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// Plain text under the database's name cannot be opened as a store. The run must still succeed,
// keep the old file under a new name and begin with a fresh save.
TEST(HeadlessRunTest, DamagedSaveIsSetAsideAndTheGameGoesOn) {
    TempDir data;
    {
        std::ofstream f(data.Path() + "/orbit-rush.db");
        f << "this is not a saved game, but it must not be lost";
    }
    const auto r = RunGameBinary({"--headless", "--frames", "2", "--data-dir", data.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("is damaged; it was kept as"), std::string::npos) << r.err;
    // Matching at position 0 accepts only names that begin with the prefix, whatever suffix
    // follows it. Exactly one match means the file was kept once and not copied again.
    int setAside = 0;
    for (const auto& e : std::filesystem::directory_iterator(data.Path()))
        if (e.path().filename().string().find("orbit-rush.db.damaged-") == 0)
            ++setAside;
    EXPECT_EQ(setAside, 1);
    // The same 4 bars as after a first run in an empty folder: the game started over from a new
    // store.
    EXPECT_NE(r.LastLine().find("\"bar\":4"), std::string::npos);
}

// Each output given a file of the saved game (the store, its journal, the log) would destroy it.
TEST(HeadlessRunTest, OutputsOntoTheSavedGamesOwnFilesAreRefused) {
    TempDir data;
    // A normal run first, so that there is a real database whose bytes can be compared at the end.
    const auto first = RunGameBinary({"--headless", "--frames", "2", "--data-dir", data.Path()});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string store = data.Path() + "/orbit-rush.db";
    const std::string before = ReadFile(store);
    // The second row reaches the folder by going up and back down again, so comparing path strings
    // as typed would miss it. The last row covers --report, which belongs to the bot's batch runs.
    // The output path comes last in each row, which is why args.back() names the failing case.
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--frames", "2", "--data-dir", data.Path(), "--record", store},
        {"--headless", "--frames", "2", "--data-dir", data.Path(), "--screenshot",
         data.Path() + "/../" + std::filesystem::path(data.Path()).filename().string() +
             "/orbit-rush.db-wal"},
        {"--headless", "--frames", "2", "--data-dir", data.Path(), "--screenshot",
         data.Path() + "/orbit-rush.log"},
        {"--bot-runs", "1", "--data-dir", data.Path(), "--report", store},
    };
    for (const auto& args : cases) {
        const auto r = RunGameBinary(args);
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("is a file of the saved game and would destroy it"), std::string::npos)
            << r.err;
    }
    // The exit code alone would not show that the file was opened and cut short before the
    // refusal, so the contents are compared too.
    EXPECT_EQ(ReadFile(store), before);
}

TEST(HeadlessRunTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    test::SmallDisk disk(dir.Path());
    if (!disk.Mounted())
        GTEST_SKIP() << "this machine does not allow mounting a small tmpfs";
    // Only 8 KiB stay free, so the write fails partway for lack of space and not because the path
    // is wrong.
    disk.LeaveFree(8 * 1024);
    const std::string shot = dir.Path() + "/shot.png";
    const auto r = RunGameBinary({"--headless", "--frames", "2", "--screenshot", shot});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write " + shot + ": No space left on device"), std::string::npos)
        << r.err;
    // The line that announces a screenshot must not appear for a picture that was not saved.
    EXPECT_EQ(r.out.find("screenshot: " + shot), std::string::npos) << r.out;
}

TEST(HeadlessRunTest, HelpAndVersion) {
    EXPECT_NE(RunGameBinary({"--help"}).out.find("--data-dir"), std::string::npos);
    const auto v = RunGameBinary({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the program's name.
    EXPECT_EQ(v.out.rfind("orbit-rush ", 0), 0u);
}

}  // namespace
}  // namespace orbit

namespace orbit {
namespace {

TEST(HeadlessRunTest, WithoutADisplayItRunsHeadlessAndSaysWhereTheScreenshotIs) {
    // The tests run with the offscreen video driver: no display to open a window on.
    TempDir data;
    // Neither --headless nor --screenshot is passed: the program has to fall back by itself and
    // choose the picture's place in the data folder.
    const auto r = RunGameBinary({"--frames", "30", "--data-dir", data.Path()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("no display found"), std::string::npos) << r.err;
    const std::string shot = data.Path() + "/screenshot.png";
    EXPECT_NE(r.out.find("screenshot: " + shot), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
}  // namespace orbit

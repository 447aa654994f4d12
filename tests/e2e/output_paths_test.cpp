#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/platform/file_kinds.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

using test::RunGameBinary;
using test::TempDir;

using test::ReadWhole;
using test::TypeOf;

/// The command lines that write `path` as each output option.
std::vector<std::vector<std::string>> Outputs(const std::string& path) {
    return {{"--headless", "--frames", "2", "--record", path},
            {"--headless", "--frames", "2", "--screenshot", path},
            {"--bot-runs", "1", "--report", path}};
}

// A device, a FIFO, a link or a folder at an output's path would be replaced by a file, or wait
// for a reader for ever: each is refused before the run and left as it is. The device is a null
// device of the test's own, made only where the test may.
TEST(OutputPathsTest, WhatIsNotARegularFileIsNoOutputAndIsLeftAsItIs) {
    TempDir dir;
    const std::string target = dir.Path() + "/target";
    std::ofstream(target) << "kept";
    for (const test::FileKind& kind : test::NotRegularFiles(target)) {
        SCOPED_TRACE(kind.what);
        const std::string path = dir.Path() + "/out";
        if (!kind.make(path)) {
            EXPECT_STREQ(kind.what, "a device") << "only a device may need a right the test lacks";
            continue;
        }
        const mode_t before = TypeOf(path);
        for (const auto& args : Outputs(path)) {
            const auto r = RunGameBinary(args);
            EXPECT_EQ(r.exitCode, 2) << args[args.size() - 2];
            EXPECT_NE(r.err.find("\"" + path + "\" is refused: it is " + kind.what +
                                 ", not a regular file"),
                      std::string::npos)
                << r.err;
            EXPECT_EQ(TypeOf(path), before);
        }
        fs::remove_all(path);
    }
    EXPECT_EQ(ReadWhole(target), "kept");
}

// A saved game is no output wherever it is, under any name, nor are the files beside it.
TEST(OutputPathsTest, ASavedGameAnywhereIsNoOutput) {
    TempDir data;
    ASSERT_EQ(RunGameBinary({"--headless", "--frames", "2", "--data-dir", data.Path()}).exitCode,
              0);
    TempDir elsewhere;
    const std::string copy = elsewhere.Path() + "/backup.db";
    fs::copy_file(data.Path() + "/orbit-rush.db", copy);
    fs::copy_file(data.Path() + "/orbit-rush.db", elsewhere.Path() + "/orbit-rush.db");
    const std::string beside = elsewhere.Path() + "/orbit-rush.log";
    std::ofstream(beside) << "the other game's log";
    const std::string before = ReadWhole(copy);
    for (const std::string& path : {copy, beside})
        for (const auto& args : Outputs(path)) {
            const auto r = RunGameBinary(args);
            EXPECT_EQ(r.exitCode, 2) << args[args.size() - 2] << " " << path;
            EXPECT_NE(r.err.find("is a file of the saved game and would destroy it"),
                      std::string::npos)
                << r.err;
        }
    EXPECT_EQ(ReadWhole(copy), before);
    EXPECT_EQ(ReadWhole(beside), "the other game's log");

    // Any other file is replaced as asked.
    const std::string old = elsewhere.Path() + "/old.replay";
    std::ofstream(old) << "an old run";
    const auto r = RunGameBinary({"--headless", "--frames", "2", "--record", old});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadWhole(old).rfind("ORBITRPL", 0), 0u);
}

// A FIFO in the log's place would hold the start for ever: the game plays without a log file
// and says so once.
TEST(OutputPathsTest, ALogFileThatIsAFifoLeavesTheGamePlayingWithoutOne) {
    TempDir data;
    const std::string log = data.Path() + "/orbit-rush.log";
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    const auto r = RunGameBinary({"--headless", "--frames", "2", "--data-dir", data.Path()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string said = "playing on without a log file: it is a FIFO";
    const size_t at = r.err.find(said);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << "said once: " << r.err;
    EXPECT_EQ(TypeOf(log), static_cast<mode_t>(S_IFIFO));
}

}  // namespace
}  // namespace orbit

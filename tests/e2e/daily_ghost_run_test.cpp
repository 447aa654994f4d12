/*
 * Plays the daily twice through the game binary on one data folder, with no server given, and
 * checks that the first run is kept as a ghost file which the second races without replacing. The
 * evidence is the file's name, its bytes and the game's log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::Field;
using test::RunGameBinary;
using test::TempDir;

std::string Read(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as stored, so two reads can be compared exactly.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DailyGhostRunTest, OfflineTheDaysBestRunIsKeptAndRacedByTheNextRun) {
    TempDir dir;
    auto play = [&](int frames) {
        const test::ProcessResult r =
            RunGameBinary({"--daily", "--headless", "--bot", "--frames", std::to_string(frames),
                           "--data-dir", dir.Path()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r;
    };
    const std::filesystem::path folder(dir.Path());
    const std::string date = Field(play(1200).LastLine(), "daily_date");
    // Ten characters of date and two quotes; substr(1, 10) below takes the quotes off.
    ASSERT_EQ(date.size(), 12u) << "a quoted date";
    // One file, its score in its name.
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "ghosts"))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    const std::filesystem::path kept = files[0];
    EXPECT_EQ(kept.filename().string().rfind("daily-" + date.substr(1, 10) + "-", 0), 0u) << kept;
    EXPECT_EQ(kept.extension(), ".replay");
    const std::string best = Read(kept);
    // The first run had no ghost to race, so the line found later must come from the second.
    EXPECT_EQ(Read(folder / "orbit-rush.log").find("racing your own best"), std::string::npos);

    // A shorter run scores less: it races the kept one and leaves it.
    play(600);
    EXPECT_NE(Read(folder / "orbit-rush.log")
                  .find("ghost: racing your own best run of " + date.substr(1, 10)),
              std::string::npos);
    EXPECT_EQ(Read(kept), best);
}

}  // namespace
}  // namespace orbit

/*
 * Runs the game binary twice on one data directory and checks that the best daily run is kept as a
 * replay file and raced by the next run. The longer run must come first: it creates the file, and
 * the shorter one must find it and leave its bytes unchanged. Evidence comes from the printed
 * result, the log and the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::Field;
using test::RunGameBinary;
using test::TempDir;

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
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
    // Ten characters of date plus two quotes make 12; substr(1, 10) then strips the quotes for the
    // file name.
    ASSERT_EQ(date.size(), 12u) << "a quoted date";
    const std::filesystem::path kept =
        folder / "ghosts" / ("daily-" + date.substr(1, 10) + ".replay");
    ASSERT_TRUE(std::filesystem::exists(kept));
    const std::string best = Read(kept);
    // The first run had nothing to race, so the message must not be in the log yet.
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

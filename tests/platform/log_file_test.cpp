/*
 * Tries to open a log on several kinds of path and checks the refusal text or the text written.
 * Each path is made in a temporary folder, and each gets a LogFile of its own. The accepted path
 * is a link, so its line is read back from the link's target.
 */
#include "platform/loop/LogFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/Process.h"

namespace orbit {
namespace {

// Opened without blocking: a FIFO in the log's place must not hold the start, and only a regular
// file (a link to one included) takes the log.
TEST(LogFileTest, OnlyARegularFileTakesTheLogAndNothingElseIsWaitedOn) {
    test::TempDir dir;
    const std::string fifo = dir.Path() + "/fifo.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link is followed and judged by its target, so the error must say "a device" and not
    // speak of a link.
    const std::string link = dir.Path() + "/device.log";
    ASSERT_EQ(symlink("/dev/null", link.c_str()), 0);
    const std::string folder = dir.Path() + "/folder.log";
    std::filesystem::create_directory(folder);
    for (const auto& [path, what] :
         {std::pair{fifo, "a FIFO"}, {link, "a device"}, {folder, "a folder"}}) {
        LogFile log;
        std::string error;
        EXPECT_FALSE(log.Open(path, error)) << what;
        EXPECT_FALSE(log.IsOpen());
        EXPECT_NE(error.find(std::string("playing on without a log file: it is ") + what),
                  std::string::npos)
            << error;
    }

    const std::string file = dir.Path() + "/orbit-rush.log";
    std::ofstream(dir.Path() + "/kept.log") << "earlier\n";
    ASSERT_EQ(symlink((dir.Path() + "/kept.log").c_str(), file.c_str()), 0);
    LogFile log;
    std::string error;
    ASSERT_TRUE(log.Open(file, error)) << error;
    log.Write("info", "a line");
    // The log is still open here, so the line must have reached the file by the time Write
    // returned.
    std::ifstream in(dir.Path() + "/kept.log");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Searching back from position 0 matches only a prefix: the log appends and does not truncate.
    EXPECT_EQ(text.rfind("earlier\n", 0), 0u);
    EXPECT_NE(text.find("[info] a line"), std::string::npos) << text;
}

}  // namespace
}  // namespace orbit

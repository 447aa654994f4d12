#include "platform/loop/FileReplace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/Process.h"
#include "tests/support/SmallDisk.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(FileReplaceTest, ANewFileReplacesTheOldOneWhole) {
    test::TempDir dir;
    const std::string path = dir.Path() + "/best.rpl";
    std::string error;
    ASSERT_TRUE(ReplaceFile(path, "first", error)) << error;
    ASSERT_TRUE(ReplaceFile(path, std::string(100'000, 'b'), error)) << error;
    EXPECT_EQ(Read(path), std::string(100'000, 'b'));
    EXPECT_FALSE(fs::exists(path + ".part"));
}

// A write the disk has no room for is a failure, however much of it went out: the good file
// stays as it was and no part of the new one is left beside it.
TEST(FileReplaceTest, AShortWriteOnAFullDiskFailsAndKeepsTheOldFile) {
    test::TempDir dir;
    test::SmallDisk disk(dir.Path());
    if (!disk.Mounted())
        GTEST_SKIP() << "this machine does not allow mounting a small tmpfs";
    const std::string path = dir.Path() + "/best.rpl";
    std::string error;
    ASSERT_TRUE(ReplaceFile(path, "the good replay", error)) << error;
    const auto fails = [&](size_t size) {
        error.clear();
        EXPECT_FALSE(ReplaceFile(path, std::string(size, 'n'), error)) << size;
        EXPECT_NE(error.find(path + ".part"), std::string::npos) << size << ": " << error;
        EXPECT_EQ(Read(path), "the good replay") << size;
        EXPECT_FALSE(fs::exists(path + ".part")) << size;
    };
    // Written out as it goes, 4 KiB of it before the disk is full.
    disk.LeaveFree(4 * 1024);
    fails(64 * 1024);
    // Small enough to wait in the stream's buffer: it fails only when it is flushed.
    std::ofstream(dir.Path() + "/more", std::ios::binary) << std::string(4 * 1024, 'x');
    fails(512);
}

TEST(FileReplaceTest, AFailedRenameLeavesNoPartFile) {
    test::TempDir dir;
    // A folder that is not empty cannot be replaced by a file.
    const std::string path = dir.Path() + "/taken";
    fs::create_directories(path + "/inside");
    std::string error;
    EXPECT_FALSE(ReplaceFile(path, "bytes", error));
    EXPECT_NE(error.find("cannot move it to \"" + path + "\""), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(path + ".part"));
    EXPECT_TRUE(fs::is_directory(path + "/inside"));
}

}  // namespace
}  // namespace orbit

#include "platform/loop/FileReplace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/file_kinds.h"
#include "tests/support/Process.h"
#include "tests/support/SmallDisk.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

using test::ReadWhole;
using test::TypeOf;

TEST(FileReplaceTest, ANewFileReplacesTheOldOneWhole) {
    test::TempDir dir;
    const std::string path = dir.Path() + "/best.rpl";
    std::string error;
    ASSERT_TRUE(ReplaceFile(path, "first", error)) << error;
    ASSERT_TRUE(ReplaceFile(path, std::string(100'000, 'b'), error)) << error;
    EXPECT_EQ(ReadWhole(path), std::string(100'000, 'b'));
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
        EXPECT_EQ(ReadWhole(path), "the good replay") << size;
        EXPECT_FALSE(fs::exists(path + ".part")) << size;
    };
    // Written out as it goes, 4 KiB of it before the disk is full.
    disk.LeaveFree(4 * 1024);
    fails(64 * 1024);
    // Small enough to wait in the stream's buffer: it fails only when it is flushed.
    std::ofstream(dir.Path() + "/more", std::ios::binary) << std::string(4 * 1024, 'x');
    fails(512);
}

// A folder in the file's place, empty or not, is never replaced: refused before anything is
// written, so no part of the file is left beside it.
TEST(FileReplaceTest, AFolderInThePlaceOfTheFileIsRefusedAndLeavesNoPartFile) {
    test::TempDir dir;
    const std::string path = dir.Path() + "/taken";
    fs::create_directories(path + "/inside");
    std::string error;
    EXPECT_FALSE(ReplaceFile(path, "bytes", error));
    EXPECT_NE(error.find("\"" + path + "\" is refused: it is a folder"), std::string::npos)
        << error;
    EXPECT_FALSE(fs::exists(path + ".part"));
    EXPECT_TRUE(fs::is_directory(path + "/inside"));
}

TEST(FileReplaceTest, WhatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    test::TempDir dir;
    std::ofstream(dir.Path() + "/target") << "kept";
    for (const test::FileKind& kind : test::NotRegularFiles(dir.Path() + "/target")) {
        SCOPED_TRACE(kind.what);
        const std::string path = dir.Path() + "/out";
        if (!kind.make(path)) {
            EXPECT_STREQ(kind.what, "a device") << "only a device may need a right the test lacks";
            continue;
        }
        const mode_t before = TypeOf(path);
        std::string error;
        EXPECT_FALSE(ReplaceFile(path, "new", error));
        EXPECT_NE(error.find(std::string("it is ") + kind.what + ", not a regular file"),
                  std::string::npos)
            << error;
        EXPECT_EQ(TypeOf(path), before);
        EXPECT_FALSE(fs::exists(path + ".part"));
        fs::remove_all(path);
    }
    EXPECT_EQ(ReadWhole(dir.Path() + "/target"), "kept");
}

TEST(FileReplaceTest, APartLeftByAKillIsRemovedAndNothingElseInItsPlaceIsWaitedOn) {
    test::TempDir dir;
    const std::string path = dir.Path() + "/run.replay";
    std::ofstream(path + ".part") << "half a run";
    RemoveLeftoverPart(path);
    EXPECT_FALSE(fs::exists(path + ".part"));

    std::ofstream(path) << "the good run";
    ASSERT_EQ(mkfifo((path + ".part").c_str(), 0600), 0);
    RemoveLeftoverPart(path);
    EXPECT_EQ(TypeOf(path + ".part"), static_cast<mode_t>(S_IFIFO)) << "not ours: left as it is";
    std::string error;
    EXPECT_FALSE(ReplaceFile(path, "new", error));
    EXPECT_EQ(ReadWhole(path), "the good run");
}

}  // namespace
}  // namespace orbit

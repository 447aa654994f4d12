#include "platform/loop/FileReplace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/platform/file_kinds.h"
#include "tests/support/Process.h"
#include "tests/support/SmallDisk.h"

namespace orbit {
namespace {

namespace fs = std::filesystem;

using test::ReadWhole;
using test::TypeOf;

TEST(ReplaceFileTest, WhatIsNotARegularFileIsRefusedAndLeftAsItIs) {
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

TEST(ReplaceFileTest, AFullDiskFailsTheReplacementAndLeavesTheOldFileWhole) {
    test::TempDir dir;
    test::SmallDisk disk(dir.Path());
    if (!disk.Mounted())
        GTEST_SKIP() << "this machine does not allow mounting a small tmpfs";
    const std::string path = dir.Path() + "/run.replay";
    std::string error;
    ASSERT_TRUE(ReplaceFile(path, "the good run", error)) << error;
    disk.LeaveFree(16 * 1024);
    EXPECT_FALSE(ReplaceFile(path, std::string(64 * 1024, 'x'), error));
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_EQ(ReadWhole(path), "the good run");
    EXPECT_FALSE(fs::exists(path + ".part"));
    fs::remove(dir.Path() + "/filler");
    ASSERT_TRUE(ReplaceFile(path, std::string(64 * 1024, 'x'), error)) << error;
    EXPECT_EQ(ReadWhole(path).size(), 64u * 1024);
}

TEST(ReplaceFileTest, APartLeftByAKillIsRemovedAndNothingElseInItsPlaceIsWaitedOn) {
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

#include <gtest/gtest.h>

#include "replay/Ghost.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

// A replay that holds no frame has no run to race: refused as any ghost this build cannot play,
// never stepped into a frame it does not have.
TEST(EmptyGhostTest, AReplayWithoutFramesIsRefusedAsAGhost) {
    Replay empty;
    empty.build = BuildId();
    empty.seed = 3;
    empty.scene = "Main";
    empty.settings = {{"ads", "watch"}};
    std::string error;
    EXPECT_FALSE(Ghost::Open(empty, false, error));
    EXPECT_NE(error.find("it holds no frame to play"), std::string::npos) << error;

    test::TempDir dir;
    const std::string path = dir.Path() + "/empty.replay";
    ASSERT_TRUE(SaveReplay(empty, path, error)) << error;
    const auto r = test::RunGameBinary({"--headless", "--frames", "2", "--ghost", path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("ghost: \"" + path + "\" is refused: it holds no frame to play"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace orbit

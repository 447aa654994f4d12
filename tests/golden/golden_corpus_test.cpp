/*
 * Plays every recorded session of the corpus and checks that it still ends in the state its file
 * holds, then records two sessions anew and compares them with their files byte for byte. The
 * session list drives the parameterized test, one case a session, and a session's name leads both
 * to its settings and to its replay file. The catalogue templates are loaded before a replay is
 * played or recorded, by the fixture in one test and by hand in the other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "content/CatalogueTemplates.h"
#include "replay/Replay.h"
#include "replay/ReplayCheck.h"
#include "replay/Simulation.h"
#include "tests/golden/GoldenCorpus.h"

namespace orbit::golden {
namespace {

constexpr const char* kRecordAgain =
    ": the simulation changed. Raise kSimulationVersion in replay/Simulation.h and record the "
    "corpus again with bash tools/record-golden.sh (see CONTRIBUTING.md)";

std::string Path(const std::string& name) {
    return Folder() + "/" + name + ".rpl";
}

// A file that cannot be opened reads as an empty string, so the comparisons made with it fail.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A file that does not load fails the test here but the test goes on, so a caller must check the
// result before reading it.
std::optional<Replay> Load(const std::string& name) {
    std::string error;
    std::optional<Replay> replay = LoadReplay(Path(name), error);
    EXPECT_TRUE(replay) << error << ": record the corpus with bash tools/record-golden.sh";
    return replay;
}

// The pointer stays good for the whole program, since the list is static. An unknown name gives
// null, which the tests do not check.
const Session* Find(const std::string& name) {
    for (const Session& s : Sessions())
        if (s.name == name)
            return &s;
    return nullptr;
}

class GoldenCorpusTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(CatalogueTemplates::Load(error)) << error;
    }
};

TEST_P(GoldenCorpusTest, PlaysToItsFinalHash) {
    const Session& session = *Find(GetParam());
    const std::optional<Replay> replay = Load(session.name);
    ASSERT_TRUE(replay);
    // Stops before playing, so that a file of another simulation version is not reported as a
    // divergence.
    ASSERT_EQ(replay->simulation, kSimulationVersion)
        << "recorded for another simulation version: record the corpus again with bash "
           "tools/record-golden.sh";
    const ReplayCheck check = CheckReplay(*replay);
    EXPECT_EQ(check.error, "");
    EXPECT_TRUE(check.verified) << session.name << " diverged at frame " << check.divergedAt
                                << " of " << replay->frameCount << kRecordAgain;
    // The line ends in a newline, which is searched for too: 360 frames cannot match a line of
    // 3600.
    const std::string listed = Listing({{session.name, *replay}});
    EXPECT_NE(ReadFile(Folder() + "/corpus.txt").find(listed), std::string::npos)
        << "corpus.txt does not list " << listed << kRecordAgain;
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const Session& s : Sessions())
        names.push_back(s.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoldenCorpusTest, ::testing::ValuesIn(Names()),
                         [](const ::testing::TestParamInfo<std::string>& session) {
                             // GoogleTest takes only letters, digits and underscores here:
                             // "menu-to-run" becomes "menu_to_run".
                             std::string name = session.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(GoldenCorpusRecordTest, RecordingAgainGivesTheSameBytesWithAGhostBesideOrNot) {
    // The garage's bot shops through recorded taps; the ghost's race leaves the run as it was.
    std::string error;
    ASSERT_TRUE(CatalogueTemplates::Load(error)) << error;
    for (const char* name : {"garage", "ghost-race"}) {
        SCOPED_TRACE(name);
        const Session& session = *Find(name);
        const std::optional<Replay> ghost =
            session.ghost.empty() ? std::nullopt : Load(session.ghost);
        const Replay replay = Record(session, ghost ? &*ghost : nullptr);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(EncodeReplay(replay, bytes, error)) << error;
        // Compared inside EXPECT_TRUE, so that a mismatch does not print two binary files.
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == ReadFile(Path(name)))
            << name << " recorded again is not its file" << kRecordAgain;
    }
}

}  // namespace
}  // namespace orbit::golden

/*
 * Tests how the server has replays of the browser build verified by a Node module, with a small
 * script written by each test in the module's place. WebVerifier::Open asks the module for its
 * build and simulation, Check hands it a replay file and reads one line of JSON back, and
 * InspectReplay and VerifyRun turn the result into a reason for the player. The script answers
 * with fixed text, so each test sets the verdict, the exit code or the identity it needs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "replay/ReplayFile.h"
#include "server/RunCheck.h"
#include "server/WebVerifier.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using server::Reason;
using server::WebVerifier;

constexpr const char* kWebBuild = "0.1.0+test.web";
// Has no end of line, which a well-formed answer needs: tests that expect a verdict add it, and
// one case leaves it out to be refused.
constexpr const char* kGoodAnswer =
    R"({"verified":true,"best_score":412,"final_hash":"00ff00ff00ff00ff","frames":3600,"error":""})";

/// What the module tells of itself: its build, and the simulation it plays.
std::string Identity(const std::string& simulation) {
    return nlohmann::json{{"build", kWebBuild}, {"simulation", simulation}}.dump() + "\n";
}
/// The simulation a replay of the browser build needs.
const std::string kWebSimulation = std::to_string(kSimulationVersion) + ".web";

/// A stand-in for orbit-rush-verify.js, run by the real Node: it tells `build`, and for a replay
/// keeps what it was given (the file's path and bytes, in `dir`), then writes `answer` as it is
/// and ends with `exitCode`.
std::string FakeModule(const std::string& dir, const std::string& answer, int exitCode = 0,
                       const std::string& build = Identity(kWebSimulation)) {
    // Each call for the same dir writes the same path, so a later module replaces an earlier one.
    // The stream is a temporary that closes at the end of its statement, so the script is complete
    // on disk when the path is returned. dump() turns build and answer into quoted literals that
    // JavaScript reads too, with line ends and quotes escaped, while dir goes in as it is.
    const std::string path = dir + "/verify.js";
    std::ofstream(path) << "const fs = require('fs');\n"
                        << "if (process.argv[2] === '--build-id') {\n"
                        << "  process.stdout.write(" << nlohmann::json(build).dump() << ");\n"
                        << "} else {\n"
                        << "  fs.writeFileSync('" << dir << "/given', process.argv[2]);\n"
                        << "  fs.copyFileSync(process.argv[2], '" << dir << "/seen');\n"
                        << "  process.stdout.write(" << nlohmann::json(answer).dump() << ");\n"
                        << "  process.stderr.write('orbit-rush-verify: failed\\n');\n"
                        << "  process.exitCode = " << exitCode << ";\n"
                        << "}\n";
    return path;
}

/// A replay file of the browser build, with nothing in it to play.
std::string WebReplay(const std::string& dir) {
    // Scene and settings are filled in, but there are no frames; the script copies the file and
    // does not read it, so no more is needed.
    Replay replay;
    replay.build = kWebBuild;
    replay.scene = "Main";
    replay.settings = {{"ads", "watch"}};
    return ReplayBytes(replay, dir);
}

TEST(WebVerifierTest, TellsItsBuildAndReadsTheVerdictOnTheReplayItWasGiven) {
    TempDir dir;
    std::string error;
    const auto web =
        WebVerifier::Open("node", FakeModule(dir.Path(), std::string(kGoodAnswer) + "\n"), error);
    ASSERT_TRUE(web) << error;
    EXPECT_EQ(web->Build(), kWebBuild);
    EXPECT_EQ(web->Simulation(), kWebSimulation);
    const std::string bytes = WebReplay(dir.Path());
    const auto check = web->Check(bytes, error);
    ASSERT_TRUE(check) << error;
    EXPECT_TRUE(check->verified);
    EXPECT_EQ(check->bestScore, 412);
    EXPECT_EQ(check->finalHash, 0x00ff00ff00ff00ffu);
    EXPECT_EQ(check->frames, 3600);
    EXPECT_EQ(check->error, "");
    // The script copied the file it was given to "seen", so this shows that the replay reached the
    // module byte for byte.
    EXPECT_EQ(ReadFile(dir.Path() + "/seen"), bytes);
    // The temporary file is gone once the module has answered.
    EXPECT_FALSE(std::filesystem::exists(ReadFile(dir.Path() + "/given")));
}

TEST(WebVerifierTest, AModuleThatFailsOrAnswersOutOfFormGivesNoVerdict) {
    TempDir dir;
    const std::string good = kGoodAnswer;
    struct Case {
        const char* what;
        std::string answer;
        int exitCode;
        std::string error;
    };
    // An answer counts only if the exit code is 0 and the output is exactly one ended line of JSON
    // with the five expected keys, each of the right type and range. The first case sends a good
    // answer with exit code 3, so the code outweighs the verdict, and the error quotes the
    // module's stderr.
    const std::vector<Case> cases = {
        {"an exit code other than 0", good + "\n", 3, "exited with 3: orbit-rush-verify: failed"},
        {"no end of line", good, 0, "out of form"},
        {"two lines", good + "\n" + good + "\n", 0, "out of form"},
        {"not JSON", "verified\n", 0, "out of form"},
        {"a key missing",
         R"({"verified":true,"best_score":412,"final_hash":"00ff00ff00ff00ff","frames":3600})"
         "\n",
         0, "out of form"},
        {"a key more",
         R"({"verified":true,"best_score":412,"final_hash":"00ff00ff00ff00ff",)"
         R"("frames":3600,"error":"","rank":1})"
         "\n",
         0, "out of form"},
        {"a score as text",
         R"({"verified":true,"best_score":"412","final_hash":"00ff00ff00ff00ff","frames":3600,)"
         R"("error":""})"
         "\n",
         0, "out of form"},
        {"a hash not of 16 hex digits",
         R"({"verified":true,"best_score":412,"final_hash":"00FF00FF00FF00FZ","frames":3600,)"
         R"("error":""})"
         "\n",
         0, "out of form"},
        {"negative frames",
         R"({"verified":true,"best_score":412,"final_hash":"00ff00ff00ff00ff","frames":-1,)"
         R"("error":""})"
         "\n",
         0, "out of form"},
    };
    const std::string bytes = WebReplay(dir.Path());
    for (const Case& c : cases) {
        std::string error;
        const auto web =
            WebVerifier::Open("node", FakeModule(dir.Path(), c.answer, c.exitCode), error);
        ASSERT_TRUE(web) << error;
        EXPECT_FALSE(web->Check(bytes, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WebVerifierTest, OpeningFailsWithoutAModuleThatTellsItsBuild) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string node;
        std::string module;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no module there", "node", dir.Path() + "/missing.js", "is not there"},
        {"no Node there", dir.Path() + "/node", FakeModule(dir.Path(), kGoodAnswer), "cannot run"},
        {"an empty simulation", "node", FakeModule(dir.Path(), kGoodAnswer, 0, Identity("")),
         "did not tell its build id and simulation"},
        {"no simulation", "node",
         FakeModule(dir.Path(), kGoodAnswer, 0, "{\"build\":\"0.1.0+x.web\",\"id\":\"x\"}\n"),
         "did not tell its build id and simulation"},
    };
    // Open has to return nothing and leave its reason in error. Only a part of that text is
    // compared, so the rest of the wording may change.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WebVerifier::Open(c.node, c.module, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WebVerifierTest, ABrowserRunIsTakenOnlyWithTheModuleAndGetsItsVerdict) {
    TempDir dir;
    const std::string bytes = WebReplay(dir.Path());
    // Without a module the replay is refused for its build; in the loop below the same bytes pass
    // inspection because a module of their simulation is given.
    EXPECT_EQ(server::InspectReplay(bytes).reason, Reason::Build);
    std::string error;
    struct Case {
        const char* what;
        std::string answer;
        int exitCode;
        long long claim;
        Reason expected;
    };
    // A run is accepted when the module verified it and the claim equals its score: 412 passes and
    // 413 does not. The "not verified" case claims the right 412, and the "not played" case claims
    // 0 against a score of 0, so both are refused for the verdict and not for the number.
    const std::vector<Case> cases = {
        {"verified at the claim", std::string(kGoodAnswer) + "\n", 0, 412, Reason::None},
        {"a claim above its score", std::string(kGoodAnswer) + "\n", 0, 413, Reason::Mismatch},
        {"not verified",
         R"({"verified":false,"best_score":412,"final_hash":"00ff00ff00ff00ff","frames":60,)"
         R"("error":""})"
         "\n",
         0, 412, Reason::Mismatch},
        {"not played",
         R"({"verified":false,"best_score":0,"final_hash":"0000000000000000","frames":0,)"
         R"("error":"it plays the scene \"Moon\", which this build lacks"})"
         "\n",
         0, 0, Reason::Mismatch},
        // Left queued, to be verified again.
        {"a module that fails", std::string(kGoodAnswer) + "\n", 1, 412, Reason::Unavailable},
    };
    for (const Case& c : cases) {
        // The script is rewritten and opened again for each case, so the verifier always runs the
        // answer and exit code of its own case.
        const auto web =
            WebVerifier::Open("node", FakeModule(dir.Path(), c.answer, c.exitCode), error);
        ASSERT_TRUE(web) << error;
        EXPECT_EQ(server::InspectReplay(bytes, &*web).reason, Reason::None) << c.what;
        const server::RunVerdict verdict =
            server::VerifyRun({"1", "device", c.claim, bytes, "", ""}, &*web);
        EXPECT_EQ(verdict.reason, c.expected) << c.what;
    }
    // A module of another simulation does not make the server take this one, and the refusal
    // names the simulation the run needs.
    const auto other =
        WebVerifier::Open("node",
                          FakeModule(dir.Path(), kGoodAnswer, 0,
                                     Identity(std::to_string(kSimulationVersion + 1) + ".web")),
                          error);
    // This module opens without error, since its identity is well formed. Its simulation, one
    // higher than the replay's, matters only when a replay is inspected with it.
    ASSERT_TRUE(other) << error;
    const server::Inspection refused = server::InspectReplay(bytes, &*other);
    EXPECT_EQ(refused.reason, Reason::Build);
    EXPECT_NE(refused.why.find("It needs simulation " + kWebSimulation + ";"), std::string::npos)
        << refused.why;
}

}  // namespace
}  // namespace orbit::test

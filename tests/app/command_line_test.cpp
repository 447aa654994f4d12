/*
 * Checks how command-line arguments become Options, and how the run summary escapes strings and
 * counts remapped keys. Argument lists that must be accepted go through Parsed; those that must be
 * refused call ParseOptions directly, to read its error. The key count is read back from the JSON
 * that a summary prints for a live world.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "content/CatalogueTemplates.h"
#include "services/KeyBindings.h"
#include "session/RunSummary.h"
#include "tests/support/GameWorld.h"

namespace orbit {
namespace {

// A refused list fails the test here but still gives default options, so the caller's other checks
// run on without reading an empty optional.
Options Parsed(const std::vector<std::string>& args) {
    std::string error;
    const std::optional<Options> o = ParseOptions(args, error);
    EXPECT_TRUE(o) << error;
    return o ? *o : Options{};
}

TEST(CommandLineTest, EdgeValuesAreTakenAsGiven) {
    const Options area = Parsed({"--safe-area", "1,2,3,4"});
    EXPECT_EQ(area.safeArea.left, 1.0f);
    EXPECT_EQ(area.safeArea.top, 2.0f);
    EXPECT_EQ(area.safeArea.right, 3.0f);
    EXPECT_EQ(area.safeArea.bottom, 4.0f);
    const Options none = Parsed({"--headless", "--frames", "0"});
    EXPECT_EQ(none.frames, 0);
    EXPECT_TRUE(none.framesGiven);
    EXPECT_EQ(Parsed({"--submit", "run.rpl", "--claim", "0"}).claim, 0) << "a claim of nothing";
    EXPECT_EQ(Parsed({"--bot-runs", "100000"}).botRuns, 100000);
    EXPECT_EQ(Parsed({"--bot-runs", "1"}).botRuns, 1);
    EXPECT_EQ(Parsed({}).language, -1) << "the saved choice, else the device's";
    EXPECT_EQ(Parsed({"--language", "pt-BR"}).language, 4);
    EXPECT_EQ(Parsed({"--language", "ru"}).language, 7);

    // Bad values of several kinds: 100001 is one over the highest count accepted above, and
    // "1,2,3" is one inset short of four.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--bot-runs", "100001"},
             {"--bot-runs", "0"},
             {"--safe-area", "1,2,3"},
             {"--safe-area", "1,2,3,4097"},
             {"--frames", "-1"},
             {"--language", "xx"},
             {"--language", "de_DE.UTF-8"},
         }) {
        std::string error;
        EXPECT_FALSE(ParseOptions(bad, error)) << bad[0] << " " << bad[1];
        // Searching backwards from position 0 can match only at the start, so the message must
        // open with the option's own name, as in "--frames needs".
        EXPECT_EQ(error.rfind(bad[0] + " needs", 0), 0u) << error;
    }
}

TEST(RunSummaryTest, StringsAreEscapedForJson) {
    const std::string raw = R"(C:\games\"orbit")";
    const std::string quoted = JsonString(raw);
    EXPECT_EQ(quoted, R"("C:\\games\\\"orbit\"")");
    EXPECT_EQ(nlohmann::json::parse(quoted), raw);
}

TEST(RunSummaryTest, KeysRemappedCountsTheActionsOffTheirDefaultKeys) {
    std::string error;
    ASSERT_TRUE(CatalogueTemplates::Load(error)) << error;
    auto remapped = [](World& world) {
        std::ostringstream out;
        RunSummary(world).Print(out, 0);
        const std::string text = out.str();
        // Parsing starts at the last brace that opens, which skips text printed before the
        // summary; it relies on the summary holding no nested object.
        return nlohmann::json::parse(text.substr(text.rfind('{')))["keys_remapped"].get<int>();
    };
    World world;
    world.GetLog().SetEcho(false);
    test::SetUpGame(world);
    EXPECT_EQ(remapped(world), 0);
    ASSERT_TRUE(bindings::Bind(world, Action::Fire, Key::X));
    EXPECT_EQ(remapped(world), 1);
    ASSERT_TRUE(bindings::Bind(world, Action::Pause, Key::O));
    EXPECT_EQ(remapped(world), 2);
    // The count compares bindings with their defaults and does not add up the changes: this third
    // Bind lowers it from 2 to 1, with Pause still moved.
    ASSERT_TRUE(bindings::Bind(world, Action::Fire, Key::Space));
    EXPECT_EQ(remapped(world), 1) << "back on its own key";
}

}  // namespace
}  // namespace orbit

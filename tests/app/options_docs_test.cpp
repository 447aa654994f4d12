/*
 * Keeps the documents and the option parsers in step. One regular expression cuts a document into
 * rows and a second picks the names out of them; the resulting sets are compared with the game's
 * option table or with the server's printed help. Names are also handed to the parsers, where only
 * an "unknown option" error counts as a failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/Options.h"
#include "server/ServerOptions.h"
#include "tests/server/LoopbackProcess.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

// A file that cannot be opened gives an empty string and no error, so callers have to check what
// they got.
std::string ReadPath(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string ReadDoc(const std::string& relative) {
    return ReadPath(std::string(ORBIT_SOURCE_DIR) + "/" + relative);
}

std::set<std::string> TableNames() {
    std::set<std::string> names;
    for (const OptionInfo& o : OptionTable())
        names.insert(std::string(o.name));
    return names;
}

// The options a document names where it lists them: the first cell of the page's table, the
// lines after ".TP" in the manual page.
std::set<std::string> Listed(const std::string& doc, const std::regex& row,
                             const std::regex& name) {
    std::set<std::string> found;
    for (auto r = std::sregex_iterator(doc.begin(), doc.end(), row); r != std::sregex_iterator();
         ++r) {
        // Only the row's first capture group is searched, so an option mentioned elsewhere in the
        // row does not count as listed.
        const std::string cell = (*r)[1];
        // Manual pages may write a hyphen as `\-`; both `\-\-safe\-area` and `--safe-area` go into
        // the set as `--safe-area`.
        for (auto n = std::sregex_iterator(cell.begin(), cell.end(), name);
             n != std::sregex_iterator(); ++n)
            found.insert(std::regex_replace((*n)[0].str(), std::regex(R"(\\-)"), "-"));
    }
    return found;
}

TEST(OptionsDocsTest, ThePageAndTheManualPageListExactlyTheOptionsTheGameTakes) {
    const std::set<std::string> table = TableNames();
    // In the page, a row counts when its first cell opens with a backquote, which passes over
    // heading and rule lines without one.
    const struct {
        const char* file;
        std::regex row;
        std::regex name;
    } docs[] = {
        {"docs/options.md", std::regex(R"(\n\| (`[^|]*) \|)"), std::regex(R"(--[a-z][a-z-]*)")},
        {"docs/man/orbit-rush.6", std::regex(R"(\.TP\n(\.B[IR]? [^\n]*))"),
         std::regex(R"((\\-\\-|--)[a-z][a-z\\-]*[a-z])")},
    };
    for (const auto& d : docs) {
        const std::string text = ReadDoc(d.file);
        ASSERT_FALSE(text.empty()) << d.file << " is missing";
        const std::set<std::string> listed = Listed(text, d.row, d.name);
        // Going name by name in both directions, rather than comparing the sets, lets each failure
        // say which option is out of step.
        for (const std::string& name : table)
            EXPECT_TRUE(listed.count(name)) << d.file << " does not document " << name;
        for (const std::string& name : listed)
            EXPECT_TRUE(table.count(name))
                << d.file << " documents " << name << ", which the game no longer takes";
    }
}

// The options the server's --help prints and those of its manual page's OPTIONS are the same,
// and the server takes each of them.
TEST(OptionsDocsTest, TheServersHelpAndManualPageListTheSameOptionsAndItTakesEach) {
    const test::TempDir dir;
    const std::string out = dir.Path() + "/help.out";
    test::ChildProcess help({ORBIT_SERVER_BINARY, "--help"}, out);
    // The output is read only after the child has exited, so the help text is complete.
    ASSERT_EQ(help.Wait(std::chrono::seconds(60)), 0);
    const std::regex option(R"((\\-\\-|--)[a-z][a-z\\-]*[a-z])");
    const std::set<std::string> printed =
        Listed(ReadPath(out), std::regex(R"(\n  (--[a-z][^\n]*))"), option);
    const std::string page = ReadDoc("docs/man/orbit-rush-server.8");
    const size_t from = page.find(".SH OPTIONS");
    // Starting one past `from` skips the OPTIONS heading itself. When no section follows, `to` is
    // npos and substr takes the rest of the page.
    const size_t to = page.find(".SH", from + 1);
    ASSERT_NE(from, std::string::npos);
    const std::set<std::string> documented =
        Listed(page.substr(from, to - from), std::regex(R"(\.TP\n(\.B[IR]? [^\n]*))"), option);
    // Two empty sets would compare equal, so one known option must be there first.
    EXPECT_TRUE(printed.contains("--help"));
    EXPECT_EQ(printed, documented);
    for (const std::string& name : printed) {
        std::string error;
        // The "1" serves the options that take a value; a complaint about the value itself does
        // not matter here.
        server::ParseServerOptions({name, "1"}, {}, error);
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << name << ": " << error;
    }
}

TEST(OptionsDocsTest, EveryOptionInTheTableIsParsed) {
    // A listed option the parser does not know would stop the game with an assertion.
    for (const OptionInfo& o : OptionTable()) {
        std::vector<std::string> args{std::string(o.name)};
        // A flag gets no value, or the "1" would be left over as an argument of its own.
        if (!o.value.empty())
            args.push_back("1");
        std::string error;
        // The result is ignored, since "1" does not suit every option: `--safe-area` wants four
        // numbers, and refusing the value still shows that the name is known.
        ParseOptions(args, error);
        EXPECT_EQ(error.find("unknown option"), std::string::npos) << o.name << ": " << error;
    }
}

}  // namespace
}  // namespace orbit

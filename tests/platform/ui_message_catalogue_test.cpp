/*
 * Feeds PO texts to MessageCatalogue::Parse and looks at the result from three sides: which
 * entries can be found, which error a malformed text gives, and which form the header's plural
 * expression picks for a count. Small texts written in the tests come first, and the catalogues
 * the game ships are read from disk last. Parse returns an empty optional on failure and puts the
 * reason into the string passed to it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/ui/Language.h"
#include "platform/ui/MessageCatalogue.h"

namespace orbit {
namespace {

// Binary mode hands the parser the bytes as they are on disk. A file that cannot be opened gives
// an empty string.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failed parse is recorded with its error, and the test goes on with an empty catalogue instead
// of reading an empty optional.
MessageCatalogue Parsed(const std::string& po) {
    std::string error;
    std::optional<MessageCatalogue> c = MessageCatalogue::Parse(po, error);
    EXPECT_TRUE(c) << error;
    return c ? *c : MessageCatalogue();
}

TEST(MessageCatalogueTest, ReadsEntriesAcrossLinesWithEscapesAndLeavesOutFuzzyAndEmptyOnes) {
    // In a raw string the backslashes reach the parser untouched, so it is the parser that has to
    // turn \n and \" into a line break and a quote.
    const MessageCatalogue c = Parsed(R"po(# a comment
msgid ""
msgstr ""
"Language: de\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"

#, c-format
msgid ""
"Quit the game?\n"
"This run will be lost."
msgstr "Spiel beenden?\n"
"Diese Runde geht \"verloren\"."

#, fuzzy
msgid "Close"
msgstr "Zumachen"

msgid "Menu"
msgstr ""

msgctxt "tab"
msgid "Keys"
msgstr "Tasten"

msgid "%s bar"
msgid_plural "%s bars"
msgstr[0] "%s Balken"
msgstr[1] "%s Balken (viele)"
)po");
    // An assertion, since the next check dereferences the pointer. The key is the entry's strings
    // joined, with the empty first one adding nothing.
    ASSERT_NE(c.Find("Quit the game?\nThis run will be lost."), nullptr);
    EXPECT_EQ(*c.Find("Quit the game?\nThis run will be lost."),
              "Spiel beenden?\nDiese Runde geht \"verloren\".");
    EXPECT_EQ(c.Find("Close"), nullptr) << "a fuzzy translation is no translation";
    EXPECT_EQ(c.Find("Menu"), nullptr) << "nor is an empty one";
    EXPECT_EQ(c.Find("Keys"), nullptr) << "a text of a context is not the plain text";
    EXPECT_EQ(*c.FindPlural("%s bar", 1), "%s Balken");
    // 0 is not 1, so "n != 1" gives 1 and picks msgstr[1].
    EXPECT_EQ(*c.FindPlural("%s bar", 0), "%s Balken (viele)");
    EXPECT_EQ(c.PluralCount(), 2u);
}

TEST(MessageCatalogueTest, AFileThatIsNotWellFormedIsRefusedByItsLine) {
    struct Case {
        const char* po;
        const char* error;
    };
    const Case cases[] = {
        {"msgid \"a\"\nmsgstr \"b", "line 2: a string without its closing quote"},
        {"msgid \"a\"\nmsgstr \"b\" x", "line 2: text after a string"},
        {"msgid \"a\\q\"\nmsgstr \"b\"", "line 1: unknown escape \\q"},
        {"\"dangling\"\n", "line 1: a string continues nothing"},
        {"msgid \"a\"\nmsgtext \"b\"", "line 2: unknown keyword \"msgtext\""},
        {"msgid \"a\"\n\nmsgid \"b\"\nmsgstr \"c\"", "line 3: an entry without its msgid or"},
        {"msgid \"a\"\nmsgid_plural \"b\"\nmsgstr[1] \"c\"", "msgstr[0] missing"},
        {"msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n !=);\\n\"",
         "Plural-Forms: cannot read"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(MessageCatalogue::Parse(c.po, error)) << c.po;
        // Searching for a part of the message lets a row give just the piece that matters, such as
        // "msgstr[0] missing" without its line.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.po << ": " << error;
    }
}

TEST(MessageCatalogueTest, PluralFormsFollowTheHeadersExpression) {
    // Worked through for Polish: 22 ends in 2 and 22 >= 20, so form 1; 12 also ends in 2 but lies
    // between 10 and 19, so form 2. 21 gives form 2 here and form 0 in Russian, which tests the
    // last digit and not the whole number.
    const char* polish = "(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)";
    const char* russian =
        "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)";
    struct Case {
        const char* rule;
        unsigned long n;
        size_t form;
    };
    const Case cases[] = {
        {"(n != 1)", 1, 0}, {"(n != 1)", 0, 1}, {"(n != 1)", 5, 1}, {"(n > 1)", 0, 0},
        {"(n > 1)", 1, 0},  {"(n > 1)", 2, 1},  {polish, 1, 0},     {polish, 3, 1},
        {polish, 5, 2},     {polish, 12, 2},    {polish, 22, 1},    {polish, 21, 2},
        {polish, 112, 2},   {russian, 1, 0},    {russian, 3, 1},    {russian, 5, 2},
        {russian, 11, 2},   {russian, 21, 0},   {russian, 22, 1},   {russian, 111, 2},
        {"n/0", 7, 0},  // no crash on a division by zero
    };
    for (const Case& c : cases) {
        // nplurals is 3 for every rule, which leaves room for form 2 of the longer ones; the
        // two-form rules do not reach it.
        const MessageCatalogue catalogue =
            Parsed(std::string("msgid \"\"\nmsgstr \"Plural-Forms: nplurals=3; plural=") + c.rule +
                   ";\\n\"\n");
        EXPECT_EQ(catalogue.PluralIndex(c.n), c.form) << c.rule << " for " << c.n;
    }
}

// The catalogues the game ships: each one reads, and its plural forms are the language's own.
TEST(MessageCatalogueTest, TheShippedCataloguesReadWithTheirLanguagesPluralForms) {
    for (int i = 1; i < static_cast<int>(Language::All().size()); ++i) {
        const LanguageInfo& info = Language::All()[static_cast<size_t>(i)];
        std::string error;
        const std::optional<MessageCatalogue> c =
            MessageCatalogue::Parse(Read(Language::CataloguePath(i)), error);
        // Stops the whole test at the first catalogue that does not read, because the checks below
        // use its content.
        ASSERT_TRUE(c) << info.code << ": " << error;
        const std::string code = info.code;
        const bool three = code == "pl" || code == "ru";
        EXPECT_EQ(c->PluralCount(), three ? 3u : 2u) << code;
        // "1 bar", "3 bars", "5 bars": three forms where the language has them.
        EXPECT_EQ(c->PluralIndex(1), 0u) << code;
        // 3 tells nothing about the number of forms, since it takes form 1 under either kind of
        // rule; 5 is the count that separates them.
        EXPECT_EQ(c->PluralIndex(3), 1u) << code;
        EXPECT_EQ(c->PluralIndex(5), three ? 2u : 1u) << code;
        EXPECT_NE(c->Find("Settings"), nullptr) << code;
    }
}

}  // namespace
}  // namespace orbit

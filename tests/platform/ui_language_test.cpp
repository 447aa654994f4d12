/*
 * Follows a language from its locale code to what a label draws. Find and FromDevice turn a code
 * into an index into Language::All(), and Set switches a world's Language to that index;
 * translations, plural texts, FormatN0 and label widths are then compared with fixed expectations.
 * Index 0 is English, which is also what FromDevice falls back to. FormatN0 is given no world, so
 * the grouping that a language sets reaches beyond the world that set it, until that world ends.
 * The label tests skip themselves when the font library yields no font.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/FontLibrary.h"
#include "platform/ui/Language.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "tests/platform/ui_fixture.h"

namespace orbit {
namespace {

// An unknown code is recorded as a failure but does not stop the test: the caller goes on with
// index 0, English, instead of reading an empty optional.
int Index(const char* code) {
    const std::optional<int> i = Language::Find(code);
    EXPECT_TRUE(i) << code;
    return i.value_or(0);
}

TEST(LanguageTest, ACodeNamesALanguageByItsRegionOrElseByItsLanguage) {
    struct Case {
        const char* code;
        const char* found;  // null: none of the game's
    };
    // The encoding after "." and the modifier after "@" do not count, nor does letter case or "-"
    // in place of "_". "pt_PT" has no entry of its own, so its language part "pt" leads to
    // "pt_BR".
    const Case cases[] = {
        {"de", "de"},
        {"de_DE.UTF-8", "de"},
        {"de_AT", "de"},
        {"pt-BR", "pt_BR"},
        {"pt_PT", "pt_BR"},
        {"PT_br", "pt_BR"},
        {"fr_CA.UTF-8@euro", "fr"},
        {"ru_RU.KOI8-R", "ru"},
        {"en_GB", "en"},
        {"C", nullptr},
        {"POSIX", nullptr},
        {"zh_CN.UTF-8", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<int> i = Language::Find(c.code);
        // EXPECT_STREQ takes two null pointers as equal and a null and a string as different, so a
        // code that must not be found needs no branch of its own.
        EXPECT_STREQ(i ? Language::All()[static_cast<size_t>(*i)].code : nullptr, c.found)
            << c.code;
    }
}

TEST(LanguageTest, TheDevicesLanguageIsTheFirstOfLcAllLcMessagesAndLangThatIsSet) {
    // The environment belongs to the whole process. The constructor saves and clears the three
    // variables and the destructor puts them back, also when an expectation has failed, so later
    // tests see what was there before.
    struct Env {
        Env() {
            for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
                const char* v = std::getenv(name);
                // Copied into a string because a later setenv or unsetenv may invalidate the
                // pointer from getenv. An unset variable is kept as nullopt, which is not the same
                // as one set to an empty text.
                kept.push_back(v ? std::optional<std::string>(v) : std::nullopt);
                unsetenv(name);
            }
        }
        ~Env() {
            const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
            // Values are matched to names by position, so this array must list the variables in
            // the same order as the constructor's loop.
            for (size_t i = 0; i < kept.size(); ++i)
                kept[i] ? setenv(names[i], kept[i]->c_str(), 1) : unsetenv(names[i]);
        }
        std::vector<std::optional<std::string>> kept;
    } env;
    EXPECT_EQ(Language::FromDevice(), 0) << "nothing set: English";
    // From here on the variables are set from the weakest to the strongest and none is cleared, so
    // each new one has to win over those already set.
    setenv("LANG", "ru_RU.UTF-8", 1);
    EXPECT_EQ(Language::FromDevice(), Index("ru"));
    setenv("LC_MESSAGES", "pl_PL.UTF-8", 1);
    EXPECT_EQ(Language::FromDevice(), Index("pl"));
    setenv("LC_ALL", "it_IT.UTF-8", 1);
    EXPECT_EQ(Language::FromDevice(), Index("it"));
    // LANG and LC_MESSAGES still name Russian and Polish here: an unknown language in the first
    // variable leads to English, not on to the next variable.
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(Language::FromDevice(), 0) << "one the game does not speak: English";
}

TEST(LanguageTest, TextsAndPluralsTranslateAndNumbersGroupAsTheLanguageDoes) {
    World w;
    Language& lang = w.System<Language>();
    struct Case {
        const char* code;
        const char* settings;
        const char* grouped;
        const char* bars3;
        const char* bars5;
    };
    const Case cases[] = {
        {"en", "Settings", "15,000", "uses 1 of 3 energy bars", "uses 1 of 5 energy bars"},
        {"de", "Optionen", "15.000", "verbraucht 1 von 3 Energiebalken",
         "verbraucht 1 von 5 Energiebalken"},
        {"fr", "Réglages", "15\u202f000", "utilise 1 barre d'énergie sur 3",
         "utilise 1 barre d'énergie sur 5"},
        {"es", "Ajustes", "15.000", "usa 1 de 3 barras de energía", "usa 1 de 5 barras de energía"},
        {"pt_BR", "Opções", "15.000", "usa 1 de 3 barras de energia",
         "usa 1 de 5 barras de energia"},
        {"it", "Opzioni", "15.000", "usa 1 di 3 barre di energia", "usa 1 di 5 barre di energia"},
        {"pl", "Opcje", "15\u00a0000", "zużywa 1 z 3 pasków energii",
         "zużywa 1 z 5 pasków energii"},
        {"ru", "Опции", "15\u00a0000", "тратит 1 из 3 полос энергии",
         "тратит 1 из 5 полос энергии"},
    };
    for (const Case& c : cases) {
        // The revision has to rise at every Set in the table, the first one to English included.
        const unsigned before = lang.Revision();
        ASSERT_TRUE(lang.Set(Index(c.code))) << c.code;
        EXPECT_GT(lang.Revision(), before) << c.code;
        EXPECT_EQ(lang.Translate("Settings"), c.settings) << c.code;
        EXPECT_EQ(FormatN0(15000), c.grouped) << c.code;
        // The count picks the plural form, while the argument list fills the %s; the caller has to
        // keep the two in agreement.
        EXPECT_EQ(lang.TrN("uses 1 of %s energy bar", "uses 1 of %s energy bars", 3, {"3"}),
                  c.bars3)
            << c.code;
        EXPECT_EQ(lang.TrN("uses 1 of %s energy bar", "uses 1 of %s energy bars", 5, {"5"}),
                  c.bars5)
            << c.code;
        EXPECT_EQ(lang.Translate("a text no catalogue holds"), "a text no catalogue holds");
    }
    // Russian's three forms where the count is what changes.
    EXPECT_EQ(lang.TrN(" (%s value not saved)", " (%s values not saved)", 21, {"21"}),
              " (21 значение не сохранено)");
    // The language is still Russian because "ru" is the last row of the table; these checks depend
    // on that. 3 takes the second form, as numbers ending in 2 to 4 do outside the teens.
    EXPECT_EQ(lang.TrN(" (%s value not saved)", " (%s values not saved)", 3, {"3"}),
              " (3 значения не сохранены)");
    // 11 ends in 1 as 21 does, but numbers ending in 11 are excepted and take the third form.
    EXPECT_EQ(lang.TrN(" (%s value not saved)", " (%s values not saved)", 11, {"11"}),
              " (11 значений не сохранено)");
}

TEST(LanguageTest, ACatalogueThatCannotBeReadKeepsTheLanguageAsItWasAndTheWorldsEndRestoresN0) {
    {
        World w;
        Language& lang = w.System<Language>();
        ASSERT_TRUE(lang.Set(Index("de")));
        EXPECT_FALSE(lang.SetFromText(Index("ru"), "msgid \"a\"\nmsgstr \"b"));
        EXPECT_EQ(lang.Current(), Index("de"));
        EXPECT_EQ(lang.Translate("Close"), "Schließen");
        ASSERT_FALSE(w.GetLog().Lines().empty());
        // rfind from position 0 can match at the start alone, so this asks whether the log line
        // begins with the text and leaves its end open.
        EXPECT_EQ(w.GetLog().Lines().back().text.rfind(
                      "language: the catalogue of ru cannot be read: line 2", 0),
                  0u);
        // A world that never set a language leaves the grouping to the one that did.
        World other;
        // Locals are destroyed in reverse order: this world ends first, then the one that set
        // German. The check after the block sees the grouping once both are gone.
        other.System<Language>();
    }
    EXPECT_EQ(FormatN0(15000), "15,000");
}

TEST(LanguageTest, FillTakesTheArgumentsInOrderOrByNumber) {
    EXPECT_EQ(Language::Fill("%s and %s", {"Left", "Right"}), "Left and Right");
    EXPECT_EQ(Language::Fill("%2$s, %1$s", {"a", "b"}), "b, a");
    EXPECT_EQ(Language::Fill("100%% %s", {"sure"}), "100% sure");
    // A "%" with nothing after it is copied as it stands, and an empty argument list is accepted.
    EXPECT_EQ(Language::Fill("50%", {}), "50%");
}

class LanguageLabelTest : public test::UiTest {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests below can measure
        // text without checking for a font first.
        if (!world.System<FontLibrary>().Get())
            GTEST_SKIP() << "no system font (install fonts-dejavu-core)";
    }
};

TEST_F(LanguageLabelTest, ALabelShowsItsTextInTheLanguageAndItsOwnWordsAsTheyAre) {
    Text& label = Element("Label", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(600, 100))
                      .Object()
                      .AddComponent<Text>();
    label.text = "Close";
    // Measured before the switch. Nothing on the label itself changes until the second
    // measurement, so a width kept from the English text would show there.
    const float english = label.PreferredSize().x;
    ASSERT_TRUE(world.System<Language>().Set(Index("ru")));
    EXPECT_EQ(label.Shown(), "Закрыть");
    EXPECT_EQ(label.text, "Close") << "the source text stays";
    EXPECT_GT(label.PreferredSize().x, english) << "laid out anew in the new language";
    // The language stays Russian; the flag alone brings the source text back.
    label.translate = false;
    EXPECT_EQ(label.Shown(), "Close");
}

// Every glyph a catalogue or a number's grouping uses is in the fonts the game ships: the body
// font has each, and the display font each but those it leaves to the body font (drawn from it in
// the same label).
TEST_F(LanguageLabelTest, EveryGlyphOfEveryCatalogueIsInTheFonts) {
    FontLibrary& fonts = world.System<FontLibrary>();
    Font* body = fonts.Get(Font::Use::Body);
    Font* display = fonts.Get(Font::Use::Display);
    // With no display font installed both uses give the same font, and the comparison at the end
    // would mean nothing.
    ASSERT_NE(display, body) << "the display font (install fonts-comfortaa)";
    std::set<char32_t> fromBody;
    // Starts at 1 because index 0 is English, the language the source texts are written in.
    for (int i = 1; i < static_cast<int>(Language::All().size()); ++i) {
        std::ifstream in(Language::CataloguePath(i), std::ios::binary);
        const std::string po((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
        std::vector<StyledChar> chars;
        // The whole file goes through, msgids and header included. The separator is added because
        // it comes from the language table and not from the catalogue.
        ParseRichText(po + Language::All()[static_cast<size_t>(i)].groupSeparator, false, chars);
        for (const StyledChar& c : chars) {
            // Line breaks end a line and are not drawn, so no font needs a glyph for them.
            if (c.codepoint == U'\n' || c.codepoint == U'\r')
                continue;
            EXPECT_TRUE(body->Has(c.codepoint))
                << Language::All()[static_cast<size_t>(i)].code << ": U+" << std::hex
                << static_cast<unsigned>(c.codepoint) << " is in no font";
            if (!display->Has(c.codepoint))
                fromBody.insert(c.codepoint);
        }
    }
    // French groups digits with a narrow no-break space, which the display font lacks.
    EXPECT_EQ(fromBody, std::set<char32_t>{U'\u202f'});
}

TEST_F(LanguageLabelTest, ADisplayLabelDrawsAGlyphItsFontLacksFromTheBodyFont) {
    FontLibrary& fonts = world.System<FontLibrary>();
    if (fonts.Get(Font::Use::Display) == fonts.Get(Font::Use::Body))
        GTEST_SKIP() << "no display font (install fonts-comfortaa)";
    Text& label = Element("Score", Vec2(0.5f), Vec2(0.5f), Vec2(0), Vec2(600, 100))
                      .Object()
                      .AddComponent<Text>();
    label.font = Font::Use::Display;
    // The comma operator sets the text first and then measures it.
    const float narrow = (label.text = "15\u202f000", label.PreferredSize().x);
    // Both texts have the same digits, so the widths differ by the separator alone. Had the narrow
    // space been drawn as "?", they would be equal and the check would fail.
    const float question = (label.text = "15?000", label.PreferredSize().x);
    EXPECT_LT(narrow, question) << "not the display font's replacement '?'";
}

}  // namespace
}  // namespace orbit

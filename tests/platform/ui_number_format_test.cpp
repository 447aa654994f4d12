/*
 * Checks how FormatN0 rounds a number to a whole one and groups its digits. The grouping comes
 * from the number locale, a setting shared by the process, or from a locale passed as second
 * argument. Tests that change the shared one do it through UseNumberLocale, so that no test leaves
 * its grouping to the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <locale>
#include <string>

#include "platform/ui/NumberFormat.h"

namespace orbit {
namespace {

// Restores the number locale however the test ends.
class UseNumberLocale {
public:
    // The old locale is copied before the constructor's body sets the new one; the destructor
    // depends on that order.
    explicit UseNumberLocale(const std::locale& l) : previous_(NumberLocale()) {
        SetNumberLocale(l);
    }
    ~UseNumberLocale() { SetNumberLocale(previous_); }

private:
    std::locale previous_;
};

TEST(FormatN0Test, CLocaleGroupsByThreeWithCommas) {
    UseNumberLocale c(std::locale::classic());
    struct Case {
        double value;
        const char* text;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Rounding comes before grouping,
    // so 999.5 becomes "1,000", and a result of zero loses its minus sign.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-5000, "-5,000"},
        {2.5, "3"},
        {-2.5, "-3"},
        {2.4, "2"},
        {2.9, "3"},
        {999.5, "1,000"},
        {1e9, "1,000,000,000"},
        {-0.0, "0"},
        {-0.4, "0"},
        {16777216.0f, "16,777,216"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FormatN0(k.value), k.text) << k.value;
}

// Indian-style grouping (3, then 2s) with a narrow no-break space.
class TestPunct : public std::numpunct<wchar_t> {
protected:
    // The characters are group sizes counted from the right, and the last one repeats: 1234567
    // splits into 567, then 34, then 12.
    std::string do_grouping() const override { return "\3\2"; }
    wchar_t do_thousands_sep() const override { return L'\u202f'; }
};

TEST(FormatN0Test, FollowsTheNumberLocalesGrouping) {
    // The new locale takes ownership of the facet and deletes it, so there is no delete here.
    UseNumberLocale custom(std::locale(std::locale::classic(), new TestPunct));
    EXPECT_EQ(FormatN0(1234567), "12\u202f34\u202f567");
    // The minus sign is not counted as a digit, so three digits stay in one group.
    EXPECT_EQ(FormatN0(-999), "-999");
    EXPECT_EQ(FormatN0(-100000), "-1\u202f00\u202f000");
}

// A locale that groups by three with "." (as German does).
class DotPunct : public std::numpunct<wchar_t> {
protected:
    std::string do_grouping() const override { return "\3"; }
    wchar_t do_thousands_sep() const override { return L'.'; }
};

TEST(FormatN0Test, DotGroupingAndTheCLocaleSideBySideAndTheGlobalLocaleLeftAlone) {
    // A default-constructed locale is a copy of the global one, kept to show that setting the
    // number locale does not touch it.
    const std::locale before;
    {
        UseNumberLocale dots(std::locale(std::locale::classic(), new DotPunct));
        EXPECT_EQ(FormatN0(1234567.4), "1.234.567");
        EXPECT_EQ(FormatN0(-5000), "-5.000");
        EXPECT_EQ(std::locale(), before);
    }
    UseNumberLocale c(std::locale("C"));
    EXPECT_EQ(FormatN0(1234567.4), "1,234,567");
}

TEST(FormatN0Test, InstalledLocale) {
    for (const char* name : {"de_DE.UTF-8", "en_US.UTF-8"}) {
        std::locale l;
        try {
            l = std::locale(name);
        } catch (const std::runtime_error&) {
            continue;
        }
        const std::string expected = std::string(name) == "de_DE.UTF-8" ? "1.234.567" : "1,234,567";
        EXPECT_EQ(FormatN0(1234567.2, l), expected) << name;
        // One installed locale is enough; the skip below is reached when neither could be created.
        return;
    }
    GTEST_SKIP() << "neither de_DE.UTF-8 nor en_US.UTF-8 is installed";
}

}  // namespace
}  // namespace orbit

/*
 * Rounds a double to a whole number and writes it with digit groups taken from a locale. The value
 * is rounded, printed as bare digits, then rebuilt from the right with UTF-8 separators between
 * groups. The overload without a locale reads one shared locale, which `SetNumberLocale` replaces
 * in place, so a reference from `NumberLocale` sees the change.
 */
#include "platform/ui/NumberFormat.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace orbit {

namespace {

// Packs six bits into each continuation byte and the rest into the lead byte: U+202F becomes E2 80
// AF.
std::string Utf8(wchar_t wc) {
    const auto c = static_cast<char32_t>(wc);
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace

std::string FormatN0(double value, const std::locale& locale) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    const double rounded = std::round(value);  // halves away from zero
    // The largest finite double has 309 digits before the point, so it fits with its terminator.
    char digits[512];
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(rounded));
    const std::string whole = digits;

    // Wide punctuation, so that a separator outside ASCII (a narrow no-break space) survives.
    const auto& punct = std::use_facet<std::numpunct<wchar_t>>(locale);
    std::string grouping = punct.grouping();
    std::string separator = Utf8(punct.thousands_sep());
    if (grouping.empty()) {
        grouping = "\3";
        separator = ",";
    }

    // Group sizes run from the right; the last one repeats, and 0 or CHAR_MAX ends the grouping.
    std::string out;
    size_t end = whole.size();
    size_t g = 0;
    int size = grouping[0];
    while (end > 0) {
        // The strict comparison keeps a separator from leading the number: 1234567 in threes takes
        // "567", then "234", and the last "1" goes in ungrouped.
        const bool grouped = size > 0 && size != CHAR_MAX && static_cast<size_t>(size) < end;
        const size_t begin = grouped ? end - static_cast<size_t>(size) : 0;
        out.insert(0, whole, begin, end - begin);
        if (begin > 0)
            out.insert(0, separator);
        end = begin;
        // The index stops at the last entry, so that size repeats: sizes 3 and 2 give 12,34,567.
        if (g + 1 < grouping.size())
            size = grouping[++g];
    }
    // Tests the rounded value: -0.4 rounds to -0, which is not below zero, and gets no sign.
    if (rounded < 0.0)
        out.insert(0, "-");
    return out;
}

std::string FormatN0(double value) {
    return FormatN0(value, NumberLocale());
}

namespace {
std::locale& CurrentNumberLocale() {
    static std::locale locale = std::locale::classic();
    return locale;
}
}  // namespace

const std::locale& NumberLocale() {
    return CurrentNumberLocale();
}

void SetNumberLocale(const std::locale& locale) {
    CurrentNumberLocale() = locale;
}

}  // namespace orbit

#pragma once

#include <locale>
#include <string>

namespace orbit {

/// The "n0" format: `value` rounded to a whole number (halves away from zero), its digits grouped
/// as the locale's number punctuation says; where the locale has no grouping (the C locale), in
/// threes with ",". Negative numbers keep their sign; -0 and values that round to 0 read "0".
std::string FormatN0(double value, const std::locale& locale);
/// "n0" in the number locale below.
std::string FormatN0(double value);

/// The locale whose grouping "n0" follows: the C locale until the player's language sets its own
/// (`Language`). Kept apart from the global locale, so that no other text (logs, saved keys,
/// reports) changes with it.
const std::locale& NumberLocale();
void SetNumberLocale(const std::locale& locale);

}  // namespace orbit

#pragma once

#include <locale>
#include <string>

namespace orbit {

/// The "n0" format: `value` rounded to a whole number (halves away from zero), its digits grouped
/// as the locale's number punctuation says; where the locale has no grouping (the C locale), in
/// threes with ",". Negative numbers keep their sign; -0 and values that round to 0 read "0".
std::string FormatN0(double value, const std::locale& locale);
/// "n0" in the global locale (`std::locale()`).
std::string FormatN0(double value);

}  // namespace orbit

#pragma once

namespace orbit {

/// Marks a source text that is shown translated where it is shown (a label translates its text;
/// code that fills a text in translates it with `Language::Tr`). The tool that makes the
/// catalogues' template finds the texts by this name.
constexpr const char* N_(const char* text) {
    return text;
}

}  // namespace orbit

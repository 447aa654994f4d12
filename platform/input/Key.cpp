/*
 * Turns a key into its display text by using the enum's number as an index into a table.
 */
#include "platform/input/Key.h"

#include <cassert>
#include <iterator>

namespace orbit {

namespace {
// In the order of Key: the check below compares only the counts, so a new name must sit at its
// key's place.
constexpr std::string_view kNames[] = {
    "Left",      "Right", "Up",    "Down",   "A",   "D",     "W",  "S", "Q", "E", "F",    "R",
    "P",         "Space", "Enter", "Escape", "Tab", "Shift", "F3", "0", "1", "2", "3",    "4",
    "5",         "6",     "7",     "8",      "9",   "B",     "C",  "G", "H", "I", "J",    "K",
    "L",         "M",     "N",     "O",      "T",   "U",     "V",  "X", "Y", "Z", "Ctrl", "Alt",
    "Backspace", ",",     ".",     "/",      ";",   "'",     "-",  "=", "[", "]", "\\"};
static_assert(std::size(kNames) == static_cast<size_t>(Key::Count), "a name for every key");
}  // namespace

std::string_view KeyName(Key key) {
    assert(key < Key::Count && "no such key");
    return kNames[static_cast<size_t>(key)];
}

}  // namespace orbit

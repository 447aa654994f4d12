/*
 * Checks a saved game entry by entry against a fixed table of key patterns, each with a type and
 * an inclusive range. ImplausibleSavedGame looks up every key through RuleFor and stops at the
 * first entry that has no rule or breaks its rule.
 */
#include "replay/SavedGameCheck.h"

#include <cmath>
#include <regex>

namespace orbit {

namespace {

/// A kind of key: its name as a pattern, its type and its range.
struct KeyRule {
    const char* pattern;
    bool isFloat;
    double low;
    double high;
};

constexpr double kUnixTimeMax = 4102444800.0;  // 2100-01-01
constexpr double kItemIdMax = 9999.0;

const std::vector<KeyRule>& Rules() {
    // A key the game starts to save needs a row here, or saved games that hold it are refused.
    // RuleFor takes the first row that matches.
    static const std::vector<KeyRule> rules = {
        {"Bar", false, 0, 5},
        {"HighScore", true, 0, 1e12},
        {"Coin", true, 0, 1e12},
        {"Planet", false, 0, 999},
        {"Locked_Planet", false, 0, 1},
        {"Vehicle", false, 0, kItemIdMax},
        {"Audio", false, 0, 1},
        {"Vibration", false, 0, 1},
        {"TextSize", false, 0, 2},
        {"HintsFollowed", false, 0, 1000},
        {"Reduce motion", false, 0, 1},
        {"DailyDate", false, 20000101, 21001231},
        {"DailySeed", false, 1, 2147483647},
        {"DailyPlanet", false, 0, 999},
        {"Ghost", false, 0, 2},
        {"Key(SteerLeft|SteerRight|Fire|Pause)", false, -1, 1023},
        {"TimeBar-[1-5]", false, 0, kUnixTimeMax},
        {"(Vehicle|Weapon|Headlight|Roof|Bullbar|Tire)_item_[0-9]{1,4}", false, 0, 1},
        {"(Weapon|Headlight|Roof|Bullbar|Tire)_[0-9]{1,4}", false, 0, kItemIdMax},
        {"[A-Za-z]{1,32}HSelectorValue", false, 0, 99},
        {"[0-9.]{1,16}Radial", true, -1e6, 1e6},
    };
    return rules;
}

const KeyRule* RuleFor(const std::string& key) {
    // Compiled once, on first use, in the order of Rules(), so that an index into one list is
    // valid in the other.
    static const std::vector<std::regex> patterns = [] {
        std::vector<std::regex> compiled;
        for (const KeyRule& rule : Rules())
            compiled.emplace_back(rule.pattern);
        return compiled;
    }();
    for (size_t i = 0; i < patterns.size(); ++i)
        if (std::regex_match(key, patterns[i]))
            return &Rules()[i];
    return nullptr;
}

}  // namespace

std::string ImplausibleSavedGame(const std::vector<StoredEntry>& store) {
    for (const StoredEntry& e : store) {
        const KeyRule* rule = RuleFor(e.key);
        if (!rule)
            return "its saved game holds the key \"" + e.key + "\", which the game never writes";
        // Not through float: a large integer would round up past its range.
        const double value =
            e.isFloat ? static_cast<double>(e.floatValue) : static_cast<double>(e.intValue);
        // The type must match as well as the value: "Coin" stored as the integer 5 is refused
        // although 5 is in range. The isfinite test is needed because NaN passes both comparisons.
        if (e.isFloat != rule->isFloat || !std::isfinite(value) || value < rule->low ||
            value > rule->high)
            return "its saved game's \"" + e.key + "\" is out of range";
    }
    return "";
}

}  // namespace orbit

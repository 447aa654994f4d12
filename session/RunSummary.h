#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace orbit {

class World;

/// A number as JSON and people read it: no exponent, at most `decimals` decimals; null when it is
/// no number (JSON has no NaN nor infinity).
std::string JsonNumber(double v, int decimals);
/// A text as a JSON string; control characters are left out.
std::string JsonString(const std::string& s);
/// A state hash as the summary shows it: a JSON string of 16 hex digits.
std::string HashJson(uint64_t hash);

/// What a headless run prints at its end: a few readable lines, then one JSON object.
class RunSummary {
public:
    explicit RunSummary(World& world) : world_(world) {}
    /// One more key of the JSON line; `json` is its value as JSON text.
    void Add(std::string key, std::string json);
    void Print(std::ostream& out, int frames) const;

private:
    World& world_;
    std::vector<std::pair<std::string, std::string>> extra_;
};

}  // namespace orbit

/*
 * Checks the form of outside input and turns it into typed values. Body parsers first need a JSON
 * object, then test each member's presence and type before its content; headers, board queries and
 * ranks go through the same small checks for numbers and ids. Input out of form gives an empty
 * result, not an exception or a value bent to fit.
 */
#include "server/Requests.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "meta/DailyDate.h"
#include "platform/net/Base64.h"
#include "platform/net/Sha256.h"

namespace orbit::server {

namespace {

constexpr size_t kMaxNameLength = 24;
constexpr int kMaxLimit = 100;
constexpr long long kMaxClaim = 1'000'000'000'000;

// Both bounds are inclusive and the whole text must be the number: "12x", "+5" and " 5" are
// refused, while "007" gives 7.
std::optional<long long> WholeNumber(std::string_view text, long long low, long long high) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < low ||
        value > high)
        return std::nullopt;
    return value;
}

/// The JSON object of a body, or nothing.
std::optional<nlohmann::json> Object(std::string_view body) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
    nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

}  // namespace

bool IsDeviceId(std::string_view text) {
    return IsHex(text, 32);
}

std::optional<std::string> ValidName(std::string_view raw) {
    const size_t first = raw.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    // Only the outer spaces go, and the length is measured after that: "  Ann Lee " becomes "Ann
    // Lee", 7 bytes.
    const std::string_view name = raw.substr(first, raw.find_last_not_of(' ') - first + 1);
    if (name.size() > kMaxNameLength)
        return std::nullopt;
    for (char c : name) {
        // ASCII only, so the byte limit above is also a limit in characters.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '_' || c == '.';
        if (!ok)
            return std::nullopt;
    }
    return std::string(name);
}

namespace {

/// The object's "name", a valid display name, trimmed.
std::optional<std::string> NameIn(const nlohmann::json& json) {
    const auto name = json.find("name");
    if (name == json.end() || !name->is_string())
        return std::nullopt;
    return ValidName(name->get<std::string>());
}

}  // namespace

Parsed<std::string> ParseNameBody(std::string_view body) {
    const auto json = Object(body);
    if (!json)
        return {};
    // A bad name leaves the value empty, and the default reason, BadRequest, stands.
    return {NameIn(*json)};
}

Parsed<Registration> ParseDeviceBody(std::string_view body) {
    const auto json = Object(body);
    if (!json)
        return {};
    std::optional<std::string> name = NameIn(*json);
    const auto key = json->find("key");
    // The order matters: the iterator must not be read at the end, and get throws on a value that
    // is not a string.
    if (!name || key == json->end() || !key->is_string() || !IsHex(key->get<std::string>(), 64))
        return {};
    return {Registration{std::move(*name), key->get<std::string>()}};
}

Parsed<RunSubmission> ParseRunBody(std::string_view body) {
    const auto json = Object(body);
    // Both members must be known to exist before the lookups below, because operator[] on a const
    // object requires the key.
    if (!json || !json->contains("claim") || !json->contains("replay"))
        return {};
    const nlohmann::json& claim = (*json)["claim"];
    const nlohmann::json& replay = (*json)["replay"];
    // 5.0 is no integer here. An unsigned value above the range of long long converts to a
    // negative one, so the test against 0 refuses it.
    if (!claim.is_number_integer() || claim.get<long long>() < 0 ||
        claim.get<long long>() > kMaxClaim || !replay.is_string())
        return {};
    auto bytes = FromBase64(replay.get_ref<const std::string&>());
    if (!bytes)
        return {};
    return {RunSubmission{claim.get<long long>(), std::move(*bytes)}};
}

std::optional<SignedHeaders> ParseSignedHeaders(std::string_view device, std::string_view time,
                                                std::string_view signature) {
    // Takes 0 up to 2^40; whether the time is recent is not judged here.
    const auto seconds = WholeNumber(time, 0, 1LL << 40);
    if (!IsDeviceId(device) || !seconds || !IsHex(signature, 128))
        return std::nullopt;
    return SignedHeaders{std::string(device), *seconds, std::string(signature)};
}

Parsed<BoardQuery> ParseBoardQuery(std::string_view board, const std::optional<std::string>& limit,
                                   const std::optional<std::string>& around) {
    BoardQuery query;
    if (board != "all" && !IsDailyBoard(board))
        return {};
    query.board = board;
    if (limit) {
        // "0" and "101" are refused, not clamped; an absent limit keeps the default of 10.
        const auto n = WholeNumber(*limit, 1, kMaxLimit);
        if (!n)
            return {};
        query.limit = static_cast<int>(*n);
    }
    if (around) {
        if (!IsDeviceId(*around))
            return {};
        query.around = *around;
    }
    return {query};
}

std::optional<long long> ParseRank(std::string_view text) {
    // Ranks count from 1, so "0" gives nothing.
    return WholeNumber(text, 1, 1LL << 40);
}

}  // namespace orbit::server

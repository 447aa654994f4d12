// libFuzzer target: any answer from the leaderboard server (a status, a date and a body) is read
// into a bounded result, never trusted further than the contract allows.
#include <cstdint>
#include <string>

#include "fuzz/Require.h"
#include "platform/net/ServerApi.h"
#include "platform/net/Sha256.h"

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbit;
    if (size < 2)
        return 0;
    // The first two bytes choose the status; a line up to the first newline is the date.
    HttpResponse response;
    response.status = (data[0] << 8 | data[1]) % 600;
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const size_t newline = rest.find('\n');
    response.date = rest.substr(0, newline);
    response.body = newline == std::string::npos ? rest : rest.substr(newline + 1);

    const server::SubmitAnswer answer = server::ParseSubmit(response, 1'700'000'000);
    Require(answer.reason.size() <= 32 && answer.message.size() <= 256, "bounded reason");
    Require(answer.rank >= 0, "a rank is never negative");
    Require(answer.verdict != server::Verdict::Accepted || response.status == 200,
            "only a 200 accepts");
    if (const auto page = server::ParseBoard(response, std::string(32, 'a'))) {
        Require(page->rows.size() <= 100, "bounded rows");
        for (const LeaderboardRow& row : page->rows)
            Require(row.rank >= 1 && row.score >= 0 && row.name.size() <= 64, "valid rows");
    }
    if (const auto device = server::ParseDevice(response))
        Require(IsHex(*device, 32), "a valid device id");
    if (const auto daily = server::ParseDaily(response))
        Require(daily->seed >= 1 && daily->seed <= 0x7fffffff && daily->planet >= 0 &&
                    daily->board == "daily-" + daily->date,
                "a valid day");
    return 0;
}

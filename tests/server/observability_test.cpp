/*
 * Checks what the server tells of itself: its metrics, its log and its health answers. Each test
 * starts its own server, sends a known handful of requests and compares the counts or lines they
 * leave, so an added request changes the expected numbers. Metrics text goes through ParseMetrics,
 * which has a Python script turn it into JSON, and Value then picks single samples out of that.
 * The recorded run is made once for the suite and shared, while server, storage and directory are
 * new for each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

using nlohmann::json;

/// `text` as the Prometheus client library's parser reads it: each family's type and samples.
json ParseMetrics(const std::string& text, const std::string& dir) {
    // The text is handed over as a file, closed at the end of the next statement, because the pipe
    // opened below only carries the script's output back.
    const std::string path = dir + "/metrics.txt";
    std::ofstream(path) << text;
    const std::string command = std::string("/usr/bin/python3 ") + ORBIT_SOURCE_DIR +
                                "/tests/server/metrics_families.py " + path;
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    // Reads until the script closes its output: 5000 bytes come as 4096, then 904, then 0, which
    // ends the loop.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // Waits for the script and gives its exit status. It comes after the output is read to its
    // end, since a script blocked on a full pipe would never exit.
    EXPECT_EQ(pclose(pipe), 0) << "the parser refused the text:\n" << text;
    // With false as the third argument, text that is no JSON gives a discarded value instead of an
    // exception; the caller's is_object check catches it.
    return json::parse(out, nullptr, false);
}

/// The value of the sample of `family` named `name` whose labels include `labels`; -1 when none.
double Value(const json& families, const std::string& family, const std::string& name,
             const json& labels = json::object()) {
    // A sample is an array of name, labels and value. The first match wins, so a caller must give
    // enough labels to single out the sample it means.
    for (const json& s : families[family]["samples"]) {
        bool matches = s[0] == name;
        for (const auto& [k, v] : labels.items())
            matches = matches && s[1].contains(k) && s[1][k] == v;
        if (matches)
            return s[2];
    }
    // No count or age is negative, so a missing sample cannot pass for an expected 0.
    return -1;
}

class ObservabilityTest : public ::testing::TestWithParam<StorageKind> {
protected:
    // Runs once before the suite's first test, for both storages together. The directory is held
    // by pointer so that it can be made here and deleted in TearDownTestSuite.
    static void SetUpTestSuite() {
        runs_ = new TempDir;
        run_ = RecordRun(runs_->Path(), 600, 6);
    }
    static void TearDownTestSuite() {
        delete runs_;
        runs_ = nullptr;
    }

    static inline TempDir* runs_ = nullptr;
    // Shared by the suite's tests, which must only read it.
    static inline RecordedRun run_;
    TempDir dir_;
    TestStorage storage_{GetParam(), dir_.Path()};
};

TEST_P(ObservabilityTest, MetricsCountRequestsVerificationsAndTheQueueInTheTextFormat) {
    TestServer server(storage_, dir_.Path());
    auto client = server.Client();
    // One connection: each request is counted once answered, before the next is read.
    client.set_keep_alive(true);
    const TestDevice ada = TestDevice::Register(client, "Ada");
    // Accounts for two of the requests counted below: the post to /v1/runs, answered 202, and one
    // read of /v1/runs/{id}, answered 200 with the verdict.
    const auto accepted = ada.Submit(client, run_.bytes, run_.score);
    ASSERT_TRUE(accepted && accepted->status == 200);
    ASSERT_TRUE(client.Get("/v1/boards/all"));
    ASSERT_TRUE(client.Get("/v1/boards/all"));
    ASSERT_TRUE(client.Get("/no/such/path/" + std::string(50, 'x')));

    const auto res = client.Get("/metrics");
    ASSERT_TRUE(res && res->status == 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; version=0.0.4");
    const json m = ParseMetrics(res->body, dir_.Path());
    ASSERT_TRUE(m.is_object());

    EXPECT_EQ(m["orbit_http_requests"]["type"], "counter");
    // The parser names a counter's family without the "_total" that its sample carries, so the two
    // names differ.
    EXPECT_EQ(Value(m, "orbit_http_requests", "orbit_http_requests_total",
                    {{"route", "/v1/boards/{board}"}, {"method", "GET"}, {"status", "200"}}),
              2);
    EXPECT_EQ(Value(m, "orbit_http_requests", "orbit_http_requests_total",
                    {{"route", "/v1/runs"}, {"status", "202"}}),
              1);
    EXPECT_EQ(Value(m, "orbit_http_requests", "orbit_http_requests_total",
                    {{"route", "/v1/runs/{id}"}, {"status", "200"}}),
              1);
    EXPECT_EQ(Value(m, "orbit_http_requests", "orbit_http_requests_total",
                    {{"route", "other"}, {"status", "404"}}),
              1)
        << "an unknown path is no label of its own";
    EXPECT_EQ(m["orbit_http_request_duration_seconds"]["type"], "histogram");
    EXPECT_EQ(Value(m, "orbit_http_request_duration_seconds",
                    "orbit_http_request_duration_seconds_count", {{"route", "/v1/boards/{board}"}}),
              2);
    // Histogram buckets are cumulative and "+Inf" holds every observation, so this is 1 however
    // long the request took.
    EXPECT_EQ(Value(m, "orbit_http_request_duration_seconds",
                    "orbit_http_request_duration_seconds_bucket",
                    {{"route", "/v1/runs"}, {"le", "+Inf"}}),
              1);
    EXPECT_EQ(
        Value(m, "orbit_verifications", "orbit_verifications_total", {{"verdict", "accepted"}}), 1);
    EXPECT_EQ(Value(m, "orbit_verification_duration_seconds",
                    "orbit_verification_duration_seconds_count", {{"verdict", "accepted"}}),
              1);
    // The run's verdict was in before the metrics were read, so the queue is empty again and has
    // no oldest entry.
    EXPECT_EQ(Value(m, "orbit_queued_runs", "orbit_queued_runs"), 0);
    EXPECT_EQ(Value(m, "orbit_queue_oldest_age_seconds", "orbit_queue_oldest_age_seconds"), 0);
    EXPECT_EQ(Value(m, "orbit_storage_errors", "orbit_storage_errors_total"), 0);
    EXPECT_EQ(Value(m, "orbit_storage_durable", "orbit_storage_durable"), 1);
    // A lower bound, as other connections may be open at the same moment.
    EXPECT_GE(Value(m, "orbit_open_connections", "orbit_open_connections"), 1)
        << "the connection that reads them";
}

TEST_P(ObservabilityTest, EachEventIsOneLineWithItsTimeLevelComponentAndRequest) {
    TestServer server(storage_, dir_.Path());
    auto client = server.Client();
    // The path is logged: a line end in it must not start a line of the client's.
    ASSERT_TRUE(client.Get("/v1/boards/a%0A2027-01-01T00:00:00.000Z%20error%20api%20-%20forged"));
    // Posted directly and not through TestDevice::Register, because the test needs the answer's
    // X-Request-Id header.
    const auto registered =
        client.Post("/v1/devices", R"({"name":"Ada","key":")" + MakeDeviceKey().publicKey + "\"}",
                    "application/json");
    ASSERT_TRUE(registered && registered->status == 201);
    const std::string id = registered->get_header_value("X-Request-Id");
    ASSERT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{16}"))) << id;
    const auto ready = client.Get("/readyz");
    ASSERT_TRUE(ready && ready->status == 200);
    EXPECT_NE(ready->get_header_value("X-Request-Id"), id);

    // A request's access line may be written after its answer has arrived, so the log is read only
    // once the line of the last request is there.
    ASSERT_TRUE(AwaitText(dir_.Path() + "/server.log", " GET /readyz 200 "));
    // In order: UTC time with milliseconds, level, component, the request's id or "-" where there
    // is none, and a message that is not empty.
    const std::regex form(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (info|warning|error) [a-z]+ ([0-9a-f]{16}|-) .+)");
    std::istringstream log(ReadFile(dir_.Path() + "/server.log"));
    int ofTheRequest = 0;
    int access = 0;
    for (std::string line; std::getline(log, line);) {
        EXPECT_TRUE(std::regex_match(line, form)) << line;
        // The spaces on both sides make the id match as a whole field, not as part of a longer
        // word.
        if (line.find(" " + id + " ") != std::string::npos)
            ++ofTheRequest;
        if (line.find(" info access ") != std::string::npos)
            ++access;
    }
    EXPECT_EQ(ofTheRequest, 2) << "the registration and its access line";
    // The three are the board with the odd name, the registration and /readyz.
    EXPECT_EQ(access, 3) << "one a request";
    EXPECT_NE(ReadFile(dir_.Path() + "/server.log")
                  .find("info access " + id + " 127.0.0.1 POST /v1/devices 201 "),
              std::string::npos);
}

// On a fresh server with working storage nothing is queued, and the answer leaves "warning" out
// altogether.
TEST_P(ObservabilityTest, HealthAndReadinessAnswer) {
    TestServer server(storage_, dir_.Path());
    auto client = server.Client();
    const auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    const auto ready = client.Get("/readyz");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 200);
    const json body = json::parse(ready->body);
    EXPECT_EQ(body["ready"], true);
    EXPECT_EQ(body["storage"], "ok");
    EXPECT_EQ(body["durable"], true);
    EXPECT_EQ(body["queued"], 0);
    EXPECT_FALSE(body.contains("warning"));
}

INSTANTIATE_TEST_SUITE_P(Storages, ObservabilityTest,
                         ::testing::Values(StorageKind::Sqlite, StorageKind::Redis), StorageName);

}  // namespace
}  // namespace orbit::test

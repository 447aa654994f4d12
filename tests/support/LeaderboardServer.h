#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace orbit::test {

/// A leaderboard server on the loopback interface that speaks the game's wire contract and
/// checks every signature with OpenSSL (not with the game's own code). It stops when destroyed.
class LeaderboardServer {
public:
    struct Run {
        std::string device;
        long long claim;
        std::string replay;  ///< the decoded bytes
    };

    /// Listens on a free port of 127.0.0.1.
    LeaderboardServer();
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    /// Stops listening (nothing answers on the port), and listens again on the same port,
    /// remembering its devices and runs.
    void GoDown();
    void ComeBack();

    /// Runs are answered with `status`: 200 accepts them, any other refuses with `reason`.
    void AnswerRuns(int status, std::string reason = "");
    /// While held, run submissions wait unanswered (10 s at the most), as a slow server's would.
    void HoldRuns(bool held);
    /// GET /v1/daily answers `body` (JSON) with 200; empty, as at first, answers 404.
    void ServeDaily(std::string body);
    /// GET /v1/boards/daily-... answers `body` (JSON) with 200, for any day; the requests' targets
    /// are kept.
    void ServeDailyBoard(std::string body);
    std::vector<std::string> DailyBoardRequests() const;
    /// The server's clock runs this far ahead of the machine's.
    void SetClockOffset(long long seconds);

    std::vector<Run> Accepted() const;
    int Registrations() const;
    int RunRequests() const;
    /// Signed requests whose signature or time did not check out.
    int Unauthorised() const;

private:
    void Listen(int port);
    void Routes();

    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    struct Device {
        std::string id, publicKey, name;
    };
    std::vector<Device> devices_;
    std::vector<Run> accepted_;
    std::condition_variable released_;
    bool held_ = false;
    int runStatus_ = 200;
    std::string runReason_;
    long long clockOffset_ = 0;
    std::string daily_;
    std::string dailyBoard_ = R"({"rows":[],"around":[]})";
    std::vector<std::string> dailyBoardRequests_;
    int runRequests_ = 0;
    int unauthorised_ = 0;
};

}  // namespace orbit::test

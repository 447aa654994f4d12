#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/net/DeviceSigner.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ServerApi.h"
#include "platform/services/GameServices.h"
#include "platform/services/LocalGameServices.h"

struct sqlite3;

namespace orbit {

/// Game services on the leaderboard server. Sign-in makes this device's key pair and registers its
/// public key once; the id and the private key are kept in the saved game (the table
/// "online_keys", never in the key–value store, so no replay carries them), which from then on
/// only its owner may read. A saved game from before, whose device signed with a secret the
/// server no longer takes, registers afresh. Finished runs wait as
/// replays in the table "online_runs" until the server has accepted or refused them; a run the
/// server could not take (no connection, too many requests, a fault of its own) is tried again
/// later, waiting twice as long each time, across restarts. The network is never waited for:
/// requests go through the `HttpClient`, answers come in later frames.
class OnlineGameServices final : public GameServices {
public:
    /// The board every run and every screen names on the server.
    static constexpr const char* kBoard = "all";
    /// The server's board a leaderboard id of the game names: a day's board ("daily-...") is the
    /// server's own, every other id the game's one board, `kBoard`.
    static std::string ServerBoard(const std::string& leaderboardId);
    /// The longest wait between two tries of a run, in seconds.
    static constexpr long long kMaxRetrySeconds = 300;
    /// How long one question about a run's verdict waits on the server, and how many are asked.
    static constexpr int kStateWaitSeconds = 25;
    static constexpr int kStateAsks = 4;

    struct Counts {
        int submitted = 0;  ///< runs sent to the server in this session
        int accepted = 0;
        int refused = 0;
    };
    using Submitted = std::function<void(const server::SubmitAnswer&)>;

    /// The saved game's setting "ServerUrl" (table "online_settings", name and value), empty when
    /// it has none or it is no valid URL.
    static std::string StoredServerUrl(const std::string& databasePath);

    /// Opens its tables in the SQLite file at `databasePath` (":memory:" for a private one); a
    /// failure is logged, and runs are then submitted but not kept.
    OnlineGameServices(World& world, std::string serverUrl, const std::string& databasePath,
                       std::unique_ptr<HttpClient> http);
    ~OnlineGameServices() override;
    OnlineGameServices(const OnlineGameServices&) = delete;
    OnlineGameServices& operator=(const OnlineGameServices&) = delete;

    void Authenticate(Done done) override;
    bool IsAuthenticated() const override { return device_.has_value(); }
    std::string LocalUserName() const override;
    /// The device's id on the server (public; its private key is never shown).
    std::string LocalUserId() const override;
    bool IsUnderage() const override { return false; }

    /// Answers success: the score reaches the server with the run's replay (`QueueRun`).
    void ReportScore(long long score, std::string leaderboardId, Done done) override;
    /// The rows of the latest board fetched (`LoadTopScores`).
    std::vector<LeaderboardRow> TopScores(std::string_view leaderboardId, int count) override;
    /// A day's board ("daily-YYYY-MM-DD") by its name; any other the server's board of every run.
    void LoadTopScores(std::string leaderboardId, int count,
                       std::function<void(BoardView)> done) override;

    bool HasServer() const override { return true; }
    /// Answers in a later frame, as `FetchDaily` does.
    void LoadDaily(std::function<void(std::optional<ServedDaily>)> done) override;
    /// Asks the server for today's challenge; `got` is called from the network's poll (in
    /// `OnFrameEnd`), with nothing when it could not be fetched, which the log file tells once.
    void FetchDaily(std::function<void(std::optional<ServedDaily>)> got);
    /// The local daily's board, in the same saved game as the local services keep theirs.
    GameServices& LocalBoards() override { return local_; }

    /// Keeps a finished run's replay (the file's bytes), claiming `claim`, and submits it.
    void QueueRun(long long claim, std::vector<uint8_t> replay);
    /// Submits one replay at once, outside the queue (sign in first); `done` comes later.
    void SubmitNow(long long claim, std::vector<uint8_t> replay, Submitted done);

    const Counts& GetCounts() const { return counts_; }
    /// Runs kept for the server, waiting for an answer or another try.
    int QueuedRuns() const;
    /// A sign-in or a run is on its way to the server.
    bool Sending() const { return registering_ || sending_; }

    /// Collects the network's answers, sends the next run due, then delivers the answers (the
    /// local boards' too).
    void OnFrameEnd() override;

private:
    void LoadScores(Leaderboard& board, Done done) override;
    void Register();
    /// Registration came to `device`, or to nothing.
    void Registered(std::optional<server::Device> device);
    void SendNextRun();
    void Send(long long claim, const std::vector<uint8_t>& replay, Submitted done);
    /// Reads an answer about a run; one still queued is asked about again, up to `kStateAsks`
    /// times, before it counts as not taken now.
    void Answered(HttpResponse response, int asked, Submitted done);
    void Settle(long long id, int attempts, const server::SubmitAnswer& answer);
    /// The machine's clock, unix seconds (never the world's, which replays record).
    static long long Now();
    void Fail(std::string_view what);

    std::string url_;
    std::string path_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<DeviceSigner> signer_;
    sqlite3* db_ = nullptr;
    std::optional<server::Device> device_;
    std::vector<Done> signingIn_;
    bool registering_ = false;
    bool sending_ = false;
    long long nextTry_ = 0;      ///< no run is due before this (unix seconds)
    long long clockOffset_ = 0;  ///< the server's clock minus ours, once it refused ours
    std::set<long long> sentThisSession_;
    std::vector<LeaderboardRow> lastBoard_;
    Counts counts_;
    bool warnedUnreachable_ = false;
    bool warnedNoDaily_ = false;
    LocalGameServices local_;
};

}  // namespace orbit

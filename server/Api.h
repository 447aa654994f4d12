#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "server/DailySecret.h"
#include "server/RateLimiter.h"
#include "server/Reason.h"
#include "server/ServerClock.h"
#include "server/Storage.h"
#include "server/TrustedProxies.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace orbit::server {

class WebVerifier;

/// The limits the API keeps.
struct ApiLimits {
    size_t maxBody = 4 << 20;
    double perAddressPerMinute = 600;
    double perDevicePerMinute = 60;
    WaitingCaps waiting;
};

/// The HTTP endpoints: each reads and checks its input (through Requests), then asks the storage.
class Api {
public:
    /// The daily challenges are made from `dailySecret` among `planetCount` planets; runs of the
    /// browser build are taken when `web` verifies them.
    Api(Storage& storage, const ApiLimits& limits, const ServerClock& clock,
        DailySecret& dailySecret, int planetCount, const WebVerifier* web = nullptr);
    /// Puts the routes, the body limit and the error answers on `server`.
    void Install(httplib::Server& server);
    /// Takes the client's address from these proxies' X-Forwarded-For.
    void TrustProxies(TrustedProxies proxies) { proxies_ = std::move(proxies); }
    /// The address `req` comes from, as the rate limits see it.
    std::string ClientAddress(const httplib::Request& req) const;

private:
    void RegisterDevice(const httplib::Request& req, httplib::Response& res);
    void RenameDevice(const httplib::Request& req, httplib::Response& res);
    /// Offers a run and answers at once: 202 while it waits for its verifier, or its verdict.
    void SubmitRun(const httplib::Request& req, httplib::Response& res);
    /// A run's state; a queued one's parked in the front up to "wait" seconds (0 to 25) for its
    /// verdict.
    void ReadRun(const httplib::Request& req, httplib::Response& res);
    void ReadBoard(const httplib::Request& req, httplib::Response& res);
    void ReadDaily(const httplib::Request& req, httplib::Response& res);
    void DownloadReplay(const httplib::Request& req, httplib::Response& res);

    /// Whether a signed request may come again unchanged within its signature's window.
    enum class Repeat { Refused, Allowed };
    /// The signed request's device, once its signature holds, was not seen before (unless its
    /// repeat is allowed) and its rate allows; else the refusal.
    Reason Authenticate(const httplib::Request& req, DeviceRecord& device, Repeat repeat);
    bool AddressAllowed(const httplib::Request& req);

    Storage& storage_;
    ApiLimits limits_;
    const ServerClock& clock_;
    DailySecret& dailySecret_;
    int planetCount_;
    const WebVerifier* web_;
    TrustedProxies proxies_;
    RateLimiter byAddress_;
    RateLimiter byDevice_;
};

}  // namespace orbit::server

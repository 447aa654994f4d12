#pragma once

#include <memory>
#include <optional>
#include <string>

#include "replay/ReplayFile.h"

namespace orbit {

class HttpClient;
class World;

/// The runs the player chose to watch on the leaderboard screen: each chosen row's replay is
/// fetched from the leaderboard server off the frame thread; the app then plays it in a world of
/// its own.
class BoardWatch {
public:
    explicit BoardWatch(std::string serverUrl);
    ~BoardWatch();
    BoardWatch(const BoardWatch&) = delete;
    BoardWatch& operator=(const BoardWatch&) = delete;

    /// After each displayed frame of `world`: takes its screen's request and the answers that
    /// came; a replay ready to watch, once.
    std::optional<Replay> Next(World& world);

private:
    std::string serverUrl_;
    std::unique_ptr<HttpClient> http_;
    std::optional<Replay> ready_;
    bool fetching_ = false;
};

}  // namespace orbit

#pragma once

#include "meta/DailyChallenge.h"

namespace orbit {

class OnlineGameServices;

/// The seconds a start with `--daily` waits for the server's challenge it has not kept yet.
inline constexpr int kDailyFetchSeconds = 5;

/// The challenge `--daily` plays today: with no server the local daily; with one, the day's
/// challenge kept in the saved game, else fetched now (waiting up to `kDailyFetchSeconds`, and
/// kept), else, said in the log, the local daily, whose runs stay on this machine.
DailyChallenge StartDaily(World& world, OnlineGameServices* online, int planets);

}  // namespace orbit

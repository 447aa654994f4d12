/*
 * Passes each ended run it is told of to a DailyBest, stamped with the world's time in Unix
 * seconds.
 */
#include "session/KeptBests.h"

#include "meta/DailyChallenge.h"
#include "platform/loop/World.h"

namespace orbit {

KeptBests::KeptBests(World& world, std::string folder)
    : world_(world), best_(std::move(folder), world.GetLog()) {}

void KeptBests::RunEnded(const Replay& replay, long long score) {
    best_.Offer(replay, score, WorldUnixSeconds(world_));
}

}  // namespace orbit

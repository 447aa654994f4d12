/*
 * Replays a recorded bot run with extra particles in its effects and checks that it still
 * verifies, which keeps particles out of the state a replay is compared on. The binary records the
 * run, and a world opened from that file then plays it frame by frame, with the replay player
 * attached through the hooks.
 */
#include <gtest/gtest.h>

#include <set>

#include "content/CatalogueTemplates.h"
#include "platform/render/ParticleSystem.h"
#include "replay/ReplayCheck.h"
#include "session/GameHooks.h"
#include "tests/support/Process.h"

namespace orbit {
namespace {

using test::RunGameBinary;
using test::TempDir;

TEST(CosmeticRunTest, MoreParticlesInEveryEffectChangeNoStateHash) {
    // Meteors' and rockets' trails, bursts at impacts and pickups: this seed's run has them.
    TempDir data;
    const std::string file = data.Path() + "/run.rpl";
    ASSERT_EQ(
        RunGameBinary({"--headless", "--bot", "--frames", "900", "--seed", "3", "--record", file})
            .exitCode,
        0);
    std::string error;
    const std::optional<Replay> replay = LoadReplay(file, error);
    ASSERT_TRUE(replay) << error;
    ASSERT_TRUE(CatalogueTemplates::Load(error)) << error;

    ReplayWorld opened = OpenReplayWorld(*replay);
    ASSERT_EQ(opened.error, "");
    World& world = *opened.world;
    ReplayPlayer& player = *opened.player;
    GameHooks hooks(nullptr, nullptr, nullptr, nullptr);
    hooks.SetPlayer(&player);
    world.SetHooks(&hooks);
    std::vector<ParticleSystem*> systems;
    std::set<ParticleSystem*> boosted;
    int particles = 0;
    while (player.HasFrame()) {
        world.Frame(player.BeginFrame());
        player.EndFrame();
        world.FindObjectsOfType(systems);
        for (ParticleSystem* p : systems) {
            // The set lets each system be boosted once, when first met; without it the rate would
            // triple again every frame.
            if (boosted.insert(p).second) {
                p->emissionRate *= 3.0f;
                p->burstCount += 7;
            }
            particles += p->ParticleCount();
        }
    }
    // hooks is destroyed before opened, so the world must let go of it first.
    world.SetHooks(nullptr);
    EXPECT_TRUE(player.Verified()) << "diverged at frame " << player.DivergedAt();
    // With no particles seen, the boost would have proved nothing.
    EXPECT_GT(particles, 0) << "the run shows effects";
}

}  // namespace
}  // namespace orbit

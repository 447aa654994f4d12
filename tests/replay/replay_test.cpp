/*
 * Records the bot's run in a headless world, plays the replay back in a fresh world, and compares
 * the state hashes of the two. Record takes seed, saved game, frame times, inputs and clock
 * readings out of one world; Play feeds them into another with no bot attached. Tests then change
 * the seed, the saved game or the stick and expect the outcome to change. Others hand the loader
 * bad files, round-trip a single frame, and check the percentiles and crash causes of the bot's
 * report.
 */
#include "replay/Replay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/BotRuns.h"
#include "bot/Bot.h"
#include "content/Content.h"
#include "meta/StoredKeys.h"
#include "platform/audio/AudioSystem.h"
#include "platform/services/RecordingGameServices.h"
#include "platform/services/RecordingHaptics.h"
#include "session/GameHooks.h"
#include "tests/support/GameWorld.h"
#include "tests/support/Process.h"
#include "tests/support/TestWorld.h"

namespace orbit {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// A world set up as a headless run sets it up, its wall clock standing still: the clock is an
/// input of the run like any other.
struct Game {
    explicit Game(uint64_t seed) : world(nullptr, seed) {
        world.GetLog().SetEcho(false);
        world.SetClock(std::make_unique<test::ManualClock>(&now));
        test::SetUpGame(world);
    }
    // The world's clock holds a pointer to this, so it is declared before the world and outlives
    // it.
    double now = 1.7e9;
    World world;
};

/// Records `frames` frames of the bot playing "Main", from the saved game `saved`.
Replay Record(uint64_t seed, int frames, const std::vector<StoredEntry>& saved = {}) {
    Game g(seed);
    // The store is filled before the recorder is made and the scene loaded, so the run starts from
    // the saved game.
    for (const StoredEntry& e : saved) {
        if (e.isFloat)
            g.world.Store().SetFloat(e.key, e.floatValue);
        else
            g.world.Store().SetInt(e.key, e.intValue);
    }
    ReplayRecorder recorder(g.world, seed, "Main", {});
    Bot bot;
    GameHooks hooks(nullptr, &bot, nullptr, nullptr);
    hooks.SetRecorder(&recorder);
    g.world.SetHooks(&hooks);
    g.world.LoadScene("Main");
    for (int i = 0; i < frames; ++i) {
        // The recorder brackets the world's frame: what the frame takes in between BeginFrame and
        // EndFrame belongs to that frame of the replay.
        recorder.BeginFrame(kFrame);
        g.world.Frame(kFrame);
        recorder.EndFrame();
    }
    // The hooks are destroyed before the world, which was made first, so the world must let go of
    // them here.
    g.world.SetHooks(nullptr);
    return recorder.Finish();
}

struct Played {
    bool verified;
    long long divergedAt;
    uint64_t hash;
};

// Plays a replay in a new world made from its seed. Nothing here writes the store or steers: the
// saved game and the inputs can only come from the replay.
Played Play(const Replay& replay) {
    Game g(replay.seed);
    ReplayPlayer player(g.world, replay);
    GameHooks hooks(nullptr, nullptr, nullptr, nullptr);
    hooks.SetPlayer(&player);
    g.world.SetHooks(&hooks);
    g.world.LoadScene(replay.scene);
    // Both bounds are needed for replays whose frame count and frame data disagree: the loop stops
    // at whichever runs out first.
    for (uint32_t f = 0; f < replay.frameCount && player.HasFrame(); ++f) {
        const float dt = player.BeginFrame();
        g.world.Frame(dt);
        player.EndFrame();
    }
    g.world.SetHooks(nullptr);
    return {player.Verified(), player.DivergedAt(), player.LastHash()};
}

TEST(ReplayTest, TheSameSeedInputsAndStoreGiveTheSameRunEveryTime) {
    const Replay first = Record(5, 900);
    EXPECT_EQ(Record(5, 900).finalHash, first.finalHash) << "a second recording of the same run";
    EXPECT_NE(Record(6, 900).finalHash, first.finalHash) << "another seed, another run";
    // Each pass builds its own world, so state left over from an earlier pass shows as a
    // divergence. The ASSERT stops at the first one.
    for (int i = 0; i < 10; ++i) {
        const Played p = Play(first);
        ASSERT_TRUE(p.verified) << "replay " << i << " diverged at frame " << p.divergedAt;
        EXPECT_EQ(p.hash, first.finalHash);
    }
}

TEST(ReplayTest, ARunFromAPlayersSavedGameReplaysFromAnEmptyOne) {
    // A chosen planet, spent bars, coins, and a vehicle with a part bought and fitted: the replay
    // carries them all into the world that plays it back.
    const int32_t start = 1700000000;
    // Fills a StoredEntry in the order key, isFloat, intValue, floatValue; the value of the other
    // kind stays zero. The times below are 600 and 60 seconds before 1700000000, which is where
    // the world's clock stands.
    const auto integer = [](std::string key, int32_t v) {
        return StoredEntry{key, false, v, 0.0f};
    };
    const auto real = [](std::string key, float v) { return StoredEntry{key, true, 0, v}; };
    const std::vector<StoredEntry> saved = {real(std::string(keys::kHighScore), 20000.0f),
                                            integer(std::string(keys::kPlanet), 1),
                                            integer(std::string(keys::kBar), 3),
                                            integer(keys::TimeBar(1), start - 600),
                                            integer(keys::TimeBar(2), start - 60),
                                            real(std::string(keys::kCoin), 750.0f),
                                            integer(keys::VehicleItem(1), 1),
                                            integer(std::string(keys::kVehicle), 1),
                                            integer(keys::RoofItem(4), 1),
                                            integer(keys::Roof(1), 4)};
    const Replay recorded = Record(5, 300, saved);
    const Played p = Play(recorded);
    EXPECT_TRUE(p.verified) << "diverged at frame " << p.divergedAt;
    EXPECT_EQ(p.hash, recorded.finalHash);
    // Without this the test would also pass if the saved game were ignored both in recording and
    // in playback.
    EXPECT_NE(recorded.finalHash, Record(5, 300).finalHash) << "the saved game plays no part";
}

TEST(ReplayTest, AChangedInputDivergesAndNamesTheFrame) {
    const Replay recorded = Record(5, 600);
    // Push the stick hard right from frame 200 on: the run must part from the recording there.
    Replay changed = recorded;
    // Only the frame data is rewritten. Seed, saved game and the hashes to compare with stay those
    // of the recording, so the changed stick is the sole cause of a divergence.
    changed.frames.clear();
    FrameWriter writer(changed.frames);
    FrameReader reader(recorded.frames);
    ReplayFrame frame;
    std::string error;
    // Frames count from 1 here, to match the number that DivergedAt reports.
    for (int f = 1; reader.Next(frame, error); ++f) {
        writer.BeginFrame(frame.frameTime);
        for (InputEvent e : frame.inputs) {
            if (f >= 200 && e.type == InputEvent::Type::Stick)
                e.value = Vec3(1.0f, 0.0f, 0.0f);
            writer.Input(e);
        }
        for (double t : frame.clockReads)
            writer.ClockRead(t);
    }
    const Played p = Play(changed);
    EXPECT_FALSE(p.verified);
    // Hashes are not kept for every frame, so a change at frame 200 is noticed only at the next
    // kept one, 240.
    EXPECT_EQ(p.divergedAt, 240) << "the first kept hash after the change";
}

TEST(ReplayTest, FilesThatCannotBeAReplayAreRefusedWithTheirReason) {
    const Replay recorded = Record(5, 120);
    const std::string path = ::testing::TempDir() + "/orbit-replay-test.rpl";
    std::string error;
    ASSERT_TRUE(SaveReplay(recorded, path, error)) << error;
    const auto loaded = LoadReplay(path, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->finalHash, recorded.finalHash);
    EXPECT_EQ(loaded->frames, recorded.frames);

    std::vector<uint8_t> bytes;
    {
        std::ifstream f(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not a replay"});
    cases.push_back(
        {"foreign", {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm'}, "not a replay"});
    auto truncated = bytes;
    truncated.resize(bytes.size() / 2);
    cases.push_back({"truncated", truncated, "truncated"});
    auto flipped = bytes;
    // Flips a single bit and leaves the length as it was, so the size cannot give the damage away.
    flipped[bytes.size() - 12] ^= 0x10;
    cases.push_back({"bit flipped", flipped, "damaged"});
    auto version = bytes;
    // The checksum is not renewed, yet the reason expected is the version and not damage: a reader
    // must name a foreign version first.
    version[8] = 7;
    cases.push_back({"another version", version, "format version 7; this build reads version 2"});
    // A whole file, its checksum right, whose header counts frames it does not hold.
    for (const int64_t off : {1, -1}) {
        // SaveReplay writes a checksum that fits the altered header, so only comparing the counts
        // can refuse the file. The header says 121, then 119, while the data holds 120 either way.
        Replay miscounted = recorded;
        miscounted.frameCount = static_cast<uint32_t>(recorded.frameCount + off);
        const std::string other = ::testing::TempDir() + "/orbit-replay-miscounted.rpl";
        ASSERT_TRUE(SaveReplay(miscounted, other, error)) << error;
        std::ifstream f(other, std::ios::binary);
        cases.push_back({off > 0 ? "more frames claimed than held" : "fewer frames claimed",
                         {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()},
                         "damaged: it holds 120 frames, its header says"});
    }
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseReplay(c.bytes.data(), c.bytes.size(), why)) << c.name;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
    // Every single-byte change is caught somewhere (a parse check or the checksum).
    for (size_t i = 0; i < bytes.size(); i += 7) {
        auto b = bytes;
        b[i] ^= 0x5a;
        std::string why;
        EXPECT_FALSE(ParseReplay(b.data(), b.size(), why)) << "byte " << i;
    }
}

TEST(ReplayTest, OnlyRegularFilesOfAReplaysSizeAreRead) {
    test::TempDir dir;
    const std::string fifo = dir.Path() + "/fifo";
    // Opening a pipe for reading normally blocks until a writer comes, and none does here: a
    // loader that opened it without care would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.Path() + "/huge.rpl";
    // The temporary stream creates the file, and the comma then passes the path on. 65 << 20 is
    // 68157440 bytes, one MiB over the limit; nothing is written, only the length is set.
    std::filesystem::resize_file((std::ofstream(huge), huge), 65u << 20);
    struct Case {
        std::string path;
        const char* reason;
    };
    // The devices never reach an end, so they must be refused by kind and not by reading. The
    // memory file calls itself a regular file, so its refusal comes from the read that fails.
    const Case cases[] = {
        {dir.Path(), "is refused: it is a folder"},
        {fifo, "is refused: it is not a regular file"},
        {"/dev/zero", "is refused: it is not a regular file"},
        {"/dev/urandom", "is refused: it is not a regular file"},
        {"/proc/self/mem", "cannot read \"/proc/self/mem\""},
        {huge, "is refused: it is larger than a replay can be (64 MiB)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(LoadReplay(c.path, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
}

TEST(ReplayTest, TriggersAndStickComeBackAsWrittenAmongTheClockReadings) {
    std::vector<uint8_t> bytes;
    FrameWriter writer(bytes);
    writer.BeginFrame(1.0f / 60);
    writer.Input({InputEvent::Type::Triggers, 0, TouchPhase::Began, false, Vec3(0.25f, 1, 0)});
    // Written between the two inputs on purpose: the reader sorts a frame into inputs and clock
    // readings, and each list must keep its own order.
    writer.ClockRead(1.7e9);
    writer.Input({InputEvent::Type::Stick, 0, TouchPhase::Began, false, Vec3(-0.3f, 0.7f, 0)});
    FrameReader reader(bytes);
    ReplayFrame frame;
    std::string error;
    ASSERT_TRUE(reader.Next(frame, error)) << error;
    ASSERT_EQ(frame.inputs.size(), 2u);
    EXPECT_EQ(frame.inputs[0].type, InputEvent::Type::Triggers);
    EXPECT_EQ(frame.inputs[0].value, Vec3(0.25f, 1, 0));
    EXPECT_EQ(frame.inputs[1].type, InputEvent::Type::Stick);
    EXPECT_EQ(frame.inputs[1].value, Vec3(-0.3f, 0.7f, 0));
    EXPECT_EQ(frame.clockReads, std::vector<double>{1.7e9});
}

TEST(BotRunsReportTest, PercentilesByNearestRankAndCausesByWhatWasHit) {
    const std::vector<float> scores = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
    struct Case {
        double p;
        float expected;
    };
    // The rank is p percent of the count, rounded up, and at least 1. Of ten scores, p99 gives
    // 9.9, so the 10th, 100; p0 gives 0, raised to the 1st, 10.
    for (const Case& c : {Case{10, 10}, Case{50, 50}, Case{90, 90}, Case{99, 100}, Case{0, 10}})
        EXPECT_EQ(Percentile(scores, c.p), c.expected) << "p" << c.p;
    // No scores give 0 instead of reading past the end; a single score is every percentile.
    EXPECT_EQ(Percentile({}, 50), 0.0f);
    EXPECT_EQ(Percentile({7}, 99), 7.0f);
    // The first argument decides for a meteor or a tree, even one named Pine; for the general
    // "Obstacle" the object's name tells that it was an enemy.
    EXPECT_EQ(CrashCause("Meteor", "Meteor(Clone)"), "meteor");
    EXPECT_EQ(CrashCause("Obstacle", "EnemyCar(Clone)"), "enemy");
    EXPECT_EQ(CrashCause("Tree", "Pine(Clone)"), "tree");
}

}  // namespace
}  // namespace orbit

// A replay's declared sizes are believed only as far as its frames and its packed bytes can hold
// them: a file of some hundred bytes that declares a quarter of a gigabyte of frame records is
// refused before anything of that size is made, in the loader and so in the server.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "replay/ReplayFile.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/Process.h"

namespace orbit::test {
namespace {

constexpr uint32_t kQuarterGigabyte = 256u << 20;
constexpr uint32_t kFrames = 60;

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

/// A replay of `kFrames` frames of one byte each, its header made to declare `frames` frames and
/// `frameBytes` bytes of frame records, its checksum made to hold.
std::vector<uint8_t> Declaring(uint32_t frames, uint32_t frameBytes) {
    Replay replay;
    replay.build = BuildId();
    replay.scene = "Main";
    FrameWriter writer(replay.frames);
    for (uint32_t i = 0; i < kFrames; ++i)
        writer.BeginFrame(1.0f / 60.0f);
    replay.frameCount = kFrames;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(EncodeReplay(replay, bytes, error)) << error;
    // The magic, the version, the build, the simulation, the seed, the scene, no settings, no
    // saved game.
    const size_t at = 8 + 4 + 2 + replay.build.size() + 4 + 8 + 2 + replay.scene.size() + 4 + 4;
    PutU32(bytes, at, frames);
    PutU32(bytes, at + 4, frameBytes);
    const size_t checked = bytes.size() - 4;
    PutU32(bytes, checked, static_cast<uint32_t>(crc32(0L, bytes.data(), checked)));
    return bytes;
}

size_t WrittenFrameBytes() {
    std::vector<uint8_t> frames;
    FrameWriter writer(frames);
    for (uint32_t i = 0; i < kFrames; ++i)
        writer.BeginFrame(1.0f / 60.0f);
    return frames.size();
}

TEST(ReplaySizeTest, DeclaredSizesTheFileCannotHoldAreRefused) {
    const auto written = static_cast<uint32_t>(WrittenFrameBytes());
    struct Case {
        const char* what;
        uint32_t frames;
        uint32_t frameBytes;
        const char* reason;  ///< empty: it loads
    };
    const Case cases[] = {
        {"as written", kFrames, written, ""},
        {"a quarter gigabyte over its frames", kFrames, kQuarterGigabyte, "cannot hold"},
        {"a quarter gigabyte over as many frames", kQuarterGigabyte, kQuarterGigabyte,
         "cannot hold"},
        {"more frames than bytes", written + 1, written, "cannot hold"},
        {"a byte less than it unpacks to", kFrames - 10, written - 1, "do not unpack"},
        {"a byte more than it unpacks to", kFrames, written + 1, "do not unpack"},
        {"fewer frames than it holds", kFrames - 10, written, "its header says 50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = Declaring(c.frames, c.frameBytes);
        std::string error;
        const auto replay = ParseReplay(bytes.data(), bytes.size(), error);
        EXPECT_EQ(replay.has_value(), *c.reason == '\0') << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

/// The most memory `pid` has held, in kilobytes.
long PeakKilobytes(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    ADD_FAILURE() << "no VmHWM for " << pid;
    return 0;
}

TEST(ReplaySizeTest, EightRunsDeclaringAQuarterGigabyteAtOnceLeaveTheServersPeakWithin64MB) {
    TempDir dir;
    TestStorage storage(StorageKind::Sqlite, dir.Path());
    TestServer server(storage, dir.Path());
    auto client = server.Client();
    const TestDevice device = TestDevice::Register(client, "Declarer");
    const std::vector<uint8_t> bytes = Declaring(kFrames, kQuarterGigabyte);
    const std::string replay(bytes.begin(), bytes.end());
    const long before = PeakKilobytes(server.Pid());
    std::vector<std::thread> senders;
    std::vector<std::string> reasons(8);
    for (size_t i = 0; i < reasons.size(); ++i)
        senders.emplace_back([&, i] {
            auto own = server.Client();
            reasons[i] = ReasonOf(device.Submit(own, replay, static_cast<long long>(i)));
        });
    for (std::thread& t : senders)
        t.join();
    for (const std::string& reason : reasons)
        EXPECT_EQ(reason, "damaged");
    EXPECT_LT(PeakKilobytes(server.Pid()) - before, 64 << 10);
}

}  // namespace
}  // namespace orbit::test

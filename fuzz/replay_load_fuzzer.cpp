// libFuzzer target: any bytes offered as a replay are either refused with a reason or read into a
// replay whose every frame reads back, and which writes and loads again unchanged.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/Require.h"
#include "replay/ReplayFile.h"

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto replay = orbit::ParseReplay(data, size, error);
    if (!replay) {
        Require(!error.empty(), "a refused replay names its reason");
        return 0;
    }
    orbit::FrameReader reader(replay->frames);
    orbit::ReplayFrame frame;
    uint32_t frames = 0;
    while (!reader.AtEnd()) {
        Require(reader.Next(frame, error), "a loaded replay reads to its end");
        ++frames;
    }
    Require(frames == replay->frameCount, "a loaded replay holds the frames it says");
    static const std::string path =
        (std::filesystem::temp_directory_path() / "orbit-replay-fuzz.rpl").string();
    Require(orbit::SaveReplay(*replay, path, error), "a loaded replay can be written");
    const auto again = orbit::LoadReplay(path, error);
    Require(again && again->frames == replay->frames && again->finalHash == replay->finalHash &&
                again->store.size() == replay->store.size(),
            "a written replay loads back the same");
    return 0;
}

// libFuzzer target: any bytes in the store's place must give a working store, with the file
// set aside when it cannot serve, and a value written must be there after reopening.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/Require.h"
#include "platform/loop/Log.h"
#include "platform/store/KeyValueStore.h"

using fuzz::Require;

namespace {

namespace fs = std::filesystem;

const std::string& Folder() {
    // The initialiser runs once per process, so every input works in the same folder; mkdtemp
    // writes the unique name over the six X characters in place.
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "orbit-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return pattern;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/orbit-rush.db";
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the store opens it. Opening it also truncates whatever the path held.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    orbit::Log log;
    log.SetEcho(false);
    {
        // This scope destroys the first store before the second open below.
        orbit::StoreOpenResult opened = orbit::OpenSqliteStore(path, log);
        Require(opened.store != nullptr, "a file in a writable folder gave no store");
        orbit::KeyValueStore& store = *opened.store;
        (void)store.GetInt("Bar", 5);
        (void)store.HasKey("TimeBar-1");
        const float best = store.GetFloat("HighScore");
        // An infinity or a NaN minus itself gives NaN, which equals nothing, so one comparison
        // rejects both.
        Require(best - best == 0.0f, "a stored float read back as NaN or infinite");
        const orbit::KeyValueStore::IntEntry spend[] = {{"Bar", 4}, {"TimeBar-1", 1767225600}};
        store.SetInts(spend);
        store.SetFloat("Coin", 12.5f);
        Require(store.LastWriteFailure() == orbit::StoreFailure::None, "a write failed");
    }
    {
        orbit::StoreOpenResult reopened = orbit::OpenSqliteStore(path, log);
        // The first open has already dealt with damaged bytes, so setting a file aside again
        // counts as a failure.
        Require(reopened.store != nullptr && reopened.setAside.empty(),
                "the store did not reopen as it was left");
        Require(reopened.store->GetInt("Bar") == 4 && reopened.store->GetFloat("Coin") == 12.5f,
                "a written value was lost");
    }
    std::error_code ec;
    // Everything in the folder goes, not only the database, so that nothing left by one input
    // reaches the next.
    for (const auto& entry : fs::directory_iterator(Folder(), ec))
        fs::remove(entry.path(), ec);
    return 0;
}

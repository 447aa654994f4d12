/*
 * Makes keys and signatures through the page's `Module.orbitKeys`, whose answers come later. Each
 * request files a callback in `pending_` under a new id and then starts the script with that id.
 * `Poll` asks after every waiting id, copies the answers that are there and runs their callbacks.
 */
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <map>

#include "platform/net/DeviceSigner.h"

// The browser's side is web/device-keys.js; the answers are hex, so one byte a character.
EM_JS(void, orbit_key_make, (int id), { Module.orbitKeys.make(id); });
EM_JS(void, orbit_key_sign, (int id, const char* key, const char* message),
      { Module.orbitKeys.sign(id, UTF8ToString(key), UTF8ToString(message)); });
EM_JS(int, orbit_key_answer_length, (int id), { return Module.orbitKeys.length(id); });
EM_JS(void, orbit_key_take_answer, (int id, char* out), {
    const text = Module.orbitKeys.take(id);
    for (let i = 0; i < text.length; ++i)
        HEAPU8[out + i] = text.charCodeAt(i);
});

namespace orbit {

namespace {

class WebCryptoSigner final : public DeviceSigner {
public:
    void MakeKey(Made done) override {
        const int id = next_++;
        pending_[id] = [done = std::move(done)](const std::string& answer) {
            // A good answer is two halves of 64 digits, the private key first; any other length
            // counts as failure.
            if (answer.size() != 128)
                return done(std::nullopt);
            done(DeviceKey{answer.substr(0, 64), answer.substr(64)});
        };
        orbit_key_make(id);
    }
    void Sign(const std::string& privateKey, std::string message, Signed done) override {
        const int id = next_++;
        pending_[id] = [done = std::move(done)](const std::string& answer) {
            if (answer.size() != 128)
                return done(std::nullopt);
            done(answer);
        };
        orbit_key_sign(id, privateKey.c_str(), message.c_str());
    }
    void Poll() override {
        for (auto it = pending_.begin(); it != pending_.end();) {
            const int length = orbit_key_answer_length(it->first);
            // Negative means still waiting; 0 is an answer, which then fails the callback's length
            // check.
            if (length < 0) {
                ++it;
                continue;
            }
            // Sized beforehand, because the script writes straight into this memory and adds no
            // terminator.
            std::string answer(static_cast<size_t>(length), '\0');
            orbit_key_take_answer(it->first, answer.data());
            // The callback is moved out and its entry erased before it runs, so it may start a new
            // request: adding to the map leaves `it` valid.
            const auto done = std::move(it->second);
            it = pending_.erase(it);
            done(answer);
        }
    }

private:
    int next_ = 0;
    std::map<int, std::function<void(const std::string&)>> pending_;
};

}  // namespace

std::unique_ptr<DeviceSigner> DeviceSigner::Make() {
    return std::make_unique<WebCryptoSigner>();
}

}  // namespace orbit

#endif

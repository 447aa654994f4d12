/*
 * Computes SHA-256 of data held in memory, and writes and checks lowercase hex. `Add` gathers
 * bytes into a 64-byte block and has `Compress` mix each full one into eight chained words;
 * `Finish` pads what is left and reads the digest from those words. A state serves one message
 * only, since finishing mixes the padding in.
 */
#include "platform/net/Sha256.h"

#include <bit>
#include <cstring>

namespace orbit {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

class Sha256State {
public:
    void Add(std::string_view data) {
        for (char c : data) {
            block_[used_++] = static_cast<uint8_t>(c);
            if (used_ == 64) {
                Compress();
                used_ = 0;
            }
        }
        bits_ += static_cast<uint64_t>(data.size()) * 8;
    }

    Digest Finish() {
        const uint64_t bits = bits_;
        // There is room for this byte, as `Add` never leaves the block full.
        block_[used_++] = 0x80;
        // The last 8 bytes of the final block hold the length. A message of 55 bytes takes 56 with
        // the marker and fits one block; one of 56 takes 57, so this block is filled with zeros
        // and the length goes into another.
        if (used_ > 56) {
            std::memset(block_ + used_, 0, 64 - used_);
            Compress();
            used_ = 0;
        }
        std::memset(block_ + used_, 0, 56 - used_);
        // Highest byte first: a message of 3 bytes has 24 bits, so byte 63 is 24 and the seven
        // before it are 0.
        for (int i = 0; i < 8; ++i)
            block_[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
        Compress();
        Digest out;
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                out[static_cast<size_t>(4 * i + j)] = static_cast<uint8_t>(h_[i] >> (24 - 8 * j));
        return out;
    }

private:
    void Compress() {
        uint32_t w[64];
        // Words are read highest byte first on any machine. The casts come before the shifts
        // because a `uint8_t` would widen to a signed `int`.
        for (int i = 0; i < 16; ++i)
            w[i] = static_cast<uint32_t>(block_[4 * i]) << 24 |
                   static_cast<uint32_t>(block_[4 * i + 1]) << 16 |
                   static_cast<uint32_t>(block_[4 * i + 2]) << 8 | block_[4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 =
                std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 =
                std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6],
                 h = h_[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) +
                                ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            const uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) +
                                ((a & b) ^ (a & c) ^ (b & c));
            // The order matters: each variable takes its neighbour's old value before that one is
            // overwritten.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const uint32_t add[8] = {a, b, c, d, e, f, g, h};
        // Adding to the earlier words, not replacing them, chains the blocks; the sums wrap at
        // 2^32 as the algorithm needs.
        for (int i = 0; i < 8; ++i)
            h_[i] += add[i];
    }

    uint32_t h_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t block_[64] = {};
    // Bytes waiting in `block_`: 0 to 63 between calls.
    size_t used_ = 0;
    uint64_t bits_ = 0;
};

}  // namespace

Digest Sha256(std::string_view data) {
    Sha256State state;
    state.Add(data);
    return state.Finish();
}

std::string Hex(std::span<const uint8_t> bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * bytes.size());
    for (uint8_t b : bytes) {
        // High half first: 0xAF gives "af".
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

bool IsHex(std::string_view text, size_t length) {
    if (text.size() != length)
        return false;
    // Upper case is refused, so a value has one spelling, the one `Hex` writes.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

}  // namespace orbit

/*
 * Works out which address a request really came from when reverse proxies stand in front of the
 * server. Addresses of both families are turned into one 16-byte form, so a block is matched by
 * comparing leading bits, whatever the family. The walk over the forwarded header starts at the
 * TCP peer and goes left one entry at a time, as long as the address reached so far lies in a
 * trusted block.
 */
#include "server/TrustedProxies.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace orbit::server {

namespace {

/// `text` as an IPv6 address, IPv4 ones mapped; nothing when it is none.
std::optional<std::array<unsigned char, 16>> Address(std::string_view text) {
    const std::string s(text);
    std::array<unsigned char, 16> out{};
    in_addr v4{};
    // IPv4 becomes ::ffff:a.b.c.d: ten zero bytes, two of 0xff, then the four address bytes.
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &v4, 4);
        return out;
    }
    if (inet_pton(AF_INET6, s.c_str(), out.data()) == 1)
        return out;
    return std::nullopt;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<Cidr> Cidr::Parse(std::string_view text) {
    const size_t slash = text.find('/');
    const auto address = Address(text.substr(0, slash));
    if (!address)
        return std::nullopt;
    const bool v4 = text.substr(0, slash).find(':') == std::string_view::npos;
    int bits = v4 ? 32 : 128;
    if (slash != std::string_view::npos) {
        const std::string_view b = text.substr(slash + 1);
        const auto [end, ec] = std::from_chars(b.data(), b.data() + b.size(), bits);
        if (b.empty() || ec != std::errc() || end != b.data() + b.size() || bits < 0 ||
            bits > (v4 ? 32 : 128))
            return std::nullopt;
    }
    return Cidr{*address, v4 ? bits + 96 : bits};
}

bool Cidr::Contains(const std::array<unsigned char, 16>& address) const {
    for (int i = 0; i < bits; ++i) {
        const int mask = 0x80 >> (i % 8);
        if ((bytes[i / 8] & mask) != (address[i / 8] & mask))
            return false;
    }
    return true;
}

bool TrustedProxies::Trusted(std::string_view text) const {
    const auto address = Address(text);
    if (!address)
        return false;
    for (const Cidr& block : blocks_)
        if (block.Contains(*address))
            return true;
    return false;
}

std::string TrustedProxies::ClientOf(const std::string& peer, std::string_view forwardedFor) const {
    std::string client = peer;
    while (Trusted(client) && !forwardedFor.empty()) {
        const size_t comma = forwardedFor.rfind(',');
        const std::string_view hop =
            Trim(comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1));
        forwardedFor = comma == std::string_view::npos ? "" : forwardedFor.substr(0, comma);
        if (!Address(hop))
            break;
        client = hop;
    }
    return client;
}

}  // namespace orbit::server

#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbit::server {

/// A block of addresses, "ADDRESS/BITS" (IPv4 or IPv6); a lone address is a block of one.
struct Cidr {
    std::array<unsigned char, 16> bytes{};  ///< IPv4 as IPv4-mapped IPv6
    int bits = 0;                           ///< of `bytes`, from the first

    /// Nothing when `text` is no block.
    static std::optional<Cidr> Parse(std::string_view text);
    bool Contains(const std::array<unsigned char, 16>& address) const;
};

/// The reverse proxies whose word on the client's address is taken.
class TrustedProxies {
public:
    explicit TrustedProxies(std::vector<Cidr> blocks = {}) : blocks_(std::move(blocks)) {}

    /// The client's address: the TCP peer's, unless the peer is trusted, when the right-most
    /// address of `forwardedFor` (X-Forwarded-For, every such header joined by commas) that is
    /// not itself a trusted proxy. An entry that is no address ends the walk: what is left of it
    /// was written by whoever the last trusted hop heard from.
    std::string ClientOf(const std::string& peer, std::string_view forwardedFor) const;

private:
    bool Trusted(std::string_view address) const;

    std::vector<Cidr> blocks_;
};

}  // namespace orbit::server

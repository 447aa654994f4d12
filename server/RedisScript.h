#pragma once

#include <string>

namespace orbit::server {

/// A Lua script for Redis and its SHA-1, by which `EVALSHA` runs it without sending it again.
class RedisScript {
public:
    explicit RedisScript(const char* text);
    const std::string& Text() const { return text_; }
    const std::string& Sha() const { return sha_; }

private:
    std::string text_;
    std::string sha_;
};

}  // namespace orbit::server

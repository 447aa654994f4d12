/*
 * Hashes exactly the bytes that EVAL sends, since Redis finds a kept script by the SHA-1 of its
 * text.
 */
#include "server/RedisScript.h"

#include <openssl/sha.h>

#include "server/Crypto.h"

namespace orbit::server {

RedisScript::RedisScript(const char* text) : text_(text) {
    std::string digest(SHA_DIGEST_LENGTH, '\0');
    SHA1(reinterpret_cast<const unsigned char*>(text_.data()), text_.size(),
         reinterpret_cast<unsigned char*>(digest.data()));
    sha_ = Hex(digest);
}

}  // namespace orbit::server

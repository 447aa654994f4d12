/*
 * Reads a whole file as a secret, drops one line end, and reports an unreadable or empty file by
 * option and path.
 */
#include "server/SecretFile.h"

#include <fstream>
#include <iterator>

namespace orbit::server {

std::optional<std::string> ReadSecretFile(const std::string& option, const std::string& path,
                                          std::string& error) {
    std::ifstream file(path, std::ios::binary);
    std::string secret(std::istreambuf_iterator<char>(file), {});
    // A file that did not open also reads as an empty string, so this test must come before the
    // one for emptiness.
    if (!file.is_open() || file.bad()) {
        error = option + ": cannot read \"" + path + "\"";
        return std::nullopt;
    }
    // A secret written with an editor or echo ends its line.
    if (secret.ends_with('\n'))
        secret.pop_back();
    // Taken after the newline, so "abc\r\n" gives "abc", while "abc\n\n" keeps one newline.
    if (secret.ends_with('\r'))
        secret.pop_back();
    if (secret.empty()) {
        error = option + ": \"" + path + "\" is empty";
        return std::nullopt;
    }
    return secret;
}

}  // namespace orbit::server

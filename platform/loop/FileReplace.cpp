/*
 * Writes the new content to a neighbouring file and then renames it over the target, deleting the
 * neighbour on failure.
 */
#include "platform/loop/FileReplace.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace orbit {

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
    const std::string temporary = path + ".part";
    {
        std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes buffered bytes out so that a failed write shows in the check.
        f.flush();
        if (!f) {
            error = "cannot write \"" + temporary + "\"";
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The stream is closed by now, so a finished file is moved.
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = "cannot move it to \"" + path + "\": " + ec.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace orbit

/*
 * Appends stamped lines to one file and tracks its size in memory, so a write needs no file-system
 * query. Open takes the starting size from disk, Write adds what it printed, and once the total
 * reaches the limit the next Write calls Rotate first.
 */
#include "platform/loop/LogFile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace orbit {

LogFile::~LogFile() {
    if (file_)
        std::fclose(file_);
}

bool LogFile::Open(const std::string& path, std::string& error, size_t maxBytes) {
    if (file_)
        std::fclose(file_);
    path_ = path;
    maxBytes_ = maxBytes;
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        error = "log: cannot open \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    size_ = ec ? 0 : static_cast<size_t>(size);
    return true;
}

void LogFile::Write(std::string_view level, std::string_view text) {
    if (!file_)
        return;
    if (size_ >= maxBytes_)
        Rotate();
    // Rotate leaves `file_` null when reopening fails.
    if (!file_)
        return;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    const int n = std::fprintf(file_, "%s [%.*s] %.*s\n", stamp, static_cast<int>(level.size()),
                               level.data(), static_cast<int>(text.size()), text.data());
    std::fflush(file_);
    if (n > 0)
        size_ += static_cast<size_t>(n);
}

void LogFile::Rotate() {
    std::fclose(file_);
    std::error_code ec;
    std::filesystem::rename(path_, path_ + ".1", ec);
    // If the rename failed, the old text is still at `path_`, so appending keeps it where "w"
    // would erase it.
    file_ = std::fopen(path_.c_str(), ec ? "a" : "w");
    size_ = 0;
}

}  // namespace orbit

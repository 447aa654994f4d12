/*
 * Keeps a line-based log in a file of limited size. Open takes the file and its present length;
 * Write adds each line's length to that count and, once the count has reached the limit, has
 * Rotate move the file aside before the next line. While no file is open, Write does nothing.
 */
#include "platform/loop/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/loop/FileReplace.h"

namespace orbit {

namespace {

// Without blocking, so a FIFO in the log's place cannot hold the game; only a regular file takes
// the log. Null, with why, otherwise.
std::FILE* OpenLog(const std::string& path, bool truncate, std::string& error) {
    const auto cannot = [&](const std::string& why) -> std::FILE* {
        error = "log: \"" + path + "\" cannot take the log, playing on without a log file: " + why;
        return nullptr;
    };
    if (const std::string other = NotARegularFile(path, true); !other.empty())
        return cannot("it is " + other + ", not a regular file");
    const int fd = open(
        path.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0666);
    if (fd < 0)
        return cannot(std::strerror(errno));
    struct stat st {};
    // Asked again of the descriptor itself, since the path can come to name something else between
    // the check above and the open.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return cannot("it is not a regular file");
    }
    std::FILE* file = fdopen(fd, "a");
    if (!file) {
        // Kept before close, which may change errno.
        const int why = errno;
        close(fd);
        return cannot(std::strerror(why));
    }
    return file;
}

}  // namespace

LogFile::~LogFile() {
    if (file_)
        std::fclose(file_);
}

bool LogFile::Open(const std::string& path, std::string& error, size_t maxBytes) {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    path_ = path;
    maxBytes_ = maxBytes;
    file_ = OpenLog(path, false, error);
    if (!file_)
        return false;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Lines from earlier runs count toward the limit; an unreadable size counts as zero.
    size_ = ec ? 0 : static_cast<size_t>(size);
    return true;
}

void LogFile::Write(std::string_view level, std::string_view text) {
    if (!file_)
        return;
    if (size_ >= maxBytes_)
        Rotate();
    // Rotate leaves the pointer null when the path cannot be opened again.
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
    std::string error;
    // After a failed rename the old file is still at the path, so it is opened without truncation
    // and keeps its lines.
    file_ = OpenLog(path_, !ec, error);
    size_ = 0;
}

}  // namespace orbit

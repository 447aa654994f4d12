#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace orbit {

/// The log as a file for bug reports, kept small: when it passes `maxBytes` it becomes
/// "<path>.1" (replacing the older one) and a new file is started.
class LogFile {
public:
    static constexpr size_t kDefaultMaxBytes = 256 * 1024;

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    /// Opens `path` for appending; false, with the reason in `error`, when it cannot.
    bool Open(const std::string& path, std::string& error, size_t maxBytes = kDefaultMaxBytes);
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }
    /// Appends one line, stamped with the local time, and flushes it so a crash keeps it.
    void Write(std::string_view level, std::string_view text);

private:
    void Rotate();

    std::FILE* file_ = nullptr;
    std::string path_;
    size_t maxBytes_ = kDefaultMaxBytes;
    size_t size_ = 0;
};

}  // namespace orbit

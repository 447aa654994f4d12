/*
 * Writes each event as one text line, to standard error until OpenLogFile has set a file and to
 * that file from then on. A line is put together without a lock and written under one mutex, which
 * also guards the file handle and its path, so that lines of different threads do not mix and no
 * thread writes to a closed handle. The request id is thread-local, set beforehand with
 * SetLogRequest, and needs no lock.
 */
#include "server/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace orbit::server {

namespace {

std::mutex mutex;
std::string path;
std::FILE* file = nullptr;
thread_local std::string request;

std::string_view Name(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // For a four-digit year `n` is 19, and the milliseconds go in right behind, padded with zeros:
    // 7 ms ends the text in ".007Z".
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(millis));
    return text;
}

}  // namespace

void Log(LogLevel level, std::string_view component, std::string_view text) {
    std::string line = UtcNow();
    line.append(" ").append(Name(level)).append(" ").append(component).append(" ");
    line.append(request.empty() ? "-" : request).append(" ");
    // A line break in the text would split one event over two lines. Bytes from 0x80 up pass, so
    // UTF-8 stays whole; without the cast they would count as negative where char is signed.
    for (const char c : text)
        line.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c);
    line.push_back('\n');
    std::lock_guard lock(mutex);
    std::FILE* out = file ? file : stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

void SetLogRequest(std::string_view id) {
    request = id;
}

bool OpenLogFile(const std::string& name, std::string& error) {
    // Opened before the old file is closed, so that on failure the log goes on where it was.
    std::FILE* opened = std::fopen(name.c_str(), "a");
    if (!opened) {
        error = "cannot open the log file \"" + name + "\"";
        return false;
    }
    std::lock_guard lock(mutex);
    if (file)
        std::fclose(file);
    file = opened;
    path = name;
    return true;
}

void ReopenLogFile() {
    std::lock_guard lock(mutex);
    if (!file)
        return;
    std::FILE* opened = std::fopen(path.c_str(), "a");
    if (!opened) {
        // Written directly, since Log would lock the mutex this thread already holds.
        const std::string line = UtcNow() + " error server - cannot open the log file again\n";
        std::fwrite(line.data(), 1, line.size(), file);
        return;
    }
    std::fclose(file);
    file = opened;
}

}  // namespace orbit::server

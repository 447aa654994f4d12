#pragma once

#include <string>
#include <string_view>

namespace orbit::server {

enum class LogLevel { Info, Warning, Error };

/// One line for one event: "<UTC time> <level> <component> <request id or -> <text>", control
/// characters of the text shown as "?". Safe from any thread. Never give it a secret, a signing
/// key or a signature.
void Log(LogLevel level, std::string_view component, std::string_view text);
inline void LogLine(std::string_view component, std::string_view text) {
    Log(LogLevel::Info, component, text);
}
inline void LogWarning(std::string_view component, std::string_view text) {
    Log(LogLevel::Warning, component, text);
}
inline void LogError(std::string_view component, std::string_view text) {
    Log(LogLevel::Error, component, text);
}

/// Names the request the calling thread answers in its lines from now on; empty: none.
void SetLogRequest(std::string_view id);

/// Appends the lines to `path` from now on instead of standard error; false, and `error` says
/// why, when it cannot be opened.
bool OpenLogFile(const std::string& path, std::string& error);
/// Opens the log file again by its name (after it was rotated); safe from any thread.
void ReopenLogFile();

}  // namespace orbit::server

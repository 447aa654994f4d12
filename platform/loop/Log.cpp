/*
 * Keeps lines in memory and passes them on to the log file and standard error. Write stores the
 * line first and then filters only what the terminal shows, so Has and Count see quiet and
 * file-only lines too.
 */
#include "platform/loop/Log.h"

#include <cstdio>

#include "platform/loop/LogFile.h"

namespace orbit {

void Log::Write(LogLevel level, std::string_view text, LogEcho echo) {
    // Bound what is kept so a long soak cannot grow memory through the log.
    constexpr size_t kMaxKept = 10000;
    // At 10000 lines the oldest 5000 go in one move, so the cost of shifting the vector is paid
    // once per 5000 writes and not on every line.
    if (lines_.size() >= kMaxKept)
        lines_.erase(lines_.begin(), lines_.begin() + kMaxKept / 2);
    lines_.push_back({level, std::string(text)});
    const char* prefix = level == LogLevel::Info      ? "info"
                         : level == LogLevel::Warning ? "warning"
                                                      : "error";
    if (file_)
        file_->Write(prefix, text);
    const bool shown = terminal_ == LogTerminal::Verbose ? true
                       : terminal_ == LogTerminal::Quiet ? level != LogLevel::Info
                                                         : echo == LogEcho::Terminal;
    if (!echo_ || !shown)
        return;
    std::fprintf(stderr, "[%s] %.*s\n", prefix, static_cast<int>(text.size()), text.data());
}

bool Log::Has(LogLevel level, std::string_view text) const {
    for (const LogLine& l : lines_)
        if (l.level == level && l.text == text)
            return true;
    return false;
}

int Log::Count(LogLevel level, std::string_view fragment) const {
    int n = 0;
    for (const LogLine& l : lines_)
        if (l.level == level && l.text.find(fragment) != std::string::npos)
            ++n;
    return n;
}

}  // namespace orbit

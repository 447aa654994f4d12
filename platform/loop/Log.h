#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbit {

/// Severity of a log line.
enum class LogLevel { Info, Warning, Error };

/// Where a line goes besides the kept lines: the terminal and the log file, or the file only (lines
/// that matter in a bug report but would clutter the terminal at every run).
enum class LogEcho { Terminal, FileOnly };

/// What the log prints on the terminal (standard error, the browser's console): by default every
/// line but the file-only ones; `Quiet`, warnings and errors only (the game's own terminal);
/// `Verbose`, every line, the file-only ones too (`--verbose`).
enum class LogTerminal { Default, Quiet, Verbose };

class LogFile;

/// One line written to the log.
struct LogLine {
    LogLevel level;
    std::string text;
};

/// The game's log: lines go to standard error (and the log file, when one is set) and are kept so
/// tests can read them back.
class Log {
public:
    void Info(std::string_view text, LogEcho echo = LogEcho::Terminal) {
        Write(LogLevel::Info, text, echo);
    }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text, LogEcho echo = LogEcho::Terminal);

    /// Every line written so far, oldest first.
    const std::vector<LogLine>& Lines() const { return lines_; }
    /// True when some line at `level` equals `text` exactly.
    bool Has(LogLevel level, std::string_view text) const;
    /// Number of lines at `level` that contain `fragment`.
    int Count(LogLevel level, std::string_view fragment) const;
    void Clear() { lines_.clear(); }

    /// Lines are still kept, but not printed (tests and benchmarks keep their output clean).
    void SetEcho(bool echo) { echo_ = echo; }
    void SetTerminal(LogTerminal terminal) { terminal_ = terminal; }
    /// Every line from now on also goes to `file` (null: none); the log does not own it.
    void SetFile(LogFile* file) { file_ = file; }

private:
    std::vector<LogLine> lines_;
    bool echo_ = true;
    LogTerminal terminal_ = LogTerminal::Default;
    LogFile* file_ = nullptr;
};

}  // namespace orbit

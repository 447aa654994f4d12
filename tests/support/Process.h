#pragma once

#include <functional>
#include <string>
#include <vector>

namespace orbit::test {

/// What a finished child process left behind.
struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    /// The last non-empty line of standard output.
    std::string LastLine() const;
};

/// The value of `"key":` in a summary's JSON line, up to the next comma or brace; "" without one.
std::string Field(const std::string& json, const std::string& key);

/// Runs the game's executable with `args` and waits for it.
ProcessResult RunGameBinary(const std::vector<std::string>& args);
/// Runs it and kills it (SIGKILL) as soon as `killNow` holds, or after `seconds` at the most;
/// `exitCode` is -1 when it was killed.
ProcessResult RunGameBinaryUntil(const std::vector<std::string>& args,
                                 const std::function<bool()>& killNow, int seconds);

/// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace orbit::test

/*
 * Starts the game as a child process with its output going to files in a temporary folder, polls
 * it until it ends or must be killed, and reads the files into the result. Files, unlike pipes,
 * cannot fill up and block the child while the test only polls. The folder goes when the run
 * function returns, so the output lives on only in the ProcessResult.
 */
#include "tests/support/Process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace orbit::test {

std::string ProcessResult::LastLine() const {
    std::istringstream s(out);
    std::string line, last;
    while (std::getline(s, line))
        if (!line.empty())
            last = line;
    return last;
}

std::string Field(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos)
        return "";
    // The 3 stands for the two quotes and the colon. In {"score":42,"x":1} the key is found at 1,
    // so the value starts at 1 + 5 + 3 = 9 and ends before the comma at 11: "42". A text value
    // keeps its quotes.
    const size_t start = at + key.size() + 3;
    return json.substr(start, json.find_first_of(",}", start) - start);
}

namespace {
std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
}  // namespace

namespace {
/// Starts the game with its standard output and error going to these files. The test process has
/// threads (servers, the store's workers): between fork and exec the child may only make calls
/// that take no lock, so everything it needs is made before the fork.
pid_t StartGame(const std::vector<std::string>& args, const std::string& outPath,
                const std::string& errPath) {
    std::string binary = ORBIT_GAME_BINARY;
    // execv wants pointers to writable characters, so `argv` points into these copies, which must
    // not change once it is filled.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    argv.push_back(binary.data());
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The close-on-exec flag drops these descriptors in the game; the duplicates made by dup2 do
    // not carry it and stay open.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = (out >= 0 && err >= 0) ? fork() : -1;
    if (pid == 0) {
        if (dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(127);
        execv(binary.c_str(), argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and buffered output that
        // the child copied from the test.
        _exit(127);
    }
    if (out >= 0)
        close(out);
    if (err >= 0)
        close(err);
    return pid;
}
}  // namespace

ProcessResult RunGameBinary(const std::vector<std::string>& args) {
    return RunGameBinaryUntil(
        args, [] { return false; }, 24 * 3600);
}

ProcessResult RunGameBinaryUntil(const std::vector<std::string>& args,
                                 const std::function<bool()>& killNow, int seconds) {
    TempDir io;
    const std::string outPath = io.Path() + "/out", errPath = io.Path() + "/err";
    ProcessResult r;
    const pid_t pid = StartGame(args, outPath, errPath);
    if (pid < 0) {
        r.exitCode = -1;
        r.err = "the test could not start the game";
        return r;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // With WNOHANG the call returns 0 while the child runs; once it has ended, the same call
    // collects it and fills `status`.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (killNow() || std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            // Waits for the killed child, which leaves no zombie and puts the signal into
            // `status`, so `exitCode` becomes -1.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    return r;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbit-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    path_ = pattern;
}

TempDir::~TempDir() {
    // Tests may leave read-only files and folders behind; give them back before removing.
    namespace fs = std::filesystem;
    std::error_code ec;
    // The folder itself comes first, because the iterator does not yield its own root and could
    // not open it without permission.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& entry : fs::recursive_directory_iterator(path_, ec))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

}  // namespace orbit::test

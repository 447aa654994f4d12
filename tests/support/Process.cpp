#include "tests/support/Process.h"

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
/// Starts the game with its standard output and error going to these files.
pid_t StartGame(const std::vector<std::string>& args, const std::string& outPath,
                const std::string& errPath) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        std::string binary = ORBIT_GAME_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!std::freopen(outPath.c_str(), "w", stdout) ||
            !std::freopen(errPath.c_str(), "w", stderr))
            _exit(127);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (killNow() || std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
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
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& entry : fs::recursive_directory_iterator(path_, ec))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

}  // namespace orbit::test

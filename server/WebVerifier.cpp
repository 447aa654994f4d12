/*
 * Checks replays by running a Node module as a child process, one process per question. A question
 * goes through a common runner that spawns the child, collects both its outputs under a deadline
 * and reaps it; the single JSON line it printed is then checked for form before a value is taken
 * from it. Opening asks the module for its build id and simulation, and only a module that answers
 * yields a verifier. Each check writes the replay to a temporary file, passes its path and turns
 * the answer into a result. Failures come back as an empty optional with a text in `error`, each
 * level putting its own words before the cause.
 */
#include "server/WebVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

extern char** environ;

namespace orbit::server {

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

/// More than any answer of the module; beyond it the module is stopped.
constexpr size_t kMaxOutput = 64 << 10;
constexpr auto kBuildIdTimeLimit = std::chrono::seconds(30);

// What a child wrote to its standard output and to its error output.
struct Ran {
    std::string out;
    std::string err;
};

// Owns both ends of a pipe; -1 marks an end that is closed or was never opened. Close-on-exec
// keeps the ends out of children other threads may spawn meanwhile: a write end held there would
// delay the end of file the reader waits for.
class Pipe {
public:
    Pipe() {
        if (pipe2(fd_, O_CLOEXEC) != 0)
            fd_[0] = fd_[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool Valid() const { return fd_[0] >= 0; }
    int Read() const { return fd_[0]; }
    int Write() const { return fd_[1]; }
    void CloseRead() { Close(fd_[0]); }
    void CloseWrite() { Close(fd_[1]); }

private:
    // Resets the caller's descriptor, so that the destructor does not close the number again after
    // it may have been given to another file.
    static void Close(int& fd) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    int fd_[2];
};

/// The last line the module wrote to its error output, to say why it failed; Node's own
/// "Node.js vN" after an uncaught error says nothing.
std::string LastLine(std::string text) {
    // Searched from the end, so only the last such line and what follows it are cut.
    if (const size_t version = text.rfind("\nNode.js v"); version != std::string::npos)
        text.resize(version);
    const size_t end = text.find_last_not_of("\n");
    if (end == std::string::npos)
        return "";
    const size_t start = text.rfind('\n', end);
    // "a\nb\n" gives ": b". With no newline before the line, `start` is npos, the largest size_t,
    // and `end - start` wraps round to `end + 1`, the line's full length.
    return ": " + text.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

/// Runs `argv` (the program looked up on PATH unless it holds a '/'), no shell, standard input
/// from /dev/null, none of the server's other files open; its output once it exits with 0 within
/// `limit`, else nothing and `error` says why.
std::optional<Ran> Run(const std::vector<std::string>& argv, Clock::duration limit,
                       std::string& error) {
    // `error` must come in empty: the loop below and the kill after it take any text in it as a
    // failure of this run.
    Pipe out, err;
    if (!out.Valid() || !err.Valid()) {
        error = "cannot make a pipe for Node";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions are carried out in the order added: the pipes must be on 1 and 2 before
    // everything from 3 up is closed. The duplicates do not inherit close-on-exec, so they stay
    // open in Node.
    posix_spawn_file_actions_adddup2(&actions, out.Write(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.Write(), 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The server's threads hold SIGINT and SIGTERM for its main thread; Node takes them itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // exec needs the list ended by a null pointer. The others point into `argv`'s strings, which
    // stay alive and unchanged through the spawn.
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child has its own copies now. Were these kept open, the reads below would never see the
    // end of file, even after Node exits.
    out.CloseWrite();
    err.CloseWrite();
    // posix_spawnp returns the error number itself instead of setting errno.
    if (spawned != 0) {
        error = "cannot run " + argv[0] + ": " + std::strerror(spawned);
        return std::nullopt;
    }
    Ran ran;
    const Clock::time_point until = Clock::now() + limit;
    pollfd fds[2] = {{out.Read(), POLLIN, 0}, {err.Read(), POLLIN, 0}};
    std::string* into[2] = {&ran.out, &ran.err};
    int open = 2;
    while (open > 0 && error.empty()) {
        // Reckoned anew on each pass against one fixed end, so a child that keeps writing gains no
        // time. Less than a whole millisecond left rounds down to 0 and counts as run out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) {
            error = "it ran out of time";
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            error = std::string("cannot wait for it: ") + std::strerror(errno);
            break;
        }
        // Both pipes are read as they fill; draining one to its end first could leave the child
        // blocked on the other, full one.
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Poll skips a negative descriptor and clears its `revents`. Only this entry is
                // changed; the pipe object still owns the descriptor and closes it.
                fds[i].fd = -1;
                --open;
                continue;
            }
            into[i]->append(buffer, static_cast<size_t>(n));
            // Of the error output, the end says why; an answer this long is out of form.
            if (into[i] == &ran.err && ran.err.size() > kMaxOutput)
                ran.err.erase(0, ran.err.size() - kMaxOutput);
            else if (ran.out.size() > kMaxOutput)
                error = "it wrote more than " + std::to_string(kMaxOutput) + " bytes";
        }
    }
    // Killed before the wait, which has no time limit of its own. The child is reaped on failure
    // as well, so no zombie is left.
    if (!error.empty())
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!error.empty())
        return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = (WIFEXITED(status) ? "it exited with " + std::to_string(WEXITSTATUS(status))
                                   : std::string("it was stopped by a signal")) +
                LastLine(ran.err);
        return std::nullopt;
    }
    return ran;
}

/// The one JSON object the module prints, on one line, with exactly `keys`; else nothing.
std::optional<json> Answer(const std::string& out, size_t keys) {
    // The first newline must also be the last character, so anything printed before or after the
    // object makes the answer invalid.
    if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1)
        return std::nullopt;
    // With exceptions turned off, a parse error gives a discarded value, tested next.
    json answer = json::parse(out, nullptr, false);
    if (answer.is_discarded() || !answer.is_object() || answer.size() != keys)
        return std::nullopt;
    return answer;
}

// Exactly 16 lowercase hex digits: they always fit in 64 bits, so the later conversion cannot
// throw. The casts matter because the ctype functions are undefined for negative chars.
bool IsHash(const json& value) {
    if (!value.is_string() || value.get_ref<const std::string&>().size() != 16)
        return false;
    for (const char c : value.get_ref<const std::string&>())
        if (!std::isxdigit(static_cast<unsigned char>(c)) ||
            std::isupper(static_cast<unsigned char>(c)))
            return false;
    return true;
}

/// A temporary file holding the replay, for the module to read; removed with it.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        std::error_code ec;
        std::string pattern =
            (std::filesystem::temp_directory_path(ec) / "orbit-replay-XXXXXX").string();
        // Replaces the X's in `pattern` in place with a unique name and creates the file, so
        // checks running at the same time do not share one.
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            return;
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
        close(fd);
        path_ = pattern;
        // A replay cut short, by a full disk for instance, must not be verified as if it were
        // whole: the file is removed and the path left empty.
        if (written != bytes.size()) {
            unlink(path_.c_str());
            path_.clear();
        }
    }
    ~TempFile() {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    /// Empty when it could not be written.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

WebVerifier::WebVerifier(std::string node, std::string module, std::string build,
                         std::string simulation)
    : node_(std::move(node)),
      module_(std::move(module)),
      build_(std::move(build)),
      simulation_(std::move(simulation)) {}

std::optional<WebVerifier> WebVerifier::Open(const std::string& node, const std::string& module,
                                             std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(module, ec)) {
        error = "the web verifier " + module + " is not there";
        return std::nullopt;
    }
    const std::optional<Ran> ran = Run({node, module, "--build-id"}, kBuildIdTimeLimit, error);
    if (!ran) {
        error = "the web verifier " + module + " did not run: " + error;
        return std::nullopt;
    }
    const std::optional<json> answer = Answer(ran->out, 2);
    // False as well when there was no valid answer at all, so the test below covers every way the
    // module can fail to tell.
    const auto told = [&answer](const char* key) {
        return answer && answer->contains(key) && (*answer)[key].is_string() &&
               !(*answer)[key].get_ref<const std::string&>().empty();
    };
    if (!told("build") || !told("simulation")) {
        error = "the web verifier " + module + " did not tell its build id and simulation";
        return std::nullopt;
    }
    return WebVerifier(node, module, (*answer)["build"], (*answer)["simulation"]);
}

std::optional<ReplayCheck> WebVerifier::Check(const std::string& bytes, std::string& error) const {
    // Lives until the return, hence past the child's end: the module can read the file for as long
    // as it runs.
    const TempFile file(bytes);
    if (file.Path().empty()) {
        error = "cannot write a temporary file for the web verifier";
        return std::nullopt;
    }
    const std::optional<Ran> ran = Run({node_, module_, file.Path()}, kTimeLimit, error);
    if (!ran) {
        error = "the web verifier failed: " + error;
        return std::nullopt;
    }
    const std::optional<json> a = Answer(ran->out, 5);
    // Presence and type are tested before each value is read, since the conversions below would
    // throw on a wrong type. Exactly five keys are allowed and these five are required, so there
    // can be no other. `frames` must also fit in an int.
    if (!a || !a->contains("verified") || !(*a)["verified"].is_boolean() ||
        !a->contains("best_score") || !(*a)["best_score"].is_number_integer() ||
        !a->contains("final_hash") || !IsHash((*a)["final_hash"]) || !a->contains("frames") ||
        !(*a)["frames"].is_number_unsigned() ||
        (*a)["frames"].get<uint64_t>() > std::numeric_limits<int>::max() || !a->contains("error") ||
        !(*a)["error"].is_string()) {
        error = "the web verifier answered out of form";
        return std::nullopt;
    }
    ReplayCheck check;
    check.verified = (*a)["verified"];
    check.bestScore = (*a)["best_score"];
    // Read in base 16: "00000000000000ff" becomes 255.
    check.finalHash = std::stoull((*a)["final_hash"].get<std::string>(), nullptr, 16);
    check.frames = (*a)["frames"];
    check.error = (*a)["error"];
    return check;
}

}  // namespace orbit::server

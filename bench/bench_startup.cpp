// Start-up: the whole `orbit-rush --headless --frames 1` process (the executable beside this
// benchmark) against `orbit-rush --version`, which only loads the program and its libraries, in
// one run. Prints the median wall time of each, their ratio, and the median of the summary's own
// "startup_ms" (from the start of the run to the end of its first frame).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 15;

/// Runs the program with `args` (no shell between), its output read to the end; returns the wall
/// seconds, and the last line of its standard output in `lastLine`.
double Run(const std::string& program, std::vector<std::string> args, std::string& lastLine) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    posix_spawn_file_actions_t actions;
    if (pipe(pipeFds) != 0 || posix_spawn_file_actions_init(&actions) != 0) {
        std::perror("bench_startup");
        std::exit(1);
    }
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "bench_startup: cannot start %s\n", program.c_str());
        std::exit(1);
    }
    close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(pipeFds[0]);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_startup: %s failed\n", program.c_str());
        std::exit(1);
    }
    const size_t end = output.find_last_not_of('\n');
    const size_t begin = end == std::string::npos ? 0 : output.rfind('\n', end);
    lastLine = output.substr(begin == std::string::npos ? 0 : begin + 1);
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// The number after `"startup_ms":` in a summary line.
double StartupMs(const std::string& summary) {
    const std::string key = "\"startup_ms\":";
    const size_t at = summary.find(key);
    if (at == std::string::npos) {
        std::fprintf(stderr, "bench_startup: no startup_ms in the summary\n");
        std::exit(1);
    }
    return std::strtod(summary.c_str() + at + key.size(), nullptr);
}

}  // namespace

int main() {
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orbit-rush").string();
    std::vector<double> runMs, loadMs, startupMs;
    std::string last;
    for (int i = 0; i < kRuns; ++i) {
        loadMs.push_back(Run(program, {"--version"}, last) * 1e3);
        runMs.push_back(Run(program, {"--headless", "--frames", "1"}, last) * 1e3);
        startupMs.push_back(StartupMs(last));
    }
    const double run = Median(runMs), load = Median(loadMs), startup = Median(startupMs);
    std::printf("--headless --frames 1: %.1f ms for the whole process (median of %d)\n", run,
                kRuns);
    std::printf("--version:             %.1f ms (loading the program alone)\n", load);
    std::printf("ratio:                 %.2f\n", run / load);
    std::printf("startup_ms:            %.1f (median)\n", startup);
    std::printf(
        "{\"runs\":%d,\"process_ms\":%.2f,\"load_ms\":%.2f,\"ratio\":%.3f,\"startup_ms\":%.2f}\n",
        kRuns, run, load, run / load, startup);
    return 0;
}

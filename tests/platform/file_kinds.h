#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace orbit::test {

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// What stands at `path`, by its file type, without following a link.
inline mode_t TypeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & S_IFMT;
}

/// Something other than a regular file, as the game names it, and how to make one at a path.
struct FileKind {
    const char* what;
    std::function<bool(const std::string& path)> make;
};

/// A FIFO, a link to `target`, a folder and a device. The device is a null device of the test's
/// own, which only a test with the right to make devices can make.
inline std::vector<FileKind> NotRegularFiles(const std::string& target) {
    return {
        {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
        {"a symbolic link",
         [target](const std::string& p) { return symlink(target.c_str(), p.c_str()) == 0; }},
        {"a folder", [](const std::string& p) { return std::filesystem::create_directory(p); }},
        {"a device",
         [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
    };
}

}  // namespace orbit::test

/*
 * Replaces a file as a whole by writing a neighbour, syncing it and renaming it over the target.
 * `ReplaceFile` first refuses anything but a regular file, and each step must succeed before the
 * next one starts. Failures travel through `errno`, so the helpers keep it intact until the
 * message is built.
 */
#include "platform/loop/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orbit {

namespace {

// A suffix keeps the temporary file in the target's folder, as a rename cannot cross file systems.
constexpr const char* kPartSuffix = ".part";

bool WriteAll(int fd, std::string_view bytes) {
    // A write may take only part: of 10 bytes it may accept 6, and the next round sends the other
    // 4.
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of nothing sets no error, so one is supplied for the caller's message.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A rename is durable once the folder that holds the name is.
bool SyncFolderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    // Saved because `close` may overwrite it.
    const int syncError = errno;
    close(fd);
    errno = syncError;
    return synced;
}

}  // namespace

std::string NotARegularFile(const std::string& path, bool followLinks) {
    struct stat st {};
    // A failed lookup, whatever its cause, counts as nothing being there.
    if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0 ||
        S_ISREG(st.st_mode))
        return "";
    return S_ISDIR(st.st_mode)    ? "a folder"
           : S_ISFIFO(st.st_mode) ? "a FIFO"
           : S_ISLNK(st.st_mode)  ? "a symbolic link"
           : S_ISSOCK(st.st_mode) ? "a socket"
                                  : "a device";
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& error) {
    // Links are not followed: the rename would replace the link itself, not its target.
    if (const std::string other = NotARegularFile(path, false); !other.empty()) {
        error = "\"" + path + "\" is refused: it is " + other + ", not a regular file";
        return false;
    }
    const std::string temporary = path + kPartSuffix;
    // Never through a link, and never waiting on a FIFO left in its place.
    const int fd = open(temporary.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write \"" + temporary + "\": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Checks the opened file, not its name, which could point elsewhere by now.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "cannot write \"" + temporary + "\": something other than a file is in its place";
        return false;
    }
    // The chain stops at the first failure, so `errno` belongs to that step.
    int failed = WriteAll(fd, bytes) && fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && failed == 0)
        failed = errno;
    if (failed != 0) {
        error = "cannot write \"" + temporary + "\": " + std::strerror(failed);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot move it to \"" + path + "\": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    // The new file is already in place here, so false means only that it may not outlast a power
    // cut.
    if (!SyncFolderOf(path)) {
        error =
            "cannot make \"" + path + "\" last: its folder does not sync: " + std::strerror(errno);
        return false;
    }
    return true;
}

void RemoveLeftoverPart(const std::string& path) {
    const std::string temporary = path + kPartSuffix;
    struct stat st {};
    // `lstat` leaves a link of that name alone.
    if (lstat(temporary.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        unlink(temporary.c_str());
}

}  // namespace orbit

#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <fstream>
#include <string>

namespace orbit::test {

/// A small tmpfs mounted for one test, unmounted after it; `Mounted()` is false where the machine
/// does not allow mounting.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& dir) : dir_(dir) {
        mounted_ = mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=200k") == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    /// Fills the disk with a file until `free` bytes are left.
    void LeaveFree(size_t free) const {
        struct statvfs disk {};
        ASSERT_EQ(statvfs(dir_.c_str(), &disk), 0);
        const size_t now = static_cast<size_t>(disk.f_bavail) * disk.f_frsize;
        ASSERT_GT(now, free);
        std::ofstream(dir_ + "/filler", std::ios::binary) << std::string(now - free, 'x');
    }
    void MakeReadOnly() const {
        ASSERT_EQ(mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=200k"), 0);
    }

private:
    std::string dir_;
    bool mounted_ = false;
};

}  // namespace orbit::test

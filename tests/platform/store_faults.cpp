/*
 * Puts a layer between SQLite and the machine's file system that can fail writes or kill the
 * process on demand. The constructor registers a copy of the default VFS whose open call wraps
 * each real file in a FaultyFile. SQLite then calls the wrapper's method table, which forwards to
 * the real file; only writes, truncations and syncs consult the fault settings. Connections must
 * be closed before the FaultyDisk is destroyed, because their files still reach it through a
 * shared pointer.
 */
#include "tests/platform/store_faults.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cassert>
#include <cstring>

namespace orbit::test {

namespace {
// File methods receive only the file, so they find the fault settings through this pointer. It is
// null while no FaultyDisk lives.
FaultyDisk* disk = nullptr;
}  // namespace

/// A file of the real file system behind one that may fail. The real file's state follows it.
struct FaultyFile {
    // Must stay the first member: SQLite hands back a pointer to it, and Of casts that to the
    // whole FaultyFile.
    sqlite3_file base;
    bool journal;
    // The real file's state begins right behind this object, in the extra bytes that szOsFile asks
    // SQLite to allocate.
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    static FaultyFile* Of(sqlite3_file* f) { return reinterpret_cast<FaultyFile*>(f); }
    static sqlite3_file* RealOf(sqlite3_file* f) { return Of(f)->Real(); }

    static int Close(sqlite3_file* f) { return RealOf(f)->pMethods->xClose(RealOf(f)); }
    static int Read(sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
        return RealOf(f)->pMethods->xRead(RealOf(f), buf, n, at);
    }
    static int Write(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
        // A failing write returns before the real file is touched, so nothing of it reaches the
        // disk.
        if (const int code = disk->failWrites_.load())
            return code;
        return RealOf(f)->pMethods->xWrite(RealOf(f), buf, n, at);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
        if (const int code = disk->failWrites_.load())
            return code;
        return RealOf(f)->pMethods->xTruncate(RealOf(f), size);
    }
    static int Sync(sqlite3_file* f, int flags) {
        const int rc = RealOf(f)->pMethods->xSync(RealOf(f), flags);
        // The real sync has finished by now, so the journal is on disk when the process dies. Zero
        // means disarmed, and syncs of other files do not count: with n = 2, the second journal
        // sync from then on kills.
        if (Of(f)->journal && disk->killAfterSyncs_.load() > 0 && --disk->killAfterSyncs_ == 0)
            kill(getpid(), SIGKILL);
        return rc;
    }
    static int FileSize(sqlite3_file* f, sqlite3_int64* size) {
        return RealOf(f)->pMethods->xFileSize(RealOf(f), size);
    }
    static int Lock(sqlite3_file* f, int level) {
        return RealOf(f)->pMethods->xLock(RealOf(f), level);
    }
    static int Unlock(sqlite3_file* f, int level) {
        return RealOf(f)->pMethods->xUnlock(RealOf(f), level);
    }
    static int CheckReservedLock(sqlite3_file* f, int* out) {
        return RealOf(f)->pMethods->xCheckReservedLock(RealOf(f), out);
    }
    static int FileControl(sqlite3_file* f, int op, void* arg) {
        return RealOf(f)->pMethods->xFileControl(RealOf(f), op, arg);
    }
    static int SectorSize(sqlite3_file* f) { return RealOf(f)->pMethods->xSectorSize(RealOf(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return RealOf(f)->pMethods->xDeviceCharacteristics(RealOf(f));
    }
    static int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return RealOf(f)->pMethods->xShmMap(RealOf(f), region, size, extend, out);
    }
    static int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
        return RealOf(f)->pMethods->xShmLock(RealOf(f), offset, n, flags);
    }
    static void ShmBarrier(sqlite3_file* f) { RealOf(f)->pMethods->xShmBarrier(RealOf(f)); }
    static int ShmUnmap(sqlite3_file* f, int deleteFlag) {
        return RealOf(f)->pMethods->xShmUnmap(RealOf(f), deleteFlag);
    }

    // Version 2: no memory-mapped reads, which would bypass the faults.
    static constexpr sqlite3_io_methods kMethods = {2,
                                                    &Close,
                                                    &Read,
                                                    &Write,
                                                    &Truncate,
                                                    &Sync,
                                                    &FileSize,
                                                    &Lock,
                                                    &Unlock,
                                                    &CheckReservedLock,
                                                    &FileControl,
                                                    &SectorSize,
                                                    &DeviceCharacteristics,
                                                    &ShmMap,
                                                    &ShmLock,
                                                    &ShmBarrier,
                                                    &ShmUnmap,
                                                    nullptr,
                                                    nullptr};

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
        sqlite3_vfs* real = static_cast<FaultyDisk*>(vfs->pAppData)->real_;
        FaultyFile* file = Of(f);
        // SQLite calls xClose whenever pMethods is set, even after a failed open, so it stays null
        // until there is a real file to close.
        file->base.pMethods = nullptr;
        // Covers both journal kinds, the write-ahead log and the rollback journal, so the kill
        // works in either mode.
        file->journal = (flags & (SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
        // The real VFS is passed here and not the copy, whose pAppData points to the FaultyDisk.
        const int rc = real->xOpen(real, name, file->Real(), flags, outFlags);
        // Depends on the real file's methods and not on rc: a failed open that still set them
        // needs its close forwarded.
        if (file->Real()->pMethods != nullptr)
            file->base.pMethods = &kMethods;
        return rc;
    }
};

// Copying the whole structure keeps the real functions for everything but opening, such as
// deleting files or telling the time.
FaultyDisk::FaultyDisk() : real_(sqlite3_vfs_find(nullptr)), vfs_(new sqlite3_vfs(*real_)) {
    assert(disk == nullptr && "one faulty disk at a time");
    disk = this;
    vfs_->zName = "faulty";
    // Room for the wrapper and for the real file's state behind it.
    vfs_->szOsFile = static_cast<int>(sizeof(FaultyFile)) + real_->szOsFile;
    vfs_->pAppData = this;
    vfs_->xOpen = &FaultyFile::Open;
    // The 1 makes this VFS the default, so code that opens a database without naming a VFS gets
    // the faults.
    sqlite3_vfs_register(vfs_, 1);
}

FaultyDisk::~FaultyDisk() {
    sqlite3_vfs_unregister(vfs_);
    // Makes the real VFS the default again before the copy is freed.
    sqlite3_vfs_register(real_, 1);
    delete vfs_;
    disk = nullptr;
}

}  // namespace orbit::test

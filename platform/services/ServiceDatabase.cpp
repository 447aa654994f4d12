/*
 * Opens a service's tables, runs its writes and logs SQLite's errors. The caller owns the returned
 * connection and must close it; on failure it is already closed here.
 */
#include "platform/services/ServiceDatabase.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/loop/Log.h"

namespace orbit {

namespace {
constexpr int kBusyTimeoutMs = 2000;
}

sqlite3* OpenServiceTables(const std::string& path, const char* createSql, std::string_view what,
                           Log& log) {
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened == SQLITE_OK)
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (opened != SQLITE_OK ||
        sqlite3_exec(db, createSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Logged before closing, because the error text belongs to the connection. SQLite usually
        // hands back a handle even when opening fails, so it is closed in that case too.
        LogDatabaseError(log, db, "cannot " + std::string(what) + " in \"" + path + "\"");
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool Write(SqliteStatement& statement) {
    // Only a finished statement counts, so one that returns a row yields false.
    if (sqlite3_step(statement.handle) != SQLITE_DONE)
        return false;
#ifdef __EMSCRIPTEN__
    emscripten_run_script("if (Module.orbitPersist) Module.orbitPersist();");
#endif
    return true;
}

void LogDatabaseError(Log& log, sqlite3* db, std::string_view what) {
    std::string line = "services: ";
    line += what;
    if (db) {
        line += ": ";
        line += sqlite3_errmsg(db);
    }
    log.Error(line);
}

}  // namespace orbit

#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace orbit {

class Log;

/// A service's own tables in the saved game's SQLite file (beside the key–value store's).

/// Opens `path` and creates the tables with `createSql`; null when that fails (logged as
/// "services: cannot <what> ...").
sqlite3* OpenServiceTables(const std::string& path, const char* createSql, std::string_view what,
                           Log& log);

/// Logs "services: <what>: <SQLite's reason>" as an error.
void LogDatabaseError(Log& log, sqlite3* db, std::string_view what);

struct SqliteStatement;

/// Runs a statement that writes; once it has, the browser copies the file to its persistent
/// storage, as the key–value store's writes do. False when it did not write.
bool Write(SqliteStatement& statement);

/// A prepared statement that finalises itself.
struct SqliteStatement {
    SqliteStatement(sqlite3* db, const char* sql) {
        sqlite3_prepare_v2(db, sql, -1, &handle, nullptr);
    }
    ~SqliteStatement() { sqlite3_finalize(handle); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    void Bind(int index, std::string_view text) {
        sqlite3_bind_text(handle, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    /// The text in `column` of the current row ("" for NULL).
    std::string Text(int column) const {
        const unsigned char* text = sqlite3_column_text(handle, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_stmt* handle = nullptr;
};

}  // namespace orbit

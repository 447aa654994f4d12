#include "server/Storage.h"

#include "server/SqliteStorage.h"

namespace orbit::server {

std::unique_ptr<Storage> OpenStorage(const std::string& db, const std::string& redis) {
    if (!redis.empty())
        throw StorageError("this build keeps its storage in SQLite only");
    return std::make_unique<SqliteStorage>(db);
}

}  // namespace orbit::server

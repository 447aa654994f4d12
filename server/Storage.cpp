/*
 * Picks the storage behind the common interface, a Redis address winning over the SQLite file, and
 * counts each storage error as it is constructed.
 */
#include "server/Storage.h"

#include "server/Metrics.h"
#include "server/RedisStorage.h"
#include "server/SqliteStorage.h"

namespace orbit::server {

StorageError::StorageError(const std::string& what) : std::runtime_error(what) {
    Metrics::Get().StorageFailed();
}

std::unique_ptr<Storage> OpenStorage(const StorageTarget& target) {
    if (!target.redis.empty())
        return std::make_unique<RedisStorage>(target);
    return std::make_unique<SqliteStorage>(target.db);
}

}  // namespace orbit::server

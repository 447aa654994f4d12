/*
 * Picks the storage backend from the options: a non-empty `redis` wins, and `db` is then ignored.
 */
#include "server/Storage.h"

#include "server/RedisStorage.h"
#include "server/SqliteStorage.h"

namespace orbit::server {

std::unique_ptr<Storage> OpenStorage(const std::string& db, const std::string& redis) {
    if (!redis.empty())
        return std::make_unique<RedisStorage>(redis);
    return std::make_unique<SqliteStorage>(db);
}

}  // namespace orbit::server

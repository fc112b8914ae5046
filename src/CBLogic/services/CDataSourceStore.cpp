#include "CDataSourceStore.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
std::shared_ptr<CDataSourceStore> g_store;

}  // namespace

void CDataSourceStore::setShared(std::shared_ptr<CDataSourceStore> store) {
    std::shared_ptr<CDataSourceStore> old;  // released outside the lock
    std::lock_guard lock(g_mutex);
    old = std::exchange(g_store, std::move(store));
}

std::shared_ptr<CDataSourceStore> CDataSourceStore::shared() {
    std::lock_guard lock(g_mutex);
    return g_store;
}

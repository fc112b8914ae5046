#include "CCommonIndexTables.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
std::shared_ptr<CCommonIndexTables> g_tables;

}  // namespace

void CCommonIndexTables::setShared(std::shared_ptr<CCommonIndexTables> tables) {
    std::shared_ptr<CCommonIndexTables> old;  // released outside the lock
    std::lock_guard lock(g_mutex);
    old = std::exchange(g_tables, std::move(tables));
}

std::shared_ptr<CCommonIndexTables> CCommonIndexTables::shared() {
    std::lock_guard lock(g_mutex);
    return g_tables;
}

/*
 * Keeps the process-wide store in one SharedSlot: setShared fills or replaces it, and shared reads
 * it back.
 */
#include "CDataSourceStore.h"

#include "SharedSlot.h"

namespace {

SharedSlot<CDataSourceStore> g_dataSourceStoreSlot;

}  // namespace

void CDataSourceStore::setShared(std::shared_ptr<CDataSourceStore> store) {
    g_dataSourceStoreSlot.set(std::move(store));
}

std::shared_ptr<CDataSourceStore> CDataSourceStore::shared() {
    return g_dataSourceStoreSlot.get();
}

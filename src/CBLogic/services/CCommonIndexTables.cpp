/*
 * Holds the process-wide CCommonIndexTables slot: setShared stores the instance and shared returns
 * it, which is empty until something is set.
 */
#include "CCommonIndexTables.h"

#include "SharedSlot.h"

namespace {

SharedSlot<CCommonIndexTables> g_commonIndexSlot;

}  // namespace

void CCommonIndexTables::setShared(std::shared_ptr<CCommonIndexTables> tables) {
    g_commonIndexSlot.set(std::move(tables));
}

std::shared_ptr<CCommonIndexTables> CCommonIndexTables::shared() {
    return g_commonIndexSlot.get();
}

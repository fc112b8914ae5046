#include "CEntDSDataExpand.h"

#include <mutex>

namespace {

std::mutex& entDSDataExpandMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<CEntDSDataExpand>& entDSDataExpandSlot() {
    static std::shared_ptr<CEntDSDataExpand> expander;
    return expander;
}

}  // namespace

std::shared_ptr<CEntDSDataExpand> CEntDSDataExpand::GetEntDataExpand() {
    std::lock_guard lock(entDSDataExpandMutex());
    return entDSDataExpandSlot();
}

void CEntDSDataExpand::setEntDataExpand(std::shared_ptr<CEntDSDataExpand> expander) {
    std::lock_guard lock(entDSDataExpandMutex());
    entDSDataExpandSlot() = std::move(expander);
}

void CEntDSDataExpand::EnumDownloadingIndexForEnterpriseDataSourceUpdate(
    const DownloadVisitor& /*visitor*/) {}

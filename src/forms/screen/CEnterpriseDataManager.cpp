/*
 * Terminates the held updater when the holder is destroyed or is handed a different updater;
 * handing it the same updater keeps it running.
 */
#include "CEnterpriseDataManager.h"

CEnterpriseDataManager::CEnterpriseDataManager() = default;

CEnterpriseDataManager::~CEnterpriseDataManager() {
    if (m_mangerService) m_mangerService->terminateService();
}

void CEnterpriseDataManager::setMangerService(std::shared_ptr<CManagerService> service) {
    if (m_mangerService && m_mangerService != service) m_mangerService->terminateService();
    m_mangerService = std::move(service);
}

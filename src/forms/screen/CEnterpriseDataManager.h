#pragma once
// A holder of an offline data-file updater for a screen: its mode and the updater, which is
// terminated when the holder goes.

#include <cstdint>
#include <memory>

#include "CManagerService.h"

class CEnterpriseDataManager : public CManagerServiceDelegate {
public:
    CEnterpriseDataManager();
    ~CEnterpriseDataManager() override;
    CEnterpriseDataManager(const CEnterpriseDataManager&) = delete;
    CEnterpriseDataManager& operator=(const CEnterpriseDataManager&) = delete;

    int32_t model() const { return m_model; }
    void setModel(int32_t model) { m_model = model; }
    const std::shared_ptr<CManagerService>& mangerService() const { return m_mangerService; }
    void setMangerService(std::shared_ptr<CManagerService> service);

private:
    int32_t m_model = 0;
    std::shared_ptr<CManagerService> m_mangerService;
};

#pragma once
// The local data-source store as the session services see it (CDataSourceStore), over
// CDataSourceHelper. install() fills the services' slot; the application calls it at
// start-up.

#include "CDataSourceStore.h"

class CDataSourceStoreService : public CDataSourceStore {
public:
    static void install();

    std::unique_ptr<Table> tableOf(int32_t enterprisenumber, const std::string& table,
                                   const std::string& dsid) override;
    std::string masterPath(int32_t enterprisenumber) override;
    int32_t SelectMasterTable(const std::string& path,
                              std::shared_ptr<CDataSourceMessageOutputObj>* output) override;
    int32_t ModifyMasterTable(const std::string& path, const std::string& dsid,
                              const std::vector<std::string>& values) override;
};

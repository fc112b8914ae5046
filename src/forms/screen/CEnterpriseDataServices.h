#pragma once
// The form layer's data-source store, its package expander and the offline data-file updater
// as the session services reach them (CFormDataServices). install() fills the services' slot;
// the application calls it at start-up, and hands expanders() to the transfer services so
// that the data-source expander is registered with the download manager at login.

#include "CDownloadManagerExpandDataPackage.h"
#include "CNeighbourServices.h"

class CEnterpriseDataServices : public CFormDataServices {
public:
    static void install();
    // The data-source expander while one exists (from login to logout).
    static CExpandDataPackageList expanders();

    void InitDataSourceHelperDSHandler(int32_t enterprisenumber, int32_t type) override;
    void releaseDataSourceHandler() override;
    void DestoryDataSource(int32_t enterprisenumber) override;
    void InitEntDataExpand() override;
    void releaseEntDataExpand() override;
    std::vector<std::string> ExistSameDownloadTasksForEnterpriseDataSourceUpdate(
        const CDataFileList& files) override;
    std::vector<std::string> ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(
        int32_t enterprisenumber, const CDataFileList& files) override;
    int32_t AutoUpdateDownloadOfflineDataSourceFile() override;
    int32_t CheckEnterpriseLocalDSUpdate(int32_t enterprisenumber, CDataFileList* datafile,
                                         std::shared_ptr<CDataSourceMessageOutputObj>* output,
                                         std::shared_ptr<NSError>* protocolerror) override;
    int32_t GetEnterpriseLocalDSFilePath(int32_t enterprisenumber,
                                         const std::shared_ptr<CDataFileObj>& datafile,
                                         std::shared_ptr<NSError>* protocolerror) override;
    int32_t AddEnterpriseOfflineDataFileDownloadIndex(int32_t enterprisenumber,
                                                      const CDataFileList& datafile) override;
};

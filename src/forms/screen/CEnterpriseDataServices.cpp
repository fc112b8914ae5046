/*
 * Implements the form data services by forwarding each call. Data-source store calls go to
 * CDataSourceHelper and expander calls go to CEntDSDataExpand. Updater calls go to a
 * CEnterpriseDataUpdate created for that one call, so no updater object outlives a call.
 */
#include "CEnterpriseDataServices.h"

#include "CDataSourceHelper.h"
#include "CEntDSDataExpand.h"
#include "CEnterpriseDataUpdate.h"

void CEnterpriseDataServices::install() {
    // Replaces whatever instance the services slot held before.
    CFormDataServices::setShared(std::make_shared<CEnterpriseDataServices>());
}

CExpandDataPackageList CEnterpriseDataServices::expanders() {
    CExpandDataPackageList list;
    // Empty before InitEntDataExpand and after releaseEntDataExpand, so a registration made then
    // adds no expander.
    if (auto expander = CEntDSDataExpand::GetEntDataExpand()) list.push_back(expander);
    return list;
}

void CEnterpriseDataServices::InitDataSourceHelperDSHandler(int32_t enterprisenumber,
                                                            int32_t type) {
    CDataSourceHelper::InitDataSourceHelperDSHandler(enterprisenumber, type);
}

void CEnterpriseDataServices::releaseDataSourceHandler() {
    CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
}

void CEnterpriseDataServices::DestoryDataSource(int32_t enterprisenumber) {
    CDataSourceHelper::DestoryDataSource(enterprisenumber);
}

void CEnterpriseDataServices::InitEntDataExpand() {
    CEntDSDataExpand::InitEntDataExpand();
}

void CEnterpriseDataServices::releaseEntDataExpand() {
    CEntDSDataExpand::ReleaseEntDataExpand();
}

std::vector<std::string>
CEnterpriseDataServices::ExistSameDownloadTasksForEnterpriseDataSourceUpdate(
    const CDataFileList& files) {
    // The expander's none and an empty answer both reach the caller as an empty list.
    return CEntDSDataExpand::ExistSameDownloadTasksForEnterpriseDataSourceUpdate(files).value_or(
        std::vector<std::string>{});
}

std::vector<std::string>
CEnterpriseDataServices::ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(
    int32_t enterprisenumber, const CDataFileList& files) {
    // Waits for the download manager's answer, so never call it on the thread that delivers that
    // answer.
    return CEntDSDataExpand::ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(enterprisenumber,
                                                                                   files);
}

int32_t CEnterpriseDataServices::AutoUpdateDownloadOfflineDataSourceFile() {
    // A fresh updater per call: the once-a-day marker file, not this object, remembers the last
    // check.
    return std::make_shared<CEnterpriseDataUpdate>()->AutoUpdateDownloadOfflineDataSourceFile();
}

int32_t CEnterpriseDataServices::CheckEnterpriseLocalDSUpdate(
    int32_t enterprisenumber, CDataFileList* datafile,
    std::shared_ptr<CDataSourceMessageOutputObj>* output, std::shared_ptr<NSError>* protocolerror) {
    // Owned by a shared_ptr because CheckEnterpriseLocalDSUpdate calls shared_from_this; the
    // updater is released when the call returns.
    return std::make_shared<CEnterpriseDataUpdate>()->CheckEnterpriseLocalDSUpdate(
        enterprisenumber, datafile, output, protocolerror);
}

int32_t CEnterpriseDataServices::GetEnterpriseLocalDSFilePath(
    int32_t enterprisenumber, const std::shared_ptr<CDataFileObj>& datafile,
    std::shared_ptr<NSError>* protocolerror) {
    // Fills the file's download path, enc flag, table name and file time from the server's answer.
    return std::make_shared<CEnterpriseDataUpdate>()->GetEnterpriseLocalDSFilePath(
        enterprisenumber, datafile, protocolerror);
}

int32_t CEnterpriseDataServices::AddEnterpriseOfflineDataFileDownloadIndex(
    int32_t enterprisenumber, const CDataFileList& datafile) {
    return std::make_shared<CEnterpriseDataUpdate>()->AddEnterpriseOfflineDataFileDownloadIndex(
        enterprisenumber, datafile);
}

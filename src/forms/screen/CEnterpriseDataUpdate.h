#pragma once
// The enterprise's offline data files: which data-source packages the server publishes, which
// of them are newer than the ones merged here, where each is downloaded from, and the
// client's list of offline data sources ("offlinedslist" of the enterprise's "cleards.db").
//
// The list lives in the store's shared connection, so it always concerns the enterprise of
// the logged-in session; without a shared connection the list statements do nothing. The
// server calls block their thread until the enterprise server answers: run them off the
// main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CManagerService.h"

class CDataFileObj;
class CDataSourceMessageOutputObj;
class CDownloadOperationDelegate;
class CMessageInstanceObj;

class CEnterpriseDataUpdate : public CManagerService {
public:
    using CDataFiles = std::vector<std::shared_ptr<CDataFileObj>>;

    static constexpr int32_t kOfflineDataFileType = 3;
    static constexpr const char* kOfflineListTable = "offlinedslist";
    static constexpr const char* kCheckMarkerFile = "offlinedsfilecheckdate.txt";
    // The change time of a data source nothing was merged for yet.
    static constexpr const char* kNoChangeTime = "1900-01-01 00:00:00";

    // ---- The offline list (the enterprise number is that of the shared connection) ----

    // Every row, nine cells each: "id", "dsid", "dsname", "dsupdatedate", "dsfiledldate",
    // "datachangetime", "isemptydata" from the table, then "hadcheck" and "isnew" (empty).
    static int SelectOfflineDSList(int32_t enterprisenumber,
                                   std::shared_ptr<CDataSourceMessageOutputObj>& output);
    static int InsertOfflineDSList(int32_t enterprisenumber, const std::string& dsid,
                                   const std::string& dsname, const std::string& dsupdatadate,
                                   const std::string& dsfiledldate,
                                   const std::string& datachangetime, bool isEmptyData);
    // Updates the dsid's row (the dates only where given, the empty flag always; the name
    // stays) or adds it.
    static int ModiftyOfflineDSList(int32_t enterprisenumber, const std::string& dsid,
                                    const std::string& dsname, const std::string& dsupdatadate,
                                    const std::string& dsfiledldate,
                                    const std::string& datachangetime, bool isEmptyData);
    static int DeleteOfflineDSList(int32_t enterprisenumber, const std::string& dsid);

    // ---- Downloads ----

    // The download title of an offline data file: table|file name|dsid|enc|file time|file date.
    static std::string OfflineDataFileTitle(const CDataFileObj& file);
    // Queues one offline data-file download per file (with the delegate); 1.
    int AddEnterpriseOfflineDataFileDownloadIndex(
        int32_t enterprisenumber, const CDataFiles& datafile,
        const std::shared_ptr<CDownloadOperationDelegate>& target = nullptr);
};

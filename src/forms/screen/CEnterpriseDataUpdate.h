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
class NSError;

class CEnterpriseDataUpdate : public CManagerService {
public:
    using CDataFiles = std::vector<std::shared_ptr<CDataFileObj>>;

    static constexpr int32_t kOfflineDataFileType = 3;
    // The read status a new download index carries (the download manager keeps its own state).
    static constexpr int32_t kOfflineIndexReadStatus = 2;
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

    using ErrorPtr = std::shared_ptr<NSError>;

    // ---- The server ----

    // The server's offline data files (file type 3), in its order: 10001 offline, else the
    // exchange's result (1 success).
    int32_t GetOfflineDataFiles(int32_t enterprisenumber, int32_t filetype, CDataFiles* output,
                                ErrorPtr* protocolerror);
    // Reads the list, asks the server and compares: list rows of sources the server no longer
    // lists are deleted; rows of newer files, and new sources, get "isnew" 1 and come first.
    // datafile receives the server's files; a newer file takes its row's change time.
    int32_t CheckEnterpriseLocalDSUpdate(int32_t enterprisenumber, CDataFiles* datafile,
                                         std::shared_ptr<CDataSourceMessageOutputObj>* output,
                                         ErrorPtr* protocolerror);
    int32_t GetEnterpriseLocalDSFilePath(int32_t enterprisenumber,
                                         const std::shared_ptr<CDataFileObj>& datafile,
                                         ErrorPtr* protocolerror);
    // Fills the file's download path, encryption flag, table name and file time.
    int32_t GetFilePathByType(int32_t enterprisenumber, int32_t businesstype,
                              const std::shared_ptr<CDataFileObj>& datafile,
                              ErrorPtr* protocolerror);
    // Fetches the files' download paths and queues their downloads, after clearing the running
    // and finished downloads of the same sources. A file without a path is removed from the
    // array and recorded as empty. The last request's result (30005 ends the pass).
    int32_t AddEnterpriseOfflineDataFile(CDataFiles& datafile);
    // At most once a calendar day per enterprise (the marker file holds the day of the last
    // check that answered): checks and queues the newer files. 10001 offline, 0 when the day
    // was checked already, else the check's result.
    int32_t AutoUpdateDownloadOfflineDataSourceFile();
    static std::string checkMarkerPath(int32_t enterprisenumber);

    // ---- Downloads ----

    // The download title of an offline data file: table|file name|dsid|enc|file time|file date.
    static std::string OfflineDataFileTitle(const CDataFileObj& file);
    // Queues one offline data-file download per file (with the delegate); 1.
    int AddEnterpriseOfflineDataFileDownloadIndex(
        int32_t enterprisenumber, const CDataFiles& datafile,
        const std::shared_ptr<CDownloadOperationDelegate>& target = nullptr);
};

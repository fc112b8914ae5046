/*
 * Keeps the offline list table of data sources, compares it with the offline data files the
 * enterprise server lists, and queues downloads for sources that are new or changed.
 * AutoUpdateDownloadOfflineDataSourceFile runs at most one successful check a day.
 * CheckEnterpriseLocalDSUpdate first lets finished packages be expanded, then reads the table,
 * asks the server, drops rows of sources the server no longer lists and marks new or newer ones.
 * AddEnterpriseOfflineDataFile then asks for a download path for each marked file, clears earlier
 * downloads of the same sources and adds one download per file, titled for the data-source
 * expander. Every table access runs through CDataSourceHelper's shared connection.
 */
#include "CEnterpriseDataUpdate.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "CDataFileObj.h"
#include "CDataSourceHelper.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDownloadManager.h"
#include "CEntDSDataExpand.h"
#include "CGUID.h"
#include "CMessageInstanceObj.h"
#include "COperationQueueShell.h"
#include "CSQLiteHelper.h"
#include "Clock.h"
#include "NSDateExtend.h"
#include "NSStringExtend.h"

namespace {

// Format of every date stored in the offline list; a stored update date that fails to parse with
// it is treated as absent when compared with a server file date.
constexpr const char* kEntDataUpdateTimeFormat = "yyyy-MM-dd HH:mm:ss";

// Every column of the offline list is bound as text, the isemptydata flag included as "1" or "0".
CSQLKv entDataUpdateText(const std::string& key, const std::string& value) {
    return CSQLKv(key, Value(value), kSQLKvText);
}

// Runs the statement on the shared connection: 1 done, -1 without a connection, else the code.
int entDataUpdateRun(const std::function<int(CSQLiteHelper&)>& prepare) {
    int result = kDSNoStatement;
    CDataSourceHelper::RunOnDataSourceHelperDSHandler([&](CSQLiteHelper& db) {
        int code = prepare(db);
        // A non-zero code from prepare means no statement is ready to run: it is finalized, that
        // code becomes the result and execSQL is skipped.
        if (code != 0) {
            db.finalizeStatement();
            result = code;
            return;
        }
        code = db.execSQL();
        result = code == kSQLiteDone ? kDSSuccess : code;
    });
    return result;
}

// True only when a row with this dsid is found; no connection, a failed prepare or bind, or no row
// all read as false, which makes ModiftyOfflineDSList insert.
bool entDataUpdateRowExists(const std::string& dsid) {
    bool found = false;
    CDataSourceHelper::RunOnDataSourceHelperDSHandler([&](CSQLiteHelper& db) {
        if (db.prepareSelect({CEnterpriseDataUpdate::kOfflineListTable}, {"dsid"}, "dsid=?") == 0 &&
            db.putField({entDataUpdateText("dsid", dsid)}) == 0) {
            found = db.execStatement() == kSQLiteRow;
        }
        db.finalizeStatement();
    });
    return found;
}

}  // namespace

// Output is replaced with a fresh list before the query, so a failed connection or query leaves an
// empty list, not a stale one. Each row holds nine cells: the seven columns in select order, then
// an empty hadcheck and an empty isnew; the kEntDataUpdate*Cell indices rely on this order.
int CEnterpriseDataUpdate::SelectOfflineDSList(
    int32_t, std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    output = CDataSourceMessageOutputObj::initWithArray();
    int result = kDSNoStatement;
    CDataSourceHelper::RunOnDataSourceHelperDSHandler([&](CSQLiteHelper& db) {
        static const char* const names[] = {"id",           "dsid",         "dsname",
                                            "dsupdatedate", "dsfiledldate", "datachangetime",
                                            "isemptydata"};
        int code = db.prepareExecSQL(std::string("select id,dsid,dsname,dsupdatedate,dsfiledldate,"
                                                 "datachangetime,isemptydata from ") +
                                     kOfflineListTable);
        if (code == 0) {
            // selectRowContinue leaves the last step code in code, so the result is success only
            // when stepping ended with kSQLiteDone; a failed prepare skips the loop and is
            // returned as it is.
            while (db.selectRowContinue(code)) {
                ObjectArray<CDictionaryObj> cells;
                // Seven must match both the names table and the select list.
                for (int column = 0; column < 7; ++column) {
                    cells.push_back(CDictionaryObj::InitWithItemcode(names[column],
                                                                     db.getFieldNSString(column)));
                }
                cells.push_back(CDictionaryObj::InitWithItemcode("hadcheck", ""));
                cells.push_back(CDictionaryObj::InitWithItemcode("isnew", ""));
                output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
            }
        }
        db.finalizeStatement();
        result = code == kSQLiteDone ? kDSSuccess : code;
    });
    return result;
}

int CEnterpriseDataUpdate::InsertOfflineDSList(
    int32_t, const std::string& dsid, const std::string& dsname, const std::string& dsupdatadate,
    const std::string& dsfiledldate, const std::string& datachangetime, bool isEmptyData) {
    return entDataUpdateRun([&](CSQLiteHelper& db) {
        return db.prepareInsert(
            kOfflineListTable,
            {entDataUpdateText("dsid", dsid), entDataUpdateText("dsname", dsname),
             entDataUpdateText("dsupdatedate", dsupdatadate),
             entDataUpdateText("dsfiledldate", dsfiledldate),
             entDataUpdateText("datachangetime", datachangetime),
             entDataUpdateText("isemptydata", isEmptyData ? "1" : "0")});
    });
}

// An absent dsid (as entDataUpdateRowExists sees it) is inserted with all values as given, empty
// ones included. An existing row keeps its dsname and any date whose argument is empty, while
// isemptydata is always rewritten. Example: an existing row given ("", "", "t", false) gets only
// datachangetime "t" and isemptydata "0".
int CEnterpriseDataUpdate::ModiftyOfflineDSList(int32_t enterprisenumber, const std::string& dsid,
                                                const std::string& dsname,
                                                const std::string& dsupdatadate,
                                                const std::string& dsfiledldate,
                                                const std::string& datachangetime,
                                                bool isEmptyData) {
    if (!entDataUpdateRowExists(dsid)) {
        return InsertOfflineDSList(enterprisenumber, dsid, dsname, dsupdatadate, dsfiledldate,
                                   datachangetime, isEmptyData);
    }
    SQLKvList values;
    if (!dsupdatadate.empty()) values.push_back(entDataUpdateText("dsupdatedate", dsupdatadate));
    if (!dsfiledldate.empty()) values.push_back(entDataUpdateText("dsfiledldate", dsfiledldate));
    if (!datachangetime.empty()) {
        values.push_back(entDataUpdateText("datachangetime", datachangetime));
    }
    values.push_back(entDataUpdateText("isemptydata", isEmptyData ? "1" : "0"));
    return entDataUpdateRun([&](CSQLiteHelper& db) {
        return db.prepareUpdate(kOfflineListTable, values, {entDataUpdateText("dsid", dsid)});
    });
}

int CEnterpriseDataUpdate::DeleteOfflineDSList(int32_t, const std::string& dsid) {
    return entDataUpdateRun([&](CSQLiteHelper& db) {
        return db.prepareDelete(kOfflineListTable, {entDataUpdateText("dsid", dsid)});
    });
}

// Builds the six-field title the expander splits at "|": table, file name, dsid, enc as a number,
// file time, and file date in kEntDataUpdateTimeFormat. Missing values become empty fields, so
// there are always five separators. Example: table T, file a.db, enc 1, file time x and no file
// date give "T|a.db|<dsid>|1|x|".
std::string CEnterpriseDataUpdate::OfflineDataFileTitle(const CDataFileObj& file) {
    const std::string date =
        file.filedate() ? NSDateExtend::formatNSDate(*file.filedate(), kEntDataUpdateTimeFormat)
                        : std::string();
    return file.szTablename().value_or("") + "|" + file.szFilename().value_or("") + "|" +
           CGUID::GUIDStringWithGUIDBytes(file.datasurceid()) + "|" +
           std::to_string(static_cast<int>(file.bEnc())) + "|" + file.szFiletime().value_or("") +
           "|" + date;
}

// Queues one download per non-null file, each under a fresh GUID extend id, with the file's
// download path as content and the offline data-file target type. Without a download manager
// nothing is queued. The result is kDSSuccess either way, and each add's own outcome is ignored.
int CEnterpriseDataUpdate::AddEnterpriseOfflineDataFileDownloadIndex(
    int32_t enterprisenumber, const CDataFiles& datafile,
    const std::shared_ptr<CDownloadOperationDelegate>& target) {
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager) return kDSSuccess;
    for (const auto& file : datafile) {
        if (!file) continue;
        auto mi = std::make_shared<CMessageInstanceObj>();
        const _GUID guid = CGUID::GUIDBytes();
        mi->setExtendid(guid);
        mi->setSzExtendid(CGUID::GUIDStringWithGUIDBytes(guid));
        mi->setSzTitle(OfflineDataFileTitle(*file));
        mi->setSzContent(file->szDownloadpath().value_or(""));
        mi->setNMessagetype(0);
        mi->setSendtime(Date{Clock::now()});
        mi->setReplytime(Date{Clock::now()});
        mi->setNEnterprisenumber(enterprisenumber);
        mi->setNReadstatus(kOfflineIndexReadStatus);
        mi->setNTargettype(kOfflineDataFileType);
        manager->addDownloadTaskWithIndex(mi, target, [](bool) {});
    }
    return kDSSuccess;
}

// ---- The server ----

namespace {

std::string entDataUpdateGUIDText(const CDataFileObj& file) {
    return CGUID::GUIDStringWithGUIDBytes(file.datasurceid());
}

// A row without cells, an index past the end or a null cell gives an empty string, so a short row
// reads as not new.
std::string entDataUpdateCell(const CRowObj& row, size_t index) {
    const auto& cells = row.arRow();
    if (!cells || index >= cells->size() || !(*cells)[index]) return {};
    return (*cells)[index]->szItemname().value_or("");
}

// Writes nothing when the cell is missing.
void entDataUpdateSetCell(CRowObj& row, size_t index, const std::string& value) {
    auto& cells = row.arRow();
    if (cells && index < cells->size() && (*cells)[index]) (*cells)[index]->setSzItemname(value);
}

// Cell positions in a SelectOfflineDSList row and in the rows CheckEnterpriseLocalDSUpdate
// appends: dsid, dsupdatedate, datachangetime, isnew.
constexpr size_t kEntDataUpdateDsidCell = 1;
constexpr size_t kEntDataUpdateDateCell = 3;
constexpr size_t kEntDataUpdateChangeCell = 5;
constexpr size_t kEntDataUpdateIsNewCell = 8;

}  // namespace

// Asks the enterprise server for the user's data files and keeps only those of the offline
// data-file type; the second argument is unused. An offline context returns kOffline without
// asking. A given output is always cleared, so a failed exchange leaves it empty.
int32_t CEnterpriseDataUpdate::GetOfflineDataFiles(int32_t enterprisenumber, int32_t,
                                                   CDataFiles* output, ErrorPtr* protocolerror) {
    auto context = CContext::GetContext();
    if (context && context->m_bIsoffline()) return GatewayResultCode::kOffline;
    std::optional<ObjectArray<CDictionaryObj>> params;
    // The systemcode parameter, the context's system codes joined with commas, is sent only when
    // there are any.
    if (context && !context->arSyscode().empty()) {
        params = ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode(
            "systemcode", NSStringExtend::megerStringWithTag(context->arSyscode(), ","))};
    }
    std::optional<std::vector<std::shared_ptr<CDataFileObj>>> answer;
    const int32_t result =
        businessExchange({.endpoint = Endpoint::EnterpriseServer},
                         [&](CGWService& service, const CContextFields& f) {
                             return service.getDataFiles(enterprisenumber, f.m_nUsernumber, params,
                                                         &answer, protocolerror);
                         });
    if (output) output->clear();
    if (result == GatewayResultCode::kSuccess && answer && output) {
        for (const auto& file : *answer) {
            if (file && file->nFiletype() == kOfflineDataFileType) output->push_back(file);
        }
    }
    return result;
}

// Leaves in *output the local list as it stands after finished packages are expanded. On success
// it reconciles that list with the server: rows of sources the server no longer lists are deleted,
// a new source gets an appended row, and a known source whose server file date is later than its
// stored update date is marked new. Marked rows then move to the front. *datafile gets the
// server's files, each changed known one carrying its stored change time.
int32_t CEnterpriseDataUpdate::CheckEnterpriseLocalDSUpdate(
    int32_t enterprisenumber, CDataFiles* datafile,
    std::shared_ptr<CDataSourceMessageOutputObj>* output, ErrorPtr* protocolerror) {
    auto context = CContext::GetContext();
    if (context && context->m_bIsoffline()) return GatewayResultCode::kOffline;
    // Finished downloads first, so the list compared is the one they leave.
    CEntDSDataExpand::GetDownloadOKIndexsForEnterpriseDataSourceUpdateExpand(enterprisenumber);
    std::shared_ptr<CDataSourceMessageOutputObj> list;
    SelectOfflineDSList(enterprisenumber, list);
    // Set before the server is asked, so a caller sees the local list even when the exchange
    // fails.
    if (output) *output = list;

    CDataFiles files;
    // shared_from_this requires this object to be owned by a shared_ptr.
    auto self = std::static_pointer_cast<CManagerService>(shared_from_this());
    // The exchange runs on a separate instance delegated to this one, which is detached again
    // right after the call.
    auto asking = initWithManagerServiceDelegate<CEnterpriseDataUpdate>({}, self);
    if (!asking) return GatewayResultCode::kNotCompleted;
    const int32_t result =
        asking->GetOfflineDataFiles(enterprisenumber, kOfflineDataFileType, &files, protocolerror);
    detachManagerService(asking);
    // Given even on failure, when GetOfflineDataFiles has left the files empty.
    if (datafile) *datafile = files;
    if (result != GatewayResultCode::kSuccess) return result;

    // SelectOfflineDSList always assigns a list, so list is not null here.
    auto& rows = *list->arOutput();
    std::vector<std::string> listed;
    for (const auto& file : files) {
        if (file) listed.push_back(entDataUpdateGUIDText(*file));
    }
    // A local row whose dsid the server no longer lists is removed from both the list and the
    // table.
    std::erase_if(rows, [&](const std::shared_ptr<CRowObj>& row) {
        const std::string dsid = row ? entDataUpdateCell(*row, kEntDataUpdateDsidCell) : "";
        if (std::find(listed.begin(), listed.end(), dsid) != listed.end()) return false;
        DeleteOfflineDSList(enterprisenumber, dsid);
        return true;
    });

    // Only the rows read from the table are searched, not those appended below, so a dsid the
    // server lists twice gets two new rows.
    const size_t known = rows.size();
    for (const auto& file : files) {
        if (!file) continue;
        const std::string dsid = entDataUpdateGUIDText(*file);
        auto found =
            std::find_if(rows.begin(), rows.begin() + static_cast<ptrdiff_t>(known),
                         [&](const std::shared_ptr<CRowObj>& row) {
                             return entDataUpdateCell(*row, kEntDataUpdateDsidCell) == dsid;
                         });
        const std::string fileDate =
            file->filedate()
                ? NSDateExtend::formatNSDate(*file->filedate(), kEntDataUpdateTimeFormat)
                : std::string();
        if (found != rows.begin() + static_cast<ptrdiff_t>(known)) {
            // The stored update date is parsed back; when it is empty or fails to parse, any dated
            // server file counts as newer.
            auto taken = NSDateExtend::formatNSStringDate(
                entDataUpdateCell(**found, kEntDataUpdateDateCell), kEntDataUpdateTimeFormat);
            // A newer server file marks the row and carries the stored change time into the file,
            // so GetFilePathByType asks for the changes since then. A server file without a date
            // leaves the row unmarked.
            if (file->filedate() && (!taken || *file->filedate() > *taken)) {
                entDataUpdateSetCell(**found, kEntDataUpdateIsNewCell, "1");
                file->setSzDatachangetime(entDataUpdateCell(**found, kEntDataUpdateChangeCell));
            }
            continue;
        }
        // A source missing from the table gets a row in the list only, marked new with
        // kNoChangeTime; nothing is written to the table here.
        ObjectArray<CDictionaryObj> cells;
        const std::pair<const char*, std::string> values[] = {
            {"id", ""},
            {"dsid", dsid},
            {"dsname", file->szFilename().value_or("")},
            {"dsupdatedate", fileDate},
            {"dsfiledldate", file->szFiletime().value_or("")},
            {"datachangetime", kNoChangeTime},
            {"isemptydata", "0"},
            {"hadcheck", ""},
            {"isnew", "1"}};
        for (const auto& [code, value] : values) {
            cells.push_back(CDictionaryObj::InitWithItemcode(code, value));
        }
        rows.push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    // New and changed rows move to the front, each group keeping its order;
    // AutoUpdateDownloadOfflineDataSourceFile walks the list in this order.
    std::stable_partition(rows.begin(), rows.end(), [](const std::shared_ptr<CRowObj>& row) {
        return !entDataUpdateCell(*row, kEntDataUpdateIsNewCell).empty();
    });
    return GatewayResultCode::kSuccess;
}

int32_t CEnterpriseDataUpdate::GetEnterpriseLocalDSFilePath(
    int32_t enterprisenumber, const std::shared_ptr<CDataFileObj>& datafile,
    ErrorPtr* protocolerror) {
    return GetFilePathByType(enterprisenumber, kOfflineDataFileType, datafile, protocolerror);
}

// Asks the server where to download the file's package as sqlite and fills the file from the
// answer: filepath, enctrans, tablename (an empty one falls back to the file name) and filetime.
// Other codes are ignored. The type argument is unused; the file's own type is sent. A null file
// gives kNotCompleted, and a failed or empty answer leaves the file unchanged.
int32_t CEnterpriseDataUpdate::GetFilePathByType(int32_t enterprisenumber, int32_t,
                                                 const std::shared_ptr<CDataFileObj>& datafile,
                                                 ErrorPtr* protocolerror) {
    if (!datafile) return GatewayResultCode::kNotCompleted;
    ObjectArray<CDictionaryObj> params{
        CDictionaryObj::InitWithItemcode("datasourceid", entDataUpdateGUIDText(*datafile)),
        CDictionaryObj::InitWithItemcode("returntype", "sqlite"),
        // Without a change time the server sends a full copy.
        CDictionaryObj::InitWithItemcode("changetime", datafile->szDatachangetime())};
    std::optional<std::vector<std::shared_ptr<CDictionaryObj>>> answer;
    const int32_t result = businessExchange(
        {.endpoint = Endpoint::EnterpriseServer},
        [&](CGWService& service, const CContextFields& f) {
            return service.GetFilePathByType(f.m_sessionid, enterprisenumber, f.m_nUsernumber,
                                             datafile->nFiletype(), params, &answer, protocolerror);
        });
    if (result != GatewayResultCode::kSuccess || !answer) return result;
    for (const auto& item : *answer) {
        if (!item || !item->szItemcode()) continue;
        const std::string& code = *item->szItemcode();
        const std::string value = item->szItemname().value_or("");
        if (code == "filepath") {
            datafile->setSzDownloadpath(value);
        } else if (code == "enctrans") {
            datafile->setBEnc(static_cast<int8_t>(std::atoi(value.c_str())));
        } else if (code == "tablename") {
            datafile->setSzTablename(value.empty() ? datafile->szFilename() : value);
        } else if (code == "filetime") {
            datafile->setSzFiletime(value);
        }
    }
    return result;
}

// Asks for every file's download path in one pass on the shared operation queue and removes from
// datafile each file that got none. It then clears earlier downloads of the remaining files'
// sources and queues a download for each. The pass stops at the first kNotCompleted, and result is
// that of the last file asked.
int32_t CEnterpriseDataUpdate::AddEnterpriseOfflineDataFile(CDataFiles& datafile) {
    auto self = std::static_pointer_cast<CManagerService>(shared_from_this());
    auto asking = initWithManagerServiceDelegate<CEnterpriseDataUpdate>({}, self);
    if (!asking) return GatewayResultCode::kNotCompleted;
    auto context = CContext::GetContext();
    const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
    int32_t result = GatewayResultCode::kSuccess;
    bool ran = false;
    // The pass iterates this copy because it erases from datafile as it goes.
    const CDataFiles files = datafile;
    // The paths are asked for on the shared operation queue; this call waits for the pass.
    const auto pass = Operation::invocation([&] {
        ran = true;
        for (const auto& file : files) {
            if (!file) continue;
            ErrorPtr error;
            result = asking->GetEnterpriseLocalDSFilePath(enterprise, file, &error);
            // Files not yet asked stay in datafile, but the kNotCompleted result stops the method
            // before anything is queued.
            if (result == GatewayResultCode::kNotCompleted) break;
            if (!file->szDownloadpath().value_or("").empty()) continue;
            std::erase(datafile, file);
            // A file left without a path after a successful, error-free answer is stored as empty:
            // its file date as update date, the zero date as file download date, and now as change
            // time. A failed answer only drops the file.
            if (result == GatewayResultCode::kSuccess && !error) {
                // The server has no data for the source: remember it as empty.
                ModiftyOfflineDSList(
                    enterprise, entDataUpdateGUIDText(*file), file->szFilename().value_or(""),
                    file->filedate()
                        ? NSDateExtend::formatNSDate(*file->filedate(), kEntDataUpdateTimeFormat)
                        : std::string(),
                    NSDateExtend::formatNSDate(Date{0}, kEntDataUpdateTimeFormat),
                    NSDateExtend::formatNSDate(Date{Clock::now()}, kEntDataUpdateTimeFormat), true);
            }
        }
    });
    COperationQueueShell::AddOperations({pass}, true);
    detachManagerService(asking);
    // Without the queue (before login or after logout) no path was asked for: the running
    // downloads of these sources must not be cleared for files that cannot be queued.
    if (!ran) return GatewayResultCode::kNotCompleted;
    // Also returns when every file was dropped, with the last file's result.
    if (result == GatewayResultCode::kNotCompleted || datafile.empty()) return result;

    // Running downloads of these sources are cleared together with their finished files, then any
    // other finished files of the sources, and only then are the new downloads added.
    if (auto running =
            CEntDSDataExpand::ExistSameDownloadTasksForEnterpriseDataSourceUpdate(datafile)) {
        CDownloadManager::sharedClearExistSameDownloadingIndexWithGUIDs(*running, [](bool) {});
        CDownloadManager::sharedClearExistSameDownloadFinishedFilesWithGUIDs(*running, [](bool) {});
    }
    // This call waits for the download manager's answer, so AddEnterpriseOfflineDataFile must not
    // run on the thread that delivers it.
    auto finished =
        CEntDSDataExpand::ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(0, datafile);
    if (!finished.empty()) {
        CDownloadManager::sharedClearExistSameDownloadFinishedFilesWithGUIDs(finished, [](bool) {});
    }
    AddEnterpriseOfflineDataFileDownloadIndex(enterprise, datafile);
    return result;
}

std::string CEnterpriseDataUpdate::checkMarkerPath(int32_t enterprisenumber) {
    // The marker sits at the enterprise's data-source path and holds the day of the last
    // successful check.
    return CDataSourceHelper::dataSourcePath(enterprisenumber, kCheckMarkerFile);
}

// Checks at most once a day: a marker whose first line is today's "yyyy-MM-dd" returns 0 without
// contacting the server. After a successful check it queues downloads for the rows marked new,
// each matched to the first server file with the same dsid, in the list's order. The result is the
// check's; the queueing outcome is not returned.
int32_t CEnterpriseDataUpdate::AutoUpdateDownloadOfflineDataSourceFile() {
    auto context = CContext::GetContext();
    if (!context) return GatewayResultCode::kNotCompleted;
    if (context->m_bIsoffline()) return GatewayResultCode::kOffline;
    const int32_t enterprise = context->m_nEnterprisenumber();
    const std::string marker = checkMarkerPath(enterprise);
    const std::string today = NSDateExtend::formatNSDate(Date{Clock::now()}, "yyyy-MM-dd");
    {
        std::ifstream in(marker);
        std::string day;
        if (in && std::getline(in, day) && day == today) return 0;
    }
    CDataFiles files;
    std::shared_ptr<CDataSourceMessageOutputObj> list;
    ErrorPtr error;
    // Made with make_shared because the check calls shared_from_this.
    auto checking = std::make_shared<CEnterpriseDataUpdate>();
    const int32_t result =
        checking->CheckEnterpriseLocalDSUpdate(enterprise, &files, &list, &error);
    if (result != GatewayResultCode::kSuccess) return result;
    // The day counts once the server has answered: a failed check runs again.
    std::ofstream(marker, std::ios::trunc) << today;
    CDataFiles taken;
    // A null list reads as no rows.
    for (const auto& row : list ? *list->arOutput() : ObjectArray<CRowObj>{}) {
        // Rows with an empty isnew cell are unchanged and skipped.
        if (!row || entDataUpdateCell(*row, kEntDataUpdateIsNewCell).empty()) continue;
        const std::string dsid = entDataUpdateCell(*row, kEntDataUpdateDsidCell);
        for (const auto& file : files) {
            if (file && entDataUpdateGUIDText(*file) == dsid) {
                taken.push_back(file);
                break;
            }
        }
    }
    // Its result is ignored and the marker is already written, so a download that could not be
    // queued waits for the next day's check.
    if (!taken.empty()) checking->AddEnterpriseOfflineDataFile(taken);
    return result;
}

#include "CEnterpriseDataUpdate.h"

#include "CDataFileObj.h"
#include "CDataSourceHelper.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDownloadManager.h"
#include "CGUID.h"
#include "CMessageInstanceObj.h"
#include "CSQLiteHelper.h"
#include "Clock.h"
#include "NSDateExtend.h"

namespace {

constexpr const char* kEntDataUpdateTimeFormat = "yyyy-MM-dd HH:mm:ss";

CSQLKv entDataUpdateText(const std::string& key, const std::string& value) {
    return CSQLKv(key, Value(value), kSQLKvText);
}

// Runs the statement on the shared connection: 1 done, -1 without a connection, else the code.
int entDataUpdateRun(const std::function<int(CSQLiteHelper&)>& prepare) {
    auto shared = CDataSourceHelper::DataSourceHelperDSHandler(0);
    if (!shared) return kDSNoStatement;
    CSQLiteHelper db(shared->m_sqlhandle());
    int code = prepare(db);
    if (code != 0) {
        db.finalizeStatement();
        return code;
    }
    code = db.execSQL();
    return code == kSQLiteDone ? kDSSuccess : code;
}

bool entDataUpdateRowExists(const std::string& dsid) {
    auto shared = CDataSourceHelper::DataSourceHelperDSHandler(0);
    if (!shared) return false;
    CSQLiteHelper db(shared->m_sqlhandle());
    bool found = false;
    if (db.prepareSelect({CEnterpriseDataUpdate::kOfflineListTable}, {"dsid"}, "dsid=?") == 0 &&
        db.putField({entDataUpdateText("dsid", dsid)}) == 0) {
        found = db.execStatement() == kSQLiteRow;
    }
    db.finalizeStatement();
    return found;
}

}  // namespace

int CEnterpriseDataUpdate::SelectOfflineDSList(
    int32_t, std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    output = CDataSourceMessageOutputObj::initWithArray();
    auto shared = CDataSourceHelper::DataSourceHelperDSHandler(0);
    if (!shared) return kDSNoStatement;
    CSQLiteHelper db(shared->m_sqlhandle());
    static const char* const names[] = {
        "id", "dsid", "dsname", "dsupdatedate", "dsfiledldate", "datachangetime", "isemptydata"};
    int code = db.prepareExecSQL(std::string("select id,dsid,dsname,dsupdatedate,dsfiledldate,"
                                             "datachangetime,isemptydata from ") +
                                 kOfflineListTable);
    if (code == 0) {
        while (db.selectRowContinue(code)) {
            ObjectArray<CDictionaryObj> cells;
            for (int column = 0; column < 7; ++column) {
                cells.push_back(
                    CDictionaryObj::InitWithItemcode(names[column], db.getFieldNSString(column)));
            }
            cells.push_back(CDictionaryObj::InitWithItemcode("hadcheck", ""));
            cells.push_back(CDictionaryObj::InitWithItemcode("isnew", ""));
            output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
        }
    }
    db.finalizeStatement();
    return code == kSQLiteDone ? kDSSuccess : code;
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

std::string CEnterpriseDataUpdate::OfflineDataFileTitle(const CDataFileObj& file) {
    const std::string date =
        file.filedate() ? NSDateExtend::formatNSDate(*file.filedate(), kEntDataUpdateTimeFormat)
                        : std::string();
    return file.szTablename().value_or("") + "|" + file.szFilename().value_or("") + "|" +
           CGUID::GUIDStringWithGUIDBytes(file.datasurceid()) + "|" +
           std::to_string(static_cast<int>(file.bEnc())) + "|" + file.szFiletime().value_or("") +
           "|" + date;
}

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
        mi->setNReadstatus(kDownloadItemWaiting);
        mi->setNTargettype(kOfflineDataFileType);
        manager->addDownloadTaskWithIndex(mi, target, [](bool) {});
    }
    return kDSSuccess;
}

/*
 * Keeps the user's enterprise list. A gateway download replaces the contactindex and
 * enterpriseinfo tables in a single transaction. After that, enterprises that are no longer listed
 * lose their folders, and every listed enterprise gets its folder tree, index tables and bundled
 * files. Readers attach enterpriseinfo rows to contacts by enterprise number. The default
 * enterprise is kept both in the context and in the user configuration. Every database and folder
 * call needs the context's user path and does nothing without it.
 */
#include "CContactMessageManager.h"

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "CBundleResource.h"
#include "CCommonIndexTables.h"
#include "CContext.h"
#include "CGWService.h"
#include "CSQLiteHelper.h"
#include "CUserCfg.h"
#include "FileManager.h"

namespace {

// The columns of each table, in the order "select *" gives them.
constexpr int kContactColumns = 9;
// The readers check these counts against getColumnCount, so the field indices 0–8 and 0–11 they
// read always exist.
constexpr int kEnterpriseColumns = 12;

// The index tables every enterprise starts with.
constexpr int32_t kCommonIndexTypes[] = {5, 0};

// An absent text is bound as SQL NULL, not as an empty string.
int bindText(CSQLiteHelper& db, const std::optional<std::string>& text, int param) {
    return text ? db.putFieldNSString(*text, param) : db.putFieldNull(param);
}

// Binds the values to the parameters 1, 2, ... of the prepared statement, then steps it; true
// when it ran to its end.
template <class... Bind>
bool runPrepared(CSQLiteHelper& db, std::string_view sql, Bind&&... bind) {
    if (db.prepareExecSQL(sql) != kSQLiteOK) {
        db.finalizeStatement();
        return false;
    }
    int param = 0;
    // The && fold runs left to right and stops at the first binder that fails. Because ++param
    // comes before each call, nine binders bind parameters 1 through 9 in argument order.
    const bool bound = ((bind(++param) == kSQLiteOK) && ...);
    if (!bound) {
        db.finalizeStatement();
        return false;
    }
    return db.runSQL();
}

std::shared_ptr<CContactObj> readContact(const CSQLiteHelper& db) {
    auto contact = std::make_shared<CContactObj>();
    // An id that does not read becomes a default-constructed _GUID.
    contact->setContactid(db.getFieldGUID(0).value_or(_GUID{}));
    contact->setNContactnumber(db.getFieldInt(1));
    contact->setSzUsername(db.getFieldNSString(2));
    contact->setNContacttype(db.getFieldInt(3));
    contact->setNRelationtype(db.getFieldInt(4));
    contact->setSzTeamname(db.getFieldNSString(5));
    contact->setNSyncstatus(db.getFieldInt(6));
    contact->setSzUpdatetime(db.getFieldNSString(7));
    contact->setSzNodecode(db.getFieldNSString(8));
    return contact;
}

std::shared_ptr<CEnterpriseObj> readEnterprise(const CSQLiteHelper& db) {
    auto e = std::make_shared<CEnterpriseObj>();
    e->setNEnterprisenumber(db.getFieldInt(0));
    e->setSzFullname(db.getFieldNSString(1));
    e->setSzShortname(db.getFieldNSString(2));
    e->setSzTelephone(db.getFieldNSString(3));
    e->setSzFax(db.getFieldNSString(4));
    e->setSzEmail(db.getFieldNSString(5));
    e->setSzContactusername(db.getFieldNSString(6));
    e->setSzGpslocation(db.getFieldNSString(7));
    e->setSzAddress(db.getFieldNSString(8));
    e->setSzPostcode(db.getFieldNSString(9));
    e->setSzIntroduction(db.getFieldNSString(10));
    e->setSzMobile(db.getFieldNSString(11));
    return e;
}

}  // namespace

CContactMessageManager::CContactMessageManager() = default;

CContactMessageManager::CContactMessageManager(std::weak_ptr<CManagerServiceDelegate> delegate)
    : CManagerService(std::move(delegate)) {}

// --- The synchronisation ------------------------------------------------------------------

uint32_t CContactMessageManager::SynchronizeDownload(const std::optional<std::string>& teamname,
                                                     bool getdetial, SynchronizeComplete complete) {
    // The asynchronous form; SynchronizeDownloadSyncComplete runs the same body with async false.
    return synchronizeDownload(true, teamname, getdetial, std::move(complete));
}

uint32_t CContactMessageManager::SynchronizeDownloadSyncComplete(
    const std::optional<std::string>& teamname, bool getdetial, SynchronizeComplete complete) {
    return synchronizeDownload(false, teamname, getdetial, std::move(complete));
}

uint32_t CContactMessageManager::synchronizeDownload(bool async,
                                                     const std::optional<std::string>& teamname,
                                                     bool getdetial, SynchronizeComplete complete) {
    // The stop answer is built here, while complete is still usable; the task lambda below moves
    // complete into itself.
    auto stopped = answerStopped(complete);
    return request(
        async, false,
        [this, teamname, getdetial, complete = std::move(complete)] {
            std::optional<ObjectArray<CContactObj>> list;
            std::shared_ptr<NSError> error;
            const int32_t code = businessExchange(
                {.endpoint = Endpoint::Gateway, .offlineTest = false},
                [&](CGWService& service, const CContextFields& f) {
                    // The records are always asked for; the caller's flag only decides
                    // whether they are stored.
                    return service.SynchronizeDownload(f.m_sessionid, f.m_nUsernumber, teamname,
                                                       true, &list, &error);
                });
            // Without a list every stored enterprise would count as gone, taking its unsent
            // submissions and databases with it: a reply without one changes nothing.
            if (code == GatewayResultCode::kSuccess && list) applyEnterpriseList(*list, getdetial);
            // The block runs on failure too, getting the code, any list received and the error.
            if (complete) complete(code, std::move(list), std::move(error));
        },
        std::move(stopped));
}

void CContactMessageManager::applyEnterpriseList(const ObjectArray<CContactObj>& list,
                                                 bool getdetial) {
    std::set<int32_t> listed;
    for (const auto& contact : list)
        if (contact) listed.insert(contact->nContactnumber());
    std::vector<int32_t> vanished;
    std::optional<ObjectArray<CContactObj>> stored;
    // The stored enterprises are read before the rewrite deletes them. If that read fails, nothing
    // counts as vanished. Example: stored {7, 9} and listed {9} gives vanished {7}.
    if (GetEnterpriseContacts(&stored) == 1 && stored) {
        for (const auto& contact : *stored)
            if (!listed.count(contact->nContactnumber()))
                vanished.push_back(contact->nContactnumber());
    }

    // If the rewrite fails, the transaction has rolled back the tables, and no folder is removed
    // or created.
    if (!rewriteEnterpriseList(list, getdetial)) return;

    auto context = CContext::GetContext();
    if (!context) return;
    const std::string ent = context->m_szUserpath() + "/ent/";
    for (int32_t number : vanished) {
        FileManager::removeItem(ent + "eplist/" + std::to_string(number));
        FileManager::removeItem(ent + std::to_string(number));
        // Clearing a vanished current enterprise lets the loop below pick a new default. In the
        // example, if 7 was current it becomes 0, and 9 becomes the default when details were
        // asked for.
        if (context->m_nEnterprisenumber() == number) context->setM_nEnterprisenumber(0);
    }
    for (const auto& contact : list) {
        if (!contact) continue;
        // For an enterprise whose folder already exists, this returns at once.
        InitEnterpriseDir(contact->nContactnumber());
        if (!getdetial || !contact->enterprise()) continue;
        // Only the first listed enterprise with details becomes the default; after that the
        // context number is no longer 0.
        if (context->m_nEnterprisenumber() == 0) SaveDefaultEnterprise(contact->nContactnumber());
        if (!context->m_bLoadbalance())
            SetDefaultEPIPPort(contact->enterprise()->szGpslocation().value_or(std::string()));
    }
}

bool CContactMessageManager::rewriteEnterpriseList(const ObjectArray<CContactObj>& list,
                                                   bool withDetails) {
    CSQLiteHelper db;
    if (!openDatabase(db)) return false;
    // The outcome of the commit itself is needed, so the transaction is spelled out here.
    if (db.immediateExecSQL("begin immediate") != kSQLiteDone) return false;
    // The list fully replaces both tables. Null entries are skipped, and the first failed insert
    // stops the loop, which leads to the rollback.
    bool stored = deleteAll(db);
    for (const auto& contact : list) {
        if (!stored) break;
        if (!contact) continue;
        stored = insertContact(db, *contact);
        if (stored && withDetails && contact->enterprise())
            stored = insertEnterprise(db, *contact->enterprise());
    }
    // A failed commit is rolled back just like a failed insert.
    if (stored && db.immediateExecSQL("commit") == kSQLiteDone) return true;
    db.immediateExecSQL("rollback");
    return false;
}

// --- The database -------------------------------------------------------------------------

bool CContactMessageManager::openDatabase(CSQLiteHelper& db) {
    auto context = CContext::GetContext();
    const std::string userpath = context ? context->m_szUserpath() : std::string();
    if (userpath.empty()) return false;
    // Read-write on the file the login copied; a missing file is not created empty.
    return db.openTable(userpath + "/" + kDatabaseFileName, kSQLiteOpenShared) == kSQLiteOK;
}

int32_t CContactMessageManager::GetEnterpriseContacts(
    std::optional<ObjectArray<CContactObj>>* output) {
    // The inner block closes this connection before GetEnterpriseInfo opens its own.
    ObjectArray<CContactObj> contacts;
    {
        CSQLiteHelper db;
        // A return of 1 means success; any other value is an SQLite result code, and the output is
        // left untouched.
        if (!openDatabase(db)) return kSQLiteOpenFailed;
        const int rc = db.prepareExecSQL("select * from contactindex");
        if (rc != kSQLiteOK) return rc;
        // A table of another layout is not read at all.
        if (db.getColumnCount() < kContactColumns) return kSQLiteStatementError;
        while (db.selectRowContinue()) contacts.push_back(readContact(db));
    }
    std::optional<ObjectArray<CEnterpriseObj>> records;
    // 0 selects every record. The result is ignored: if the read fails, records stays empty and no
    // contact gets an enterprise.
    GetEnterpriseInfo(0, &records);
    for (const auto& contact : contacts) {
        if (!records) break;
        for (const auto& record : *records) {
            // The first record with the contact's number is attached, and later duplicates are
            // ignored.
            if (record->nEnterprisenumber() == contact->nContactnumber()) {
                contact->setEnterprise(record);
                break;
            }
        }
    }
    if (output) *output = std::move(contacts);
    return 1;
}

int32_t CContactMessageManager::GetEnterpriseInfo(
    int32_t enterprisenumber, std::optional<ObjectArray<CEnterpriseObj>>* output) {
    CSQLiteHelper db;
    if (!openDatabase(db)) return kSQLiteOpenFailed;
    // Any number below 1 reads all rows.
    const bool one = enterprisenumber >= 1;
    int rc = db.prepareExecSQL(one ? "select * from enterpriseinfo where enterprise=?"
                                   : "select * from enterpriseinfo");
    if (rc == kSQLiteOK && one) rc = db.putFieldInt(enterprisenumber, 1);
    if (rc != kSQLiteOK) return rc;
    if (db.getColumnCount() < kEnterpriseColumns) return kSQLiteStatementError;
    ObjectArray<CEnterpriseObj> records;
    while (db.selectRowContinue()) records.push_back(readEnterprise(db));
    if (output) {
        // An empty result leaves the output empty (nullopt) rather than holding an empty array.
        if (records.empty())
            output->reset();
        else
            *output = std::move(records);
    }
    return 1;
}

bool CContactMessageManager::insertContact(CSQLiteHelper& db, const CContactObj& c) {
    // The binders follow the order of the insert's column list, which matches readContact's field
    // order.
    return runPrepared(
        db,
        "insert into contactindex(contactid,contactnumber,username,contacttype,relationtype,"
        "teamname,synstatus,updatatime,nodecode) values(?,?,?,?,?,?,?,?,?)",
        [&](int p) { return db.putFieldGUID(c.contactid(), p); },
        [&](int p) { return db.putFieldInt(c.nContactnumber(), p); },
        [&](int p) { return bindText(db, c.szUsername(), p); },
        [&](int p) { return db.putFieldInt(c.nContacttype(), p); },
        [&](int p) { return db.putFieldInt(c.nRelationtype(), p); },
        [&](int p) { return bindText(db, c.szTeamname(), p); },
        [&](int p) { return db.putFieldInt(c.nSyncstatus(), p); },
        [&](int p) { return bindText(db, c.szUpdatetime(), p); },
        [&](int p) { return bindText(db, c.szNodecode(), p); });
}

bool CContactMessageManager::insertEnterprise(CSQLiteHelper& db, const CEnterpriseObj& e) {
    // The twelve binders follow the column list, in the same order readEnterprise reads them.
    return runPrepared(
        db,
        "insert into enterpriseinfo(enterprise,fullname,shortname,telephone,fax,email,"
        "contactusername,gpslocation,address,postcode,introduction,mobile) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?)",
        [&](int p) { return db.putFieldInt(e.nEnterprisenumber(), p); },
        [&](int p) { return bindText(db, e.szFullname(), p); },
        [&](int p) { return bindText(db, e.szShortname(), p); },
        [&](int p) { return bindText(db, e.szTelephone(), p); },
        [&](int p) { return bindText(db, e.szFax(), p); },
        [&](int p) { return bindText(db, e.szEmail(), p); },
        [&](int p) { return bindText(db, e.szContactusername(), p); },
        [&](int p) { return bindText(db, e.szGpslocation(), p); },
        [&](int p) { return bindText(db, e.szAddress(), p); },
        [&](int p) { return bindText(db, e.szPostcode(), p); },
        [&](int p) { return bindText(db, e.szIntroduction(), p); },
        [&](int p) { return bindText(db, e.szMobile(), p); });
}

bool CContactMessageManager::deleteAll(CSQLiteHelper& db) {
    // Both deletes always run; the result is true only when both succeed.
    const bool contacts = db.immediateExecSQL("delete from contactindex") == kSQLiteDone;
    const bool records = db.immediateExecSQL("delete from enterpriseinfo") == kSQLiteDone;
    return contacts && records;
}

bool CContactMessageManager::SaveEnterpriseContact(const std::shared_ptr<CContactObj>& contact) {
    CSQLiteHelper db;
    // A null contact returns false before the database is opened. Outside a transaction, each
    // insert stands alone and adds a row without replacing one.
    return contact && openDatabase(db) && insertContact(db, *contact);
}

bool CContactMessageManager::SaveEnterpriseInfo(const std::shared_ptr<CEnterpriseObj>& enterprise) {
    CSQLiteHelper db;
    return enterprise && openDatabase(db) && insertEnterprise(db, *enterprise);
}

// Returns the row count, or 0 on any failure, so 0 does not tell an empty table from one that
// cannot be read.
int32_t CContactMessageManager::IsEnterpriseDBEmpty() {
    CSQLiteHelper db;
    if (!openDatabase(db)) return 0;
    if (db.prepareExecSQL("select count(*) from contactindex") != kSQLiteOK) return 0;
    return db.selectRowContinue() ? db.getFieldInt(0) : 0;
}

// Returns 0 whether or not the delete worked.
int32_t CContactMessageManager::DeleteAllEnterpriseContact() {
    CSQLiteHelper db;
    if (openDatabase(db)) deleteAll(db);
    return 0;
}

// --- Folders and the default --------------------------------------------------------------

std::string CContactMessageManager::enterprisePath(int32_t enterprisenumber) {
    auto context = CContext::GetContext();
    const std::string userpath = context ? context->m_szUserpath() : std::string();
    if (userpath.empty()) return {};
    return userpath + "/ent/" + std::to_string(enterprisenumber);
}

void CContactMessageManager::InitEnterpriseDir(int32_t enterprisenumber) {
    const std::string path = enterprisePath(enterprisenumber);
    // An existing folder counts as already set up: its subfolders, index tables and bundled files
    // are not checked again.
    if (path.empty() || FileManager::fileExists(path)) return;
    FileManager::createDirectory(path, true);
    for (const char* folder : {"affair", "historyaffair", "download"})
        FileManager::createDirectory(path + "/" + folder, false);
    // With the slot empty, no index table is created.
    if (auto tables = CCommonIndexTables::shared()) {
        for (int32_t type : kCommonIndexTypes)
            tables->CreateCommonIndexTable(enterprisenumber, type);
    }
    InitEntFileCategoryOpeateion(enterprisenumber, path);
}

void CContactMessageManager::InitEntFileCategoryOpeateion(int32_t /*enterprisenumber*/,
                                                          const std::string& entPath) {
    for (const char* folder : {"dsmultimedia", "dsmultimedia/Image", "dsmultimedia/Audio",
                               "routefavorite", "topic", "infodir"})
        FileManager::createDirectory(entPath + "/" + folder, false);
    static constexpr std::pair<const char*, const char*> kResources[] = {
        {"hpcfg", "plist"},       {"cleards", "db"},  {"cipherds", "db"},
        {"entcontactinfo", "db"}, {"location", "db"}, {"information", "db"},
    };
    // Each bundled resource, given as a name and type, is copied into the enterprise folder.
    for (const auto& [name, type] : kResources) CBundleResource::copyToFolder(name, type, entPath);
}

bool CContactMessageManager::SaveDefaultEnterprise(int32_t enterprisenumber) {
    // The context is updated even when saving to the user configuration fails; the return value
    // reflects only the save. The number is stored as text.
    if (auto context = CContext::GetContext()) context->setM_nEnterprisenumber(enterprisenumber);
    return CUserCfg::saveValue(Value(std::to_string(enterprisenumber)), "defaultenterprise");
}

bool CContactMessageManager::SetDefaultEPIPPort(const std::string& /*gpslocation*/) {
    return true;
}

// Sets up an enterprise that has only its number. It makes the folder, makes the enterprise the
// default, and inserts one contact row and one info row, each carrying just that number.
void CContactMessageManager::InitDummyEnterprise(int32_t enterprisenumber) {
    InitEnterpriseDir(enterprisenumber);
    SaveDefaultEnterprise(enterprisenumber);
    auto contact = std::make_shared<CContactObj>();
    contact->setNContactnumber(enterprisenumber);
    SaveEnterpriseContact(contact);
    auto enterprise = std::make_shared<CEnterpriseObj>();
    enterprise->setNEnterprisenumber(enterprisenumber);
    SaveEnterpriseInfo(enterprise);
}

/*
 * Keeps a per-enterprise SQLite address book, an organisation tree (entorg) and contact rows
 * (contactinfo), under the user directory, and brings it in line with the enterprise server. Reads
 * open the store, build SQL around a condition keyed on a node code and turn the rows into
 * CContactInfo objects. Refreshes fetch the tree or one node's contacts through enterpriseExchange
 * and rewrite the tables inside exec2 transactions. The view methods count what is stored first,
 * refresh through an auxiliary manager (withAuxiliary) only when nothing is there, and then sort
 * the result into an array or a pinyin-grouped CDoubleArray. Answers are codes: 1 for success, 0
 * for nothing found, otherwise a SQLite or gateway failure.
 */
#include "CEntContactMessageManager2.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <utility>

#include "CDoubleArray.h"
#include "CGUID.h"
#include "CSQLiteHelper.h"
#include "NSStringExtend.h"

namespace {

using GR = GatewayResultCode;

// SQLite's codes as the store reads them.
constexpr int kStoreOk = 0;
constexpr int kStoreError = 1;
// A step answers 100 for each row it yields and 101 once the statement has finished.
constexpr int kStoreRow = 100;
constexpr int kStoreDone = 101;

// The texts bound into statements: a nil text binds NULL.
Value textValue(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}
CSQLKv textKv(std::string key, const std::optional<std::string>& text) {
    return CSQLKv(std::move(key), textValue(text), kSQLKvText);
}
CSQLKv intKv(std::string key, int64_t value) {
    return CSQLKv(std::move(key), Value(value), kSQLKvInt);
}

// SQLite's generic error 1 would read as success.
int32_t failureOf(int code) {
    // For example, a failed prepare that answers 1 becomes kSQLiteStatementError, so a caller
    // testing for 1 sees a failure; every other code passes through unchanged.
    return code == kStoreError ? kSQLiteStatementError : code;
}
// The answer of a write: 1 when it completed (101), else its failure.
int32_t writeResult(int code) {
    // For example, 101 gives 1, a constraint code of 19 stays 19, and 1 becomes
    // kSQLiteStatementError.
    return code == kStoreDone ? GR::kSuccess : failureOf(code);
}

int openStore(CSQLiteHelper& db, int32_t enterprise, int flags) {
    return db.openTable(CEntContactMessageManager2::GetEntContactInfoDB(enterprise), flags);
}

// Prepares sql with the node code bound as ?1 when the text uses it. SQLite's code.
int prepareWithCode(CSQLiteHelper& db, const std::string& sql, const std::string& nodecode) {
    int rc = db.prepareExecSQL(sql);
    // Binding only when "?1" appears matters because the root's condition is empty, so a root
    // query has no parameter to bind.
    if (rc == kStoreOk && sql.find("?1") != std::string::npos) {
        rc = db.putFieldNSString(nodecode, 1);
    }
    // A failed prepare or bind is finalized here, so the helper holds no half-built statement; on
    // success the caller steps the statement and finalizes it.
    if (rc != kStoreOk) db.finalizeStatement();
    return rc;
}

// Runs a prepared select, calling row for each row; the last step's code (101 when every
// row was read).
int readRows(CSQLiteHelper& db, int prepared, const std::function<void()>& row) {
    // A failed prepare is passed straight through, and no row is read.
    if (prepared != kStoreOk) return prepared;
    // selectRowContinue stores each step's code in `code`, so after the loop it holds the first
    // code that was not a row.
    int code = kStoreOk;
    while (db.selectRowContinue(code)) row();
    db.finalizeStatement();
    return code;
}

// The first row of a statement (the user number bound as ?1 when given): 1 after row() read
// it, 0 when there is none, else the failure.
int32_t firstRow(CSQLiteHelper& db, const std::string& sql, std::optional<int32_t> usernumber,
                 const std::function<void()>& row) {
    int rc = db.prepareExecSQL(sql);
    // The user number is bound only when one is given; without one the statement must carry no
    // parameter.
    if (rc == kStoreOk && usernumber) rc = db.putFieldInt(*usernumber, 1);
    if (rc == kStoreOk) rc = db.execStatement();
    if (rc == kStoreRow) row();
    db.finalizeStatement();
    // 100 (a row was read) gives 1 and 101 (no row) gives 0; anything else goes through failureOf.
    if (rc == kStoreRow) return GR::kSuccess;
    return rc == kStoreDone ? 0 : failureOf(rc);
}

// The column names joined by ",", or nothing when there is none or one is no plain name: the
// names are written into the statement, not bound.
std::optional<std::string> columnList(const std::vector<std::string>& names) {
    // For example, {"username","usernumber"} gives "username,usernumber", while an empty list or a
    // name holding a blank or a quote gives nothing, and the caller then does not query.
    if (names.empty() || !std::all_of(names.begin(), names.end(), CSQLiteHelper::isPlainIdentifier))
        return std::nullopt;
    std::string columns;
    for (const auto& name : names) columns += (columns.empty() ? "" : ",") + name;
    return columns;
}

// Steps a statement that a builder prepared; SQLite's code (101 when it completed).
int stepBuilt(CSQLiteHelper& db, int prepared) {
    // A statement the builder could not prepare is finalized here and its code answered, so
    // execSQL only ever sees a prepared statement.
    if (prepared != kStoreOk) {
        db.finalizeStatement();
        return prepared;
    }
    return db.execSQL();
}

// The count a "select count(...)" gives: 1 with it, 0 when no row came, else the failure.
int32_t countOf(CSQLiteHelper& db, const std::string& sql, const std::string& nodecode,
                int32_t* count) {
    int32_t value = 0;
    bool read = false;
    const int code = readRows(db, prepareWithCode(db, sql, nodecode), [&] {
        value = db.getFieldInt(0);
        read = true;
    });
    // The count is written even on failure, as 0 when no row was read. For example, one row
    // holding 12 gives *count 12 and answer 1.
    if (count) *count = value;
    if (code != kStoreDone) return failureOf(code);
    return read ? GR::kSuccess : 0;
}

bool isCustom(const std::string& nodecode) {
    // A code beginning with "99" marks a custom node: "99.3" is custom, while "9" and "1.99" are
    // not.
    return nodecode.size() >= 2 && nodecode.compare(0, 2, "99") == 0;
}

std::string rootNodecode() {
    auto context = CContext::GetContext();
    // With no context the root is "1.1", as for a context whose multi-user gateway flag is off.
    return context && context->m_bMultiUserGateway() ? "A0" : "1.1";
}

// The subtree condition (with current-node-only off), as synchronisation reads and deletes.
std::string subtreeCondition(const std::string& nodecode) {
    // Descendants are included, so the synchronisation of "1.2" reads and deletes the rows of
    // "1.2.5" as well.
    return CEntContactMessageManager2::GetEntContactsInfoCondition(nodecode, nullptr, false);
}

// A whole text that reads as a decimal integer: optional blanks, an optional sign, digits.
bool isWholeInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    // Requires at least one digit and nothing after the digits. For example, " -42" is whole,
    // while "42a", "+" and "" are not.
    return i > digits && i == text.size();
}

ObjectArray<CDictionaryObj> conditionItems(
    std::initializer_list<std::pair<const char*, std::string>> items) {
    ObjectArray<CDictionaryObj> list;
    for (const auto& [code, name] : items)
        list.push_back(CDictionaryObj::InitWithItemcode(code, name));
    return list;
}

ObjectArray<CEntOrg> withoutCustom(const ObjectArray<CEntOrg>& tree) {
    ObjectArray<CEntOrg> shown;
    std::copy_if(tree.begin(), tree.end(), std::back_inserter(shown),
                 [](const auto& node) { return !isCustom(node->szNodecode()); });
    return shown;
}

// The server's list with each user number once, at its last entry.
ObjectArray<CContactObj> lastOfEachNumber(const ObjectArray<CContactObj>& listed) {
    std::unordered_map<int32_t, size_t> last;
    // Later entries overwrite earlier ones. For example, numbers [7,5,7] leave {7:2, 5:1}, and the
    // loop below keeps [5, the second 7] in list order.
    for (size_t i = 0; i < listed.size(); ++i) last[listed[i]->nContactnumber()] = i;
    ObjectArray<CContactObj> unique;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (last[listed[i]->nContactnumber()] == i) unique.push_back(listed[i]);
    }
    return unique;
}

// The columns both writes take from the server's user information, after their leading ones.
void appendDetails(SQLKvList& kv, const CUserinfoObj* info) {
    // A contact without user information writes whatever a default CUserinfoObj holds into the
    // detail columns.
    static const CUserinfoObj empty;
    if (!info) info = &empty;
    kv.push_back(intKv("sex", info->nSex()));
    kv.push_back(textKv("qq", info->szQQ()));
    kv.push_back(textKv("msn", info->szMSN()));
    kv.push_back(textKv("address", info->szAddress()));
    kv.push_back(textKv("postcode", info->szPostcode()));
    kv.push_back(textKv("mail", info->szMail()));
    kv.push_back(textKv("mobile", info->szMobile()));
    kv.push_back(textKv("landline", info->szLandline()));
    kv.push_back(textKv("position", info->szPosition()));
    kv.push_back(textKv("company", info->szCompany()));
}

std::optional<std::string> userinfoName(const CContactObj& contact) {
    return contact.userinfo() ? contact.userinfo()->szUsername() : std::nullopt;
}

SQLKvList insertValues(const CContactObj& contact) {
    // The contact id is stored as GUID text, and a missing name or node code binds NULL.
    SQLKvList kv{textKv("username", userinfoName(contact)),
                 intKv("usernumber", contact.nContactnumber()),
                 textKv("nodecode", contact.szNodecode()),
                 textKv("contactid", CGUID::GUIDStringWithGUIDBytes(contact.contactid())),
                 textKv("updatetime", contact.szUpdatetime())};
    appendDetails(kv, contact.userinfo().get());
    return kv;
}

SQLKvList updateValues(const CContactObj& contact) {
    // An update leaves the stored user number and contact id as they are; only the name, time,
    // node and details change.
    SQLKvList kv{textKv("username", userinfoName(contact)),
                 textKv("updatetime", contact.szUpdatetime()),
                 textKv("nodecode", contact.szNodecode())};
    appendDetails(kv, contact.userinfo().get());
    return kv;
}

// One transaction of statements, stopping at the first that does not complete. 1, or the
// failing statement's code (the transaction rolled back).
template <class Item, class Step>
int32_t writeAll(CSQLiteHelper& db, const std::vector<Item>& items, Step step) {
    // exec2 runs the block as one transaction. The code of the first step that does not finish
    // (101) becomes the answer, so a failure stops the remaining items.
    return writeResult(db.exec2([&] {
        for (const auto& item : items) {
            const int rc = step(item);
            if (rc != kStoreDone) return rc;
        }
        return kStoreDone;
    }));
}

// The user's own node marks moved to nodecode; the outcome is not looked at.
void markOwnNode(CSQLiteHelper& db, const std::optional<std::string>& nodecode) {
    db.exec2([&] {
        // Clears the old mark before the new node is marked, and both statements share one
        // transaction.
        const int rc =
            db.immediateExecSQL("update entorg set isdeforg=0,isshow=0 where isdeforg=1");
        if (rc != kStoreDone) return rc;
        return stepBuilt(db, db.prepareUpdate("entorg", {intKv("isdeforg", 1), intKv("isshow", 1)},
                                              {textKv("nodecode", nodecode)}));
    });
}

int32_t deleteSubtree(int32_t enterprise, const std::string& nodecode) {
    CSQLiteHelper db;
    if (const int rc = openStore(db, enterprise, kSQLiteOpenReadWrite); rc != kStoreOk)
        return failureOf(rc);
    const std::string sql = "delete from contactinfo " + subtreeCondition(nodecode);
    return writeResult(db.exec2([&] {
        // The delete is stepped inside the transaction; a bind or prepare failure is answered as
        // it stands.
        const int rc = prepareWithCode(db, sql, nodecode);
        return rc == kStoreOk ? db.execSQL() : rc;
    }));
}

// The subtree's stored contacts brought in line with the server's list (each number once):
// the stored rows are matched by user number and written by row id, so that a number stored
// elsewhere in the book is left alone.
int32_t storeContacts(int32_t enterprise, const std::string& nodecode,
                      const ObjectArray<CContactObj>& listed, int32_t usernumber) {
    CSQLiteHelper db;
    if (const int rc = openStore(db, enterprise, kSQLiteOpenReadWrite); rc != kStoreOk)
        return failureOf(rc);

    // When the signed-in user appears in the server's list, the node they are filed under becomes
    // their own node.
    auto own = std::find_if(listed.begin(), listed.end(),
                            [&](const auto& c) { return c->nContactnumber() == usernumber; });
    if (own != listed.end()) markOwnNode(db, (*own)->szNodecode());

    // After lastOfEachNumber each number is unique, so each one maps to exactly one listed index.
    std::unordered_map<int32_t, size_t> byNumber;
    for (size_t i = 0; i < listed.size(); ++i) byNumber[listed[i]->nContactnumber()] = i;
    // Each listed entry claims at most one stored row; further stored rows with the same number
    // are deleted.
    std::vector<bool> matched(listed.size(), false);
    std::vector<int32_t> deleted;
    std::vector<std::pair<int32_t, size_t>> updated;
    const int code = readRows(
        db,
        prepareWithCode(db, "select id,usernumber from contactinfo " + subtreeCondition(nodecode),
                        nodecode),
        [&] {
            // For example, stored rows id 10 (number 5), id 11 (number 5) and id 12 (number 9)
            // against listed [5, 8]: id 10 is updated from number 5's entry, ids 11 and 12 are
            // deleted, and 8 is inserted.
            const int32_t id = db.getFieldInt(0);
            auto found = byNumber.find(db.getFieldInt(1));
            if (found != byNumber.end() && !matched[found->second]) {
                matched[found->second] = true;
                updated.emplace_back(id, found->second);
            } else {
                deleted.push_back(id);
            }
        });
    // A failed read writes nothing.
    if (code != kStoreDone) return failureOf(code);
    ObjectArray<CContactObj> inserted;
    for (size_t i = 0; i < listed.size(); ++i) {
        if (!matched[i]) inserted.push_back(listed[i]);
    }

    // Deletes, updates and inserts are three separate transactions in that order. A failing one
    // stops those after it, while the ones already committed stay.
    int32_t result = GR::kSuccess;
    if (!deleted.empty()) {
        result = writeAll(db, deleted, [&](int32_t id) {
            return stepBuilt(db, db.prepareDelete("contactinfo", {intKv("id", id)}));
        });
    }
    if (result == GR::kSuccess && !updated.empty()) {
        result = writeAll(db, updated, [&](const std::pair<int32_t, size_t>& row) {
            return stepBuilt(db, db.prepareUpdate("contactinfo", updateValues(*listed[row.second]),
                                                  {intKv("id", row.first)}));
        });
    }
    if (result == GR::kSuccess && !inserted.empty()) {
        result = writeAll(db, inserted, [&](const std::shared_ptr<CContactObj>& contact) {
            return stepBuilt(db, db.prepareInsert("contactinfo", insertValues(*contact)));
        });
    }
    return result;
}

// Builds the view object of a server contact; the detail fields are set only when the contact
// carries user information.
std::shared_ptr<CContactInfo> contactInfoOf(const CContactObj& contact) {
    auto info = std::make_shared<CContactInfo>();
    info->setContactid(contact.contactid());
    info->setNUsernumber(contact.nContactnumber());
    info->setSzUsername(contact.szUsername());
    info->setSzNodecode(contact.szNodecode());
    if (const auto& user = contact.userinfo()) {
        info->setSzCompany(user->szCompany());
        info->setNSex(user->nSex());
        info->setSzAddress(user->szAddress());
        info->setSzLandline(user->szLandline());
        info->setSzMail(user->szMail());
        info->setSzMobile(user->szMobile());
        info->setSzMSN(user->szMSN());
        info->setSzPosition(user->szPosition());
        info->setSzPostcode(user->szPostcode());
        info->setSzQQ(user->szQQ());
    }
    return info;
}

}  // namespace

CEntContactMessageManager2::CEntContactMessageManager2() = default;

CEntContactMessageManager2::CEntContactMessageManager2(
    std::weak_ptr<CManagerServiceDelegate> delegate)
    : CManagerService(std::move(delegate)) {}

int32_t CEntContactMessageManager2::enterpriseExchange(const Sender& send) {
    return businessExchange({.endpoint = Endpoint::EnterpriseServer, .offlineTest = false}, send);
}

int32_t CEntContactMessageManager2::withAuxiliary(
    const std::function<int32_t(CEntContactMessageManager2&)>& work) {
    // A manager not held by a shared pointer, or a helper that cannot be made, answers
    // not-completed without running `work`.
    auto self = std::static_pointer_cast<CManagerService>(weak_from_this().lock());
    auto delegate = std::dynamic_pointer_cast<CManagerServiceDelegate>(this->delegate());
    auto helper =
        self ? initWithManagerServiceDelegate<CEntContactMessageManager2>(delegate, self) : nullptr;
    if (!helper) return GR::kNotCompleted;
    const int32_t result = work(*helper);
    // The helper is detached whatever `work` answered.
    detachManagerService(helper);
    return result;
}

// ---- The database and the organisation tree ----

std::string CEntContactMessageManager2::GetEntContactInfoDB(int32_t enterprise) {
    auto context = CContext::GetContext();
    // For example, user path "/docs/42" and enterprise 7 give "/docs/42/ent/7/" followed by
    // kDatabaseFileName; with no context the path begins with "/ent/".
    const std::string userpath = context ? context->m_szUserpath() : std::string();
    return userpath + "/ent/" + std::to_string(enterprise) + "/" + kDatabaseFileName;
}

void CEntContactMessageManager2::SortEntorg(ObjectArray<CEntOrg>& entorg) {
    // Byte order of the codes, with equal codes keeping their order: "1.1" < "1.1.2" < "1.10" <
    // "1.2".
    std::stable_sort(entorg.begin(), entorg.end(), [](const auto& a, const auto& b) {
        return a->szNodecode() < b->szNodecode();
    });
}

bool CEntContactMessageManager2::GetEntOrg(int32_t enterprise,
                                           std::optional<ObjectArray<CEntOrg>>* entorg) {
    ObjectArray<CEntOrg> nodes;
    CSQLiteHelper db;
    // A store that does not open reads as an empty tree.
    if (openStore(db, enterprise, kSQLiteOpenReadWrite) == kStoreOk) {
        readRows(
            db,
            db.prepareExecSQL("select nodecode,nodename,isdeforg,isshow,iscustomorg from entorg"),
            [&] {
                auto node = std::make_shared<CEntOrg>();
                node->setSzNodecode(db.getFieldNSString(0));
                node->setSzNodename(db.getFieldNSString(1));
                node->setNIsDeforg(db.getFieldInt(2));
                node->setNIsshow(db.getFieldInt(3));
                node->setNIscustomorg(db.getFieldInt(4));
                nodes.push_back(std::move(node));
            });
    }
    // An empty tree answers false and clears the caller's value.
    if (nodes.empty()) {
        if (entorg) entorg->reset();
        return false;
    }
    if (nodes.size() > 1) SortEntorg(nodes);
    if (entorg) *entorg = std::move(nodes);
    return true;
}

int32_t CEntContactMessageManager2::RefreshEntOrg(int32_t enterprise, ErrorPtr* protocolerror) {
    std::optional<ObjectArray<CDirectoryObj>> listed;
    // The server's tree for this user and enterprise; the local tables are touched only when this
    // exchange succeeds.
    const int32_t result = enterpriseExchange([&](CGWService& service, const CContextFields& f) {
        return service.GetEntOrgByUser(f.m_sessionid, f.m_nUsernumber, enterprise, &listed,
                                       protocolerror);
    });
    if (result != GR::kSuccess) return result;

    std::optional<ObjectArray<CEntOrg>> storedTree;
    GetEntOrg(enterprise, &storedTree);
    ObjectArray<CEntOrg> stored = storedTree.value_or(ObjectArray<CEntOrg>{});
    ObjectArray<CEntOrg> fresh;
    for (const auto& directory : listed.value_or(ObjectArray<CDirectoryObj>{})) {
        if (!directory) continue;
        auto node = std::make_shared<CEntOrg>();
        // A missing code or name becomes empty text.
        node->setSzNodecode(directory->szNodecode().value_or(""));
        node->setSzNodename(directory->szNodename().value_or(""));
        // A server node keeps the display, own-node and custom flags of a stored node with the
        // same code. Matched stored nodes are erased, so `stored` ends up holding only the codes
        // the server no longer lists.
        auto same = std::find_if(stored.begin(), stored.end(), [&](const auto& s) {
            return s->szNodecode() == node->szNodecode();
        });
        if (same != stored.end()) {
            node->setNIsDeforg((*same)->nIsDeforg());
            node->setNIsshow((*same)->nIsshow());
            node->setNIscustomorg((*same)->nIscustomorg());
            stored.erase(same);
        }
        fresh.push_back(std::move(node));
    }

    CSQLiteHelper db;
    if (const int rc = openStore(db, enterprise, kSQLiteOpenReadWrite); rc != kStoreOk)
        return failureOf(rc);
    return writeResult(db.exec2([&] {
        // The whole tree is deleted and reinserted in one transaction, so a failed insert rolls
        // back and leaves the old tree. For example, stored {1.1, 1.2} and server {1.1, 1.3}: 1.1
        // keeps its flags, 1.3 comes in with default flags, and the rows filed exactly under 1.2
        // go.
        int rc = db.immediateExecSQL("delete from entorg");
        if (rc != kStoreDone) return rc;
        for (const auto& node : fresh) {
            rc = stepBuilt(
                db, db.prepareInsert("entorg", {textKv("nodecode", node->szNodecode()),
                                                textKv("nodename", node->szNodename()),
                                                intKv("isdeforg", node->nIsDeforg()),
                                                intKv("isshow", node->nIsshow()),
                                                intKv("iscustomorg", node->nIscustomorg())}));
            if (rc != kStoreDone) return rc;
        }
        // The contacts filed under a vanished node go with it; how that goes does not
        // decide the refresh.
        for (const auto& vanished : stored) {
            stepBuilt(
                db, db.prepareDelete("contactinfo", {textKv("nodecode", vanished->szNodecode())}));
        }
        return kStoreDone;
    }));
}

int32_t CEntContactMessageManager2::GetEntOrg(int32_t enterprise,
                                              std::optional<ObjectArray<CEntOrg>>* entorg,
                                              ErrorPtr* protocolerror) {
    int32_t nodes = 0;
    {
        CSQLiteHelper db;
        // The helper is destroyed at the end of this block, before the refresh below opens the
        // store again.
        if (openStore(db, enterprise, kSQLiteOpenReadWrite) == kStoreOk)
            countOf(db, "select count(id) from entorg", {}, &nodes);
    }
    // A store that does not open leaves the count at 0, which also triggers a refresh.
    if (nodes < 1) {
        progressViewBegin();
        const int32_t result = withAuxiliary([&](CEntContactMessageManager2& helper) {
            return helper.RefreshEntOrg(enterprise, protocolerror);
        });
        progressViewEnd();
        if (result != GR::kSuccess) return result;
    }
    // Answers success even when this read finds no tree, in which case the caller's value is
    // cleared.
    GetEntOrg(enterprise, entorg);
    return GR::kSuccess;
}

void CEntContactMessageManager2::GetAllOrgNodecode(int32_t /*enterprise*/) {}

void CEntContactMessageManager2::GetShowOrgNodecode(int32_t /*enterprise*/) {}

bool CEntContactMessageManager2::IsCustomNodecode(const std::string& nodecode) {
    return isCustom(nodecode);
}

int32_t CEntContactMessageManager2::GetEntOrgNodecode(int32_t enterprise,
                                                      std::optional<ObjectArray<CEntOrg>>* entorg,
                                                      ErrorPtr* protocolerror) {
    std::optional<ObjectArray<CEntOrg>> tree;
    const int32_t result = GetEntOrg(enterprise, &tree, protocolerror);
    // Custom ("99") nodes are hidden from the caller; on failure the caller's value is left as it
    // was.
    if (result == GR::kSuccess && tree && entorg) *entorg = withoutCustom(*tree);
    return result;
}

// Unlike GetEntOrgNodecode, this asks the server every time, whatever is stored.
int32_t CEntContactMessageManager2::RefreshEntOrgNodecode(
    int32_t enterprise, std::optional<ObjectArray<CEntOrg>>* output, ErrorPtr* protocolerror) {
    progressViewBegin();
    const int32_t result = RefreshEntOrg(enterprise, protocolerror);
    progressViewReleaseDelay();
    progressViewEnd();
    std::optional<ObjectArray<CEntOrg>> tree;
    if (result == GR::kSuccess && GetEntOrg(enterprise, &tree) && output) {
        *output = withoutCustom(*tree);
    }
    return result;
}

int32_t CEntContactMessageManager2::GetCurrentUserDefaultOrg(int32_t enterprise,
                                                             std::optional<std::string>* nodecode) {
    if (nodecode) nodecode->reset();
    CSQLiteHelper db;
    // A store that does not open answers 0, the same as "no node is marked", so a caller treats
    // both as needing a refresh.
    if (openStore(db, enterprise, kSQLiteOpenReadOnly) != kStoreOk) return 0;
    return firstRow(db, "select nodecode from entorg where isdeforg=1", std::nullopt, [&] {
        if (nodecode) *nodecode = db.getFieldNSString(0);
    });
}

// ---- Local contact reads ----

std::string CEntContactMessageManager2::GetEntContactsInfoCondition(const std::string& nodecode,
                                                                    bool* iscustomnodecode,
                                                                    bool isGetCurrentNodecode) {
    // The root's condition is empty and selects the whole table, and it carries no "?1".
    if (nodecode == rootNodecode()) return {};
    const bool custom = isCustom(nodecode);
    // The flag is only ever set to true here; callers start it at false.
    if (custom && iscustomnodecode) *iscustomnodecode = true;
    if (custom || isGetCurrentNodecode) return "where nodecode=?1";
    // The codes that begin with "C." are exactly those from "C." up to, not including, "C/"
    // ("/" follows "." in byte order), a range the nodecode index answers.
    return "where nodecode=?1 or (nodecode>=?1||'.' and nodecode<?1||'/')";
}

bool CEntContactMessageManager2::GetEntContactsInfo(
    int32_t enterprise, const std::string& nodecode, const std::vector<std::string>& param,
    std::optional<ObjectArray<CContactInfo>>* contactinfo, bool isGetCurrentNodecode) {
    if (contactinfo) contactinfo->reset();
    const auto columns = columnList(param);
    if (!columns) return false;
    // The position of a column in `param`, or -1 when it was not asked for.
    const auto at = [&](const char* name) {
        auto found = std::find(param.begin(), param.end(), name);
        return found == param.end() ? -1 : static_cast<int>(found - param.begin());
    };
    const int nameColumn = at("username");
    const int numberColumn = at("usernumber");

    CSQLiteHelper db;
    if (openStore(db, enterprise, kSQLiteOpenReadWrite) != kStoreOk) return false;
    const std::string sql = "select " + *columns + " from contactinfo " +
                            GetEntContactsInfoCondition(nodecode, nullptr, isGetCurrentNodecode);
    ObjectArray<CContactInfo> contacts;
    const int code = readRows(db, prepareWithCode(db, sql, nodecode), [&] {
        auto contact = std::make_shared<CContactInfo>();
        if (nameColumn >= 0) {
            std::string name = db.getFieldNSString(nameColumn);
            // Pinyin is worked out only when "username" is among the columns; later grouping reads
            // it from here.
            contact->setArUsernamePinYin(
                NSStringExtend::getPinYinFromChiniseString(name, true).value_or(PinYinList{}));
            contact->setSzUsername(std::move(name));
        }
        if (numberColumn >= 0) contact->setNUsernumber(db.getFieldInt(numberColumn));
        contacts.push_back(std::move(contact));
    });
    // No rows reads as false, just like a failed read, and the caller's value stays cleared.
    if (code != kStoreDone || contacts.empty()) return false;
    if (contactinfo) *contactinfo = std::move(contacts);
    return true;
}

int32_t CEntContactMessageManager2::GetEntContactDetailInfo(
    int32_t enterprise, int32_t usernumber, const std::vector<std::string>& param,
    std::shared_ptr<CContactInfo>* contactinfo) {
    if (contactinfo) contactinfo->reset();
    const auto columns = columnList(param);
    // Columns that cannot be written into SQL answer a statement error rather than 0.
    if (!columns) return kSQLiteStatementError;
    CSQLiteHelper db;
    if (openStore(db, enterprise, kSQLiteOpenReadOnly) != kStoreOk) return 0;
    return firstRow(db, "select " + *columns + " from contactinfo where usernumber=?1", usernumber,
                    [&] {
                        auto contact = std::make_shared<CContactInfo>();
                        for (size_t i = 0; i < param.size(); ++i) {
                            const int column = static_cast<int>(i);
                            // Of the requested columns, only "mail" and "mobile" are copied into
                            // the contact; the others are read but ignored.
                            if (param[i] == "mail") contact->setSzMail(db.getFieldNSString(column));
                            if (param[i] == "mobile")
                                contact->setSzMobile(db.getFieldNSString(column));
                        }
                        if (contactinfo) *contactinfo = std::move(contact);
                    });
}

int32_t CEntContactMessageManager2::GetEntContactDetailInfo(
    int32_t enterprise, int32_t usernumber, std::shared_ptr<CContactInfo>* contactinfo) {
    if (contactinfo) contactinfo->reset();
    CSQLiteHelper db;
    if (openStore(db, enterprise, kSQLiteOpenReadOnly) != kStoreOk) return 0;
    const char* sql =
        "select usernumber,username,sex,qq,msn,address,postcode,mail,mobile,landline,position,"
        "company,nodecode from contactinfo where usernumber=?1";
    // The column order of the select fixes the indexes 0 to 12 read below.
    return firstRow(db, sql, usernumber, [&] {
        auto c = std::make_shared<CContactInfo>();
        c->setNUsernumber(db.getFieldInt(0));
        c->setSzUsername(db.getFieldNSString(1));
        c->setNSex(db.getFieldInt(2));
        c->setSzQQ(db.getFieldNSString(3));
        c->setSzMSN(db.getFieldNSString(4));
        c->setSzAddress(db.getFieldNSString(5));
        c->setSzPostcode(db.getFieldNSString(6));
        c->setSzMail(db.getFieldNSString(7));
        c->setSzMobile(db.getFieldNSString(8));
        c->setSzLandline(db.getFieldNSString(9));
        c->setSzPosition(db.getFieldNSString(10));
        c->setSzCompany(db.getFieldNSString(11));
        c->setSzNodecode(db.getFieldNSString(12));
        if (contactinfo) *contactinfo = std::move(c);
    });
}

int32_t CEntContactMessageManager2::GetContactCountByNode(int32_t enterprise,
                                                          const std::string& nodecode,
                                                          int32_t* count) {
    if (count) *count = 0;
    CSQLiteHelper db;
    // A store that does not open answers 0 with a count of 0; descendants are counted with the
    // node.
    if (openStore(db, enterprise, kSQLiteOpenReadOnly) != kStoreOk) return 0;
    return countOf(db, "select count(id) from contactinfo " + subtreeCondition(nodecode), nodecode,
                   count);
}

// ---- Synchronisation of one node ----

int32_t CEntContactMessageManager2::RefreshEntContactsInfo(int32_t enterprise,
                                                           const std::string& nodecode,
                                                           ErrorPtr* protocolerror) {
    const auto condition =
        conditionItems({{"nodecode", nodecode}, {"nodetype", "1"}, {"detailtype", "1"}});
    int32_t count = -1;  // stays below 0 when the reply carried no count
    int32_t usernumber = 0;
    int32_t result = enterpriseExchange([&](CGWService& service, const CContextFields& f) {
        // Taken from the same snapshot the exchange used, for marking the user's own node later.
        usernumber = f.m_nUsernumber;
        return service.GetEntContactsCountByCondition2(f.m_sessionid, f.m_nUsernumber, enterprise,
                                                       condition, &count, protocolerror);
    });
    // Each exchange serves one request: every page has its own. A page that comes back empty
    // ends the list, whatever the count said: a count the pages do not bear out must not
    // drive millions of requests.
    ObjectArray<CContactObj> listed;
    // For example, were kPageSize 20, a count of 45 gives 2 + 1 = 3 pages and a count of 40 gives
    // 2. A count of -1 gives 0 pages, because -1 % 20 is -1.
    const int32_t pages = count / kPageSize + (count % kPageSize > 0 ? 1 : 0);
    for (int32_t page = 0; result == GR::kSuccess && page < pages; ++page) {
        std::optional<ObjectArray<CContactObj>> contacts;
        result = enterpriseExchange([&](CGWService& service, const CContextFields& f) {
            // Pages are numbered from 1.
            return service.GetEntContactsByCondition2(f.m_sessionid, f.m_nUsernumber, enterprise,
                                                      condition, page + 1, kPageSize, &contacts,
                                                      protocolerror);
        });
        if (result == GR::kSuccess && (!contacts || contacts->empty())) break;
        for (auto& contact : contacts.value_or(ObjectArray<CContactObj>{})) {
            if (contact) listed.push_back(std::move(contact));
        }
    }
    // Any failed exchange leaves the book unchanged.
    if (result != GR::kSuccess) return result;
    // The server has no contact there any more: neither has the book.
    if (count == 0) return deleteSubtree(enterprise, nodecode);
    // An unknown count, or pages that brought no rows, leave the book as it is and answer success.
    if (listed.empty()) return GR::kSuccess;
    return storeContacts(enterprise, nodecode, lastOfEachNumber(listed), usernumber);
}

int32_t CEntContactMessageManager2::RefreshEntContactsInfoWithProcessView(
    int32_t enterprise, const std::string& nodecode, ErrorPtr* protocolerror) {
    progressViewBegin();
    const int32_t result = RefreshEntContactsInfo(enterprise, nodecode, protocolerror);
    progressViewReleaseDelay();
    progressViewEnd();
    return result;
}

// ---- Views ----

int32_t CEntContactMessageManager2::RefreshEntContactsInfo(
    int32_t enterprise, const std::string& nodecode, const std::vector<std::string>& param,
    int32_t rtntype, Value* output, bool isGetCurrentNodecode, ErrorPtr* protocolerror) {
    progressViewBegin();
    int32_t result = withAuxiliary([&](CEntContactMessageManager2& helper) {
        return helper.RefreshEntContactsInfo(enterprise, nodecode, protocolerror);
    });
    progressViewReleaseDelay();
    progressViewEnd();
    if (result != GR::kSuccess) return result;
    std::optional<ObjectArray<CContactInfo>> contacts;
    // After a successful sync the answer is that of the local read: 1 with rows, 0 without.
    result =
        GetEntContactsInfo(enterprise, nodecode, param, &contacts, isGetCurrentNodecode) ? 1 : 0;
    if (contacts && output) *output = SortOutEntContacts(*contacts, rtntype);
    return result;
}

int32_t CEntContactMessageManager2::GetEntContactsInfo(
    int32_t enterprise, const std::string& nodecode, const std::vector<std::string>& param,
    int32_t rtntype, Value* output, bool isGetCurrentNodecode, ErrorPtr* protocolerror) {
    bool custom = false;
    int32_t stored = 0;
    int32_t nodes = 0;
    {
        CSQLiteHelper db;
        if (openStore(db, enterprise, kSQLiteOpenReadWrite) == kStoreOk) {
            // Counts the stored rows under the same condition the read will use, and the tree's
            // nodes.
            countOf(db,
                    "select count(id) from contactinfo " +
                        GetEntContactsInfoCondition(nodecode, &custom, isGetCurrentNodecode),
                    nodecode, &stored);
            countOf(db, "select count(id) from entorg", {}, &nodes);
        }
    }
    if (stored < 1) {
        // A custom node with no stored rows answers 0 without asking the server.
        if (custom) return 0;
        // An empty tree is fetched before the node's contacts.
        if (nodes < 1) {
            progressViewBegin();
            const int32_t result = withAuxiliary([&](CEntContactMessageManager2& helper) {
                return helper.RefreshEntOrg(enterprise, protocolerror);
            });
            progressViewReleaseDelay();
            progressViewEnd();
            if (result != GR::kSuccess) return result;
        }
        progressViewBegin();
        const int32_t result = withAuxiliary([&](CEntContactMessageManager2& helper) {
            return helper.RefreshEntContactsInfo(enterprise, nodecode, protocolerror);
        });
        // The delayed release is asked for only after a successful sync.
        if (result == GR::kSuccess) progressViewReleaseDelay();
        progressViewEnd();
        if (result != GR::kSuccess) return result;
    }
    std::optional<ObjectArray<CContactInfo>> contacts;
    const bool read =
        GetEntContactsInfo(enterprise, nodecode, param, &contacts, isGetCurrentNodecode);
    if (contacts && output) *output = SortOutEntContacts(*contacts, rtntype);
    return read ? 1 : 0;
}

Value CEntContactMessageManager2::SortOutEntContacts(const ObjectArray<CContactInfo>& contacts,
                                                     int32_t rtntype) {
    // No contacts, or an rtntype that is neither of the two views, give a nil value.
    if (contacts.empty()) return Value();
    Array items;
    for (const auto& contact : contacts) items.push_back(Value(contact));
    if (rtntype == kViewArray) return Value(std::move(items));
    if (rtntype != kViewGrouped) return Value();

    // The pinyin worked out while grouping is not kept: the order within a group is that of
    // the pinyin stored when the contacts were read.
    const Dictionary groups = NSStringExtend::sortByPinYin(
        items,
        [](const Value& item) {
            auto contact = item.objectAs<CContactInfo>();
            return contact ? contact->szUsername() : std::nullopt;
        },
        [](size_t, const PinYinList&) {},
        [](const Value& item) {
            auto contact = item.objectAs<CContactInfo>();
            return contact ? contact->arUsernamePinYin() : PinYinList{};
        });
    std::vector<std::string> keys = groups.keys();
    const std::string other = NSStringExtend::kOtherGroupKey;
    std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
        // The "other" group always sorts last; the rest sort by their first byte. For example,
        // keys {"B", other, "A"} give "A", "B", other, and keys sharing a first byte keep the
        // order of groups.keys().
        if (a == other || b == other) return b == other && a != other;
        return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
    });
    Array order;
    Dictionary ordered;
    for (const auto& key : keys) {
        order.push_back(Value(key));
        ordered.set(key, groups.get(key));
    }
    // The view holds two things: the ordered key list and the dictionary of groups under those
    // keys.
    auto view = std::make_shared<CDoubleArray>();
    view->Add(Value(std::move(order)), Value(std::move(ordered)));
    return Value(view);
}

int32_t CEntContactMessageManager2::GetCurrentUserDefaultAddressBook(int32_t enterprise,
                                                                     Value* output,
                                                                     ErrorPtr* protocolerror) {
    progressViewBegin();
    const std::string root = rootNodecode();
    const auto syncRoot = [&] {
        return withAuxiliary([&](CEntContactMessageManager2& helper) {
            return helper.RefreshEntContactsInfo(enterprise, root, protocolerror);
        });
    };
    std::optional<std::string> own;
    // A 0 (no node marked, or no store) starts a tree refresh, then a root sync, then one more
    // look. The root sync marks the user's node when their number is in the server's list
    // (storeContacts).
    int32_t result = GetCurrentUserDefaultOrg(enterprise, &own);
    if (result == 0) {
        result = withAuxiliary([&](CEntContactMessageManager2& helper) {
            return helper.RefreshEntOrg(enterprise, protocolerror);
        });
        if (result == GR::kSuccess) result = syncRoot();
        if (result == GR::kSuccess) result = GetCurrentUserDefaultOrg(enterprise, &own);
    }
    if (result == GR::kSuccess && own) {
        const std::vector<std::string> columns{"username", "usernumber"};
        std::optional<ObjectArray<CContactInfo>> contacts;
        // Only the contacts filed directly under the user's node are read.
        bool read = GetEntContactsInfo(enterprise, *own, columns, &contacts, true);
        // An empty read gets one more root sync and a second read.
        if (!read) {
            result = syncRoot();
            if (result == GR::kSuccess)
                read = GetEntContactsInfo(enterprise, *own, columns, &contacts, true);
        }
        if (result == GR::kSuccess) {
            // An answer of 1 with no output cannot come from here: firstRow answers 1 only after
            // it has set `own`.
            result = read ? 1 : 0;
            if (read && output) *output = SortOutEntContacts(*contacts, kViewGrouped);
        }
    }
    progressViewEnd();
    return result;
}

// ---- The server's directory ----

void CEntContactMessageManager2::SearchEntContactOnNet(int32_t enterprise,
                                                       const std::string& condition,
                                                       const SearchComplete& complete) {
    progressViewBegin();
    // For example, "1024" is searched as a contact number, while "Li" is searched as both a
    // contact code and a name.
    const auto items =
        isWholeInteger(condition)
            ? conditionItems({{"contactnumber", condition}, {"detailtype", "1"}})
            : conditionItems(
                  {{"contactcode", condition}, {"contactname", condition}, {"detailtype", "1"}});
    ErrorPtr error;
    std::optional<ObjectArray<CContactObj>> found;
    int32_t count = 0;
    int32_t result = enterpriseExchange([&](CGWService& service, const CContextFields& f) {
        return service.GetEntContactsCountByCondition2(f.m_sessionid, f.m_nUsernumber, enterprise,
                                                       items, &count, &error);
    });
    if (result == GR::kSuccess) {
        // The first exchange's error is dropped, so the block reports only that of the second.
        error.reset();
        // The count from the first exchange becomes the page size, so one request from page 0
        // fetches every match.
        result = enterpriseExchange([&](CGWService& service, const CContextFields& f) {
            return service.GetEntContactsByCondition2(f.m_sessionid, f.m_nUsernumber, enterprise,
                                                      items, 0, count, &found, &error);
        });
    }
    // A stopped manager never calls the block, whatever the outcome.
    if (isCanRequest() && complete) {
        if (result == GR::kSuccess) {
            ObjectArray<CContactInfo> contacts;
            for (const auto& contact : found.value_or(ObjectArray<CContactObj>{})) {
                if (contact) contacts.push_back(contactInfoOf(*contact));
            }
            complete(GR::kSuccess, SortOutEntContacts(contacts, kViewGrouped), error);
        } else {
            complete(result, Value(), error);
        }
    }
    progressViewEnd();
}

int32_t CEntContactMessageManager2::GetEntContactInfoByNumber(int32_t enterprise,
                                                              int32_t usernumber,
                                                              std::shared_ptr<CContactObj>* output,
                                                              ErrorPtr* protocolerror) {
    using Op = CBusinessDataRequestManagerDelegate::Op;
    auto screen = businessDelegate();
    // The progress view is shown and hidden only when the screen handles those calls.
    if (screen && screen->respondsTo(Op::beginProgressView)) screen->beginProgressView(nullptr);
    const auto items =
        conditionItems({{"contactnumber", std::to_string(usernumber)}, {"detailtype", "1"}});
    std::optional<ObjectArray<CContactObj>> found;
    // Page 0 with a size of 1 asks for at most the first contact with that number.
    const int32_t result = enterpriseExchange([&](CGWService& service, const CContextFields& f) {
        return service.GetEntContactsByCondition2(f.m_sessionid, f.m_nUsernumber, enterprise, items,
                                                  0, 1, &found, protocolerror);
    });
    // The output is left untouched on failure, or when the server found nobody.
    if (result == GR::kSuccess && found && !found->empty() && output) *output = found->front();
    if (screen && screen->respondsTo(Op::endProgressView)) screen->endProgressView(nullptr);
    return result;
}

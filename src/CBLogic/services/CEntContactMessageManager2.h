#pragma once
// The enterprise address book on the device: one "entcontactinfo.db" per enterprise (a copy
// of the bundle's template placed with the enterprise folder), holding the organisation tree
// (`entorg`) and the contacts filed under its nodes (`contactinfo`). The manager owns every
// read and write of it, refreshes the tree and one node's contacts at a time from the
// enterprise server, and builds the address-book views on the store.
//
// Node codes are dotted paths. The subtree of node C is C itself and every code that begins
// with C followed by "." ("1.10" is not below "1.1"). The root code ("1.1", or "A0" with the
// context's multi-user-gateway flag) stands for every contact. A code whose first two
// characters are "99" is custom: kept in the tree, left out of its views, never synchronised.
// Codes and other texts are always bound as statement parameters, so any character in a code
// (a quote, "_", "%") matches only itself.
//
// Results: 1 success, 0 when the store had nothing to give, the gateway codes of the
// exchanges, SQLite's codes for failed statements (its generic error 1 answered as
// kSQLiteStatementError, so that it never reads as success). A missing database reads as no
// rows; writes answer the open's failure.
//
// Every operation opens the database, works and closes it on the calling thread, and blocks
// it for its exchanges. The synchronisations run by the views go through auxiliary managers
// attached to this one, so that terminating it stops them too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CContactInfo.h"
#include "CContactObj.h"
#include "CDictionaryObj.h"
#include "CDirectoryObj.h"
#include "CEntOrg.h"
#include "CManagerService.h"
#include "CModelBaseObj.h"
#include "NSError.h"
#include "Value.h"

class CEntContactMessageManager2 : public CManagerService {
public:
    using ErrorPtr = std::shared_ptr<NSError>;
    // (result, the grouped view or nil, the exchange's error).
    using SearchComplete =
        std::function<void(int32_t result, const Value& view, const ErrorPtr& error)>;

    static constexpr const char* kDatabaseFileName = "entcontactinfo.db";
    // Contacts per page of a node's synchronisation.
    static constexpr int32_t kPageSize = 100;
    // The view return types of SortOutEntContacts.
    static constexpr int32_t kViewArray = 0;
    static constexpr int32_t kViewGrouped = 1;

    CEntContactMessageManager2();
    explicit CEntContactMessageManager2(std::weak_ptr<CManagerServiceDelegate> delegate);

    // ---- The database and the organisation tree ----

    // "<user folder>/ent/<enterprise>/entcontactinfo.db".
    static std::string GetEntContactInfoDB(int32_t enterprise);
    // Sorts by node code, plain text order.
    static void SortEntorg(ObjectArray<CEntOrg>& entorg);
    // Every stored node in code order; nil and NO when there is none.
    bool GetEntOrg(int32_t enterprise, std::optional<ObjectArray<CEntOrg>>* entorg);
    // Fetches the user's organisation and rewrites the tree in one transaction: the marks
    // (own node, shown, custom) of a code still listed are kept, new codes start unmarked, and
    // the contacts filed exactly under a code no longer listed are deleted (those below it
    // stay). A failed request or statement leaves both tables as they were.
    int32_t RefreshEntOrg(int32_t enterprise, ErrorPtr* protocolerror);
    // The stored tree, fetched first when it is empty.
    int32_t GetEntOrg(int32_t enterprise, std::optional<ObjectArray<CEntOrg>>* entorg,
                      ErrorPtr* protocolerror);
    // Nothing calls these; they do nothing.
    void GetAllOrgNodecode(int32_t enterprise);
    void GetShowOrgNodecode(int32_t enterprise);
    // The first two characters are "99"; codes shorter than two characters are not custom.
    static bool IsCustomNodecode(const std::string& nodecode);
    // GetEntOrg (fetching an empty tree), without custom nodes; the output is set only with
    // result 1 and a tree that is not empty.
    int32_t GetEntOrgNodecode(int32_t enterprise, std::optional<ObjectArray<CEntOrg>>* entorg,
                              ErrorPtr* protocolerror);
    // RefreshEntOrg between the progress hooks, then the stored tree without custom nodes.
    int32_t RefreshEntOrgNodecode(int32_t enterprise, std::optional<ObjectArray<CEntOrg>>* output,
                                  ErrorPtr* protocolerror);
    // 1 with the code of the node marked as the user's own; 0 when none is marked.
    int32_t GetCurrentUserDefaultOrg(int32_t enterprise, std::optional<std::string>* nodecode);

    // ---- Local contact reads ----

    // The condition on `contactinfo` that selects a node's contacts, its code bound as
    // parameter ?1 wherever the text is not empty: the root code gives the empty condition
    // (every contact); a custom code, or `isGetCurrentNodecode`, exactly that node; any other
    // code its subtree. `iscustomnodecode`, when given, is set for a custom code.
    static std::string GetEntContactsInfoCondition(const std::string& nodecode,
                                                   bool* iscustomnodecode,
                                                   bool isGetCurrentNodecode);
    // The node's contacts reading the columns (plain column names); of each row only
    // "username" (with its pinyin) and "usernumber" are kept. nil and NO when no row
    // matches, a name is no plain identifier or the statement fails.
    bool GetEntContactsInfo(int32_t enterprise, const std::string& nodecode,
                            const std::vector<std::string>& param,
                            std::optional<ObjectArray<CContactInfo>>* contactinfo,
                            bool isGetCurrentNodecode);
    // 1 with the contact of that number reading the columns, of which "mail" and "mobile" are
    // kept; 0 and nil when there is none.
    int32_t GetEntContactDetailInfo(int32_t enterprise, int32_t usernumber,
                                    const std::vector<std::string>& param,
                                    std::shared_ptr<CContactInfo>* contactinfo);
    // The same with every stored detail of the contact.
    int32_t GetEntContactDetailInfo(int32_t enterprise, int32_t usernumber,
                                    std::shared_ptr<CContactInfo>* contactinfo);
    // 1 with the number of contacts in the node's subtree (every contact for the root, the
    // node alone for a custom code); the count is 0 unless the statement answered.
    int32_t GetContactCountByNode(int32_t enterprise, const std::string& nodecode, int32_t* count);

    // ---- Synchronisation of one node ----

    // Brings the stored contacts of the node's subtree in line with the server's, matched by
    // user number: the server is asked for the count, then for pages of kPageSize; stored
    // contacts the server no longer lists are deleted, listed ones updated in place (their
    // contact id kept), new ones inserted, each kind in one transaction. A count of 0 deletes
    // the subtree's stored contacts; an empty page ends the list (no further page is asked
    // for), and when no page brought anyone nothing changes. A number
    // listed twice is stored once, with its last entry. When the user is listed, the own-node
    // marks move to the user's node. A failed request writes nothing.
    int32_t RefreshEntContactsInfo(int32_t enterprise, const std::string& nodecode,
                                   ErrorPtr* protocolerror);
    int32_t RefreshEntContactsInfoWithProcessView(int32_t enterprise, const std::string& nodecode,
                                                  ErrorPtr* protocolerror);

    // ---- Views ----

    // The node synchronised, then its contacts read as GetEntContactsInfo does; the result is
    // then that read's YES (1) or NO (0), and the view (SortOutEntContacts of rtntype) is set
    // when contacts were read.
    int32_t RefreshEntContactsInfo(int32_t enterprise, const std::string& nodecode,
                                   const std::vector<std::string>& param, int32_t rtntype,
                                   Value* output, bool isGetCurrentNodecode,
                                   ErrorPtr* protocolerror);
    // The view from the store; a node without stored contacts is synchronised first (the
    // tree fetched first when it is empty), except a custom node, which answers 0.
    int32_t GetEntContactsInfo(int32_t enterprise, const std::string& nodecode,
                               const std::vector<std::string>& param, int32_t rtntype,
                               Value* output, bool isGetCurrentNodecode, ErrorPtr* protocolerror);
    // kViewArray: an Array of the contacts. kViewGrouped: a CDoubleArray of exactly one
    // entry, whose key is the Array of group keys (texts, ordered by their first character,
    // NSStringExtend::kOtherGroupKey last) and whose value is the Dictionary from group key to
    // the group's Array of contacts, grouped and ordered by the stored pinyin of the names.
    // nil for any other type and for no contacts.
    static Value SortOutEntContacts(const ObjectArray<CContactInfo>& contacts, int32_t rtntype);
    // The grouped view of the user's own node. Without an own node the tree is fetched, the
    // root synchronised and the own node read again; when the own node has no stored
    // contacts the root is synchronised and the node read again. 0 and no view when there is
    // still no own node or no contact.
    int32_t GetCurrentUserDefaultAddressBook(int32_t enterprise, Value* output,
                                             ErrorPtr* protocolerror);

    // ---- The server's directory ----

    // Searches the enterprise's directory by number (a text that reads whole as a decimal
    // integer) or by code and name, on the calling thread, and calls the block with the
    // grouped view of what was found, unless the manager was stopped meanwhile.
    void SearchEntContactOnNet(int32_t enterprise, const std::string& condition,
                               const SearchComplete& complete);
    // The contact of that number from the server.
    int32_t GetEntContactInfoByNumber(int32_t enterprise, int32_t usernumber,
                                      std::shared_ptr<CContactObj>* output,
                                      ErrorPtr* protocolerror);

private:
    // Runs work with a new auxiliary manager attached to this one, then detaches it; 30005
    // when none could be attached (this manager is stopping).
    int32_t withAuxiliary(const std::function<int32_t(CEntContactMessageManager2&)>& work);
    // The exchange of one request on the enterprise server.
    int32_t enterpriseExchange(const Sender& send);
};

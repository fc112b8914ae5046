#pragma once
// The user's enterprises: the list kept in the user folder's "enterpriseinfo.db", its
// synchronisation with the gateway, the default enterprise and the folder tree of each
// enterprise.
//
// "enterpriseinfo.db" holds two tables whose rows are read with "select *", so their column
// order is part of the format (resources/sql/enterpriseinfo.sql makes the template):
//   contactindex   (contactid blob, contactnumber, username, contacttype, relationtype,
//                   teamname, synstatus, updatatime, nodecode): one CContactObj per
//                   enterprise of the user, contactnumber being the enterprise number;
//   enterpriseinfo (enterprise, fullname, shortname, telephone, fax, email, contactusername,
//                   gpslocation, address, postcode, introduction, mobile): one CEnterpriseObj
//                   per enterprise.
// Each operation opens the database for its statements and closes it again.
//
// Enterprise folder n: <user folder>/ent/<n>, holding "affair", "historyaffair", "download",
// "dsmultimedia" (with "Image" and "Audio"), "routefavorite", "topic" and "infodir", copies of
// the bundle's "hpcfg.plist", "cleards.db", "cipherds.db", "entcontactinfo.db",
// "location.db" and "information.db", and the common message index tables of types 5 and 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CContactObj.h"
#include "CEnterpriseObj.h"
#include "CManagerService.h"
#include "CModelBaseObj.h"
#include "NSError.h"

class CSQLiteHelper;

class CContactMessageManager : public CManagerService {
public:
    using SynchronizeComplete =
        std::function<void(int32_t code, std::optional<ObjectArray<CContactObj>> list,
                           std::shared_ptr<NSError> error)>;

    static constexpr const char* kDatabaseFileName = "enterpriseinfo.db";

    CContactMessageManager();
    explicit CContactMessageManager(std::weak_ptr<CManagerServiceDelegate> delegate);

    // Off the main thread: fetches the user's enterprises of the team from the gateway (always
    // with their details). On success with a list: the stored list is replaced by it in one
    // transaction (a failure keeps the previous list and changes nothing else); then the
    // folders of the enterprises that left the list are deleted with everything in them (the
    // current enterprise among them makes the context's enterprise number 0), every listed
    // enterprise gets its folder, and with `getdetial` the enterprise records are stored and
    // the first listed enterprise with a record becomes the default when the context has
    // none. A reply without a list, or a failed request, changes nothing locally. The block
    // runs on the worker thread with the code and the list. Answers the request's acceptance
    // (2; 9 when the manager is terminated, and the block is not called).
    uint32_t SynchronizeDownload(const std::optional<std::string>& teamname, bool getdetial,
                                 SynchronizeComplete complete);
    // The same on the calling thread, whatever thread that is, for a caller that waits for
    // the answer (the login): the block has run, once, when the call returns, unless the
    // manager is terminated.
    uint32_t SynchronizeDownloadSyncComplete(const std::optional<std::string>& teamname,
                                             bool getdetial, SynchronizeComplete complete);

    // The stored enterprises in table order, each with its enterprise record (the first one of
    // that number) in m_enterprise. 1 with a new list (possibly empty) when the table could be
    // read, otherwise the database's code and no list.
    int32_t GetEnterpriseContacts(std::optional<ObjectArray<CContactObj>>* output);
    // The stored records of the enterprise, or of every enterprise for a number below 1; no
    // list when there is none. 1 when the table could be read, otherwise the database's code.
    int32_t GetEnterpriseInfo(int32_t enterprisenumber,
                              std::optional<ObjectArray<CEnterpriseObj>>* output);
    // Append one row; true when it was stored.
    bool SaveEnterpriseContact(const std::shared_ptr<CContactObj>& contact);
    bool SaveEnterpriseInfo(const std::shared_ptr<CEnterpriseObj>& enterprise);
    // The number of stored enterprises (0: none, or the table could not be read).
    int32_t IsEnterpriseDBEmpty();
    // Empties both tables; 0.
    int32_t DeleteAllEnterpriseContact();

    // Creates the enterprise's folder tree when the folder does not exist; an existing folder
    // is left exactly as it is.
    void InitEnterpriseDir(int32_t enterprisenumber);
    // The media, route, topic and information folders and the copies of the bundle resources
    // that the folder lacks.
    void InitEntFileCategoryOpeateion(int32_t enterprisenumber, const std::string& entPath);
    // Makes the enterprise the context's current one and, when the user's "usercfg.plist"
    // exists and reads, stores it there as "defaultenterprise" (decimal text). Answers whether
    // the list was written.
    bool SaveDefaultEnterprise(int32_t enterprisenumber);
    // Does nothing and answers true: the enterprise server's endpoint comes from the
    // configuration and load balancing, not from the enterprise record.
    bool SetDefaultEPIPPort(const std::string& gpslocation);
    // An enterprise of that number only: its folder, the default, a contact row and an
    // enterprise record holding nothing but the number.
    void InitDummyEnterprise(int32_t enterprisenumber);

private:
    // Opens the database of the context's user folder; false when there is none.
    static bool openDatabase(CSQLiteHelper& db);
    // The folder of an enterprise of the context's user; empty without a user folder.
    static std::string enterprisePath(int32_t enterprisenumber);
    static bool insertContact(CSQLiteHelper& db, const CContactObj& contact);
    static bool insertEnterprise(CSQLiteHelper& db, const CEnterpriseObj& enterprise);
    static bool deleteAll(CSQLiteHelper& db);
    // Replaces both tables by the list in one transaction; false (the old list kept) on any
    // failure.
    static bool rewriteEnterpriseList(const ObjectArray<CContactObj>& list, bool withDetails);
    // The enterprise list, off the main thread when `async`, else on the calling thread.
    uint32_t synchronizeDownload(bool async, const std::optional<std::string>& teamname,
                                 bool getdetial, SynchronizeComplete complete);
    // The local part of a successful synchronisation.
    void applyEnterpriseList(const ObjectArray<CContactObj>& list, bool getdetial);
};

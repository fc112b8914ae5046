#pragma once
// The local message indexes of one enterprise of the current user: one database file per
// index type, "<user path>/ent/<enterprise>/<name>.db", each holding one table of that name
// with an index "<name>index" on its id column. A row is a CMessageInstanceObj flattened into
// columns, written and read by position, so the column order of the four layouts is part of
// the file format:
//
//   0 id (text: the extend id's text)   1 extendid (16-byte blob)   2 messagetype   3 sender
//   4 receiver   5 sendtime   6 replytime (real: seconds since 1970)   7 readstatus
//   8 status   9 enterprisenumber   10 title   11 contents   12 targettype
//   type 5:             13 important
//   types 4, 6, 7:      13 messageid   14 parentmessageid (16-byte blobs)   15 important
//                       16 param
//   types 1, 3, 8:      the same and 17 nodecode
//
// Type 0 is the send queue's table and type 5 the download manager's; the others serve the
// push-message operations. Type 2 names a folder, not a table, and numbers outside 0 to 8
// name nothing: every operation on them fails.
//
// Results are the engine's codes (0 ok, 101 done), never exceptions. Values never go into
// statement texts: the forms that take a condition or a statement also take the values of
// its "?" placeholders; the text-only forms are for constant conditions.
//
// Threads: the store has no lock of its own. Clients that share one store between threads
// open the file with kSQLiteOpenShared (the engine then serialises the connection); each row
// operation prepares its statement on a helper of its own that borrows the connection, so
// overlapping calls never share a statement.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CMessageInstanceObj.h"
#include "CModelBaseObj.h"
#include "CSQLiteHelper.h"

class CCommonIndex {
public:
    // The bound condition value of one id ("id=?").
    static SQLKvList idValue(const std::string& id);
    // The index types.
    enum : int32_t {
        kWaitingSend = 0,
        kWaitingRead = 1,
        kHistoryAffair = 2,
        kRecvInfo = 3,
        kSystemInfo = 4,
        kDownload = 5,
        kEmail = 6,
        kRSS = 7,
        kFavorite = 8,
    };

    // A store whose connection is not open yet.
    CCommonIndex() = default;
    static std::shared_ptr<CCommonIndex> initWithSQL() { return std::make_shared<CCommonIndex>(); }
    // Closes the connection.
    ~CCommonIndex() = default;
    CCommonIndex(const CCommonIndex&) = delete;
    CCommonIndex& operator=(const CCommonIndex&) = delete;

    // The name of a type (its file and table); nothing for a number without one.
    static std::optional<std::string> typeName(int32_t type);
    // The database file of the type for the enterprise, in the context's user folder; empty
    // for a type without a name or without a context.
    static std::string Path(int32_t enterprisenumber, int32_t type);
    // Creates the type's table and its index in the type's file (made when missing) on a
    // connection of its own. An existing table is left as it is; types without a table
    // layout make no file. Failures are not reported.
    static void CreateCommonIndexTable(int32_t enterprisenumber, int32_t type);
    // Opens the type's file on this store's connection with the open flags
    // (kSQLiteOpenShared, kSQLiteOpenReadWrite, ...); 0 when open.
    int OpenCommonIndexTable(int32_t enterprisenumber, int32_t type, int flags);

    // Inserts the message as one row of the type's layout; 101 when written.
    int AddIndexOnTable(int32_t type, const CMessageInstanceObj& messageinstance);
    // "select * from <table> <condition>" with the values bound to the condition's
    // placeholders. When every row is read (0), `array` receives one new message per row in
    // the engine's order, possibly none; otherwise (a failed prepare, bind or step) it is left
    // untouched and the failing code is answered.
    int GetIndexsOnTable(int32_t type, std::optional<ObjectArray<CMessageInstanceObj>>* array,
                         const std::string& condition, const SQLKvList& values);
    int GetIndexsOnTable(int32_t type, std::optional<ObjectArray<CMessageInstanceObj>>* array,
                         const std::string& condition);
    // Prepares and steps any statement (the clients' updates) with the values bound; 101
    // when done.
    int ModifyIndexOnTable(const std::string& sql, const SQLKvList& values);
    int ModifyIndexOnTable(const std::string& sql);
    // "delete from <table> where <condition>" with the values bound; 101 when done.
    int DeleteIndexOnTable(int32_t type, const std::string& condition, const SQLKvList& values);
    int DeleteIndexOnTable(int32_t type, const std::string& condition);

    // The connection, for transactions and statements of the clients' own.
    CSQLiteHelper& m_sql() { return _sql; }

    // --- The push-message operations: each opens the enterprise's file of the type
    // read-write on a store of its own, does one thing and closes it.

    // The rows of type 1 ("waitingread"); 0 when none can be counted.
    static int32_t GetWaitingReadTableCount(int32_t enterprisenumber);
    // AddIndexOnTable; its result.
    static int AddPushMessage(int32_t enterprisenumber, int32_t type,
                              const CMessageInstanceObj& mi);
    // Adds the message unless a row with its extend id text exists: 1 when written, 0 when
    // the row existed, otherwise the failing engine code (SQLite's generic error 1 answered as
    // kSQLiteStatementError, so that it never reads as "written"). A failed read adds nothing.
    static int InsertPushMessage(int32_t enterprisenumber, int32_t type,
                                 const CMessageInstanceObj& mi);
    // GetIndexsOnTable with the condition and its values; its result.
    static int GetPushMessage(int32_t enterprisenumber, int32_t type, const std::string& condition,
                              const SQLKvList& values,
                              std::optional<ObjectArray<CMessageInstanceObj>>* list);
    static int GetPushMessage(int32_t enterprisenumber, int32_t type, const std::string& condition,
                              std::optional<ObjectArray<CMessageInstanceObj>>* list);
    // The rows of that enterprise number, or every row for an enterprise number below 1.
    static int GetPushMessage(int32_t enterprisenumber, int32_t type,
                              std::optional<ObjectArray<CMessageInstanceObj>>* list);
    // Deletes the row of the extend id text; when that is done (101), also the message's
    // folder of files: "RSS/<extend id>" for types 6 and 7, "recvinfo/<extend id>" for type
    // 3, in the enterprise folder. An extend id that is not a plain file name removes no
    // folder. The delete result.
    static int DeletePushMessage(int32_t enterprisenumber, int32_t type,
                                 const std::string& extendid);

    // Fills the services' slot (CCommonIndexTables) through which the enterprise folder
    // set-up creates the tables; the application start-up calls it.
    static void installCommonIndexTables();

private:
    // Runs the statement on a helper that borrows this store's connection.
    int runStatement(const std::string& sql, const SQLKvList& values);

    CSQLiteHelper _sql;
};

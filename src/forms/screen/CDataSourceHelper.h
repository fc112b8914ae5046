#pragma once
// The local data-source store: an enterprise's data sources kept as tables of text in two
// databases of the enterprise folder ("ent/<number>/"), "cleards.db" for plain tables and
// "cipherds.db" for tables whose name begins with "enc_" (any case), and the master table
// "obrin_sqlite_master" of "cleards.db" that records which data source owns which table and
// when it last changed. One helper serves one data source for one operation or a short run.
//
// Results are the codes below, or SQLite's own codes passed through (100 row, 101 done).
// SQLite's generic error 1 would read as success here, so it is answered as
// kSQLiteStatementError.
//
// Every statement is built by the builders of CSQLiteHelper: values are bound, table and
// column names quoted. A table name that is empty, holds a NUL, begins with "sqlite_" or
// names one of the store's own tables is refused (kDSNoTable) before anything is touched.
// A data source's own SQL text carries its quotes itself: its "@key" placeholders are filled
// with the values' single quotes doubled, longer keys first, so that a value stays one
// literal and "@idx" is never taken for "@id" followed by "x".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "CDataSource.h"
#include "CDataSourceMessageOutputObj.h"
#include "CSQLKv.h"

class CSQLiteHelper;
class CSQLiteConnectionHold;

// Key lists: pairs of a column name (szKey) and a value text (szValue). A CDataSourceIOParam
// also chooses its comparison in a WHERE text (m_relationtype).
using DSKeyValueList = std::vector<std::shared_ptr<CStringKv>>;

enum DataSourceResultCode : int {
    kDSSuccess = 1,
    kDSNothingDone = 0,
    kDSNoStatement = -1,
    kDSOpenFailed = 60001,
    kDSTableMissing = 60002,
    kDSRowExists = 60003,
    kDSNoConditionColumn = 60006,
    kDSNoRowChanged = 60007,
    kDSNoPassword = 60008,
    kDSBadKeys = 60009,
    kDSNoTable = 60012,  // neither SQL text nor a usable table name
    kDSNoColumnsToCreate = 60013,
    kDSPackageTooLarge = 60014,  // a package table yields more than one package may hold
};

class CDataSourceHelper {
public:
    static constexpr const char* kClearDSFile = "cleards.db";
    static constexpr const char* kCipherDSFile = "cipherds.db";
    static constexpr const char* kMasterTable = "obrin_sqlite_master";
    static constexpr const char* kOfflineListTable = "offlinedslist";

    // A helper over the shared connection while one is registered (plain tables only),
    // else over a connection of its own that each operation opens and closes.
    CDataSourceHelper(int enterprisenumber, std::shared_ptr<CDataSource> datasource);
    ~CDataSourceHelper();
    CDataSourceHelper(const CDataSourceHelper&) = delete;
    CDataSourceHelper& operator=(const CDataSourceHelper&) = delete;

    int m_texttype() const { return m_texttypeValue; }
    int m_nEnterprisenumber() const { return m_nEnterprisenumberValue; }
    const std::shared_ptr<CDataSource>& m_datasource() const { return m_datasourceValue; }

    // "<user folder>/ent/<enterprise>/<file>".
    static std::string dataSourcePath(int enterprisenumber, const std::string& fileName);
    // YES for a name that begins with "enc_" (any case); shorter names are plain.
    static bool isEncryptedTableName(const std::string& table);
    // NO for a name the store refuses to touch (see above).
    static bool isUsableTableName(const std::string& table);

    // ---- Connection ----

    std::string DSPath() const;
    // 0 when open; 60008 for an encrypted table without password; else SQLite's open code.
    int OpenTableWithTextType(const std::string& path);
    void closeTable();
    // The certificate password of the encrypted database. None can be obtained yet, so every
    // operation on an encrypted table ends with 60008 before any file is touched.
    static std::optional<std::string> ShowCerPswVerityView();
    static void ModifyDataSourcePassword(int enterprisenumber, const std::string& oldpsw,
                                         const std::string& newpsw);

    // Registers the shared connection to the enterprise's database of the type (0 plain,
    // else encrypted) when the file exists and opens; a file that fails to open registers
    // nothing.
    static void InitDataSourceHelperDSHandler(int enterprisenumber, int type);
    // Replaces the registered connection by one that borrows the given helper's connection.
    static void initDataSourceHelperWithDSHandler(const CSQLiteHelper& handler);
    // Unregisters the shared connection; it closes once the helpers made over it are gone.
    static void CloseDataSourceHelperDSHandler(int);
    // The registered connection. Whoever runs statements on it holds it for the whole run
    // (CSQLiteHelper::holdConnection), as the store's own operations do.
    static std::shared_ptr<CSQLiteHelper> DataSourceHelperDSHandler(int);
    // Runs the operation on the shared connection, held for the whole operation: NO, without
    // running it, when none is registered.
    static bool RunOnDataSourceHelperDSHandler(
        const std::function<void(CSQLiteHelper&)>& operation);
    // Returns the enterprise's two databases to the bundle's empty templates. A shared
    // connection to one of them is closed first (once the operations on it have ended) and
    // opened again on the new file; helpers made over the old one move to the new one.
    static void DestoryDataSource(int enterprisenumber);

    // ---- Table structure ----

    // 1 when the table exists (heads: its columns in declared order); 60002 when it does
    // not; 60001 when the database does not open; 60008; kDSNoTable for a refused name.
    // path receives DSPath in every case.
    int IsTableExist(std::vector<std::string>* heads, std::string* path);
    // Creates a table of text columns, one per distinct key of ikeys then okeys: 1 or 0.
    int createTable(const std::vector<std::string>& ikeys, const std::vector<std::string>& okeys,
                    CDataSourceHelper& helper, const std::string& tableName);
    int createTable(const std::vector<std::string>& ikeys, const std::vector<std::string>& okeys,
                    const std::string& tableName);
    int createTable(const std::vector<std::string>& ikeys, const std::vector<std::string>& okeys);
    // The data source's own parameters and table.
    int CreateTable();
    // Removes a same-named table of the other database (and its master row) first, creates
    // the table with the columns, and writes its master row: 101, 60008 or a failing code.
    int runCreateTable(const std::string& tableName, const std::vector<std::string>& columns);
    // 1, -1 (no twin), 60008 or the failing code of the last twin.
    int ClearSameTable();
    // 1 recreated, 0 not, 60008.
    int ReCreateTable(const std::vector<std::string>& columns);
    int ReCreateTable(const std::vector<std::string>& columns, const std::string& tableName);
    // 101 dropped (its master row removed), else the failing code.
    int DropTable(const std::string& tableName);

    // ---- Statements (on the connection as the caller left it) ----

    int InsertDataSource(const DSKeyValueList& values);
    int InsertDataSourceBySQL(const DSKeyValueList& values);
    int InsertDataSourceByIO(const std::string& table, const DSKeyValueList& values);
    // 1 rows changed, 60007 none.
    int UpdateDataSource(const DSKeyValueList& conditions, const DSKeyValueList& values);
    int UpdateDataSourceBySQL(const DSKeyValueList& conditions, const DSKeyValueList& values);
    int UpdateDataSourceByIO(const std::string& table, const DSKeyValueList& conditions,
                             const DSKeyValueList& values);
    // 1 also when no row matched. Conditions compare by equality.
    int DeleteDataSource(const DSKeyValueList& conditions);
    int DeleteDataSourceBySQL(const DSKeyValueList& conditions);
    int DeleteDataSourceByIO(const std::string& table, const DSKeyValueList& conditions);
    // 0 without SQL text; 1 rows changed, 60007 none.
    int ExceDataSource(const DSKeyValueList& ar1, const DSKeyValueList& ar2);
    // 60003 when a row matches every pair, else 0.
    int IsDataExist(const std::string& table, const DSKeyValueList& values);

    // A WHERE text (without "where") with "?" for the values, in the order of binds:
    // equality, "in" over the comma-separated items, or "like" (contains).
    struct WhereText {
        std::string text;
        SQLKvList binds;
    };
    static WhereText BuildUpWhereString(const DSKeyValueList& conditions);
    // The SQL text with "@key" (any case) replaced by the key's value, quotes doubled; a
    // later pair replaces an earlier one with the same key.
    static std::string ReplaceSQL(const std::string& sql, const DSKeyValueList& ar1,
                                  const DSKeyValueList& ar2);

    // ---- Reading ----

    // Fills an empty "usernumber" condition with the user's number, then reads through the
    // SQL text, or the table after removing (in place) the columns and conditions it lacks.
    // 1 with the rows (also none), 60012 with neither SQL text nor table, else a code.
    int SelectDataSource(DSKeyValueList& conditions, std::vector<std::string>& heads,
                         std::shared_ptr<CDataSourceMessageOutputObj>& output);
    int SelectDataSource(const std::string& path, const DSKeyValueList& conditions,
                         const std::vector<std::string>& heads,
                         std::shared_ptr<CDataSourceMessageOutputObj>& output);

    // ---- Row operations over a received row set ----

    // The operation types of MixDataSourceOperation.
    enum RowOperation : int {
        kRowInsert = 1,
        kRowUpdate = 2,
        kRowDelete = 3,
        kRowSave = 4,
        kRowExecute = 5,
    };

    // Runs the operation once per row. ikv names the key (condition) columns, okv the value
    // columns; both lists change in place: pairs naming no column of the table are removed
    // first, and before each row every remaining pair takes the row's cell of its column
    // (found once, by column code, in the first row; a pair whose column the rows lack keeps
    // its own value, a row too short for the column gives "").
    //   no ikv pairs: delete (and execute of a "delete" text) drops the table, else 60009;
    //   ikv pairs but no rows: -1; a missing table: insert and save create it, others 60002;
    //   insert: 60003 and nothing inserted when any row's keys exist already;
    //   update: 60007 and nothing changed when any row matches nothing;
    //   save: existing rows updated, then the others inserted with keys and values.
    // Rows run in transactions: the first failing row's code rolls its run back.
    int MixDataSourceOperation(int type, const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                               DSKeyValueList* ikv, DSKeyValueList* okv);
    int InsertDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                         DSKeyValueList* ikv, DSKeyValueList* okv);
    int UpdateDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                         DSKeyValueList* ikv, DSKeyValueList* okv);
    int DeleteDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                         DSKeyValueList* ikv);
    int SaveDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                       DSKeyValueList* ikey, DSKeyValueList* okey);
    int ExceDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                       DSKeyValueList* ikv, DSKeyValueList* okv);

    // ---- Storing a remote result ----

    // Stores received rows in the table (rows: the received set or none).
    //   rows came, table exists: rewrite 0 replaces the rows matching the conditions (after
    //     "pagesize" and "pageindex" are dropped; 60006 when none names a column) or, without
    //     conditions, the whole table rebuilt with the rows' columns; rewrite 1 merges by the
    //     key columns of addopds' input parameters (0 when none is a column); other rewrites
    //     store nothing (1).
    //   rows came, table missing: created from the rows' columns and filled.
    //   a set without rows: rewrite 0 deletes the rows matching the conditions, others every
    //     row; a missing table is created from tableDatasource's output parameters (60013
    //     without any).
    //   no set: nothing changes; the table's presence code (1 when it exists).
    // Every path that writes rows runs in one transaction, so a failing row leaves the table
    // as it was.
    int UpdateDataSourceFromOtherDataSource(
        const std::shared_ptr<CDataSourceMessageOutputObj>& rows, int rewrite,
        const std::shared_ptr<CDataSource>& addopds, DSKeyValueList* addopdskeyvalue,
        const std::shared_ptr<CDataSource>& tableDatasource);

    // ---- Master table (path: the enterprise's "cleards.db") ----

    // Runs the block on the shared connection, else on a connection opened for it; -1 when
    // the block never ran.
    static int OpenObrinSqliteMaster(const std::string& path,
                                     const std::function<int(CSQLiteHelper&)>& operation);
    static int InsertMasterTable(const std::string& path, const std::string& table,
                                 const std::string& dsid);
    static int DeleteMasterTable(const std::string& path, const std::string& table,
                                 const std::string& dsid);
    // Every row, or those matching the condition (with "?" for the binds); rows of the cells
    // "tablename", "dsname", "dsid", "modifydate".
    static int SelectMasterTable(const std::string& path, const std::string& where,
                                 std::shared_ptr<CDataSourceMessageOutputObj>& output,
                                 const SQLKvList& binds = {});
    // values: table, name, dsid, modify date. Updates the modify date of the dsid's row, or
    // inserts the row: 1, or SQLite's code.
    static int ModifyMasterTable(const std::string& path, const std::string& dsid,
                                 const std::vector<std::string>& modifyvalue);
    // The dsid's modify date read as a number (0 when there is none).
    static int GetModifydateTable(const std::string& path, const std::string& dsid, double& date);

    // ---- Offline packages ----

    // Called once per merged package table: 1 or the failing code, and the change time to
    // keep ("yyyy-MM-dd HH:mm:ss"): the latest of a change log's rows, now for a full copy.
    using IncrementUpdateComplete = std::function<void(int result, const std::string& changetime)>;

    // Merges a downloaded package file into this data source's table. A package table with
    // the columns "keyid", "modistate" ("M" changed, else deleted) and "changetime" and as
    // many columns as the local table is a change log merged by key (the last row of a key
    // wins); any other table is a full copy that replaces the local table. A table is
    // rebuilt with the package's columns when they differ, and the rebuild, deletes, inserts
    // and updates of one table are one transaction: a failure leaves the old table and rows.
    // Only the package table named as this data source's table is merged; others are logged
    // and skipped. After a merged table the master row takes the present time.
    // Answers the last merged table's result, the SQLite code of a package that cannot be
    // read, or 0 when no table was merged (the block is then never called).
    int IncrementUpdate(const std::string& path, const IncrementUpdateComplete& complete);

private:
    bool usesSharedConnection() const;
    // Holds the shared connection for one whole operation (nothing without it): another
    // thread's statements neither land in this operation's transactions nor fail to begin
    // their own. A helper whose connection was replaced by one to the same file (its data
    // destroyed) moves over to the new one first.
    CSQLiteConnectionHold holdConnection();
    // Runs a CREATE on the open connection and writes the master row (tables only).
    int createOnOpenConnection(const std::string& table, const std::vector<std::string>& columns);
    int masterOnOpenConnection(const std::function<int(CSQLiteHelper&)>& operation);
    int dropOnOpenConnection(const std::string& table);
    int insertRows(const std::string& table, const ObjectArray<CRowObj>& rows);
    int runChanging(const std::string& sql, const SQLKvList& binds);
    // The "insert rows" of a table without a statement of its own: the keys tested and the
    // rows written by one prepared insert, inside one transaction.
    int insertRowsByIO(const std::string& table, const ObjectArray<CRowObj>& rows,
                       DSKeyValueList& ikv, const std::vector<int>& keyColumns, DSKeyValueList& okv,
                       const std::vector<int>& valueColumns);
    // Row operations once the table is there and the lists are filtered.
    int runRowOperation(int type, const ObjectArray<CRowObj>& rows, DSKeyValueList& ikv,
                        DSKeyValueList& okv);
    // The key values of the pairs as one text (NO for a list holding no pair).
    static bool keyTuple(const DSKeyValueList& ikv, std::string& key);
    // The key texts (keyTuple) of the table's rows in the pairs' columns; rows with a NULL
    // key are left out. 1, or the failing code.
    int readKeyTuples(const std::string& table, const DSKeyValueList& ikv,
                      std::unordered_set<std::string>& keys);
    int mergeRows(const std::string& table, const ObjectArray<CRowObj>& rows,
                  const std::vector<std::string>& received, const std::vector<std::string>& columns,
                  const std::shared_ptr<CDataSource>& keySource);
    // One package table into the local table of the same name; changetime receives the
    // time to report.
    // maxRows and maxBytes bound what the table may yield (kDSPackageTooLarge beyond).
    int mergePackageTable(CSQLiteHelper& package, const std::string& table, uint64_t maxRows,
                          uint64_t maxBytes, std::string& changetime);
    int replaceRowsByConditions(const std::string& table, const ObjectArray<CRowObj>& rows,
                                const std::vector<std::string>& received,
                                const std::vector<std::string>& columns,
                                DSKeyValueList& conditions);

    int m_texttypeValue = 0;
    int m_nEnterprisenumberValue = 0;
    std::shared_ptr<CDataSource> m_datasourceValue;
    // Keeps the shared connection alive for this helper's life.
    std::shared_ptr<CSQLiteHelper> m_dshandler;
    std::string m_dspath;  // the file m_dshandler was opened on
    std::unique_ptr<CSQLiteHelper> m_sqlhelper;
};

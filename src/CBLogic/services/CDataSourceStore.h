#pragma once
// What the session services need of the local data-source store, which belongs to the form
// layer above them: the tables of an enterprise's data sources and their master table. The
// form layer fills the slot at start-up; with the slot empty the services change no table.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CDataSourceMessageOutputObj.h"

class CDataSourceStore {
public:
    // One table of an enterprise's data sources, named by its table name and data-source id;
    // a name beginning with "enc_" (any case) lives in the encrypted database.
    class Table {
    public:
        virtual ~Table() = default;
        // 1 with the columns in declared order; 60002 missing; 60001 the database does not
        // open; 60008 the encrypted database has no password. path: the database's path.
        virtual int32_t IsTableExist(std::vector<std::string>* heads, std::string* path) = 0;
        // Every row with the given columns: 1 with the rows, else a code and no rows.
        virtual int32_t SelectDataSource(const std::string& path,
                                         const std::vector<std::string>& heads,
                                         std::shared_ptr<CDataSourceMessageOutputObj>* output) = 0;
        // Replaces the table by one with the rows' columns holding the rows: 1 on success.
        virtual int32_t ReplaceWithRows(
            const std::shared_ptr<CDataSourceMessageOutputObj>& rows) = 0;
        // Drops the table and its master row and creates it empty with the columns: 1, 0 or
        // 60008.
        virtual int32_t ReCreateTable(const std::vector<std::string>& columns) = 0;
    };

    virtual ~CDataSourceStore() = default;

    virtual std::unique_ptr<Table> tableOf(int32_t enterprisenumber, const std::string& table,
                                           const std::string& dsid) = 0;
    // The path of the enterprise's plain database, which holds the master table.
    virtual std::string masterPath(int32_t enterprisenumber) = 0;
    // Every master row as the cells "tablename", "dsname", "dsid", "modifydate".
    virtual int32_t SelectMasterTable(const std::string& path,
                                      std::shared_ptr<CDataSourceMessageOutputObj>* output) = 0;
    // values: table, name, dsid, modify date; updates the modify date of the dsid's row or
    // inserts the row. 1, or SQLite's code.
    virtual int32_t ModifyMasterTable(const std::string& path, const std::string& dsid,
                                      const std::vector<std::string>& values) = 0;

    // The process-wide slot (empty by default).
    static void setShared(std::shared_ptr<CDataSourceStore> store);
    static std::shared_ptr<CDataSourceStore> shared();
};

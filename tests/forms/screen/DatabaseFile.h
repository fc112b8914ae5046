#pragma once
// A database file the code under test writes, read and changed by the tests on connections
// of their own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CSQLiteHelper.h"

struct DatabaseFile {
    std::string path;

    // Rows of a statement, each row's cells joined by "|" (NULL as "<null>").
    std::vector<std::string> query(const std::string& sql) const {
        CSQLiteHelper db;
        EXPECT_EQ(db.openTable(path, kSQLiteOpenReadOnly), 0);
        std::vector<std::string> rows;
        db.exec(sql, [&](const SQLRowPairs& row) {
            std::string text;
            for (const auto& [name, cell] : row) {
                if (!text.empty()) text += "|";
                text += cell.isNil() ? "<null>" : cell.stringValue();
            }
            rows.push_back(text);
            return 0;
        });
        return rows;
    }
    // Runs a statement that must complete.
    void run(const std::string& sql) const {
        CSQLiteHelper db;
        ASSERT_EQ(db.openTable(path, kSQLiteOpenReadWrite), 0);
        ASSERT_EQ(db.immediateExecSQL(sql), 101) << sql;
    }
    std::vector<std::string> columns(const std::string& table) const {
        CSQLiteHelper db;
        EXPECT_EQ(db.openTable(path, kSQLiteOpenReadOnly), 0);
        std::vector<std::string> heads;
        db.getTableHeads(table, &heads);
        return heads;
    }
    // The data-source master table's rows.
    std::vector<std::string> master() const {
        return query("select tablename,dsname,dsid,modifydate from obrin_sqlite_master");
    }
};

#pragma once
// Helpers of the database tests: a database file in a fresh temporary folder.

#include <gtest/gtest.h>

#include <string>

#include "CSQLiteHelper.h"
#include "TestSupport.h"

// A temporary folder and a helper that owns a connection to "test.db" in it.
class SqlTestBase : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(db.openTable(path(), kSQLiteOpenReadWriteCreate), 0); }
    std::string path(const std::string& name = "test.db") const { return (dir / name).string(); }
    // Runs a statement that must complete.
    void run(const std::string& sql) { ASSERT_EQ(db.immediateExecSQL(sql), 101) << sql; }
    // The first column of the first row of a query, as text ("" when there is no row).
    std::string scalar(const std::string& sql) {
        std::string out;
        db.selectTable(sql, [&](bool& stop) {
            out = db.getFieldNSString(0);
            stop = true;
        });
        return out;
    }
    int count(const std::string& table) {
        return std::stoi(scalar("select count(*) from " + table));
    }

    TempDir dir;
    CSQLiteHelper db;
};

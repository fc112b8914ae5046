/*
 * Opens each prebuilt template database, read-only, from the folder named by an environment
 * variable, and checks that each one answers a query on its schema. Only the two data-source
 * databases may have the master table. The clear one also has a leading id column and an offline
 * list table with fixed columns. The other has the four named columns without an id.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CSQLiteHelper.h"

namespace {

TEST(SqlTemplate, EveryTemplateDatabaseIsBuilt) {
    const char* folder = std::getenv("OBRIN_BUNDLE_BUILD");
    ASSERT_NE(folder, nullptr) << "OBRIN_BUNDLE_BUILD names the built bundle files";
    for (const char* name : {"cleards.db", "cipherds.db", "entcontactinfo.db", "information.db",
                             "location.db", "enterpriseinfo.db"}) {
        std::string path = (std::filesystem::path(folder) / name).string();
        CSQLiteHelper db;
        ASSERT_EQ(db.openTable(path, kSQLiteOpenReadOnly), 0) << name;
        EXPECT_EQ(db.immediateExecSQL("select count(*) from sqlite_master"), 100) << name;

        std::vector<std::string> heads;
        // getTableHeads gives an empty optional when the table is absent, so presence alone
        // decides hasMaster. That is then compared with whether the file is one of the two
        // data-source databases.
        bool hasMaster = db.getTableHeads("obrin_sqlite_master", &heads).has_value();
        bool dataSources = std::string(name) == "cleards.db" || std::string(name) == "cipherds.db";
        EXPECT_EQ(hasMaster, dataSources) << name;
        if (std::string(name) == "cleards.db") {
            // The store reads the master table by position: a leading row id, then the four
            // columns it names.
            EXPECT_EQ(heads, (std::vector<std::string>{"id", "tablename", "dsname", "dsid",
                                                       "modifydate"}));
            std::vector<std::string> offline;
            ASSERT_TRUE(db.getTableHeads("offlinedslist", &offline).has_value());
            EXPECT_EQ(offline,
                      (std::vector<std::string>{"id", "dsid", "dsname", "dsupdatedate",
                                                "dsfiledldate", "datachangetime", "isemptydata"}));
        } else if (dataSources) {
            EXPECT_EQ(heads,
                      (std::vector<std::string>{"tablename", "dsname", "dsid", "modifydate"}));
        }
    }
}

}  // namespace

/*
 * Tests CMapFavorriteDBOperation, which keeps annotations (a title, address parts and a position)
 * and routes in each enterprise's location.db under the context's user folder. The fixture copies
 * the template database from the directory named by OBRIN_BUNDLE_BUILD into enterprises 7 and 8 of
 * a fresh temporary folder and points the context at it, restoring the old path afterwards. Most
 * tests call the synchronous methods and check the rows through the sqlcipher shell or by reading
 * them back. Others cover missing files and tables, quoting, exact doubles, rows with unusable
 * positions, routes, and the callback methods that answer later.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CContext.h"
#include "CGUID.h"
#include "CMapFavorriteDBOperation.h"
#include "CSQLiteHelper.h"
#include "Dispatch.h"
#include "RunLoop.h"

namespace fs = std::filesystem;

namespace {

// A user folder with two enterprises, each holding a copy of the template "location.db".
class MapFavoriteStoreTest : public ::testing::Test {
protected:
    // The GUID in the folder name gives each test its own folder, and each enterprise gets its own
    // copy of the template, so writes to 7 never show up in 8.
    void SetUp() override {
        const char* bundle = std::getenv("OBRIN_BUNDLE_BUILD");
        ASSERT_NE(bundle, nullptr) << "OBRIN_BUNDLE_BUILD names the built bundle files";
        m_root = fs::temp_directory_path() / ("obrin-mapfav-" + CGUID::GUIDLowString());
        for (int ent : {7, 8}) {
            fs::path folder = m_root / "ent" / std::to_string(ent);
            fs::create_directories(folder);
            fs::copy_file(fs::path(bundle) / "location.db", folder / "location.db");
        }
        // The current user path is saved before it is replaced, and TearDown puts it back so later
        // tests see the original folder.
        CContext::initContext();
        m_savedPath = CContext::GetContext()->m_szUserpath();
        CContext::GetContext()->setM_szUserpath(m_root.string());
    }
    // The error_code overload of remove_all is used so a failed removal reports into ec instead of
    // throwing during teardown.
    void TearDown() override {
        CContext::GetContext()->setM_szUserpath(m_savedPath);
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    // The text the sqlite3 shell prints for a query on the enterprise's file.
    std::string shell(int ent, const std::string& sql) {
        // With -list the shell prints each row's columns joined by '|' and ends each row with a
        // newline, the form the expected strings use. The SQL is wrapped in double quotes, so it
        // must contain none itself. If the shell cannot be started, the result is an empty string.
        std::string command = "sqlcipher -list '" +
                              CMapFavorriteDBOperation::GetMapFavorriteDB(ent) + "' \"" + sql +
                              "\"";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return out;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
        return out;
    }

    // Each call gets a fresh GUID as its id, so two places with the same title are still separate
    // rows; every text column except the title is fixed.
    static FavoriteAnnotationObj place(const std::string& title, double lat, double lon) {
        FavoriteAnnotationObj obj;
        obj.setM_annotatonid(CGUID::GUIDBytes());
        obj.setM_title(title);
        obj.setM_streetNumber("12");
        obj.setM_streetName("Harbour Road");
        obj.setM_district("Old Town");
        obj.setM_city("Demo City");
        obj.setM_province("North");
        obj.setM_strAddress("12 Harbour Road, Old Town");
        obj.setM_latitude(lat);
        obj.setM_longitude(lon);
        return obj;
    }

    fs::path m_root;
    std::string m_savedPath;
};

TEST_F(MapFavoriteStoreTest, PathIsTheEnterprisesLocationFile) {
    EXPECT_EQ(CMapFavorriteDBOperation::GetMapFavorriteDB(7),
              m_root.string() + "/ent/7/location.db");
}

// An empty table is a successful read that sets the list to null, even when a list was passed in,
// for annotations and routes alike.
TEST_F(MapFavoriteStoreTest, EmptyTableReadsSuccessWithNothing) {
    std::shared_ptr<FavoriteAnnotationList> list = std::make_shared<FavoriteAnnotationList>();
    EXPECT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(7, list));
    EXPECT_EQ(list, nullptr);
    std::shared_ptr<FavoriteRouteList> routes;
    EXPECT_TRUE(CMapFavorriteDBOperation::getFavoriteRoutes(7, routes));
    EXPECT_EQ(routes, nullptr);
}

// The id is stored as 36-character GUID text, and rows come back in the order they were inserted,
// with every column intact.
TEST_F(MapFavoriteStoreTest, InsertStoresEveryColumnAndReadsBackInOrder) {
    FavoriteAnnotationObj first = place("Depot", 39.91, 116.39);
    FavoriteAnnotationObj second = place("Client", -33.5, 151.25);
    ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(7, first));
    ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(7, second));

    std::string id = CGUID::GUIDStringWithGUIDBytes(first.m_annotatonid());
    EXPECT_EQ(id.size(), 36u);
    // With two rows present, limit 1 returns the first one inserted.
    EXPECT_EQ(shell(7,
                    "select annotationid,streetnumber,streetname,district,city,province,"
                    "straddress,latitude,longitude,title from annotationfavorite limit 1"),
              id + "|12|Harbour Road|Old Town|Demo City|North|12 Harbour Road, Old Town|39.91|"
                   "116.39|Depot\n");

    std::shared_ptr<FavoriteAnnotationList> list;
    ASSERT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(7, list));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 2u);
    const FavoriteAnnotationObj& read = *(*list)[0];
    EXPECT_EQ(read.m_annotatonid(), first.m_annotatonid());
    EXPECT_EQ(read.m_title(), "Depot");
    EXPECT_EQ(read.m_streetNumber(), "12");
    EXPECT_EQ(read.m_streetName(), "Harbour Road");
    EXPECT_EQ(read.m_district(), "Old Town");
    EXPECT_EQ(read.m_city(), "Demo City");
    EXPECT_EQ(read.m_province(), "North");
    EXPECT_EQ(read.m_strAddress(), "12 Harbour Road, Old Town");
    EXPECT_DOUBLE_EQ(read.m_latitude(), 39.91);
    EXPECT_DOUBLE_EQ(read.m_longitude(), 116.39);
    EXPECT_EQ((*list)[1]->m_title(), "Client");
}

// Apostrophes, semicolons and comment markers are kept as plain data on both insert and edit. The
// edit writes the title and the address but leaves the city as it was first stored.
TEST_F(MapFavoriteStoreTest, ApostrophesAreStoredExactlyOnInsertAndEdit) {
    FavoriteAnnotationObj obj = place("O'Brien's shop", 30, 120);
    obj.setM_strAddress("St. Mary's Lane");
    ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(7, obj));
    EXPECT_EQ(shell(7, "select title, straddress from annotationfavorite"),
              "O'Brien's shop|St. Mary's Lane\n");

    obj.setM_title("Joe's '; drop table annotationfavorite; --");
    obj.setM_strAddress("King's Road");
    obj.setM_city("changed");  // not an edited column
    ASSERT_TRUE(CMapFavorriteDBOperation::editAnnotation(7, obj));
    EXPECT_EQ(shell(7, "select title, straddress, city from annotationfavorite"),
              "Joe's '; drop table annotationfavorite; --|King's Road|Demo City\n");
}

// With enterprise 8's file deleted, every write fails and none of them creates the file again.
TEST_F(MapFavoriteStoreTest, EditOfAMissingFileFailsAndKeepsNothing) {
    fs::remove(m_root / "ent" / "8" / "location.db");
    FavoriteAnnotationObj obj = place("x", 1, 2);
    EXPECT_FALSE(CMapFavorriteDBOperation::insertAnnotation(8, obj));
    EXPECT_FALSE(CMapFavorriteDBOperation::editAnnotation(8, obj));
    EXPECT_FALSE(CMapFavorriteDBOperation::deleteFavoriteAnnotation(8, "x"));
    std::shared_ptr<FavoriteAnnotationList> list;
    // A file that cannot be opened is a failed read, not an empty one.
    EXPECT_FALSE(CMapFavorriteDBOperation::getFavoriteAnnotations(8, list));
    EXPECT_EQ(list, nullptr);
    EXPECT_FALSE(fs::exists(m_root / "ent" / "8" / "location.db"));
}

// Opening the file directly and dropping annotationfavorite leaves a file that opens but has no
// table, which the read reports as a failure.
TEST_F(MapFavoriteStoreTest, ReadOfAFileWithoutTheTableFails) {
    CSQLiteHelper db;
    ASSERT_EQ(db.openTable(CMapFavorriteDBOperation::GetMapFavorriteDB(8), kSQLiteOpenReadWrite),
              0);
    ASSERT_EQ(db.immediateExecSQL("drop table annotationfavorite"), kSQLiteDone);
    db.closeTable();
    std::shared_ptr<FavoriteAnnotationList> list;
    EXPECT_FALSE(CMapFavorriteDBOperation::getFavoriteAnnotations(8, list));
}

// Deleting an id that has no row still returns true, whether it is a fresh GUID or text with an
// apostrophe; only the row for drop goes.
TEST_F(MapFavoriteStoreTest, DeleteRemovesTheRowAndAMissingIdIsSuccess) {
    FavoriteAnnotationObj keep = place("keep", 1, 1);
    FavoriteAnnotationObj drop = place("drop", 2, 2);
    ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(7, keep));
    ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(7, drop));
    EXPECT_TRUE(CMapFavorriteDBOperation::deleteFavoriteAnnotation(
        7, CGUID::GUIDStringWithGUIDBytes(drop.m_annotatonid())));
    EXPECT_TRUE(CMapFavorriteDBOperation::deleteFavoriteAnnotation(7, CGUID::GUIDString()));
    EXPECT_TRUE(CMapFavorriteDBOperation::deleteFavoriteAnnotation(7, "it's not an id"));
    EXPECT_EQ(shell(7, "select title from annotationfavorite"), "keep\n");
}

// A position comes back exactly as it was stored, not rounded to the fifteen digits of its
// text.
TEST_F(MapFavoriteStoreTest, APositionComesBackWithEveryDigit) {
    const double latitude = 23.132456789012345, longitude = 113.26443456789012;
    ASSERT_TRUE(
        CMapFavorriteDBOperation::insertAnnotation(7, place("precise", latitude, longitude)));
    std::shared_ptr<FavoriteAnnotationList> list;
    ASSERT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(7, list));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    // EXPECT_EQ rather than EXPECT_DOUBLE_EQ, so even a difference in the last bit fails.
    EXPECT_EQ((*list)[0]->m_latitude(), latitude);
    EXPECT_EQ((*list)[0]->m_longitude(), longitude);
}

TEST_F(MapFavoriteStoreTest, RowsWithoutANumericPositionAreSkipped) {
    ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(7, place("good", 5, 6)));
    // The shell adds one row with a NULL latitude and one with text as its longitude; its own
    // output is ignored. The read still succeeds and returns only the row with two numbers.
    shell(7,
          "insert into annotationfavorite(annotationid,latitude,longitude,title) values "
          "('bad1',NULL,3,'null lat'),('bad2',4,'east','text lon')");
    std::shared_ptr<FavoriteAnnotationList> list;
    ASSERT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(7, list));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0]->m_title(), "good");
}

// Each enterprise reads only the row written to its own file.
TEST_F(MapFavoriteStoreTest, EnterprisesKeepSeparateSets) {
    ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(7, place("seven", 1, 1)));
    ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(8, place("eight", 2, 2)));
    std::shared_ptr<FavoriteAnnotationList> seven, eight;
    ASSERT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(7, seven));
    ASSERT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(8, eight));
    ASSERT_EQ(seven->size(), 1u);
    ASSERT_EQ(eight->size(), 1u);
    EXPECT_EQ((*seven)[0]->m_title(), "seven");
    EXPECT_EQ((*eight)[0]->m_title(), "eight");
}

// hasFavoriteRoute matches on enterprise, title and type together, so the same title with type 1,
// or in enterprise 8, is not found. Deleting by the route's id as GUID text makes it unfindable in
// enterprise 7 as well.
TEST_F(MapFavoriteStoreTest, RoutesInsertFindAndDelete) {
    FavoriteRouteInfoObj route;
    route.setM_routeid(CGUID::GUIDBytes());
    route.setM_title("Home's way");
    route.setM_type(2);
    ASSERT_TRUE(CMapFavorriteDBOperation::insertRoute(7, route));
    EXPECT_TRUE(CMapFavorriteDBOperation::hasFavoriteRoute(7, "Home's way", 2));
    EXPECT_FALSE(CMapFavorriteDBOperation::hasFavoriteRoute(7, "Home's way", 1));
    EXPECT_FALSE(CMapFavorriteDBOperation::hasFavoriteRoute(8, "Home's way", 2));
    std::shared_ptr<FavoriteRouteList> routes;
    ASSERT_TRUE(CMapFavorriteDBOperation::getFavoriteRoutes(7, routes));
    ASSERT_NE(routes, nullptr);
    ASSERT_EQ(routes->size(), 1u);
    EXPECT_EQ((*routes)[0]->m_routeid(), route.m_routeid());
    EXPECT_EQ((*routes)[0]->m_title(), "Home's way");
    EXPECT_EQ((*routes)[0]->m_type(), 2);
    EXPECT_TRUE(CMapFavorriteDBOperation::deleteFavoriteRoute(
        7, CGUID::GUIDStringWithGUIDBytes(route.m_routeid())));
    EXPECT_FALSE(CMapFavorriteDBOperation::hasFavoriteRoute(7, "Home's way", 2));
}

// Each callback method returns before it answers: answered is still false right after the call,
// and the answer comes only while the main run loop runs, on the main thread as the first callback
// checks. The same object is inserted, renamed, read back and deleted by its id, so each step
// relies on the one before.
TEST_F(MapFavoriteStoreTest, AsyncResultsArriveOnTheCallingQueueNeverInline) {
    auto obj = std::make_shared<FavoriteAnnotationObj>(place("async", 3, 4));
    bool inserted = false, answered = false;
    CMapFavorriteDBOperation::insertAnnotationObj(obj, 7, [&](bool ok) {
        EXPECT_TRUE(isMainThread());
        inserted = ok;
        answered = true;
    });
    EXPECT_FALSE(answered);
    // runUntil returns false if the condition is not met within its limit of 10, which fails the
    // test instead of hanging it.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered; }, 10));
    EXPECT_TRUE(inserted);

    obj->setM_title("renamed");
    answered = false;
    bool updated = false;
    CMapFavorriteDBOperation::editAnnotationObj(obj, 7, [&](bool ok) {
        updated = ok;
        answered = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered; }, 10));
    EXPECT_TRUE(updated);

    answered = false;
    std::shared_ptr<FavoriteAnnotationList> read;
    bool success = false;
    CMapFavorriteDBOperation::getAnnotationObjsFor(
        7, [&](bool ok, std::shared_ptr<FavoriteAnnotationList> list) {
            success = ok;
            read = std::move(list);
            answered = true;
        });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered; }, 10));
    EXPECT_TRUE(success);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ((*read)[0]->m_title(), "renamed");

    answered = false;
    bool deleted = false;
    CMapFavorriteDBOperation::deleteAnnotationObj(obj, 7, [&](bool ok) {
        deleted = ok;
        answered = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered; }, 10));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(shell(7, "select count(*) from annotationfavorite"), "0\n");
}

// Six global-queue workers each start ten inserts, and each call is made inside sync on one serial
// queue, so the calls begin one at a time. The main run loop is pumped until all 60 answers have
// come in, and all 60 must report success with 60 rows in the table.
TEST_F(MapFavoriteStoreTest, ConcurrentWritesFromSeveralThreadsAllSucceed) {
    constexpr int kWriters = 6, kEach = 10;
    std::atomic<int> ok{0}, done{0};
    auto serial = DispatchQueue::createSerial("answers");
    DispatchGroup group;
    for (int w = 0; w < kWriters; ++w) {
        group.async(DispatchQueue::global(), [&, w, serial]() {
            for (int i = 0; i < kEach; ++i) {
                auto obj = std::make_shared<FavoriteAnnotationObj>(
                    place("w" + std::to_string(w) + "-" + std::to_string(i), w, i));
                serial->sync([&, obj]() {
                    CMapFavorriteDBOperation::insertAnnotationObj(obj, 7, [&](bool inserted) {
                        if (inserted) ++ok;
                        ++done;
                    });
                });
            }
        });
    }
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load() == kWriters * kEach; }, 30));
    // Waiting for the group makes sure every worker block has returned before ok, done and the
    // serial queue go out of scope.
    group.wait();
    EXPECT_EQ(ok.load(), kWriters * kEach);
    EXPECT_EQ(shell(7, "select count(*) from annotationfavorite"),
              std::to_string(kWriters * kEach) + "\n");
}

}  // namespace

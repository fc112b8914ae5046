// The information store's merge of a fresh server list and its keyset paging, on a copy of
// the built "information.db" template.
//
//   MergeAndPage   a server list of 10,000 notices merged into a cache of 10,000 (10% of the
//                  cached ones dropped, 10% new, the marks of the rest kept), then the whole
//                  cache paged through by 100 newest first
//   RawReplace     the same work through bare prepared SQLite statements: the deletes and
//                  insert-or-replace of every row in one transaction, then the same keyset
//                  selects
//
// Counter notices_per_s: notices merged and paged per second.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "CContext.h"
#include "CGUID.h"
#include "CInfoLocalDataManager.h"

namespace {

// Size of both the cached list and the fresh list, the count each iteration adds to handled, and
// the number of rows the paging must return after the merge.
constexpr int kInfoBenchNotices = 10000;
// Used both in the context and in the database path, so the store and the raw statements work on
// the same copied file.
constexpr int32_t kInfoBenchEnterprise = 5;

// The static local builds the path once per process, and the process id gives each run its own
// folder, for example "<temp>/obrin-bench-information-<pid>".
std::string infoBenchRoot() {
    static const std::string root = (std::filesystem::temp_directory_path() /
                                     ("obrin-bench-information-" + std::to_string(::getpid())))
                                        .string();
    return root;
}
// Removes the benchmark's folder when the program ends.
struct InfoBenchCleanup {
    // Runs at static destruction after all benchmarks; the error_code overload keeps a failed or
    // missing removal from throwing during program exit.
    ~InfoBenchCleanup() {
        std::error_code ignored;
        std::filesystem::remove_all(infoBenchRoot(), ignored);
    }
} g_infoBenchCleanup;

// With enterprise 5 this gives "<root>/ent/5/information.db".
std::string infoBenchDatabase() {
    return infoBenchRoot() + "/ent/" + std::to_string(kInfoBenchEnterprise) + "/information.db";
}

// Releases the store's SQL helper before the template is copied over the previous iteration's
// file, then creates the folder tree, so each iteration starts from the same built database.
void infoBenchFreshDatabase() {
    CInfoLocalDataManager::releaseSqlHelper();
    std::filesystem::create_directories(std::filesystem::path(infoBenchDatabase()).parent_path());
    std::filesystem::copy_file(std::string(OBRIN_BUNDLE_BUILD) + "/information.db",
                               infoBenchDatabase(),
                               std::filesystem::copy_options::overwrite_existing);
}

// Gives each n its own GUID: byte 0 is fixed at 0x42 and the last four bytes hold n with its
// lowest byte last, so n = 258 (0x102) sets bytes[15] = 0x02 and bytes[14] = 0x01, all other bytes
// zero.
_GUID infoBenchId(int n) {
    _GUID guid{};
    auto* bytes = reinterpret_cast<uint8_t*>(&guid);
    bytes[0] = 0x42;
    for (int i = 0; i < 4; ++i) bytes[15 - i] = static_cast<uint8_t>(n >> (i * 8));
    return guid;
}

// Notices first..first+count-1; dates collide in tens so that the paging meets shared dates.
CInfoNotiList infoBenchList(int first, int count) {
    CInfoNotiList list;
    for (int n = first; n < first + count; ++n) {
        auto item = std::make_shared<CInfoNotiSummaryData>();
        item->m_notiObj()->setInfonotiid(infoBenchId(n));
        item->m_notiObj()->setSzTitle("notice " + std::to_string(n));
        item->m_notiObj()->setSzSummy("the summary of notice " + std::to_string(n));
        item->m_notiObj()->setSzCreateor("1001");
        // Integer division groups ten notices per date: n = 0..9 share 1.7e9 seconds and n =
        // 10..19 share 1.7e9 + 60, so a page boundary can fall inside a group and must be broken
        // by id.
        item->m_notiObj()->setCreatedate(Date{1.7e9 + (n / 10) * 60.0});
        item->setM_reciveDate(Date{1.7e9});
        list.push_back(item);
    }
    return list;
}

// Clears any earlier context, then sets the user path and enterprise number that match the folder
// infoBenchDatabase builds.
void infoBenchSetUpContext() {
    CContext::clearContext();
    CContext::GetContext()->update([](CContextFields& f) {
        f.m_szUserpath = infoBenchRoot();
        f.m_nEnterprisenumber = kInfoBenchEnterprise;
    });
}

// Each iteration does untimed setup (fresh file, 10,000 cached notices 0..9999, then marks), and
// times only the merge of notices 1000..10999 and the full newest-first paging.
void MergeAndPage(benchmark::State& state) {
    infoBenchSetUpContext();
    int64_t handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        infoBenchFreshDatabase();
        // The store is created after the copy, so it works on the fresh file.
        auto store = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
        {
            // The store answers through callbacks; each promise turns one into a blocking wait, so
            // the next step starts only after the previous one reported back.
            std::promise<bool> written;
            store->writeInfoNotiList(infoBenchList(0, kInfoBenchNotices),
                                     [&](bool ok) { written.set_value(ok); });
            // SkipWithError marks the run as failed, but the iteration still goes on to the end.
            if (!written.get_future().get()) state.SkipWithError("cache not written");
            // Marks on every tenth notice, kept by the merge.
            std::promise<bool> marked;
            auto marks = infoBenchList(0, kInfoBenchNotices);
            for (auto& item : marks) item->setM_bCollected(true);
            store->updateCollectStateForData(marks, [&](bool ok) { marked.set_value(ok); });
            marked.get_future().get();
        }
        // Notices 1000..10999: the first 1,000 cached ones are absent, 10000..10999 are new, and
        // the 9,000 in between overlap the cache, so the merged cache again holds 10,000.
        auto fresh = infoBenchList(kInfoBenchNotices / 10, kInfoBenchNotices);
        state.ResumeTiming();

        std::promise<bool> merged;
        store->writeInfoNotiList(fresh, [&](bool ok) { merged.set_value(ok); });
        if (!merged.get_future().get()) state.SkipWithError("merge failed");
        // The first call goes out with no date and an empty id; after each page both hold the last
        // row's values and serve as the keyset cursor.
        std::optional<Date> date;
        std::string id;
        size_t paged = 0;
        for (;;) {
            std::promise<std::pair<CInfoNotiList, bool>> page;
            store->getInfoNotiListTop100BeforeDate(date, id,
                                                   [&](bool, CInfoNotiList rows, bool more) {
                                                       page.set_value({std::move(rows), more});
                                                   });
            auto [rows, more] = page.get_future().get();
            paged += rows.size();
            // Ends on the store's no-more flag, and also on an empty page, so a page with no rows
            // cannot keep the loop going.
            if (!more || rows.empty()) break;
            // The cursor is the oldest row of the page in the newest-first order, passed as a date
            // and the GUID's string form.
            date = rows.back()->m_notiObj()->createdate();
            id = CGUID::GUIDStringWithGUIDBytes(rows.back()->m_notiObj()->infonotiid());
        }
        // With 10,000 rows after the merge, any row skipped or repeated at a shared date changes
        // this count.
        if (paged != static_cast<size_t>(kInfoBenchNotices))
            state.SkipWithError("paging lost rows");
        // kIsRate divides the summed 10,000 per iteration by elapsed seconds, giving
        // notices_per_s.
        handled += kInfoBenchNotices;
    }
    CInfoLocalDataManager::releaseSqlHelper();
    state.counters["notices_per_s"] =
        benchmark::Counter(static_cast<double>(handled), benchmark::Counter::kIsRate);
}
// Real time is measured because the timed work waits on futures, which thread CPU time would not
// include.
BENCHMARK(MergeAndPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The result code and error message are discarded.
void infoBenchExec(sqlite3* db, const char* sql) {
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

void RawReplace(benchmark::State& state) {
    int64_t handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The store's helper is released too, since this benchmark opens the copied file itself.
        CInfoLocalDataManager::releaseSqlHelper();
        infoBenchFreshDatabase();
        sqlite3* db = nullptr;
        sqlite3_open(infoBenchDatabase().c_str(), &db);
        // Prepares once per list, binds all eleven columns per row, then steps and resets so the
        // statement is reused; SQLITE_TRANSIENT makes SQLite copy the id string, which ends with
        // each loop pass.
        auto insertAll = [&](const CInfoNotiList& list) {
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db,
                               "insert or replace into infonotification(infonotiid,title,summary,"
                               "creator,createdate,isfavorite,favoritedate,recvdate,readed,"
                               "readeddate,messageid) values(?,?,?,?,?,?,?,?,?,?,?)",
                               -1, &insert, nullptr);
            for (const auto& item : list) {
                const auto& obj = *item->m_notiObj();
                const std::string id = CGUID::GUIDStringWithGUIDBytes(obj.infonotiid());
                sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, obj.szTitle()->c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, obj.szSummy()->c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 4, obj.szCreateor()->c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(insert, 5, obj.createdate()->seconds);
                sqlite3_bind_int(insert, 6, item->m_bCollected());
                sqlite3_bind_double(insert, 7, 0);
                sqlite3_bind_double(insert, 8, 1.7e9);
                sqlite3_bind_int(insert, 9, item->m_bReaded());
                sqlite3_bind_double(insert, 10, 0);
                sqlite3_bind_text(insert, 11, "", -1, SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        };
        // One transaction around the 10,000 inserts, so they commit once.
        infoBenchExec(db, "begin");
        insertAll(infoBenchList(0, kInfoBenchNotices));
        infoBenchExec(db, "commit");
        auto fresh = infoBenchList(kInfoBenchNotices / 10, kInfoBenchNotices);
        state.ResumeTiming();

        infoBenchExec(db, "begin");
        sqlite3_stmt* drop = nullptr;
        sqlite3_prepare_v2(db, "delete from infonotification where infonotiid = ?", -1, &drop,
                           nullptr);
        // Deletes notices 0..999, the ones missing from the fresh list; insert or replace then
        // rewrites 1000..9999 and adds 10000..10999, all inside one transaction.
        for (const auto& item : infoBenchList(0, kInfoBenchNotices / 10)) {
            const std::string id = CGUID::GUIDStringWithGUIDBytes(item->m_notiObj()->infonotiid());
            sqlite3_bind_text(drop, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(drop);
            sqlite3_reset(drop);
        }
        sqlite3_finalize(drop);
        insertAll(fresh);
        infoBenchExec(db, "commit");

        // Both queries use the same order, createdate desc then infonotiid desc; in the second, ?1
        // appears twice but is bound once.
        sqlite3_stmt* first = nullptr;
        sqlite3_stmt* next = nullptr;
        sqlite3_prepare_v2(db,
                           "select * from infonotification order by createdate desc, infonotiid "
                           "desc limit 100",
                           -1, &first, nullptr);
        sqlite3_prepare_v2(db,
                           "select * from infonotification where (createdate < ?1 or "
                           "(createdate = ?1 and infonotiid < ?2)) order by createdate desc, "
                           "infonotiid desc limit 100",
                           -1, &next, nullptr);
        // The first page runs the unbounded query; after a full page the loop switches to the
        // keyset query.
        sqlite3_stmt* page = first;
        size_t paged = 0;
        for (;;) {
            double date = 0;
            std::string id;
            size_t rows = 0;
            // The last row's columns 0 and 4 become the cursor; reading column 1 keeps the title
            // read inside the timed work.
            while (sqlite3_step(page) == SQLITE_ROW) {
                ++rows;
                // Copied into a string because the column text pointer holds only until the next
                // step or reset.
                id = reinterpret_cast<const char*>(sqlite3_column_text(page, 0));
                date = sqlite3_column_double(page, 4);
                benchmark::DoNotOptimize(sqlite3_column_text(page, 1));
            }
            sqlite3_reset(page);
            paged += rows;
            // A short page ends paging: 10,000 rows give 100 full pages, then a 101st query that
            // returns 0 rows.
            if (rows < 100) break;
            page = next;
            // Bindings persist across sqlite3_reset, so each rebinding replaces the previous
            // cursor.
            sqlite3_bind_double(next, 1, date);
            sqlite3_bind_text(next, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        }
        sqlite3_finalize(first);
        sqlite3_finalize(next);
        // Closing the database is left out of the timing.
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
        if (paged != static_cast<size_t>(kInfoBenchNotices))
            state.SkipWithError("paging lost rows");
        handled += kInfoBenchNotices;
    }
    state.counters["notices_per_s"] =
        benchmark::Counter(static_cast<double>(handled), benchmark::Counter::kIsRate);
}
BENCHMARK(RawReplace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

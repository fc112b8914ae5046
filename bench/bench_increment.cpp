// Merging an offline package: a change log of 100,000 rows (80 % updates, 10 % inserts, 10 %
// deletes) into a local table of 100,000 rows through CDataSourceHelper::IncrementUpdate,
// beside SQLite's own work on the attached package: a keyed delete and an
// "insert or replace ... select" into a table keyed by keyid.
//
//   build/bench/bench_increment

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CSQLiteHelper.h"

namespace {

// The local table and the change log both hold 100,000 rows.
constexpr int kIncBenchRows = 100000;
constexpr int kIncBenchEnterprise = 1;

void incBenchExec(sqlite3* db, const std::string& sql) {
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Fills table t(keyid, name, modistate, changetime) with the rows of the keys [from, to).
void incBenchFill(sqlite3* db, int from, int to, const char* state, const char* name) {
    // One prepared statement serves every row. sqlite3_reset readies it for the next step without
    // clearing the bindings, and all four values are bound again on each pass.
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "insert into t values(?,?,?,?)", -1, &statement, nullptr);
    for (int key = from; key < to; ++key) {
        const std::string k = std::to_string(key);
        const std::string n = std::string(name) + " " + k;
        // SQLITE_TRANSIENT makes SQLite copy k and n, which go out of scope at the end of each
        // pass. State and the time literal outlive the statement, so SQLITE_STATIC is enough for
        // them.
        sqlite3_bind_text(statement, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, n.data(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 3, state, -1, SQLITE_STATIC);
        // The fixed time string carries a fraction after the seconds. substr(changetime, 1, 19) in
        // the raw benchmark keeps only its first 19 characters.
        sqlite3_bind_text(statement, 4, "2026-01-01 08:00:00.250", -1, SQLITE_STATIC);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

// The folder: the package and the two local starting points (plain table, keyed table).
class IncBenchFolder {
public:
    IncBenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench_increment_XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, which is why it is given the string's own
        // writable buffer.
        m_dir = ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
        std::filesystem::create_directories(m_dir + "/ent/" + std::to_string(kIncBenchEnterprise));
        // The context's user path is set to the temporary folder. The destructor releases the
        // context before removing the folder.
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(m_dir);
        const char* create =
            "create table t(keyid text, name text, modistate text, changetime text)";
        sqlite3* db = nullptr;
        sqlite3_open(package().c_str(), &db);
        incBenchExec(db, "begin;");
        incBenchExec(db, create);
        // The package holds keys 0–79,999 as 'M' (80,000 updates of local rows), 80,000–89,999 as
        // 'D' (10,000 deletes) and 100,000–109,999 as 'M' (10,000 inserts, since local keys stop
        // at 99,999). Keys 90,000–99,999 are not in the log.
        incBenchFill(db, 0, 80000, "M", "changed");
        incBenchFill(db, 80000, 90000, "D", "gone");
        incBenchFill(db, 100000, 110000, "M", "new");
        incBenchExec(db, "commit;");
        sqlite3_close(db);
        // Two starting files: a plain table for IncrementUpdate, and one with keyid as primary key
        // for the raw SQL, whose "insert or replace" needs a unique key in order to replace.
        for (bool keyed : {false, true}) {
            sqlite3_open(start(keyed).c_str(), &db);
            incBenchExec(db, "begin;");
            incBenchExec(db,
                         "create table obrin_sqlite_master (id integer primary key autoincrement,"
                         "tablename text,dsname text,dsid text,modifydate text)");
            incBenchExec(db, keyed ? "create table t(keyid text primary key, name text, modistate "
                                     "text, changetime text)"
                                   : create);
            incBenchFill(db, 0, kIncBenchRows, "M", "local");
            incBenchExec(db, "commit;");
            sqlite3_close(db);
        }
    }
    ~IncBenchFolder() {
        CContext::releaseContext();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string package() const { return m_dir + "/package.db"; }
    std::string start(bool keyed) const { return m_dir + (keyed ? "/keyed.db" : "/plain.db"); }
    std::string local() const {
        return CDataSourceHelper::dataSourcePath(kIncBenchEnterprise,
                                                 CDataSourceHelper::kClearDSFile);
    }
    // Copies the chosen starting file over the local data-source file, so every iteration merges
    // into the same 100,000 rows.
    void reset(bool keyed) const {
        std::filesystem::copy_file(start(keyed), local(),
                                   std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::string m_dir;
};

void BM_IncrementUpdate(benchmark::State& state) {
    IncBenchFolder folder;
    auto source = std::make_shared<CDataSource>();
    source->setM_szTable("t");
    source->setM_szDsid("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    for (auto _ : state) {
        // The copy runs with the timer paused, so only the merge is timed.
        state.PauseTiming();
        folder.reset(false);
        state.ResumeTiming();
        CDataSourceHelper helper(kIncBenchEnterprise, source);
        // Any result other than 1 is reported as a failed merge.
        if (helper.IncrementUpdate(folder.package(), {}) != 1) {
            state.SkipWithError("the package was not merged");
        }
    }
    state.SetItemsProcessed(state.iterations() * kIncBenchRows);
}

void BM_Raw_AttachedReplace(benchmark::State& state) {
    IncBenchFolder folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.reset(true);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open(folder.local().c_str(), &db);
        incBenchExec(db, "attach database '" + folder.package() + "' as pkg;");
        incBenchExec(db, "begin;");
        // The delete runs first and removes keys 80,000–89,999, leaving 90,000 rows. The replace
        // then overwrites keys 0–79,999 and adds 100,000–109,999, ending at 100,000 rows.
        incBenchExec(db,
                     "delete from t where keyid in (select keyid from pkg.t where "
                     "modistate<>'M')");
        incBenchExec(db,
                     "insert or replace into t select keyid, name, modistate, "
                     "substr(changetime, 1, 19) from pkg.t where modistate='M'");
        incBenchExec(db, "commit;");
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kIncBenchRows);
}

}  // namespace

// A fixed count of five, since each iteration also copies a 100,000-row file with the timer
// paused.
BENCHMARK(BM_IncrementUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Raw_AttachedReplace)->Unit(benchmark::kMillisecond)->Iterations(5);

// The local data-source store beside the raw SQLCipher API: 100,000 rows of 10 text columns
// stored as a received remote result (the table replaced: dropped, created and filled in one
// transaction), inserted by the form's "insert rows" (every key tested, then the rows written,
// in one transaction) and read back through CDataSourceHelper, against raw prepared inserts in
// one transaction and a raw select of the same rows. The inserts run with 10,000 and 100,000
// rows into an empty table. The reads count the heap their result holds (heap_MB), and a raw
// select into one reused string gives the floor of a select.
//
//   build/bench/bench_datasource
//
// On the shared 8-core machine under a load of 13 to 30 (CPU time, medians of three): the
// "insert rows" of 100,000 rows took 457 ms against 213 ms raw (2.1x) while it filled the
// pairs and prepared the insert for every row, and 279 ms against 167 ms (1.7x) with one
// statement bound straight from the rows. Its key set held a text of its own for every key
// (a node and a string a row); the keys now stay in the rows and an open-addressed table of
// row numbers and hashes tests them. Each variant in a process of its own (the first one
// in a process pays for growing the heap), load about 7, three runs: 298-324 ms against
// 215-245 ms raw before (1.32-1.49x), 207-226 ms against 187-239 ms (0.9-1.2x) now.
// A select of 100,000 rows built about 284 MB of rows and cells, a little more than the raw
// select building the same objects (268 MB): every cell was an allocation of its own. The
// cells of a row are now made in one block (258 MB), and the select takes 456-468 ms against
// 487-681 ms before and 436-643 ms for the raw select (heap kept, see below; each in a
// process of its own). The select into strings takes 55 ms. Nearly all of a select's
// 2.4-2.8 s in a fresh round is the kernel handing back the pages that glibc returned after
// the previous round: with the heap kept
// (GLIBC_TUNABLES=glibc.malloc.trim_threshold=536870912:glibc.malloc.mmap_threshold=67108864)
// the same select takes 0.18-0.7 s, as bench_rows keeps it with mallopt.
//
//   build-release/bench/bench_datasource --benchmark_filter=Store_InsertRows/100000
//       one variant a process, for figures that do not lean on the order they run in.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CSQLiteHelper.h"

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 10;
constexpr int kEnterprise = 1;

const std::vector<std::string>& columnNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int c = 0; c < kColumns; ++c) n.push_back("c" + std::to_string(c));
        return n;
    }();
    return names;
}

std::string cellText(int row, int column) {
    return "row " + std::to_string(row) + " column " + std::to_string(column);
}

// The received rows, made once outside the timed loops.
const std::shared_ptr<CDataSourceMessageOutputObj>& receivedRows() {
    static const auto rows = [] {
        auto out = CDataSourceMessageOutputObj::initWithArray();
        out->arOutput()->reserve(kRows);
        for (int r = 0; r < kRows; ++r) {
            ObjectArray<CDictionaryObj> cells;
            for (int c = 0; c < kColumns; ++c) {
                cells.push_back(CDictionaryObj::InitWithItemcode(columnNames()[c], cellText(r, c)));
            }
            out->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
        }
        return out;
    }();
    return rows;
}

// A user folder with the enterprise's plain database (its master table only).
class StoreFolder {
public:
    StoreFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench_datasource_XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
        std::filesystem::create_directories(m_dir + "/ent/" + std::to_string(kEnterprise));
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(m_dir);
        CSQLiteHelper db;
        db.openTable(path(), kSQLiteOpenReadWriteCreate);
        db.immediateExecSQL(
            "create table obrin_sqlite_master (id integer primary key autoincrement,"
            "tablename text,dsname text,dsid text,modifydate text)");
    }
    ~StoreFolder() {
        CContext::releaseContext();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string path() const {
        return CDataSourceHelper::dataSourcePath(kEnterprise, CDataSourceHelper::kClearDSFile);
    }

private:
    std::string m_dir;
};

std::shared_ptr<CDataSource> tableSource() {
    auto ds = std::make_shared<CDataSource>();
    ds->setM_szTable("t");
    ds->setM_szDsid("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    return ds;
}

void BM_Store_Replace(benchmark::State& state) {
    StoreFolder folder;
    const auto& rows = receivedRows();
    for (auto _ : state) {
        CDataSourceHelper helper(kEnterprise, tableSource());
        int result =
            helper.UpdateDataSourceFromOtherDataSource(rows, 0, nullptr, nullptr, tableSource());
        if (result != 1) state.SkipWithError("the rows were not stored");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The heap bytes in use now, to count what a result holds while it lives.
double heapInUse() {
    return static_cast<double>(mallinfo2().uordblks);
}

void BM_Store_Read(benchmark::State& state) {
    StoreFolder folder;
    CDataSourceHelper(kEnterprise, tableSource())
        .UpdateDataSourceFromOtherDataSource(receivedRows(), 0, nullptr, nullptr, tableSource());
    double held = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        CDataSourceHelper helper(kEnterprise, tableSource());
        DSKeyValueList conditions;
        std::vector<std::string> heads = columnNames();
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        if (helper.SelectDataSource(conditions, heads, output) != 1 ||
            output->arOutput()->size() != kRows) {
            state.SkipWithError("the rows were not read");
        }
        held = heapInUse() - before;
        benchmark::DoNotOptimize(output);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["heap_MB"] = held / 1e6;
}

std::string createText() {
    std::string sql = "create table t (";
    for (int c = 0; c < kColumns; ++c) sql += (c ? "," : "") + columnNames()[c] + " text";
    return sql + ")";
}

// The raw insert of every column, and the rows through it with one prepared statement.
std::string rawInsertText() {
    std::string insert = "insert into t(";
    for (int c = 0; c < kColumns; ++c) insert += (c ? "," : "") + columnNames()[c];
    return insert + ")values(?,?,?,?,?,?,?,?,?,?)";
}

template <typename Rows>
void rawInsert(sqlite3* db, const std::string& insert, const Rows& rows) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr);
    for (const auto& row : rows) {
        for (int c = 0; c < kColumns; ++c) {
            const std::string& v = *(*row->arRow())[c]->szItemname();
            sqlite3_bind_text(statement, c + 1, v.data(), static_cast<int>(v.size()),
                              SQLITE_TRANSIENT);
        }
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
}

// The same work by hand: drop, create and prepared inserts, one transaction.
void BM_Raw_Replace(benchmark::State& state) {
    StoreFolder folder;
    sqlite3* db = nullptr;
    sqlite3_open_v2(folder.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string insert = rawInsertText();
    const auto& rows = *receivedRows()->arOutput();
    for (auto _ : state) {
        sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "drop table if exists t", nullptr, nullptr, nullptr);
        sqlite3_exec(db, createText().c_str(), nullptr, nullptr, nullptr);
        rawInsert(db, insert, rows);
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The table filled through the store, opened read-only for a raw select of every column.
struct FilledForRawSelect {
    FilledForRawSelect() {
        CDataSourceHelper(kEnterprise, tableSource())
            .UpdateDataSourceFromOtherDataSource(receivedRows(), 0, nullptr, nullptr,
                                                 tableSource());
        sqlite3_open_v2(folder.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        for (int c = 0; c < kColumns; ++c) select += (c ? "," : "") + columnNames()[c];
        select += " from t";
    }
    ~FilledForRawSelect() { sqlite3_close(db); }
    FilledForRawSelect(const FilledForRawSelect&) = delete;
    FilledForRawSelect& operator=(const FilledForRawSelect&) = delete;

    StoreFolder folder;
    sqlite3* db = nullptr;
    std::string select = "select ";
};

// A raw select that builds the same row objects as the store hands out.
void BM_Raw_Read(benchmark::State& state) {
    FilledForRawSelect table;
    sqlite3* db = table.db;
    const std::string& select = table.select;
    double held = 0;
    for (auto _ : state) {
        const double before = heapInUse();
        auto output = CDataSourceMessageOutputObj::initWithArray();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ObjectArray<CDictionaryObj> cells;
            cells.reserve(kColumns);
            for (int c = 0; c < kColumns; ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                cells.push_back(CDictionaryObj::InitWithItemcode(
                    sqlite3_column_name(statement, c),
                    std::string(reinterpret_cast<const char*>(text),
                                static_cast<size_t>(sqlite3_column_bytes(statement, c)))));
            }
            output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
        }
        sqlite3_finalize(statement);
        held = heapInUse() - before;
        benchmark::DoNotOptimize(output);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["heap_MB"] = held / 1e6;
}

// The floor of a select: the same raw select reading every cell into one reused string.
void BM_Raw_ReadStrings(benchmark::State& state) {
    FilledForRawSelect table;
    sqlite3* db = table.db;
    const std::string& select = table.select;
    for (auto _ : state) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr);
        std::string text;
        size_t bytes = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < kColumns; ++c) {
                const unsigned char* cell = sqlite3_column_text(statement, c);
                text.assign(reinterpret_cast<const char*>(cell),
                            static_cast<size_t>(sqlite3_column_bytes(statement, c)));
                bytes += text.size();
            }
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// An empty table t with its master row, made before each timed insert.
void emptyTable(const StoreFolder& folder) {
    CSQLiteHelper db;
    db.openTable(folder.path(), kSQLiteOpenReadWrite);
    db.immediateExecSQL("drop table if exists t");
    db.immediateExecSQL(createText());
}

std::shared_ptr<CDataSourceMessageOutputObj> firstRows(int64_t count) {
    auto out = CDataSourceMessageOutputObj::initWithArray();
    const auto& all = *receivedRows()->arOutput();
    out->arOutput()->assign(all.begin(), all.begin() + count);
    return out;
}

// The form's "insert rows": the key column c0 tested for every row, then every column
// written, in one transaction.
void BM_Store_InsertRows(benchmark::State& state) {
    StoreFolder folder;
    const auto rows = firstRows(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        emptyTable(folder);
        DSKeyValueList ikv{CStringKv::stringKvWithKey("c0", "")};
        DSKeyValueList okv;
        for (const auto& name : columnNames()) okv.push_back(CStringKv::stringKvWithKey(name, ""));
        state.ResumeTiming();
        CDataSourceHelper helper(kEnterprise, tableSource());
        if (helper.MixDataSourceOperation(CDataSourceHelper::kRowInsert, rows, &ikv, &okv) != 1) {
            state.SkipWithError("the rows were not inserted");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same rows by hand: prepared inserts in one transaction.
void BM_Raw_InsertRows(benchmark::State& state) {
    StoreFolder folder;
    const auto rows = firstRows(state.range(0));
    const std::string insert = rawInsertText();
    for (auto _ : state) {
        state.PauseTiming();
        emptyTable(folder);
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(folder.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
        rawInsert(db, insert, *rows->arOutput());
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_Store_InsertRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK(BM_Raw_InsertRows)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Store_Replace)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Raw_Replace)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Store_Read)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Raw_Read)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Raw_ReadStrings)->Unit(benchmark::kMillisecond)->Iterations(5);

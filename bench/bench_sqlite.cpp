// The database layer beside the raw SQLCipher API on the same library: 100,000 rows of 10
// text columns inserted in one transaction, then selected back; plain and keyed.
//
//   build/bench/bench_sqlite            (arguments: 0 plain, 1 keyed)
//   bench/bench_sqlite.sh               each variant in a process of its own, with ratios
//
// Insert_RawReuse prepares once and resets, the raw API at its best; Insert_RawCycle
// prepares, binds, steps and finalizes every row with a fixed text. The layer builds and
// prepares every row's statement through its builder, as its callers do.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

// Defining this before the include makes the SQLCipher header declare sqlite3_key, which the keyed
// variants (argument 1) call in rawOpen and BM_Select_Raw.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CSQLiteHelper.h"

namespace {

// Each run handles 100,000 × 10 = 1,000,000 cells. The key is used only when the benchmark
// argument is 1.
constexpr int kRows = 100000;
constexpr int kColumns = 10;
const char* const kKey = "bench-key";

// The names c0 to c9 are built once in a function-local static and shared by the create text, the
// insert text and the selects.
const std::vector<std::string>& columnNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int c = 0; c < kColumns; ++c) n.push_back(std::string("c").append(std::to_string(c)));
        return n;
    }();
    return names;
}

// The cell texts of every row, made once outside the timed loops.
const std::vector<std::string>& cells() {
    // Cell (r, c) sits at index r * kColumns + c. For example, row 3 column 2 is index 32 and
    // holds "row 3 column 2". Reserving the million strings up front keeps the build from
    // reallocating.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        v.reserve(static_cast<size_t>(kRows) * kColumns);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                std::string text = "row ";
                text.append(std::to_string(r)).append(" column ").append(std::to_string(c));
                v.push_back(std::move(text));
            }
        }
        return v;
    }();
    return all;
}

std::string createText() {
    std::string sql = "create table t (";
    // The comma goes before every name except the first, giving "create table t (c0 text,c1
    // text,...,c9 text)".
    for (int c = 0; c < kColumns; ++c) sql += (c ? "," : "") + columnNames()[c] + " text";
    return sql + ")";
}

// The values are empty because only the statement text is wanted. The raw loops bind column c at
// position c + 1, so they depend on this text listing its parameters in columnNames order.
std::string insertText() {
    SQLKvList kv;
    for (const auto& name : columnNames()) kv.emplace_back(name, Value(), kSQLKvText);
    return CSQLiteHelper::mergeInsertSQL("t", kv);
}

class BenchFile {
public:
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern's own buffer is passed and
    // then kept as the directory.
    BenchFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench_sqlite_XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
    }
    ~BenchFile() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    // Removing the file and its rollback journal means every iteration starts from an empty
    // database. The error_code overloads keep a missing file from throwing.
    std::string fresh(const std::string& name) {
        std::string path = m_dir + "/" + name;
        std::error_code ec;
        std::filesystem::remove(path, ec);
        std::filesystem::remove(path + "-journal", ec);
        return path;
    }

private:
    std::string m_dir;
};

// Argument 0 opens plain and argument 1 opens keyed with kKey. The layer receives the key as an
// optional, while rawOpen reads the same argument itself.
std::optional<std::string> keyOf(const benchmark::State& state) {
    if (state.range(0)) return std::string(kKey);
    return std::nullopt;
}

sqlite3* rawOpen(const std::string& path, const benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The key is set straight after opening, before any statement touches the file, so the keyed
    // database is encrypted from its first page.
    if (state.range(0)) sqlite3_key(db, kKey, static_cast<int>(std::string(kKey).size()));
    return db;
}

// Opening the database and creating the table run outside the timing. Only the inserts inside
// exec2 are measured.
void BM_Insert_Layer(benchmark::State& state) {
    BenchFile files;
    const auto& values = cells();
    for (auto _ : state) {
        state.PauseTiming();
        CSQLiteHelper db;
        db.openTable(files.fresh("layer.db"), keyOf(state), kSQLiteOpenReadWriteCreate);
        db.immediateExecSQL(createText());
        state.ResumeTiming();
        db.exec2([&] {
            // rc starts at 101 so the loop is entered. The loop stops at the first row whose
            // execSQL returns any other code, and that last code is what the lambda hands back to
            // exec2.
            int rc = 101;
            SQLKvList kv;
            for (int r = 0; r < kRows && rc == 101; ++r) {
                // Clearing kv rather than recreating it keeps its storage across the 100,000 rows.
                kv.clear();
                for (int c = 0; c < kColumns; ++c) {
                    kv.emplace_back(columnNames()[c], Value(values[r * kColumns + c]), kSQLKvText);
                }
                // Every row's statement is built and prepared anew through the helper, which is
                // the cost this variant measures against the raw pair.
                db.prepareInsert("t", kv);
                rc = db.execSQL();
            }
            return rc;
        });
        state.PauseTiming();
        db.closeTable();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// With reuse, one statement is prepared and then reset after each row. Without it, every row is
// prepared and finalized. In both cases all rows share one timed transaction, and opening and
// closing stay untimed.
void rawInsert(benchmark::State& state, bool reuse) {
    BenchFile files;
    const auto& values = cells();
    const std::string sql = insertText();
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3* db = rawOpen(files.fresh("raw.db"), state);
        sqlite3_exec(db, createText().c_str(), nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        if (reuse) sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        for (int r = 0; r < kRows; ++r) {
            if (!reuse) sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
            for (int c = 0; c < kColumns; ++c) {
                const std::string& v = values[r * kColumns + c];
                // SQLITE_TRANSIENT has SQLite copy each text, so the bind does not rely on the
                // caller's buffer lasting.
                sqlite3_bind_text(statement, c + 1, v.data(), static_cast<int>(v.size()),
                                  SQLITE_TRANSIENT);
            }
            sqlite3_step(statement);
            if (reuse)
                sqlite3_reset(statement);
            else
                sqlite3_finalize(statement);
        }
        if (reuse) sqlite3_finalize(statement);
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Insert_RawCycle(benchmark::State& state) {
    rawInsert(state, false);
}
void BM_Insert_RawReuse(benchmark::State& state) {
    rawInsert(state, true);
}

// A filled database for the selects, built once per key setting.
std::string filledDatabase(BenchFile& files, const benchmark::State& state) {
    std::string path = files.fresh("select.db");
    sqlite3* db = rawOpen(path, state);
    sqlite3_exec(db, createText().c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, insertText().c_str(), -1, &statement, nullptr);
    const auto& values = cells();
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const std::string& v = values[r * kColumns + c];
            sqlite3_bind_text(statement, c + 1, v.data(), static_cast<int>(v.size()),
                              SQLITE_STATIC);
        }
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// The file is opened read-only once. Each iteration then reads all 100,000 rows, copying every
// field into the reused row vector, and the row count goes to DoNotOptimize so the reads are not
// dropped.
void BM_Select_Layer(benchmark::State& state) {
    BenchFile files;
    std::string path = filledDatabase(files, state);
    CSQLiteHelper db;
    db.openTable(path, keyOf(state), kSQLiteOpenReadOnly);
    std::vector<std::string> row(kColumns);
    for (auto _ : state) {
        int rows = 0;
        db.selectTable(std::vector<std::string>{"t"}, columnNames(), "", [&](bool&) {
            for (int c = 0; c < kColumns; ++c) db.getFieldNSString(c, row[c]);
            ++rows;
        });
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Select_Raw(benchmark::State& state) {
    BenchFile files;
    std::string path = filledDatabase(files, state);
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (state.range(0)) sqlite3_key(db, kKey, static_cast<int>(std::string(kKey).size()));
    // The select text comes from the layer's own builder, so both select benchmarks run the same
    // query and differ only in how rows are fetched.
    const std::string sql = CSQLiteHelper::mergeSelectSQL({"t"}, columnNames(), "");
    std::vector<std::string> row(kColumns);
    for (auto _ : state) {
        int rows = 0;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < kColumns; ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                // Passing the byte count from sqlite3_column_bytes copies the text without
                // scanning it for its end.
                row[c].assign(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(statement, c)));
            }
            ++rows;
        }
        sqlite3_finalize(statement);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

// Each benchmark runs once plain (0) and once keyed (1). The iteration counts are fixed, 5 for the
// insert benchmarks and 10 for the select benchmarks, because each iteration handles 100,000 rows.
BENCHMARK(BM_Insert_Layer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Insert_RawCycle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Insert_RawReuse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Select_Layer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Select_Raw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

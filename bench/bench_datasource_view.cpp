// A data-source view over local tables: 10,000 main rows joined with a plain member (10,000
// rows) and a statistics member (50,000 rows, five per main row) through
// CDataSourceViewHelper::SelectDataSourceView (each source read from the store, copied into
// the in-memory database, joined there), beside the same generated SELECT run on an
// in-memory database that is already filled. The difference is the cost of reading and
// copying the sources in.
//
//   build/bench/bench_datasource_view

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CDataSourceViewHelper.h"
#include "CRichTextParse.h"
#include "CSQLiteHelper.h"

namespace {

constexpr int kViewBenchMain = 10000;
// Five sales rows for each main row, so the statistics member holds 10,000 × 5 = 50,000 rows.
constexpr int kViewBenchSalesPerStore = 5;
constexpr int kViewBenchEnterprise = 1;

// The id serves as both the data-source id and the table name, and the source is marked
// local-only. The column keys are pushed in the order given, and BM_View_SelectOnFilledDatabase
// creates the in-memory table's columns in that same order.
std::shared_ptr<CDataSource> viewBenchSource(const std::string& id,
                                             const std::vector<std::string>& columns) {
    auto ds = std::make_shared<CDataSource>();
    ds->setM_szDsid(id);
    ds->setM_szTable(id);
    ds->setM_nOp(kDSQueryLocalOnly);
    for (const auto& column : columns) {
        auto p = std::make_shared<CDataSourceIOParam>();
        p->setSzKey(column);
        ds->m_arOparam().push_back(p);
    }
    return ds;
}

using ViewBenchRows = std::vector<std::vector<std::pair<std::string, std::string>>>;

// Builds one row object per inner vector, with one cell per (code, value) pair in pair order, so
// the folder can hand generated rows to the store as a received result.
std::shared_ptr<CDataSourceMessageOutputObj> viewBenchOutput(const ViewBenchRows& rows) {
    auto out = CDataSourceMessageOutputObj::initWithArray();
    out->arOutput()->reserve(rows.size());
    for (const auto& row : rows) {
        ObjectArray<CDictionaryObj> cells;
        for (const auto& [code, value] : row)
            cells.push_back(CDictionaryObj::InitWithItemcode(code, value));
        out->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return out;
}

// The order of sources (stores, visits, sales) must match the order of the tables[] arrays in
// ViewBenchFolder and BM_View_SelectOnFilledDatabase, because both pair sources[i] with the i-th
// row set.
struct ViewBenchData {
    ObjectArray<CDataSource> sources = {
        viewBenchSource("stores", {"store_id", "name"}),
        viewBenchSource("visits", {"store_id", "note"}),
        viewBenchSource("sales", {"store_id", "qty", "price", "n"})};
    std::shared_ptr<CDataSourceView> view;
    ViewBenchRows stores, visits, sales;

    ViewBenchData() {
        CRichTextParse parser;
        // The view's main source is stores. Both members are matched to stores:store_id through
        // their own store_id, and the sales member carries stat="1" over qty, price and n.
        view = parser.ParseDataSourceViewAtt(
            R"(<view i="v" ds="stores">)"
            R"(<s ds="visits" did="store_id" pro="v" ti="note;" sid="stores:store_id"/>)"
            R"(<s ds="sales" did="store_id" pro="s" stat="1" ti="qty;price;n;" sid="stores:store_id"/>)"
            R"(</view>)");
        // Store i gets one visit and five sales. For i = 3, the sales rows have qty "1" to "5" and
        // price "0.5", "1.5", … "4.5", all with n "x".
        for (int i = 0; i < kViewBenchMain; ++i) {
            const std::string id = std::to_string(i);
            stores.push_back({{"store_id", id}, {"name", "store " + id}});
            visits.push_back({{"store_id", id}, {"note", "visited " + id}});
            for (int s = 0; s < kViewBenchSalesPerStore; ++s) {
                sales.push_back({{"store_id", id},
                                 {"qty", std::to_string(s + 1)},
                                 {"price", std::to_string(s) + ".5"},
                                 {"n", "x"}});
            }
        }
    }
};

// A function-local static, so the view markup is parsed and the 70,000 rows are generated once, on
// first use, outside any timed loop, and then shared by both benchmarks.
const ViewBenchData& viewBenchData() {
    static const ViewBenchData data;
    return data;
}

// A user folder whose enterprise database holds the three tables.
class ViewBenchFolder {
public:
    // If mkdtemp fails, this falls back to /tmp. The user path is set on the context before
    // dataSourcePath is called below.
    ViewBenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench_view_XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
        std::filesystem::create_directories(m_dir + "/ent/" + std::to_string(kViewBenchEnterprise));
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(m_dir);
        CSQLiteHelper db;
        db.openTable(CDataSourceHelper::dataSourcePath(kViewBenchEnterprise,
                                                       CDataSourceHelper::kClearDSFile),
                     kSQLiteOpenReadWriteCreate);
        db.immediateExecSQL(
            "create table obrin_sqlite_master (id integer primary key autoincrement,"
            "tablename text,dsname text,dsid text,modifydate text)");
        // Closed so this connection no longer holds the database file while the helpers below
        // write the three tables into it.
        db.closeTable();
        const auto& data = viewBenchData();
        const ViewBenchRows* tables[] = {&data.stores, &data.visits, &data.sales};
        // Each source is stored through the same "received remote result" path that the store
        // benchmark uses.
        for (size_t i = 0; i < 3; ++i) {
            CDataSourceHelper helper(kViewBenchEnterprise, data.sources[i]);
            helper.UpdateDataSourceFromOtherDataSource(viewBenchOutput(*tables[i]), 0, nullptr,
                                                       nullptr, data.sources[i]);
        }
    }
    // The context is released before the folder is removed. Errors from the removal are caught in
    // ec and ignored.
    ~ViewBenchFolder() {
        CContext::releaseContext();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

private:
    std::string m_dir;
};

// Passed to CDataSourceViewHelper as the reader for each source. It selects every row with no
// conditions, uses the source's own keys as heads, and returns SelectDataSource's code, where 1
// means success.
int viewBenchLocal(int enterprise, const std::shared_ptr<CDataSource>& source,
                   std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    CDataSourceHelper helper(enterprise, source);
    DSKeyValueList conditions;
    std::vector<std::string> heads = source->allOkey();
    return helper.SelectDataSource(conditions, heads, output);
}

// The folder is filled once before timing. Each iteration builds a new helper, so reading the
// three sources, copying them in and joining all fall inside the timed loop.
void BM_View_SelectDataSourceView(benchmark::State& state) {
    ViewBenchFolder folder;
    const auto& data = viewBenchData();
    for (auto _ : state) {
        CDataSourceViewHelper helper(kViewBenchEnterprise, data.view, data.sources, viewBenchLocal);
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        // Exactly one output row is expected for each of the 10,000 main rows, even though the
        // sales member has five rows per store.
        if (helper.SelectDataSourceView(nullptr, output) != 1 ||
            output->arOutput()->size() != static_cast<size_t>(kViewBenchMain)) {
            state.SkipWithError("the view gave no rows");
        }
        benchmark::DoNotOptimize(output);
    }
    state.SetItemsProcessed(state.iterations() * kViewBenchMain);
}

void BM_View_SelectOnFilledDatabase(benchmark::State& state) {
    const auto& data = viewBenchData();
    // The helper's own statement text, run on a database filled once.
    CDataSourceViewHelper textHelper(kViewBenchEnterprise, data.view, data.sources, nullptr);
    int columns = 0;
    CDataSourceViewHelper::ColumnNames names;
    // Only the statement text and the names map are needed here; the column count filled into
    // columns is not used afterwards.
    const std::string sql = textHelper.MergeSelectString(columns, nullptr, names);
    CSQLiteHelper db;
    db.openTable(":memory:", kSQLiteOpenReadWriteCreate);
    const ViewBenchRows* tables[] = {&data.stores, &data.visits, &data.sales};
    for (size_t i = 0; i < 3; ++i) {
        const auto& source = data.sources[i];
        std::string create = "create table " + source->m_szTable() + " (";
        for (size_t c = 0; c < source->m_arOparam().size(); ++c) {
            create += (c ? "," : "") + source->m_arOparam()[c]->szKey() + " text";
        }
        db.immediateExecSQL(create + ")");
        // All inserts for one table run in a single transaction. Each row builds its insert text
        // again, binds its values with putField and executes it.
        db.transExce([&] {
            for (const auto& row : *tables[i]) {
                SQLKvList items;
                for (const auto& [code, value] : row)
                    items.emplace_back(code, Value(value), kSQLKvText);
                db.prepareExecSQL(CSQLiteHelper::mergeInsertSQL(source->m_szTable(), items));
                db.putField(items);
                db.execSQL();
            }
            return 1;
        });
    }
    // Only the prepared select and the building of row objects are timed; the tables were filled
    // before the loop.
    for (auto _ : state) {
        auto output = CDataSourceMessageOutputObj::initWithArray();
        int code = db.prepareExecSQL(sql);
        const int count = db.getColumnCount();
        // A prepare code of 0 is taken as success, and the loop stops once selectRowContinue
        // reports no further row.
        while (code == 0 && db.selectRowContinue()) {
            ObjectArray<CDictionaryObj> cells;
            cells.reserve(static_cast<size_t>(count));
            for (int c = 0; c < count; ++c) {
                std::string name = db.getColumnName(c);
                // A result column listed in names takes the mapped item code; any other column
                // keeps the name the statement gave it.
                if (auto mapped = names.find(name); mapped != names.end()) name = mapped->second;
                cells.push_back(CDictionaryObj::InitWithItemcode(name, db.getFieldNSString(c)));
            }
            output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
        }
        db.finalizeStatement();
        if (output->arOutput()->size() != static_cast<size_t>(kViewBenchMain)) {
            state.SkipWithError("the statement gave no rows");
        }
        benchmark::DoNotOptimize(output);
    }
    state.SetItemsProcessed(state.iterations() * kViewBenchMain);
}

}  // namespace

// No iteration count is fixed, so the benchmark library chooses how many to run.
BENCHMARK(BM_View_SelectDataSourceView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_View_SelectOnFilledDatabase)->Unit(benchmark::kMillisecond);

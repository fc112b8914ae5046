// Opening a form page whose list reads 10,000 rows from its local table, up to the first
// screen laid out: the definition parsed, the page's controls made, the list's control query
// (the local table in the data source's order, row objects made), the rows handed to the
// list's attribute (its row dictionaries), the list's reload and the page's layout. Beside it
// the raw SQLite select of the same rows building the same row objects. The form screen does
// the same work, split over a loading thread and the main thread.
//
//   build/bench/bench_form_list_load
//
// Compare BM_OpenListPage with BM_RawSelect: the ratio is what the form layer costs over
// reading the rows alone. A debug build on the development machine (the list control still
// its stand-in): 412 ms to open the page against 47 ms for the select, a ratio of 8.7. With
// the real list control, on a shared 8-core machine: a debug build 569 ms against 57.6 ms
// (9.9), a release build (cmake -DCMAKE_BUILD_TYPE=Release) 95.5 ms against 6.4 ms (15):
// optimisation speeds the select up more than the form layer's row objects and layout.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CContext.h"
#include "CDataSourceHelper.h"
#include "CListRTAtt.h"
#include "CRichText.h"
#include "CRichTextCtrlQuery.h"
#include "CRichTextParse.h"
#include "CSQLiteHelper.h"

namespace {

constexpr int kListLoadRows = 10000;
constexpr int kListLoadEnterprise = 1;
constexpr const char* kListLoadDsid = "6F9619FF-8B86-D011-B42D-00C04FC964AA";
const std::vector<std::string> kListLoadColumns = {"code", "name", "addr"};

std::shared_ptr<CDataSourceMessageOutputObj> listLoadRows() {
    auto out = CDataSourceMessageOutputObj::initWithArray();
    out->arOutput()->reserve(kListLoadRows);
    for (int r = 0; r < kListLoadRows; ++r) {
        ObjectArray<CDictionaryObj> cells;
        cells.push_back(CDictionaryObj::InitWithItemcode("code", "S" + std::to_string(r)));
        cells.push_back(CDictionaryObj::InitWithItemcode("name", "门店 " + std::to_string(r)));
        cells.push_back(
            CDictionaryObj::InitWithItemcode("addr", "新区 " + std::to_string(r % 97) + " 号"));
        out->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return out;
}

std::string listLoadPage() {
    return std::string("<f t=\"门店\"><data><ds i=\"") + kListLoadDsid +
           "\" tb=\"stores\" op=\"2\"><p n=\"code\" io=\"o\"/><p n=\"name\" io=\"o\"/>"
           "<p n=\"addr\" io=\"o\"/></ds></data><ls i=\"l1\" ds=\"" +
           kListLoadDsid + "\" vi=\"1\"/></f>";
}

// A user folder whose enterprise table "stores" holds the rows.
class ListLoadStore {
public:
    ListLoadStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "bench_form_list_load_XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
        std::filesystem::create_directories(m_dir + "/ent/" + std::to_string(kListLoadEnterprise));
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(m_dir);
        CContext::GetContext()->setM_nEnterprisenumber(kListLoadEnterprise);
        CSQLiteHelper db;
        db.openTable(path(), kSQLiteOpenReadWriteCreate);
        db.immediateExecSQL(
            "create table obrin_sqlite_master (id integer primary key autoincrement,"
            "tablename text,dsname text,dsid text,modifydate text)");
        auto source = std::make_shared<CDataSource>();
        source->setM_szTable("stores");
        source->setM_szDsid(kListLoadDsid);
        m_stored = CDataSourceHelper(kListLoadEnterprise, source)
                       .UpdateDataSourceFromOtherDataSource(listLoadRows(), 0, nullptr, nullptr,
                                                            source) == 1;
    }
    ~ListLoadStore() {
        CContext::releaseContext();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string path() const {
        return CDataSourceHelper::dataSourcePath(kListLoadEnterprise,
                                                 CDataSourceHelper::kClearDSFile);
    }
    bool stored() const { return m_stored; }

private:
    std::string m_dir;
    bool m_stored = false;
};

void BM_OpenListPage(benchmark::State& state) {
    ListLoadStore store;
    if (!store.stored()) {
        state.SkipWithError("the rows were not stored");
        return;
    }
    const std::string xml = listLoadPage();
    for (auto _ : state) {
        CRichTextParse parser;
        const auto model = parser.Parse(xml, {});
        auto page = std::make_shared<CRichText>(CGRectMake(0, 64, 320, 416));
        page->setM_attribute(model);
        page->CreateRTCtrls();
        const auto ctrl = page->RichTextCtrlOfID("l1");
        const auto list = ctrl ? std::dynamic_pointer_cast<CListRTAtt>(ctrl->m_att()) : nullptr;
        if (!list) {
            state.SkipWithError("the page has no list");
            return;
        }
        auto query = std::make_shared<CRichTextCtrlQuery>();
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        if (query->CtrlQuery(kListLoadEnterprise, kListLoadDsid, model, output) != 1 || !output ||
            output->arOutput()->size() != static_cast<size_t>(kListLoadRows)) {
            state.SkipWithError("the list's rows were not read");
            return;
        }
        list->setM_datasource(output);
        ctrl->ReloadDynamicData();
        page->layoutIfNeeded();
        benchmark::DoNotOptimize(page->contentSize());
    }
    state.SetItemsProcessed(state.iterations() * kListLoadRows);
}

void BM_RawSelect(benchmark::State& state) {
    ListLoadStore store;
    if (!store.stored()) {
        state.SkipWithError("the rows were not stored");
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open_v2(store.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        auto output = CDataSourceMessageOutputObj::initWithArray();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "select code,name,addr from stores", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ObjectArray<CDictionaryObj> cells;
            cells.reserve(kListLoadColumns.size());
            for (int c = 0; c < static_cast<int>(kListLoadColumns.size()); ++c) {
                const unsigned char* text = sqlite3_column_text(statement, c);
                cells.push_back(CDictionaryObj::InitWithItemcode(
                    sqlite3_column_name(statement, c),
                    std::string(reinterpret_cast<const char*>(text),
                                static_cast<size_t>(sqlite3_column_bytes(statement, c)))));
            }
            output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
        }
        sqlite3_finalize(statement);
        if (output->arOutput()->size() != static_cast<size_t>(kListLoadRows))
            state.SkipWithError("the rows were not read");
        benchmark::DoNotOptimize(output);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kListLoadRows);
}

}  // namespace

BENCHMARK(BM_OpenListPage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RawSelect)->Unit(benchmark::kMillisecond)->Iterations(10);

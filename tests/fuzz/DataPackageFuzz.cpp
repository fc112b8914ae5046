// Offline data-source packages from the server: any file in the place of a downloaded
// package (an SQLite database, damaged or hostile) merged into a real local data-source
// table, as the download's expansion merges it. The merge must answer, with a result or an
// SQLite code, and leave the local database readable. The store runs its statements on
// dispatch queues: every run is guarded by the watchdog.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CContext.h"
#include "CDataSource.h"
#include "CDataSourceHelper.h"
#include "CSQLiteHelper.h"
#include "ConsoleLog.h"
#include "FuzzTarget.h"
#include "FuzzWatchdog.h"
#include "OfflinePackage.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFuzzPackageEnt = 12;
const char* const kFuzzDsid = "0A0B0C0D-0000-0000-0000-00000000AC01";
const char* const kFuzzLogTable =
    "create table t(keyid text, name text, modistate text, changetime text)";

const fs::path& fuzzHome() {
    static const fs::path home = [] {
        const fs::path path =
            fs::temp_directory_path() / ("obrin_fuzz_package_" + std::to_string(::getpid()));
        fs::create_directories(path);
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(path.string());
        CContext::GetContext()->setM_szUsernumber("1001");
        ConsoleLog::setSink([](const std::string&) {});
        return path;
    }();
    return home;
}

bool run(const std::string& path, const std::vector<std::string>& statements) {
    CSQLiteHelper db;
    if (db.openTable(path, kSQLiteOpenReadWriteCreate) != 0) return false;
    bool ok = true;
    for (const auto& sql : statements) ok = ok && db.immediateExecSQL(sql) == 101;
    db.closeTable();
    return ok;
}

// The local database as the bundle's template makes it, with t and its master row.
void makeLocal(const fs::path& folder) {
    fs::create_directories(folder);
    run((folder / "cleards.db").string(),
        {"create table obrin_sqlite_master (id integer primary key autoincrement,tablename "
         "text,dsname text,dsid text,modifydate text)",
         kFuzzLogTable, "insert into t values('2','old two','M','2020-01-01 00:00:00')",
         "insert into t values('3','old three','M','2020-01-01 00:00:00')",
         std::string("insert into obrin_sqlite_master(tablename,dsname,dsid,modifydate) values "
                     "('t','customers','") +
             kFuzzDsid + "','2000-01-01 00:00:00')"});
}

Data fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& home = fuzzHome();
    FuzzRunGuard guard;
    const fs::path folder = home / "ent" / std::to_string(kFuzzPackageEnt);
    std::error_code error;
    fs::remove_all(home / "ent", error);
    makeLocal(folder);
    const fs::path package = home / "package.db";
    {
        std::ofstream out(package, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto source = std::make_shared<CDataSource>();
    source->setM_szTable("t");
    source->setM_szDsid(kFuzzDsid);
    source->setM_szDsname("customers");
    {
        CDataSourceHelper helper(kFuzzPackageEnt, source);
        (void)helper.IncrementUpdate(package.string(), [](int, const std::string&) {});
    }
    // The local database stays readable.
    CSQLiteHelper local;
    if (local.openTable((folder / "cleards.db").string(), kSQLiteOpenReadOnly) != 0)
        fuzzFault("the local database no longer opens");
    local.closeTable();
    fs::remove(package, error);
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    const fs::path& home = fuzzHome();
    std::vector<FuzzSeed> seeds;
    // A full copy as the demo enterprise publishes one.
    seeds.push_back(
        {"full-copy", demo::offlinePackage("t", {"keyid", "name", "modistate", "changetime"},
                                           {{{"keyid", "1"},
                                             {"name", "one"},
                                             {"modistate", "M"},
                                             {"changetime", "2026-01-02 10:00:00"}},
                                            {{"keyid", "9"},
                                             {"name", "九"},
                                             {"modistate", "M"},
                                             {"changetime", "2026-01-02 11:00:00"}}})});
    // Change logs and other tables, written with SQLite as the merge tests write them.
    const std::pair<const char*, std::vector<std::string>> logs[] = {
        {"change-log",
         {kFuzzLogTable, "insert into t values('1','one','M','2026-01-02 10:00:00.123')",
          "insert into t values('2','two','D','2026-01-03 09:00:00')",
          "insert into t values('3','three','M','2026-01-04 08:00:00')"}},
        {"other-columns",
         {"create table t(keyid text, price real, note text)",
          "insert into t values('1', 2.5, 'x')"}},
        {"other-table", {"create table u(a text)", "insert into u values('1')"}},
        {"empty-table", {kFuzzLogTable}},
    };
    for (const auto& [name, statements] : logs) {
        const fs::path path = home / (std::string("seed-") + name + ".db");
        fs::remove(path);
        if (run(path.string(), statements)) seeds.push_back({name, fileBytes(path)});
        fs::remove(path);
    }
    return seeds;
}

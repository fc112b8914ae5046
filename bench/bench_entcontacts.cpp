// The synchronisation of one address-book node of 10,000 contacts (100 pages) from the
// loopback gateway peer into a copy of the "entcontactinfo.db" template.
//
//   Sync/Fresh       every contact inserted into a fresh copy of the template
//   Sync/Changed     the same node again after 10% of the contacts changed and 5% left
//                    (updates, deletes, and the unchanged rest rewritten in place)
//   RawInserts       the same rows through bare prepared SQLite inserts in one transaction
//   PeerPages        the 100 page round trips alone (count and pages, nothing stored)
//
// Counter contacts_per_s: contacts handled per second of wall-clock time in the timed part
// (the synchronisation waits on the peer, so CPU time alone would flatter it).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CContactProtocols.h"
#include "CContext.h"
#include "CEntContactMessageManager2.h"
#include "CProtocolStream.h"
#include "CRequestChannelPoolShell.h"
#include "ContactWire.h"
#include "GatewayPeer.h"

namespace {

// The enterprise number used for the store path and the requests, the contact count of variant 0,
// and the node code every request filters on; directory() appends ".1" or ".2" to the node.
constexpr int32_t kEnt = 3;
constexpr int32_t kContacts = 10000;
constexpr const char* kNode = "1.5";

// One contact as the peer sends it. Its number yields both the wire id and the name text.
struct Person {
    int32_t number;
    std::string name;
    std::string node;
};

// Variant 0 lists numbers 1 to 10,000, all named "Person n" in node 1.5.1. Variant 1 drops every
// multiple of 20 (500 contacts, leaving 9,500) and turns the numbers with i mod 10 == 5 (1,000
// contacts) into "Renamed n" in node 1.5.2. For example, 15 becomes "Renamed 15" in 1.5.2, 20 is
// absent and 21 is unchanged.
std::vector<Person> directory(int variant) {
    std::vector<Person> people;
    for (int32_t i = 1; i <= kContacts; ++i) {
        // Variant 1: every 20th contact left, every 10th renamed and moved one node down.
        if (variant == 1 && i % 20 == 0) continue;
        const bool changed = variant == 1 && i % 10 == 5;
        people.push_back({i, (changed ? "Renamed " : "Person ") + std::to_string(i),
                          std::string(kNode) + (changed ? ".2" : ".1")});
    }
    return people;
}

// Only bytes 12 and 15 of the id are set, to the high and low bytes of the number, so numbers
// below 65,536 get distinct ids. For example, 10,000 (0x2710) gives byte12 0x27 and byte15 0x10.
void writePerson(CProtocolStream& out, const Person& p) {
    _GUID id{};
    id.byte12 = static_cast<uint8_t>(p.number >> 8);
    id.byte15 = static_cast<uint8_t>(p.number);
    writeContactWire(
        out,
        {.id = id, .number = p.number, .name = p.name, .node = p.node, .mail = "p@example.cn"});
}

// The peer with the count and pages of a directory encoded once; switch() chooses which.
class Server {
public:
    // Both variants are encoded before any request arrives. Each gets a count frame and its pages
    // keyed by 1-based page number, and every page is prefixed with its own row count.
    Server() {
        m_peer.setRequestLogLimit(0);
        for (int variant : {0, 1}) {
            const auto people = directory(variant);
            CProtocolStream count;
            count.writeInt(static_cast<int32_t>(people.size()));
            m_count[variant] = count.data();
            // first advances by kPageSize while page advances by one, so page p starts at row (p −
            // 1) × kPageSize. Clipping end with std::min leaves the last page only the rows that
            // remain.
            for (size_t first = 0, page = 1; first < people.size();
                 first += CEntContactMessageManager2::kPageSize, ++page) {
                CProtocolStream out;
                const size_t end =
                    std::min(people.size(), first + CEntContactMessageManager2::kPageSize);
                out.writeInt(static_cast<int32_t>(end - first));
                for (size_t i = first; i < end; ++i) writePerson(out, people[i]);
                m_pages[variant][static_cast<int32_t>(page)] = out.data();
            }
        }
        // The count handler serves the frame of the variant chosen by use(). It reads m_variant
        // under the mutex, the same lock use() writes under.
        m_peer.script(CGetEntContactsCountByCondition::kCommandID, [this](const GatewayRequest&) {
            std::lock_guard lock(m_mutex);
            return GatewayReply::ok(m_count[m_variant]);
        });
        m_peer.script(CGetEntContactsByCondition::kCommandID, [this](const GatewayRequest& r) {
            // The page index follows the opening fields and the conditions: the last 8 bytes
            // are the index and the size.
            FrameReader in(r.body, r.body.size() - 8);
            // If a page number has no entry (past the last page, or absent from the chosen
            // variant), map::operator[] inserts and returns an empty Data.
            const int32_t page = in.i32();
            std::lock_guard lock(m_mutex);
            return GatewayReply::ok(m_pages[m_variant][page]);
        });
    }
    // Selects which encoded variant both handlers serve, starting from the next request.
    void use(int variant) {
        std::lock_guard lock(m_mutex);
        m_variant = variant;
    }
    const GatewayPeer& peer() const { return m_peer; }

private:
    GatewayPeer m_peer;
    std::mutex m_mutex;
    int m_variant = 0;
    std::map<int, Data> m_count;
    // Variant, then page number, then the encoded page body.
    std::map<int, std::map<int32_t, Data>> m_pages;
};

// The folder is created once per process under the temp directory and named with the process id,
// so two runs do not share it. The ent/<kEnt> subfolder is made up front.
std::filesystem::path& userFolder() {
    static std::filesystem::path path = [] {
        auto folder = std::filesystem::temp_directory_path() /
                      ("bench_entcontacts." + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "ent" / std::to_string(kEnt));
        return folder;
    }();
    return path;
}

// The first call builds the Server, which is never deleted, then starts the request channel pool
// and run loop. It then clears the context and fills it with the peer's host and port, user number
// 7 and the user folder. BM_RawInserts calls this only for that context setup and ignores the
// returned Server.
Server& server() {
    static Server* s = [] {
        auto* created = new Server();
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        CContext::clearContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szEip = created->peer().host();
            f.m_nEport = created->peer().port();
            f.m_nUsernumber = 7;
            f.m_szUserpath = userFolder().string();
        });
        return created;
    }();
    return *s;
}

// A fresh copy of the template in the enterprise folder.
void freshStore() {
    // Each call overwrites the previous iteration's database with the bundled template, so every
    // timed run starts from the template's contents.
    const std::filesystem::path target = CEntContactMessageManager2::GetEntContactInfoDB(kEnt);
    std::filesystem::copy_file(std::filesystem::path(OBRIN_BUNDLE_BUILD) / "entcontactinfo.db",
                               target, std::filesystem::copy_options::overwrite_existing);
}

// range(0) chooses the case. With 0, one synchronisation into a fresh template is timed. With 1,
// variant 0 is synchronised untimed, the peer is switched to variant 1, and the second pass over
// the populated store is timed.
void BM_Sync(benchmark::State& state) {
    Server& peer = server();
    auto manager = std::make_shared<CEntContactMessageManager2>();
    const bool changed = state.range(0) == 1;
    int64_t handled = 0;
    for (auto _ : state) {
        // The copy, the variant switch and the preliminary sync all fall between PauseTiming and
        // ResumeTiming, so only the following RefreshEntContactsInfo is measured.
        state.PauseTiming();
        freshStore();
        peer.use(0);
        if (changed) {
            CEntContactMessageManager2::ErrorPtr error;
            if (manager->RefreshEntContactsInfo(kEnt, kNode, &error) != 1)
                state.SkipWithError("first synchronisation failed");
            peer.use(1);
        }
        state.ResumeTiming();
        CEntContactMessageManager2::ErrorPtr error;
        // RefreshEntContactsInfo reports success as 1; any other value marks the run with an
        // error.
        if (manager->RefreshEntContactsInfo(kEnt, kNode, &error) != 1)
            state.SkipWithError("synchronisation failed");
        handled += kContacts;
    }
    // kIsRate divides the summed kContacts, added each iteration, by the elapsed time; the
    // registration selects real time for this.
    state.counters["contacts_per_s"] = benchmark::Counter(handled, benchmark::Counter::kIsRate);
}

// Only the template copy is paused. Opening the database, preparing the statement, the 10,000
// inserts inside one transaction, finalising, committing and closing are all timed.
void BM_RawInserts(benchmark::State& state) {
    server();
    const auto people = directory(0);
    int64_t handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshStore();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(CEntContactMessageManager2::GetEntContactInfoDB(kEnt).c_str(), &db,
                        SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "begin;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into contactinfo(username,usernumber,nodecode,contactid,"
                           "updatetime,sex,qq,msn,address,postcode,mail,mobile,landline,position,"
                           "company)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr);
        for (const auto& p : people) {
            // The number is added to 100000000000 to fill the id's last group with twelve digits.
            // For example, 42 gives 00000000-0000-0000-0000-100000000042.
            const std::string id =
                "00000000-0000-0000-0000-" + std::to_string(100000000000 + p.number);
            sqlite3_bind_text(insert, 1, p.name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 2, p.number);
            sqlite3_bind_text(insert, 3, p.node.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, id.c_str(), -1, SQLITE_TRANSIENT);
            // Literal texts are bound with SQLITE_STATIC because they outlive the statement.
            // Per-row strings use SQLITE_TRANSIENT so SQLite copies them before the next row's
            // strings replace them.
            sqlite3_bind_text(insert, 5, "2026-01-01 08:00:00", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 6, 1);
            const char* texts[] = {"qq",          "msn",   "Street 1", "510000", "p@example.cn",
                                   "13800000000", "020-1", "Clerk",    "Company"};
            for (int i = 0; i < 9; ++i)
                sqlite3_bind_text(insert, 7 + i, texts[i], -1, SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("insert failed");
            // Reset makes the statement ready for the next row; every parameter is rebound there
            // anyway.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        handled += kContacts;
    }
    state.counters["contacts_per_s"] = benchmark::Counter(handled, benchmark::Counter::kIsRate);
}

// The manager's exchanges alone: the count, then every page through its own exchange.
class PageFetcher : public CManagerService {
public:
    // Asks for the count first, then requests pages while (page − 1) × 100 < count, which is 100
    // pages for 10,000 contacts. Any exchange that does not return 1 ends with false. Received
    // contacts are dropped.
    bool fetchAll() {
        const ObjectArray<CDictionaryObj> condition{
            CDictionaryObj::InitWithItemcode("nodecode", kNode)};
        int32_t count = 0;
        // Each call goes through businessExchange to the enterprise server endpoint with offline
        // testing off. The sender gets the service and the current context fields, and takes the
        // session id and user number from those fields.
        auto exchange = [&](const Sender& send) {
            return businessExchange({.endpoint = Endpoint::EnterpriseServer, .offlineTest = false},
                                    send);
        };
        if (exchange([&](CGWService& s, const CContextFields& f) {
                return s.GetEntContactsCountByCondition2(f.m_sessionid, f.m_nUsernumber, kEnt,
                                                         condition, &count, nullptr);
            }) != 1)
            return false;
        for (int32_t page = 1; (page - 1) * 100 < count; ++page) {
            std::optional<ObjectArray<CContactObj>> contacts;
            if (exchange([&](CGWService& s, const CContextFields& f) {
                    return s.GetEntContactsByCondition2(f.m_sessionid, f.m_nUsernumber, kEnt,
                                                        condition, page, 100, &contacts, nullptr);
                }) != 1)
                return false;
        }
        return true;
    }
};

void BM_PeerPages(benchmark::State& state) {
    // The variant is fixed once before the loop, so every iteration fetches the same
    // 10,000-contact pages.
    server().use(0);
    auto fetcher = std::make_shared<PageFetcher>();
    int64_t handled = 0;
    for (auto _ : state) {
        if (!fetcher->fetchAll()) state.SkipWithError("page request failed");
        handled += kContacts;
    }
    state.counters["contacts_per_s"] = benchmark::Counter(handled, benchmark::Counter::kIsRate);
}

// Five fixed iterations per case, timed in wall-clock time; Arg 0 and 1 become range(0) in
// BM_Sync.
BENCHMARK(BM_Sync)
    ->ArgName("changed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK(BM_RawInserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PeerPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

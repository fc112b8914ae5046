#include "DemoEnterprise.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "Base64.h"
#include "CDictionaryObj.h"
#include "CEnterpriseServerObj.h"
#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CMessageInstanceObj.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "CWorkflowMessageObj.h"
#include "DemoWire.h"
#include "FileManager.h"
#include "OfflinePackage.h"
#include "PropertyList.h"
#include "ProsodyServer.h"
#include "TopicPackage.h"

namespace demo {

namespace {

// Commands, by id.
enum : int16_t {
    kChangePassword = 11726,
    kResetPassword = 11727,
    kGetUserInfo = 11729,
    kLogout = 11836,
    kSynchronizeDownload = 11902,
    kBizDirectory = 13387,
    kMessageList = 13731,
    kGetBusiness = 13881,
    kBusinessList = 13882,
    kGetDataSource = 13886,
    kSubmitBusiness = 13895,
    kUpdateSession = 13940,
    kReplyMessage = 13943,
    kLoginByMobile = 13955,
    kSendGIS = 13963,
    kCheckVersion = 13966,
    kCheckTopic = 13967,
    kCheckWorkflow = 13968,
    kServerTime = 13969,
    kDataSourceDefine = 13982,
    kLoginSSO = 14076,
    kSetWebLoginKey = 14091,
    kQuickLogin = 14093,
    kQuickRegister = 14094,
    kGetSafeCode = 14095,
    kApplyEnterprise = 14096,
    kGetQuickCode = 14097,
    kInfoDirectory = 13927,
    kInfoFileList = 14083,
    kInfoNoticeList = 14084,
    kInfoNoticeDetail = 14085,
    kInfoCommentCount = 14086,
    kInfoComments = 14087,
    kEntOrg = 13956,
    kEntContacts = 13957,
    kEntContactCount = 13958,
    kFilePathByType = 13973,
    kDataFiles = 13976,
    kUploadChunks = 14079,
    kQueryFiles = 14080,
    kBestServers = -13983,
};

// The server codes of the login table.
constexpr int32_t kWrongPassword = -25058;
constexpr int32_t kWrongSSOPassword = -25009;
constexpr int32_t kUnknownNumber = -25057;
constexpr int32_t kExpiredTemporary = -25051;
constexpr int32_t kUnregisteredMobile = -25050;
// Any other refusal.
constexpr int32_t kRefused = -2;

// Offsets of the ports from 17000 when a port base is given.
constexpr int kDemoGatewayOffset = 1;
constexpr int kDemoEnterpriseOffset = 2;
constexpr int kDemoFileOffset = 4;
constexpr int kDemoBalancer1Offset = 5;
constexpr int kDemoBalancer2Offset = 6;
constexpr int kDemoHttpOffset = 80;
constexpr int kDemoPushOffset = 222;

constexpr size_t kDemoServedLimit = 10000;

std::string demoToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string demoTimeText(double seconds) {
    const std::time_t now = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[24];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string demoNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[24];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

_GUID demoGuid(const PeerGuid& bytes) {
    return guidFromBytes(bytes.data());
}

// Metres between two points (longitude, latitude in degrees).
double demoDistance(double lon1, double lat1, double lon2, double lat2) {
    constexpr double kRadius = 6371000;
    constexpr double kDegree = M_PI / 180;
    const double dlat = (lat2 - lat1) * kDegree;
    const double dlon = (lon2 - lon1) * kDegree;
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1 * kDegree) * std::cos(lat2 * kDegree) * std::sin(dlon / 2) *
                         std::sin(dlon / 2);
    return 2 * kRadius * std::asin(std::sqrt(a));
}

}  // namespace

struct Server::State {
    mutable std::mutex mutex;
    std::shared_ptr<DemoData> data;
    Options options;
    // What the client changed, in memory only.
    std::vector<Account> accounts;
    std::map<std::string, Table> tables;
    std::map<_GUID, int32_t> sessions;
    std::map<std::string, int32_t> quickCodes;  // mobile -> user registered with it
    int32_t nextUserNumber = 5209001;
    std::mt19937_64 random{20261201};

    std::unique_ptr<GatewayPeer> gateway;
    std::unique_ptr<GatewayPeer> enterprise;
    std::unique_ptr<GatewayPeer> fileServer;
    std::unique_ptr<GatewayPeer> balancer1;
    std::unique_ptr<GatewayPeer> balancer2;
    std::unique_ptr<HttpPeer> http;
    std::unique_ptr<ProsodyServer> prosody;

    using Handler = std::function<GatewayReply(const GatewayRequest&, CProtocolStream&)>;
    std::map<int16_t, Handler> handlers;

    void log(const std::string& line) const {
        if (options.log) options.log(line);
    }

    std::deque<Served> served;

    // Pushes: due jobs sent by the push thread through the push server.
    struct PushJob {
        std::chrono::steady_clock::time_point due;
        int32_t user = 0;
        ObjectArray<CMessageInstanceObj> messages;
    };
    std::mutex pushMutex;
    std::condition_variable pushWake;
    std::deque<PushJob> pushJobs;
    bool pushStopping = false;
    std::thread pushThread;
    size_t pushesSent = 0;

    // The pushes after a login: a new notice, a file and a new-affair mark.
    void schedulePushes(const Account& account) {
        if (!prosody) return;
        const Enterprise* home = data->enterprise(data->defaultEnterprise);
        const int32_t enterprise = home ? home->number : 0;
        auto make = [&](int32_t type, const std::string& title, const std::string& content,
                        const std::string& seed) {
            auto m = std::make_shared<CMessageInstanceObj>();
            m->setMessageid(guidOfName(seed));
            m->setNMessagetype(type);
            m->setNEnterprisenumber(enterprise);
            m->setSzTitle(title);
            m->setSzContent(content);
            m->setNReceiver(account.number);
            m->setSendtime(Date{static_cast<double>(std::time(nullptr))});
            return m;
        };
        const std::string stamp = demoNowText();
        // The pushed notice is a notice of the enterprise from now on.
        const std::string noticeId =
            guidText(guidOfName("pushed notice " + stamp + account.mobile));
        tables["notices"].rows.push_back(
            {{"id", noticeId},
             {"nodecode", "1.1"},
             {"title", "今日拜访提醒"},
             {"contents", "请在今天下班前完成门店拜访记录。"},
             {"content", "请在今天下班前完成门店拜访记录，并上传门头照片。"},
             {"createtime", stamp},
             {"usernumber", "5201002"}});
        PushJob job;
        job.due = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(options.pushAfter));
        job.user = account.number;
        auto notice = make(1, "今日拜访提醒", noticeId, "push notice " + noticeId);
        notice->setExtendid(guidOfText(noticeId));
        job.messages.push_back(notice);
        const auto& files = tables["files"].rows;
        if (!files.empty()) {
            auto file =
                make(2, files.front().at("title"), files.front().at("id"), "push file " + noticeId);
            file->setExtendid(guidOfText(files.front().at("id")));
            job.messages.push_back(file);
        }
        for (const Directory& d : data->catalogue)
            for (const Form& f : d.forms)
                if (f.key == "storevisit")
                    job.messages.push_back(
                        make(15, f.name, guidText(f.id), "push affair " + noticeId));
        {
            std::lock_guard lock(pushMutex);
            pushJobs.push_back(std::move(job));
        }
        pushWake.notify_all();
        log("push: " + std::to_string(options.pushAfter) + " s after the login of " +
            account.mobile + ", a notice, a file and a new-affair mark");
    }

    void runPushes() {
        std::unique_ptr<XmppPusher> pusher;
        std::unique_lock lock(pushMutex);
        for (;;) {
            if (pushStopping) return;
            if (pushJobs.empty()) {
                pushWake.wait(lock);
                continue;
            }
            const auto due = pushJobs.front().due;
            if (std::chrono::steady_clock::now() < due) {
                pushWake.wait_until(lock, due);
                continue;
            }
            PushJob job = std::move(pushJobs.front());
            pushJobs.pop_front();
            lock.unlock();
            if (!pusher || !pusher->connected())
                pusher = std::make_unique<XmppPusher>(*prosody, data->pusher, data->pusherPassword);
            const std::string to = std::to_string(job.user) + "@" + prosody->host();
            for (const auto& message : job.messages) {
                CProtocolStream body;
                CMessageInstanceObj::writeObj(body, message);
                pusher->sendChat(to, base64Encode(body.data()), "2");
            }
            const bool flushed = pusher->flush();
            log("push: " + std::to_string(job.messages.size()) + " messages to " + to +
                (flushed ? "" : " (the push server did not confirm)"));
            lock.lock();
            pushesSent += job.messages.size();
        }
    }
    // When the stores last changed (start, or the latest visit): the date of their offline file.
    double storesChanged = static_cast<double>(std::time(nullptr));
    // The topic package offered after a login, and its address.
    int32_t topicBuild = 0;
    std::string topicURL;
    // The next file download stops after this many bytes until released (0: none).
    std::atomic<uint64_t> holdDownloadAt{0};

    GatewayReply dispatch(const char* endpoint, const GatewayRequest& request) {
        GatewayReply reply = answer(endpoint, request);
        std::lock_guard lock(mutex);
        if (served.size() == kDemoServedLimit) served.pop_front();
        served.push_back({endpoint, request.commandId, reply.errorCode(), reply.message()});
        return reply;
    }

    GatewayReply answer(const char* endpoint, const GatewayRequest& request) {
        if (!request.hasHeader) {
            log(std::string(endpoint) + ": a request too short for its header");
            return GatewayReply::error(kUnsupportedCode, kUnsupportedText);
        }
        auto handler = handlers.find(request.commandId);
        if (handler == handlers.end()) {
            log(std::string(endpoint) + ": command " + std::to_string(request.commandId) +
                " is not served");
            return GatewayReply::error(kUnsupportedCode, kUnsupportedText);
        }
        CProtocolStream body(request.body);
        try {
            return handler->second(request, body);
        } catch (const std::exception& e) {
            log(std::string(endpoint) + ": command " + std::to_string(request.commandId) +
                " could not be decoded: " + e.what());
            return GatewayReply::error(
                kUnsupportedCode,
                "演示环境无法解析命令 " + std::to_string(request.commandId) + " 的请求");
        }
    }

    // --- Accounts (under the lock).
    Account* accountByMobile(const std::string& mobile) {
        for (auto& a : accounts)
            if (a.mobile == mobile) return &a;
        return nullptr;
    }
    Account* accountByNumber(int32_t number) {
        for (auto& a : accounts)
            if (a.number == number) return &a;
        return nullptr;
    }
    _GUID newSession(int32_t user) {
        uint8_t bytes[16];
        for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
        const _GUID session = guidFromBytes(bytes);
        sessions[session] = user;
        return session;
    }
    GatewayReply loginReply(const Account& account) {
        const _GUID session = newSession(account.number);
        log("login: " + account.mobile + " (" + std::to_string(account.number) + ")");
        schedulePushes(account);
        return GatewayReply::ok(wire::registerReply(account, session));
    }
    GatewayReply refuse(int32_t code, const std::string& text, const std::string& who) {
        log("login refused for " + who + ": " + std::to_string(code) + " " + text);
        return GatewayReply::error(code, text);
    }

    // Per user: the messages not yet acknowledged. The system messages (refresh the affairs
    // and the address book, update the offline store file, refresh the columns) wait for
    // every user from the start.
    std::map<int32_t, ObjectArray<CMessageInstanceObj>> messages;
    std::set<int32_t> messagesMade;
    ObjectArray<CMessageInstanceObj> waitingMessages(int32_t user) {
        if (messagesMade.insert(user).second) {
            const Enterprise* home = data->enterprise(data->defaultEnterprise);
            const int32_t enterprise = home ? home->number : 0;
            struct System {
                int32_t type;
                const char* title;
            };
            for (const System& system :
                 {System{50, "业务表单已更新"}, System{51, "通讯录已更新"},
                  System{52, "离线数据已更新"}, System{55, "企业栏目已更新"}}) {
                auto m = std::make_shared<CMessageInstanceObj>();
                m->setMessageid(guidOfName("system " + std::to_string(user) + " " +
                                           std::to_string(system.type)));
                m->setNMessagetype(system.type);
                m->setNEnterprisenumber(enterprise);
                m->setSzTitle(system.title);
                m->setSzContent(system.title);
                m->setNSender(0);
                m->setNReceiver(user);
                m->setSendtime(Date{static_cast<double>(std::time(nullptr))});
                if (system.type == 52) {
                    std::string ids;
                    for (const DataSource& source : data->dataSources)
                        if (source.offline)
                            ids += (ids.empty() ? "" : ",") +
                                   CGUID::GUIDStringWithGUIDBytes(source.id);
                    m->setArBackupfields(ObjectArray<CDictionaryObj>{
                        CDictionaryObj::InitWithItemcode("datasourceids", ids)});
                }
                messages[user].push_back(std::move(m));
            }
        }
        return messages[user];
    }

    // Uploaded files by name: their chunks until complete, then their bytes served over HTTP.
    struct Upload {
        int32_t length = 0;
        int32_t chunkSize = 0;
        std::map<int32_t, Data> chunks;
        std::string url;
        int32_t total() const { return chunkSize > 0 ? (length + chunkSize - 1) / chunkSize : 0; }
    };
    std::map<std::string, Upload> uploads;
    HttpPeer* httpPeer = nullptr;

    std::shared_ptr<CFsfilesObj> describeUpload(const std::string& name, const Upload& upload) {
        std::string held;
        for (auto it = upload.chunks.begin(); it != upload.chunks.end();) {
            const int32_t first = it->first;
            int32_t last = first;
            while (++it != upload.chunks.end() && it->first == last + 1) last = it->first;
            if (!held.empty()) held += ",";
            held += first == last ? std::to_string(first)
                                  : std::to_string(first) + "-" + std::to_string(last);
        }
        auto reply = std::make_shared<CFsfilesObj>();
        reply->setSzFileid(name.substr(0, name.find('.')));
        reply->setSzFilename(name);
        reply->setNLength(upload.length);
        reply->setNChunksize(upload.chunkSize);
        reply->setNChunktotal(upload.total());
        reply->setSzUploadchunks(held);
        reply->setSzUrl(upload.url);
        return reply;
    }

    std::string offlineURL(const DataSource& source) const {
        return httpBase + "/offline/" + CGUID::GUIDStringWithGUIDBytes(source.id) + ".db";
    }
    std::string httpBase;
    int enterprisePort = 0;

    // The contacts of a node and of every node below it ("1.1.10" is not below "1.1.1").
    std::vector<const Contact*> contactsUnder(const std::string& node) const {
        std::vector<const Contact*> out;
        for (const Contact& c : data->contacts)
            if (node.empty() || c.node == node || c.node.rfind(node + ".", 0) == 0)
                out.push_back(&c);
        return out;
    }

    // --- Tables (under the lock).
    // A row the client uploaded or submitted, stamped with the date and the user.
    void addRow(const DataSource& source, std::map<std::string, std::string> row, int32_t user) {
        auto table = tables.find(source.table);
        if (table == tables.end() || source.table == "stores" || source.table == "products") {
            log("upload to " + source.name + " refused: its table takes no rows");
            return;
        }
        const std::string now = demoNowText();
        static const std::map<std::string, std::pair<std::string, std::string>> kStamps = {
            {"visits", {"visitid", "visitdate"}},
            {"orders", {"orderid", "orderdate"}},
            {"competitors", {"reportid", "reportdate"}},
            {"comments", {"infocommentid", "submitdate"}},
            {"feedback", {"qzsuggestionid", "qzsubmittime"}},
        };
        if (auto stamp = kStamps.find(source.table); stamp != kStamps.end()) {
            auto& [idColumn, dateColumn] = stamp->second;
            if (row[idColumn].empty())
                row[idColumn] = source.table + "-" + std::to_string(table->second.rows.size() + 1);
            if (row[dateColumn].empty()) row[dateColumn] = now;
        }
        if (user && row["usernumber"].empty()) row["usernumber"] = std::to_string(user);
        std::string cells;
        for (const auto& [key, value] : row) cells += key + "=" + value + ";";
        log("row added to " + source.name + ": " + cells);
        if (source.table == "visits") storesChanged = static_cast<double>(std::time(nullptr));
        table->second.rows.push_back(std::move(row));
    }
    // The stores with what the visits made of them.
    std::vector<std::map<std::string, std::string>> storeRows() const {
        const std::string today = demoToday();
        auto rows = tables.at("stores").rows;
        const auto& visits = tables.at("visits").rows;
        for (auto& row : rows) {
            std::string last = row["lastvisitdate"];
            for (const auto& visit : visits) {
                auto store = visit.find("storeid");
                auto date = visit.find("visitdate");
                if (store == visit.end() || store->second != row["storeid"]) continue;
                if (date != visit.end() && date->second.substr(0, 10) > last)
                    last = date->second.substr(0, 10);
            }
            row["lastvisitdate"] = last;
            const bool today_ = last == today;
            row["visitstate"] = today_ ? "今日已拜访" : (last.empty() ? "未拜访" : "待拜访");
            row["RHL"] = today_ ? "HLIY" : "HLIN";
        }
        return rows;
    }
    std::vector<std::map<std::string, std::string>> rowsOf(const std::string& table) const {
        if (table == "stores") return storeRows();
        auto it = tables.find(table);
        return it == tables.end() ? std::vector<std::map<std::string, std::string>>{}
                                  : it->second.rows;
    }
    // The figures of one affair tile, from what was submitted today.
    std::map<std::string, std::string> statistics(const std::string& key) const {
        const std::string today = demoToday();
        auto countToday = [&](const std::string& table, const std::string& dateColumn) {
            size_t n = 0;
            for (const auto& row : tables.at(table).rows) {
                auto date = row.find(dateColumn);
                if (date != row.end() && date->second.substr(0, 10) == today) ++n;
            }
            return n;
        };
        if (key == "storevisit") {
            const size_t visited = countToday("visits", "visitdate");
            return {{"title1", "今日拜访"},
                    {"value1", std::to_string(visited)},
                    {"title2", "门店总数"},
                    {"value2", std::to_string(tables.at("stores").rows.size())}};
        }
        if (key == "orderentry") {
            double amount = 0;
            size_t n = 0;
            for (const auto& row : tables.at("orders").rows) {
                auto date = row.find("orderdate");
                if (date == row.end() || date->second.substr(0, 10) != today) continue;
                ++n;
                auto a = row.find("amount");
                if (a != row.end()) amount += std::atof(a->second.c_str());
            }
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", amount);
            return {{"title1", "今日订单"},
                    {"value1", std::to_string(n)},
                    {"title2", "金额"},
                    {"value2", text}};
        }
        if (key == "competitor")
            return {{"title1", "今日上报"},
                    {"value1", std::to_string(countToday("competitors", "reportdate"))}};
        return {};
    }
};

Server::Server(Options options)
    : m_options(std::move(options)), m_state(std::make_shared<State>()) {
    m_data = DemoData::load(m_options.dataDir);
    State& s = *m_state;
    s.data = m_data;
    s.options = m_options;
    s.accounts = m_data->accounts;
    s.tables = m_data->tables;

    // The ports: those of "syscfg.plist", moved to a base, or ephemeral.
    auto syscfg = PropertyList::readDictionary(m_options.syscfgPath);
    if (!syscfg) throw std::runtime_error("cannot read " + m_options.syscfgPath);
    auto portOf = [&](const char* key, int offset) {
        if (m_options.portBase == 0) return 0;
        if (m_options.portBase > 0) return m_options.portBase + offset;
        return syscfg->get(key).intValue();
    };
    auto open = [&](const char* name, int port) {
        try {
            return std::make_unique<GatewayPeer>(port);
        } catch (const std::system_error& e) {
            throw std::runtime_error(std::string("the ") + name + " cannot listen on port " +
                                     std::to_string(port) + ": " + e.what());
        }
    };
    s.gateway = open("gateway", portOf("vport", kDemoGatewayOffset));
    s.enterprise = open("enterprise server", portOf("eport", kDemoEnterpriseOffset));
    s.fileServer = open("file server", portOf("pport", kDemoFileOffset));
    s.balancer1 = open("first balancer", portOf("lvsport1", kDemoBalancer1Offset));
    s.balancer2 = open("second balancer", portOf("lvsport2", kDemoBalancer2Offset));
    {
        int httpPort = m_options.portBase < 0 ? 17080 : m_options.portBase + kDemoHttpOffset;
        if (m_options.portBase == 0) httpPort = 0;
        // The file addresses of the configuration name the HTTP port.
        const Value& files = syscfg->get("fileHTTPaddress");
        if (m_options.portBase < 0 && files.isArray() && !files.array()->empty()) {
            const std::string first = files.array()->front().stringValue();
            const auto colon = first.rfind(':');
            if (colon != std::string::npos) httpPort = std::atoi(first.c_str() + colon + 1);
        }
        try {
            s.http = std::make_unique<HttpPeer>(httpPort);
        } catch (const std::system_error& e) {
            throw std::runtime_error("the HTTP server cannot listen on port " +
                                     std::to_string(httpPort) + ": " + e.what());
        }
    }
    serveFiles();
    serveTopic();
    serveOfflineFiles();
    for (GatewayPeer* peer : {s.gateway.get(), s.enterprise.get(), s.fileServer.get(),
                              s.balancer1.get(), s.balancer2.get()})
        peer->setRequestLogLimit(0);
    s.http->setRequestLogLimit(0);

    // The push server is up before any request can log in.
    if (m_options.push) {
        const int pushPort = m_options.portBase < 0    ? 5222
                             : m_options.portBase == 0 ? 0
                                                       : m_options.portBase + kDemoPushOffset;
        s.prosody = std::make_unique<ProsodyServer>(
            ProsodyServer::Variant::Plain, m_data->pushDomain, static_cast<uint16_t>(pushPort));
        if (!s.prosody->running()) {
            s.log("push: prosody did not start; pushes are off");
            s.prosody.reset();
        } else {
            for (const Account& a : m_data->accounts)
                s.prosody->addAccount(std::to_string(a.number), m_data->pushPassword);
            s.prosody->addAccount(m_data->pusher, m_data->pusherPassword);
            s.pushThread = std::thread([state = m_state.get()] { state->runPushes(); });
        }
    }

    installHandlers();
    auto serve = [state = m_state](const char* endpoint) {
        return [state, endpoint](const GatewayRequest& request) {
            return state->dispatch(endpoint, request);
        };
    };
    s.gateway->fallback(serve("gateway"));
    s.enterprise->fallback(serve("enterprise server"));
    s.fileServer->fallback(serve("file server"));
    s.balancer1->fallback(serve("first balancer"));
    s.balancer2->fallback(serve("second balancer"));
}

Server::~Server() {
    // The peers stop before the state they call into goes.
    State& s = *m_state;
    if (s.pushThread.joinable()) {
        {
            std::lock_guard lock(s.pushMutex);
            s.pushStopping = true;
        }
        s.pushWake.notify_all();
        s.pushThread.join();
    }
    s.gateway.reset();
    s.enterprise.reset();
    s.fileServer.reset();
    s.balancer1.reset();
    s.balancer2.reset();
    s.http.reset();
    s.prosody.reset();
}

int Server::gatewayPort() const {
    return m_state->gateway->port();
}
int Server::enterprisePort() const {
    return m_state->enterprise->port();
}
int Server::filePort() const {
    return m_state->fileServer->port();
}
int Server::balancerPort(int which) const {
    return which == 1 ? m_state->balancer1->port() : m_state->balancer2->port();
}
int Server::httpPort() const {
    return m_state->http->port();
}
std::string Server::httpBase() const {
    return m_state->http->baseURL();
}
ProsodyServer* Server::push() const {
    return m_state->prosody.get();
}

std::vector<Endpoint> Server::endpoints() const {
    std::vector<Endpoint> list = {
        {"gateway", "127.0.0.1", gatewayPort()},
        {"enterprise server", "127.0.0.1", enterprisePort()},
        {"file server", "127.0.0.1", filePort()},
        {"first balancer", "127.0.0.1", balancerPort(1)},
        {"second balancer", "127.0.0.1", balancerPort(2)},
        {"HTTP downloads", "127.0.0.1", httpPort()},
    };
    if (push()) list.push_back({"push (XMPP, domain localhost)", "127.0.0.1", push()->port()});
    return list;
}

std::vector<std::string> Server::accountLines() const {
    std::vector<std::string> lines;
    for (const Account& a : m_data->accounts) {
        std::string line = a.role + " " + a.name + ": mobile " + a.mobile + ", password " +
                           a.password + ", user number " + std::to_string(a.number);
        lines.push_back(std::move(line));
    }
    lines.push_back("SMS code of the account requests: " + m_data->safeCode);
    return lines;
}

size_t Server::pushesSent() const {
    std::lock_guard lock(m_state->pushMutex);
    return m_state->pushesSent;
}

std::string Server::topicURL() const {
    return m_state->topicURL;
}

void Server::holdNextDownloadAfter(uint64_t bytes) {
    m_state->holdDownloadAt = bytes;
}

bool Server::waitForHeldDownload(double seconds) {
    return m_state->http->waitForStalls(1, seconds);
}

void Server::releaseHeldDownloads() {
    m_state->http->releaseStalls();
}

std::vector<Served> Server::served() const {
    std::lock_guard lock(m_state->mutex);
    return {m_state->served.begin(), m_state->served.end()};
}

std::vector<std::map<std::string, std::string>> Server::rows(const std::string& table) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->rowsOf(table);
}

void Server::serveFiles() {
    State& s = *m_state;
    const std::string base = s.http->baseURL() + "/file/";
    for (auto& row : s.tables["files"].rows) {
        const std::string name = row["file"];
        row["netpath"] = base + name;
        HttpReply reply;
        if (!row["generated"].empty()) {
            // A large file made while it is sent, so that a download shows its progress.
            reply = HttpReply::ok();
            reply.generatedBody(std::strtoull(row["generated"].c_str(), nullptr, 10));
            row["size"] = row["generated"];
        } else {
            const std::string path = m_data->folder + "/files/" + name;
            auto bytes = FileManager::readFile(path);
            if (!bytes) throw std::runtime_error("cannot read " + path);
            row["size"] = std::to_string(bytes->size());
            reply = HttpReply::ok(std::move(*bytes));
        }
        reply.header("Content-Type", row["type"]).honourRange();
        s.http->script("GET", "/file/" + name, [state = m_state, reply](const HttpRequest&) {
            const uint64_t holdAt = state->holdDownloadAt.exchange(0);
            if (holdAt == 0) return reply;
            HttpReply held = reply;
            held.stallAfterBody(holdAt);
            return held;
        });
    }
    s.http->fallback([state = m_state](const HttpRequest& request) {
        state->log("HTTP: nothing at " + request.path);
        return HttpReply::status(404, "演示环境没有这个文件");
    });
}

void Server::serveOfflineFiles() {
    State& s = *m_state;
    s.httpBase = s.http->baseURL();
    s.httpPeer = s.http.get();
    s.enterprisePort = s.enterprise->port();
    for (const DataSource& source : m_data->dataSources) {
        if (!source.offline) continue;
        const std::string path = "/offline/" + CGUID::GUIDStringWithGUIDBytes(source.id) + ".db";
        s.http->script("GET", path, [state = m_state, source](const HttpRequest&) {
            std::vector<std::map<std::string, std::string>> rows;
            {
                std::lock_guard lock(state->mutex);
                rows = state->rowsOf(source.table);
            }
            return HttpReply::ok(offlinePackage(source.localTable, source.fields, rows))
                .header("Content-Type", "application/octet-stream")
                .honourRange();
        });
    }
}

void Server::serveTopic() {
    State& s = *m_state;
    const Value& topic = m_data->topic;
    if (!topic.isDictionary()) return;
    const Dictionary& t = *topic.dictionary();
    TopicPackageContents contents;
    contents.build = t.get("build").intValue();
    contents.published = t.get("published").stringValue();
    if (const Array* logos = t.get("logos").array())
        for (const Value& pair : *logos)
            if (pair.array() && pair.array()->size() == 2)
                contents.logos.emplace_back((*pair.array())[0].stringValue(),
                                            (*pair.array())[1].stringValue());
    auto colour = [](const Value& v, const char* key) {
        return static_cast<uint32_t>(std::strtoul(
            v.dictionary() ? v.dictionary()->get(key).stringValue().c_str() : "0", nullptr, 16));
    };
    auto picture = [&](const Value& v, int width, int height) {
        return demoPicture(width, height, colour(v, "top"), colour(v, "bottom"), colour(v, "band"));
    };
    contents.loginBackground = picture(t.get("login"), 320, 480);
    contents.aboutBackground = picture(t.get("about"), 320, 480);
    if (const Array* tiles = t.get("tiles").array())
        for (const Value& tile : *tiles) contents.tiles.push_back(picture(tile, 120, 120));
    const std::string path = "/topic/" + std::to_string(m_data->defaultEnterprise) +
                             "/topic-build" + std::to_string(contents.build) + ".pkg";
    s.topicBuild = contents.build;
    s.topicURL = s.http->baseURL() + path;
    s.http->script("GET", path,
                   HttpReply::ok(TopicPackage::write(contents))
                       .header("Content-Type", "application/octet-stream")
                       .honourRange());
}

void Server::installHandlers() {
    State& s = *m_state;
    auto& h = s.handlers;
    State* st = &s;

    // --- Login and accounts.
    h[kLoginByMobile] = [st](const GatewayRequest&, CProtocolStream& in) {
        const std::string mobile = in.readString().value_or("");
        const std::string password = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        const Account* account = st->accountByMobile(mobile);
        if (!account) return st->refuse(kUnregisteredMobile, "该手机号码尚未注册！", mobile);
        if (account->expired) return st->refuse(kExpiredTemporary, "临时e号已经过期！", mobile);
        if (account->password != password)
            return st->refuse(kWrongPassword, "您输入的帐号和密码不匹配！", mobile);
        return st->loginReply(*account);
    };
    h[kLoginSSO] = [st](const GatewayRequest&, CProtocolStream& in) {
        const std::string number = in.readString().value_or("");
        const std::string password = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        const Account* account = st->accountByNumber(std::atoi(number.c_str()));
        if (!account) return st->refuse(kUnknownNumber, "该e号不存在！", number);
        if (account->expired) return st->refuse(kExpiredTemporary, "临时e号已经过期！", number);
        if (account->password != password)
            return st->refuse(kWrongSSOPassword, "您输入的帐号和密码不匹配！", number);
        return st->loginReply(*account);
    };
    h[kLogout] = [st](const GatewayRequest& request, CProtocolStream&) {
        std::lock_guard lock(st->mutex);
        st->sessions.erase(demoGuid(request.session));
        return GatewayReply::ok();
    };
    h[kCheckVersion] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readInt();
        const int32_t build = in.readInt();
        const VersionOffer offer = st->options.version;
        const int32_t offered = offer == VersionOffer::Current ? build : build + 1;
        return GatewayReply::ok(wire::updateReply(build, offered, offer == VersionOffer::Forced));
    };
    h[kGetUserInfo] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t number = in.readInt();
        std::lock_guard lock(st->mutex);
        const Account* account = st->accountByNumber(number);
        if (!account) return GatewayReply::error(kRefused, "用户不存在");
        return GatewayReply::ok(wire::userInfoReply(*account));
    };
    h[kSynchronizeDownload] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const std::string team = in.readString().value_or("");
        const int32_t number = in.readInt();
        std::lock_guard lock(st->mutex);
        const Account* account = st->accountByNumber(number);
        if (!account) return GatewayReply::error(kRefused, "用户不存在");
        std::vector<const Enterprise*> list;
        for (int32_t e : account->enterprises)
            if (const Enterprise* enterprise = st->data->enterprise(e)) list.push_back(enterprise);
        return GatewayReply::ok(wire::enterpriseListReply(list));
    };
    // The messages waiting for a user: the system messages once, until acknowledged.
    h[kMessageList] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t user = in.readInt();
        std::lock_guard lock(st->mutex);
        auto waiting = st->waitingMessages(user);
        if (waiting.empty()) return GatewayReply::ok(wire::missingList());
        CProtocolStream out;
        wire::listHead(out, waiting.size());
        for (const auto& message : waiting) CMessageInstanceObj::writeObj(out, message);
        st->log("message list of " + std::to_string(user) + ": " + std::to_string(waiting.size()) +
                " waiting");
        return GatewayReply::ok(out.data());
    };
    h[kReplyMessage] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t user = in.readInt();
        std::optional<std::vector<std::shared_ptr<CGUID>>> ids;
        in.readGUIDs(ids);
        std::lock_guard lock(st->mutex);
        auto& waiting = st->messages[user];
        for (const auto& id : ids.value_or(std::vector<std::shared_ptr<CGUID>>{}))
            std::erase_if(waiting,
                          [&](const auto& m) { return id && m->messageid() == id->guid(); });
        return GatewayReply::ok(wire::flagReply(1));
    };
    h[kUpdateSession] = [](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::flagReply(1));
    };
    h[kChangePassword] = [st](const GatewayRequest&, CProtocolStream& in) {
        const int32_t number = in.readInt();
        const std::string next = in.readString().value_or("");
        const std::string old = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        Account* account = st->accountByNumber(number);
        if (!account || account->password != old)
            return GatewayReply::error(kWrongPassword, "原密码不正确");
        account->password = next;
        st->log("password changed for " + account->mobile);
        return GatewayReply::ok(wire::flagReply(1));
    };
    h[kResetPassword] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readString();
        const std::string mobile = in.readString().value_or("");
        const std::string code = in.readString().value_or("");
        const std::string next = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        Account* account = st->accountByMobile(mobile);
        if (!account) return GatewayReply::error(kUnregisteredMobile, "该手机号码尚未注册！");
        if (code != st->data->safeCode) return GatewayReply::error(kRefused, "验证码不正确");
        account->password = next;
        st->log("password reset for " + mobile);
        return GatewayReply::ok(wire::flagReply(1));
    };
    auto sendCode = [st](const char* what) {
        return [st, what](const GatewayRequest&, CProtocolStream& in) {
            const std::string mobile = in.readString().value_or("");
            std::lock_guard lock(st->mutex);
            st->log(std::string(what) + " for " + mobile + ": " + st->data->safeCode);
            return GatewayReply::ok(wire::flagReply(1));
        };
    };
    h[kGetSafeCode] = sendCode("SMS code");
    h[kGetQuickCode] = sendCode("quick code");
    h[kQuickRegister] = [st](const GatewayRequest&, CProtocolStream& in) {
        const int32_t enterprise = in.readInt();
        const std::string role = in.readString().value_or("");
        const std::string mobile = in.readString().value_or("");
        const std::string code = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        if (enterprise != st->data->registrationEnterprise || role != st->data->registrationRole)
            return GatewayReply::error(kRefused, "演示注册的企业或角色不正确");
        if (code != st->data->safeCode) return GatewayReply::error(kRefused, "验证码不正确");
        Account* account = st->accountByMobile(mobile);
        if (!account) {
            Account a;
            a.mobile = mobile;
            a.password = st->data->safeCode;
            a.number = st->nextUserNumber++;
            a.name = "体验用户" + mobile.substr(mobile.size() > 4 ? mobile.size() - 4 : 0);
            a.pinyin = "tiyanyonghu";
            a.role = "体验用户";
            a.enterprises = {enterprise};
            if (st->prosody)
                st->prosody->addAccount(std::to_string(a.number), st->data->pushPassword);
            st->accounts.push_back(a);
            account = &st->accounts.back();
            st->log("demo registration: " + mobile + " became user " + std::to_string(a.number));
        }
        st->quickCodes[code] = account->number;
        return GatewayReply::ok(wire::registerReply(*account, st->newSession(account->number)));
    };
    h[kQuickLogin] = [st](const GatewayRequest&, CProtocolStream& in) {
        const std::string code = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        auto it = st->quickCodes.find(code);
        const Account* account =
            it == st->quickCodes.end() ? nullptr : st->accountByNumber(it->second);
        if (!account) return GatewayReply::error(kRefused, "快速登录码无效");
        return GatewayReply::ok(wire::registerReply(*account, st->newSession(account->number)));
    };
    h[kApplyEnterprise] = [st](const GatewayRequest&, CProtocolStream& in) {
        const std::string mobile = in.readString().value_or("");
        std::lock_guard lock(st->mutex);
        st->log("trial enterprise applied for by " + mobile);
        return GatewayReply::ok(wire::flagReply(1));
    };
    h[kSetWebLoginKey] = [](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::flagReply(1));
    };

    // --- Catalogue and data sources.
    h[kBizDirectory] = [st](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::directoryReply(st->data->catalogue));
    };
    h[kBusinessList] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readInt();
        in.readString();
        in.readGUID();
        const int32_t enterprise = in.readInt();
        return GatewayReply::ok(wire::formListReply(st->data->catalogue, enterprise));
    };
    h[kGetBusiness] = [st](const GatewayRequest&, CProtocolStream& in) {
        const _GUID id = in.readGUID();
        in.readGUID();
        const int32_t enterprise = in.readInt();
        for (const Directory& d : st->data->catalogue)
            for (const Form& f : d.forms)
                if (f.id == id) return GatewayReply::ok(wire::formReply(f, d.code, enterprise));
        return GatewayReply::error(kRefused, "表单不存在");
    };
    h[kCheckWorkflow] = [](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::missingList());
    };
    h[kDataSourceDefine] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        const int32_t enterprise = in.readInt();
        std::optional<std::vector<std::shared_ptr<CGUID>>> ids;
        in.readGUIDs(ids);
        std::vector<const DataSource*> list;
        for (const DataSource& source : st->data->dataSources) {
            bool wanted = !ids || ids->empty();
            if (ids)
                for (const auto& id : *ids)
                    if (id && id->guid() == source.id) wanted = true;
            if (wanted) list.push_back(&source);
        }
        return GatewayReply::ok(wire::dataSourceDefineReply(list, enterprise));
    };
    h[kGetDataSource] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        in.readInt();
        in.readGUID();
        // The input object: the data source's id, its input items and, for a row the send
        // queue uploads, the row's cells as the back-up fields of a back-up item.
        std::string dsid;
        std::map<std::string, std::string> inputs;
        std::vector<std::map<std::string, std::string>> uploads;
        uint32_t bodyEnd = 0;
        if (CModelBaseObj::readEnvelopeHead(in, bodyEnd)) {
            dsid = in.readString().value_or("");
            std::optional<ObjectArray<CDictionaryObj>> items;
            CDictionaryObj::readObjs(in, items);
            if (items)
                for (const auto& item : *items)
                    if (item && item->szItemcode())
                        inputs[*item->szItemcode()] = item->szItemname().value_or("");
            in.readInt();
            in.readString();
            in.readListCount();
            uint32_t unusedEnd = 0;
            if (CModelBaseObj::readEnvelopeHead(in, unusedEnd)) in.moveToBodyEnd(unusedEnd);
            std::optional<ObjectArray<CDictionaryObj>> backup;
            CDictionaryObj::readObjs(in, backup);
            if (backup)
                for (const auto& entry : *backup) {
                    if (!entry || !entry->arBackupfield() || entry->arBackupfield()->empty())
                        continue;
                    std::map<std::string, std::string> row;
                    for (const auto& cell : *entry->arBackupfield())
                        if (cell && cell->szItemcode())
                            row[*cell->szItemcode()] = cell->szItemname().value_or("");
                    uploads.push_back(std::move(row));
                }
        }
        const DataSource* source = st->data->dataSourceByText(dsid);
        if (!source) {
            st->log("query of an unknown data source " + dsid);
            return GatewayReply::error(kRefused, "数据源不存在");
        }
        if (!uploads.empty()) {
            std::lock_guard lock(st->mutex);
            for (auto& row : uploads) st->addRow(*source, std::move(row), 0);
            return GatewayReply::ok(wire::rowsReply({}));
        }
        std::lock_guard lock(st->mutex);
        std::vector<std::vector<std::pair<std::string, std::string>>> rows;
        auto cellsOf = [&](const std::map<std::string, std::string>& row) {
            std::vector<std::pair<std::string, std::string>> cells;
            for (const std::string& field : source->fields) {
                auto it = row.find(field);
                cells.emplace_back(field, it == row.end() ? std::string() : it->second);
            }
            return cells;
        };
        if (source->table.rfind("statistics:", 0) == 0) {
            auto figures = st->statistics(source->table.substr(11));
            if (!figures.empty()) rows.push_back(cellsOf(figures));
            return GatewayReply::ok(wire::rowsReply(rows));
        }
        const bool range = inputs.count("speciallat") && inputs.count("speciallng");
        const double lat = range ? std::atof(inputs["speciallat"].c_str()) : 0;
        const double lon = range ? std::atof(inputs["speciallng"].c_str()) : 0;
        const double radius =
            inputs.count("specialkilo") ? std::atof(inputs["specialkilo"].c_str()) : 1000;
        for (const auto& row : st->rowsOf(source->table)) {
            bool match = true;
            for (const auto& [key, value] : inputs) {
                if (value.empty() || key.rfind("special", 0) == 0) continue;
                auto cell = row.find(key);
                if (cell != row.end() && cell->second != value) match = false;
            }
            if (match && range) {
                auto qlon = row.find("qzlon");
                auto qlat = row.find("qzlat");
                match = qlon != row.end() && qlat != row.end() &&
                        demoDistance(lon, lat, std::atof(qlon->second.c_str()),
                                     std::atof(qlat->second.c_str())) <= radius;
            }
            if (match) rows.push_back(cellsOf(row));
        }
        return GatewayReply::ok(wire::rowsReply(rows));
    };
    h[kSubmitBusiness] = [st](const GatewayRequest&, CProtocolStream& in) {
        const _GUID session = in.readGUID();
        in.readInt();
        std::shared_ptr<CWorkflowMessageObj> message;
        CWorkflowMessageObj::readObj(in, message);
        if (!message) return GatewayReply::error(kRefused, "提交的内容为空");
        std::lock_guard lock(st->mutex);
        const DataSource* source = st->data->dataSource(message->dataSourceid());
        if (!source)
            if (const Form* form = st->data->form(message->workflowid()))
                source = st->data->dataSource(form->dataSource);
        if (!source) {
            st->log("submission of an unknown form " + guidText(message->workflowid()));
            return GatewayReply::error(kRefused, "表单不存在");
        }
        std::map<std::string, std::string> row;
        for (const auto& item : message->arKeyValue().value_or(ObjectArray<CDictionaryObj>{}))
            if (item && item->szItemcode())
                row[*item->szItemcode()] = item->szItemname().value_or("");
        auto user = st->sessions.find(session);
        st->addRow(*source, std::move(row), user == st->sessions.end() ? 0 : user->second);
        _GUID process = message->workflowProcessid();
        if (process == _GUID{}) process = guidOfName(demoNowText() + guidText(message->formid()));
        return GatewayReply::ok(wire::guidReply(process));
    };
    // --- Information: notices, their details and comments, files.
    h[kInfoDirectory] = [](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::directoryReply({Directory{"公司通知", "1.1", {}}}));
    };
    h[kInfoNoticeList] = [st](const GatewayRequest&, CProtocolStream&) {
        std::lock_guard lock(st->mutex);
        return GatewayReply::ok(wire::noticeListReply(st->tables.at("notices").rows));
    };
    h[kInfoFileList] = [st](const GatewayRequest&, CProtocolStream&) {
        std::lock_guard lock(st->mutex);
        return GatewayReply::ok(wire::fileListReply(st->tables.at("files").rows));
    };
    h[kInfoNoticeDetail] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        in.readInt();
        in.readInt();
        const std::string id = guidText(in.readGUID());
        std::lock_guard lock(st->mutex);
        for (const auto& row : st->tables.at("notices").rows)
            if (row.at("id") == id) return GatewayReply::ok(wire::noticeDetailReply(row));
        return GatewayReply::error(kRefused, "通知不存在");
    };
    h[kInfoCommentCount] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        in.readInt();
        in.readInt();
        const std::string id = guidText(in.readGUID());
        std::lock_guard lock(st->mutex);
        int32_t count = 0;
        for (const auto& row : st->tables.at("comments").rows)
            if (row.count("infonotiid") && row.at("infonotiid") == id) ++count;
        return GatewayReply::ok(wire::intReply(count));
    };
    h[kInfoComments] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        in.readInt();
        in.readInt();
        const std::string id = guidText(in.readGUID());
        std::lock_guard lock(st->mutex);
        std::vector<std::map<std::string, std::string>> rows;
        for (const auto& row : st->tables.at("comments").rows)
            if (row.count("infonotiid") && row.at("infonotiid") == id) rows.push_back(row);
        return GatewayReply::ok(wire::commentListReply(rows));
    };
    // --- Address book: the organisation tree, the contacts of a subtree in pages.
    h[kEntOrg] = [st](const GatewayRequest&, CProtocolStream&) {
        std::vector<Directory> nodes;
        for (const auto& node : st->data->orgNodes) nodes.push_back({node.second, node.first, {}});
        return GatewayReply::ok(wire::directoryReply(nodes));
    };
    auto readCondition = [](CProtocolStream& in) {
        in.readInt();
        in.readGUID();
        in.readInt();
        std::optional<ObjectArray<CDictionaryObj>> items;
        CDictionaryObj::readObjs(in, items);
        std::string node;
        if (items)
            for (const auto& item : *items)
                if (item && item->szItemcode() == "nodecode")
                    node = item->szItemname().value_or("");
        return node;
    };
    h[kEntContactCount] = [st, readCondition](const GatewayRequest&, CProtocolStream& in) {
        const std::string node = readCondition(in);
        return GatewayReply::ok(
            wire::intReply(static_cast<int32_t>(st->contactsUnder(node).size())));
    };
    h[kEntContacts] = [st, readCondition](const GatewayRequest&, CProtocolStream& in) {
        const std::string node = readCondition(in);
        const int32_t page = in.readInt();
        const int32_t size = in.readInt();
        if (page < 1 || size < 1) return GatewayReply::error(kRefused, "分页参数不正确");
        const auto all = st->contactsUnder(node);
        std::vector<const Contact*> slice;
        for (size_t i = static_cast<size_t>(page - 1) * static_cast<size_t>(size);
             i < all.size() && slice.size() < static_cast<size_t>(size); ++i)
            slice.push_back(all[i]);
        return GatewayReply::ok(wire::contactListReply(slice));
    };
    // --- Offline data files: the store table as an SQLite package over HTTP.
    h[kDataFiles] = [st](const GatewayRequest&, CProtocolStream& in) {
        const int32_t enterprise = in.readInt();
        std::vector<const DataSource*> sources;
        for (const DataSource& source : st->data->dataSources)
            if (source.offline) sources.push_back(&source);
        std::lock_guard lock(st->mutex);
        return GatewayReply::ok(
            wire::dataFileListReply(sources, enterprise, Date{st->storesChanged}));
    };
    h[kFilePathByType] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readInt();
        in.readGUID();
        in.readInt();
        in.readInt();
        std::optional<ObjectArray<CDictionaryObj>> params;
        CDictionaryObj::readObjs(in, params);
        std::string dsid;
        for (const auto& item : params.value_or(ObjectArray<CDictionaryObj>{}))
            if (item && item->szItemcode() == "datasourceid")
                dsid = item->szItemname().value_or("");
        const DataSource* source = st->data->dataSourceByText(dsid);
        if (!source || !source->offline) {
            st->log("no offline data file for " + dsid);
            return GatewayReply::ok(wire::itemListReply({}));
        }
        std::lock_guard lock(st->mutex);
        return GatewayReply::ok(wire::itemListReply({
            {"filepath", st->offlineURL(*source)},
            {"enctrans", "0"},
            {"tablename", source->localTable},
            {"filetime", demoTimeText(st->storesChanged)},
        }));
    };
    // --- The file server: chunked uploads of attachments, kept by file name.
    h[kQueryFiles] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        in.readInt();
        std::shared_ptr<CFsfilesObj> asked;
        CFsfilesObj::readObj(in, asked);
        if (!asked || !asked->szFilename()) return GatewayReply::error(kRefused, "没有文件");
        std::lock_guard lock(st->mutex);
        const std::string name = *asked->szFilename();
        auto& upload = st->uploads[name];
        if (upload.url.empty()) {
            upload.length = asked->nLength();
            upload.chunkSize = asked->nChunksize();
        }
        CProtocolStream out;
        CFsfilesObj::writeObj(out, st->describeUpload(name, upload));
        return GatewayReply::ok(out.data());
    };
    h[kUploadChunks] = [st](const GatewayRequest&, CProtocolStream& in) {
        in.readGUID();
        in.readInt();
        std::shared_ptr<CFschunksObj> chunk;
        CFschunksObj::readObj(in, chunk);
        if (!chunk || !chunk->szFilename()) return GatewayReply::error(kRefused, "没有数据");
        std::lock_guard lock(st->mutex);
        const std::string name = *chunk->szFilename();
        auto& upload = st->uploads[name];
        upload.chunks[chunk->nChunknum()] = chunk->data().value_or(Data{});
        if (upload.url.empty() && upload.total() > 0 &&
            static_cast<int32_t>(upload.chunks.size()) == upload.total()) {
            Data whole;
            for (const auto& [number, bytes] : upload.chunks)
                whole.insert(whole.end(), bytes.begin(), bytes.end());
            // The server's own name for the file, which the client writes into the record; the
            // file and its thumbnail are served under the configuration's file addresses.
            const std::string stored = "demo-" + name;
            upload.url = st->httpBase + "/file/" + stored;
            const HttpReply reply = HttpReply::ok(std::move(whole)).honourRange();
            st->httpPeer->script("GET", "/file/" + stored, reply);
            st->httpPeer->script("GET", "/thumb/" + stored, reply);
            st->log("upload complete: " + name + " (" + std::to_string(upload.length) +
                    " bytes) as " + stored);
        }
        CProtocolStream out;
        CFsfilesObj::writeObj(out, st->describeUpload(name, upload));
        return GatewayReply::ok(out.data());
    };
    // --- The balancers: the best servers of the enterprise (its server, and push when it runs).
    h[kBestServers] = [st](const GatewayRequest&, CProtocolStream&) {
        ObjectArray<CEnterpriseServerObj> servers;
        auto server = std::make_shared<CEnterpriseServerObj>();
        server->setSzIpaddress("127.0.0.1");
        server->setNPort(st->enterprisePort);
        server->setNEnterprisenumber(st->data->defaultEnterprise);
        server->setNServertype(7);
        servers.push_back(server);
        if (st->prosody) {
            auto push = std::make_shared<CEnterpriseServerObj>();
            push->setSzIpaddress("127.0.0.1");
            push->setNPort(st->prosody->port());
            push->setNEnterprisenumber(st->data->defaultEnterprise);
            push->setNServertype(103);
            push->setArBackfileds(ObjectArray<CDictionaryObj>{
                CDictionaryObj::InitWithItemcode("xmppdomain", st->prosody->host())});
            servers.push_back(push);
        }
        CProtocolStream out;
        CEnterpriseServerObj::writeObjs(out, servers);
        return GatewayReply::ok(out.data());
    };
    h[kCheckTopic] = [st](const GatewayRequest&, CProtocolStream& in) {
        const int32_t enterprise = in.readInt();
        in.readGUID();
        in.readInt();
        in.readInt();
        in.readInt();
        const int32_t build = in.readInt();
        // A newer package than the client's: its address; the client's own build: nothing.
        if (st->topicBuild > build && st->data->enterprise(enterprise))
            return GatewayReply::ok(wire::textReply(st->topicURL));
        return GatewayReply::ok(wire::textReply(""));
    };
    h[kServerTime] = [](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::longReply(static_cast<int64_t>(std::time(nullptr)) * 1000));
    };
    h[kSendGIS] = [](const GatewayRequest&, CProtocolStream&) {
        return GatewayReply::ok(wire::flagReply(1));
    };
}

}  // namespace demo

#pragma once
// Inside the demo enterprise: its command ids and server codes, its clock texts, and the state
// that the handlers of every endpoint share (behind one lock). The handlers are installed by
// area, each area in a source file of its own.

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "Base64.h"
#include "CDictionaryObj.h"
#include "CEnterpriseServerObj.h"
#include "CFschunksObj.h"
#include "CFsfilesObj.h"
#include "CMessageInstanceObj.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "CWorkflowMessageObj.h"
#include "DemoEnterprise.h"
#include "DemoWire.h"
#include "Encoding.h"
#include "FileManager.h"
#include "OfflinePackage.h"
#include "PropertyList.h"
#include "ProsodyServer.h"
#include "TopicPackage.h"

namespace demo {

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
    kUploadedLength = 13959,
    kUploadPackage = 13960,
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

inline std::string demoToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

inline std::string demoTimeText(double seconds) {
    const std::time_t now = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[24];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

inline std::string demoNowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[24];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

inline _GUID demoGuid(const PeerGuid& bytes) {
    return guidFromBytes(bytes.data());
}

// Metres between two points (longitude, latitude in degrees).
inline double demoDistance(double lon1, double lat1, double lon2, double lat2) {
    constexpr double kRadius = 6371000;
    constexpr double kDegree = M_PI / 180;
    const double dlat = (lat2 - lat1) * kDegree;
    const double dlon = (lon2 - lon1) * kDegree;
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1 * kDegree) * std::cos(lat2 * kDegree) * std::sin(dlon / 2) *
                         std::sin(dlon / 2);
    return 2 * kRadius * std::asin(std::sqrt(a));
}

struct Server::State {
    mutable std::mutex mutex;
    std::shared_ptr<DemoData> data;
    Options options;
    // What the client changed, in memory only.
    std::vector<Account> accounts;
    // The tables every enterprise starts from: the loaded ones, with the file addresses.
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
    // The ports of the peers above, kept while they are closed (not serving).
    // (The enterprise server's port is enterprisePort, below.)
    int gatewayPort = 0;
    int filePort = 0;
    int balancer1Port = 0;
    int balancer2Port = 0;
    bool serving = true;
    // While not serving, each port stays bound by a socket that does not listen: connections
    // are refused, and no other program is handed the port as an ephemeral one.
    std::vector<int> heldPorts;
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
        // The row of the pushed notice, added to the notices when the push goes.
        std::map<std::string, std::string> notice;
    };
    std::mutex pushMutex;
    std::condition_variable pushWake;
    std::deque<PushJob> pushJobs;
    bool pushStopping = false;
    std::thread pushThread;
    size_t pushesSent = 0;
    size_t pushesScheduled = 0;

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
            // The client reads the texts of a pushed message as GB18030.
            m->setSzTitle(encodeText(title, TextEncoding::GB18030).value_or(title));
            m->setSzContent(encodeText(content, TextEncoding::GB18030).value_or(content));
            m->setNReceiver(account.number);
            m->setSendtime(Date{static_cast<double>(std::time(nullptr))});
            return m;
        };
        const std::string stamp = demoNowText();
        // Two logins in one second still push two notices.
        const std::string noticeId = guidText(guidOfName("pushed notice " + stamp + account.mobile +
                                                         " " + std::to_string(++pushesScheduled)));
        PushJob job;
        // The pushed notice is a notice of the enterprise once it is pushed: a list asked for
        // before does not have it yet, so that the push brings something new.
        job.notice = {{"id", noticeId},
                      {"nodecode", "1.1"},
                      {"title", "今日拜访提醒"},
                      {"contents", "请在今天下班前完成门店拜访记录。"},
                      {"content", "请在今天下班前完成门店拜访记录，并上传门头照片。"},
                      {"createtime", stamp},
                      {"usernumber", "5201002"}};
        job.due = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(options.pushAfter));
        job.user = account.number;
        // A pushed notice or file names its item by the parent message id (the client keeps it
        // under that id, beside the lists' items); a notice's content is its summary, a file's
        // its address.
        auto notice = make(1, "今日拜访提醒", job.notice.at("contents"), "push notice " + noticeId);
        notice->setExtendid(guidOfText(noticeId));
        notice->setParentmessageid(guidOfText(noticeId));
        job.messages.push_back(notice);
        const auto& files = tables["files"].rows;
        if (!files.empty()) {
            const auto& first = files.front();
            auto netpath = first.find("netpath");
            auto file = make(2, first.at("title"), netpath == first.end() ? "" : netpath->second,
                             "push file " + noticeId);
            file->setExtendid(guidOfText(first.at("id")));
            file->setParentmessageid(guidOfText(first.at("id")));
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
            if (!job.notice.empty()) {
                std::lock_guard tablesLock(mutex);
                tablesOf(data->defaultEnterprise)["notices"].rows.push_back(std::move(job.notice));
            }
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
    // When the server started: the date of the offline files of tables nothing changes.
    const double started = static_cast<double>(std::time(nullptr));

    // Each enterprise's own tables: what a person files in one enterprise is listed and
    // counted in that enterprise only. An enterprise's tables start as `tables` at its first
    // request; a number the data does not name is answered as the home enterprise, so that no
    // request makes tables of its own.
    struct EnterpriseTables {
        std::map<std::string, Table> tables;
        // When its stores last changed (start, or its latest visit): the date of their
        // offline file.
        double storesChanged = 0;
    };
    std::map<int32_t, EnterpriseTables> enterpriseTables;
    // The enterprise whose tables answer a request naming `enterprise`.
    int32_t tablesEnterprise(int32_t enterprise) const {
        return data->enterprise(enterprise) ? enterprise : data->defaultEnterprise;
    }
    // Under the lock.
    EnterpriseTables& enterpriseState(int32_t enterprise) {
        const int32_t key = tablesEnterprise(enterprise);
        auto it = enterpriseTables.find(key);
        if (it == enterpriseTables.end())
            it = enterpriseTables.emplace(key, EnterpriseTables{tables, started}).first;
        return it->second;
    }
    std::map<std::string, Table>& tablesOf(int32_t enterprise) {
        return enterpriseState(enterprise).tables;
    }
    // The date of a data source's offline file in an enterprise (under the lock).
    double changedAt(int32_t enterprise, const DataSource& source) {
        return source.table == "stores" ? enterpriseState(enterprise).storesChanged : started;
    }
    // The topic package offered after a login, and its address.
    int32_t topicBuild = 0;
    std::string topicURL;
    // The next file download stops after this many bytes until released (0: none).
    std::atomic<uint64_t> holdDownloadAt{0};

    // The network between the client and the enterprise is lost: requests are not answered,
    // their connections closed.
    std::atomic<bool> unreachable{false};
    std::atomic<size_t> unanswered{0};

    GatewayReply dispatch(const char* endpoint, const GatewayRequest& request) {
        if (unreachable) {
            ++unanswered;
            return GatewayReply::closeConnection();
        }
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
    // Files uploaded by packages, by name: the bytes received so far, served over HTTP under
    // their own name once whole.
    std::map<std::string, Data> packaged;
    HttpPeer* httpPeer = nullptr;
    // The ids of the submissions stored (a record's "sendmsgid", a workflow submission's
    // process id): a submission sent again after a lost answer is not stored twice.
    std::set<std::string> submissionIds;
    // Under the lock: true the first time an id is seen; an empty id is always new.
    bool firstSubmission(const std::string& id) {
        return id.empty() || submissionIds.insert(id).second;
    }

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

    // Each enterprise's offline files under a path of its own.
    static std::string offlinePath(int32_t enterprise, const DataSource& source) {
        return "/offline/" + std::to_string(enterprise) + "/" +
               CGUID::GUIDStringWithGUIDBytes(source.id) + ".db";
    }
    std::string offlineURL(int32_t enterprise, const DataSource& source) const {
        return httpBase + offlinePath(tablesEnterprise(enterprise), source);
    }
    std::string httpBase;
    int enterprisePort = 0;

    // The contacts of a node of the enterprise's address book and of every node below it
    // ("1.1.10" is not below "1.1.1").
    std::vector<const Contact*> contactsUnder(int32_t enterprise, const std::string& node) const {
        std::vector<const Contact*> out;
        for (const Contact& c : data->addressBookOf(enterprise).contacts)
            if (node.empty() || c.node == node || c.node.rfind(node + ".", 0) == 0)
                out.push_back(&c);
        return out;
    }

    // --- Tables (under the lock), each of one enterprise.
    // A row the client uploaded or submitted, stamped with the date and the user.
    void addRow(int32_t enterprise, const DataSource& source,
                std::map<std::string, std::string> row, int32_t user) {
        EnterpriseTables& own = enterpriseState(enterprise);
        auto table = own.tables.find(source.table);
        if (table == own.tables.end() || source.table == "stores" || source.table == "products") {
            log("upload to " + source.name + " refused: its table takes no rows");
            return;
        }
        const std::string now = demoNowText();
        static const std::map<std::string, std::pair<std::string, std::string>> kStamps = {
            {"visits", {"visitid", "visitdate"}},
            {"orders", {"orderid", "orderdate"}},
            {"competitors", {"reportid", "reportdate"}},
            {"dailyreports", {"reportid", "reportdate"}},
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
        log("row added to " + source.name + " of " + std::to_string(tablesEnterprise(enterprise)) +
            ": " + cells);
        if (source.table == "visits") own.storesChanged = static_cast<double>(std::time(nullptr));
        table->second.rows.push_back(std::move(row));
    }
    // The stores with what the visits made of them.
    std::vector<std::map<std::string, std::string>> storeRows(int32_t enterprise) {
        const auto& own = tablesOf(enterprise);
        const std::string today = demoToday();
        auto rows = own.at("stores").rows;
        const auto& visits = own.at("visits").rows;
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
    std::vector<std::map<std::string, std::string>> rowsOf(int32_t enterprise,
                                                           const std::string& table) {
        if (table == "stores") return storeRows(enterprise);
        const auto& own = tablesOf(enterprise);
        auto it = own.find(table);
        return it == own.end() ? std::vector<std::map<std::string, std::string>>{}
                               : it->second.rows;
    }
    // The figures of one affair tile, from what was submitted today in the enterprise.
    std::map<std::string, std::string> statistics(int32_t enterprise, const std::string& key) {
        const auto& own = tablesOf(enterprise);
        const std::string today = demoToday();
        auto countToday = [&](const std::string& table, const std::string& dateColumn) {
            size_t n = 0;
            for (const auto& row : own.at(table).rows) {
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
                    {"value2", std::to_string(own.at("stores").rows.size())}};
        }
        if (key == "orderentry") {
            double amount = 0;
            size_t n = 0;
            for (const auto& row : own.at("orders").rows) {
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

// The handlers of each area, added to the state's table.
void installAccountHandlers(Server::State& state);
void installBusinessHandlers(Server::State& state);
void installDirectoryHandlers(Server::State& state);

}  // namespace demo

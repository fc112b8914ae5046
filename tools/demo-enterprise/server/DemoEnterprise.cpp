/*
 * Builds and runs the demo server: the constructor loads the demo data, copies its accounts and
 * tables into the shared State, works out the ports, installs the request handlers, opens five
 * gateway listeners, then the HTTP peer with its file, topic and offline routes, and optionally a
 * prosody push server with its push thread. Listeners and HTTP routes capture the State and call
 * into it, with its mutex guarding the tables and the served and packaged records. The order of
 * steps matters: handlers exist before listening, the HTTP peer exists before the routes that read
 * its base URL, and the push server is up before a login can arrive. setServing and setUnreachable
 * let a test stop or cut the listeners, holding their ports so that serving again reuses them, and
 * the destructor stops the push thread and the peers before the State goes.
 */
#include "DemoEnterprise.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <stdexcept>
#include <system_error>

#include "DemoState.h"

namespace demo {

bool portAccepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return accepted;
}

namespace {

// Binds the port of 127.0.0.1 without listening; -1 when it cannot. A listener made later
// with SO_REUSEADDR may bind it meanwhile, as long as this socket does not listen.
int holdPort(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closes every held socket and empties the list, so a later call closes nothing twice.
void releasePorts(std::vector<int>& held) {
    for (int fd : held) ::close(fd);
    held.clear();
}

}  // namespace

Server::Server(Options options)
    : m_options(std::move(options)), m_state(std::make_shared<State>()) {
    // A missing or unreadable data file throws from here, out of the constructor.
    m_data = DemoData::load(m_options.dataDir);
    State& s = *m_state;
    s.data = m_data;
    s.options = m_options;
    // The state works on its own copies of the accounts and tables; m_data keeps the data as
    // loaded and is still read for address books, catalogue and sources.
    s.accounts = m_data->accounts;
    s.tables = m_data->tables;

    // The ports: those of "syscfg.plist", moved to a base, or ephemeral.
    auto syscfg = PropertyList::readDictionary(m_options.syscfgPath);
    if (!syscfg) throw std::runtime_error("cannot read " + m_options.syscfgPath);
    // A port base of 0 gives port 0, assigned by the system at listen; a positive base gives base
    // plus the listener's offset; a negative base takes the port from the configuration key.
    auto portOf = [&](const char* key, int offset) {
        if (m_options.portBase == 0) return 0;
        if (m_options.portBase > 0) return m_options.portBase + offset;
        return syscfg->get(key).intValue();
    };
    s.gatewayPort = portOf("vport", kDemoGatewayOffset);
    s.enterprisePort = portOf("eport", kDemoEnterpriseOffset);
    s.filePort = portOf("pport", kDemoFileOffset);
    s.balancer1Port = portOf("lvsport1", kDemoBalancer1Offset);
    s.balancer2Port = portOf("lvsport2", kDemoBalancer2Offset);
    // The handlers are in place before the first request can arrive.
    installHandlers();
    // Any port of 0 is replaced here by the port the system assigned.
    listen();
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
    // serveFiles fills the "netpath" and "size" of the files table; serveOfflineFiles also sets
    // httpBase and httpPeer, which the upload handler uses.
    serveFiles();
    serveTopic();
    serveOfflineFiles();
    s.http->setRequestLogLimit(0);

    // The push server is up before any request can log in.
    if (m_options.push) {
        // A negative base uses the standard XMPP port 5222, a zero base an assigned port, and a
        // positive base the base plus the push offset.
        const int pushPort = m_options.portBase < 0    ? 5222
                             : m_options.portBase == 0 ? 0
                                                       : m_options.portBase + kDemoPushOffset;
        // Another program on the push port would answer for a prosody that cannot listen
        // there: the port is checked first, and pushes are off when it is taken.
        if (pushPort != 0 && portAccepts(pushPort)) {
            s.log("push: port " + std::to_string(pushPort) +
                  " on 127.0.0.1 is taken by another program; pushes are off");
        } else {
            s.prosody = std::make_unique<ProsodyServer>(
                ProsodyServer::Variant::Plain, m_data->pushDomain, static_cast<uint16_t>(pushPort));
        }
        // A prosody that did not start is dropped, so push() returns null and no push thread runs.
        if (s.prosody && !s.prosody->running()) {
            s.log("push: prosody did not start; pushes are off");
            s.prosody.reset();
        } else if (s.prosody) {
            // Each account logs in under its user number with the shared push password, and the
            // pusher account is added last.
            for (const Account& a : m_data->accounts)
                s.prosody->addAccount(std::to_string(a.number), m_data->pushPassword);
            s.prosody->addAccount(m_data->pusher, m_data->pusherPassword);
            // The thread holds a raw pointer to the state; the destructor joins it before anything
            // else goes.
            s.pushThread = std::thread([state = m_state.get()] { state->runPushes(); });
        }
    }
}

// Opens the five listeners in a fixed order; a request that none of a peer's own routes takes goes
// to State::dispatch with that listener's name, and the captured shared pointer keeps the state
// alive for that callback.
void Server::listen() {
    State& s = *m_state;
    auto open = [state = m_state](const char* name, int& port) {
        std::unique_ptr<GatewayPeer> peer;
        try {
            peer = std::make_unique<GatewayPeer>(port);
        } catch (const std::system_error& e) {
            throw std::runtime_error(std::string("the ") + name + " cannot listen on port " +
                                     std::to_string(port) + ": " + e.what());
        }
        // An ephemeral port is kept, so that serving again listens where the client goes.
        if (port == 0) port = peer->port();
        peer->setRequestLogLimit(0);
        peer->fallback([state, name](const GatewayRequest& request) {
            return state->dispatch(name, request);
        });
        return peer;
    };
    s.gateway = open("gateway", s.gatewayPort);
    s.enterprise = open("enterprise server", s.enterprisePort);
    s.fileServer = open("file server", s.filePort);
    s.balancer1 = open("first balancer", s.balancer1Port);
    s.balancer2 = open("second balancer", s.balancer2Port);
    s.serving = true;
}

// Does nothing when the state already matches; stopping drops every listener, then binds each port
// without listening so no other program takes it, while ports that cannot be bound are simply not
// held.
void Server::setServing(bool serving) {
    State& s = *m_state;
    if (serving == s.serving) return;
    if (serving) {
        // The listeners bind beside the held sockets, then these let go.
        listen();
        releasePorts(s.heldPorts);
        s.log("serving again on the same ports");
        return;
    }
    // Each peer closes its listener and its connections and stops its thread.
    s.gateway.reset();
    s.enterprise.reset();
    s.fileServer.reset();
    s.balancer1.reset();
    s.balancer2.reset();
    for (int port : {s.gatewayPort, s.enterprisePort, s.filePort, s.balancer1Port, s.balancer2Port})
        if (const int fd = holdPort(port); fd >= 0) s.heldPorts.push_back(fd);
    s.serving = false;
    s.log("stopped serving: the gateway, the servers and the balancers refuse connections");
}

bool Server::serving() const {
    return m_state->serving;
}

Server::~Server() {
    // The peers stop before the state they call into goes.
    State& s = *m_state;
    // The stop flag is set under pushMutex and the thread then woken, so it sees the flag when it
    // wakes; it is joined before the peers go.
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
    // Ports held by setServing(false) are let go here too.
    releasePorts(s.heldPorts);
    s.http.reset();
    s.prosody.reset();
}

int Server::gatewayPort() const {
    return m_state->gatewayPort;
}
int Server::enterprisePort() const {
    return m_state->enterprisePort;
}
int Server::filePort() const {
    return m_state->filePort;
}
// 1 picks the first balancer; any other number picks the second.
int Server::balancerPort(int which) const {
    return which == 1 ? m_state->balancer1Port : m_state->balancer2Port;
}
int Server::httpPort() const {
    // The HTTP port as bound, which differs from the requested one when that was 0.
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
    // The push endpoint is listed only while a prosody is running.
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
    // The SMS code of the account requests is always the last line.
    lines.push_back("SMS code of the account requests: " + m_data->safeCode);
    return lines;
}

// The count is read under pushMutex, the same mutex that guards the push jobs.
size_t Server::pushesSent() const {
    std::lock_guard lock(m_state->pushMutex);
    return m_state->pushesSent;
}

// Marking the server unreachable closes the open connections of each listener present; the
// listeners themselves keep listening, and clearing the mark only resets the flag.
void Server::setUnreachable(bool unreachable) {
    State& s = *m_state;
    s.unreachable = unreachable;
    if (!unreachable) return;
    for (GatewayPeer* peer : {s.gateway.get(), s.enterprise.get(), s.fileServer.get(),
                              s.balancer1.get(), s.balancer2.get()})
        if (peer) peer->closeAllConnections();
}

size_t Server::unansweredRequests() const {
    return m_state->unanswered;
}

// Moves every future job's due time to now and wakes the push thread; the count covers every job,
// including those already due.
size_t Server::pushNow() {
    size_t started = 0;
    {
        std::lock_guard lock(m_state->pushMutex);
        const auto now = std::chrono::steady_clock::now();
        for (auto& job : m_state->pushJobs) {
            if (job.due > now) job.due = now;
            ++started;
        }
    }
    m_state->pushWake.notify_all();
    return started;
}

std::string Server::topicURL() const {
    return m_state->topicURL;
}

// The next download of a "/file/" route stalls after this many bytes; 0 holds nothing.
void Server::holdNextDownloadAfter(uint64_t bytes) {
    m_state->holdDownloadAt = bytes;
}

// Waits up to the given seconds for one download to stall.
bool Server::waitForHeldDownload(double seconds) {
    return m_state->http->waitForStalls(1, seconds);
}

void Server::releaseHeldDownloads() {
    m_state->http->releaseStalls();
}

// Returns a copy taken under the mutex, so the caller never reads the live record.
std::vector<Served> Server::served() const {
    std::lock_guard lock(m_state->mutex);
    return {m_state->served.begin(), m_state->served.end()};
}

Data Server::packagedFile(const std::string& name) const {
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->packaged.find(name);
    // A name that was never packaged gives empty data.
    return it == m_state->packaged.end() ? Data{} : it->second;
}

std::vector<std::map<std::string, std::string>> Server::rows(const std::string& table,
                                                             int32_t enterprise) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->rowsOf(enterprise, table);
}

// Each files row gets its "netpath" from the HTTP base and its "size"; a row with "generated" is
// served as a body of that many bytes made while sending ("1048576" gives size "1048576"), any
// other row is read from the files folder, and a file that cannot be read throws.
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
            // exchange(0) makes the hold one-shot: only the first download after
            // holdNextDownloadAfter stalls, and it stalls a copy so the stored reply stays whole.
            const uint64_t holdAt = state->holdDownloadAt.exchange(0);
            if (holdAt == 0) return reply;
            HttpReply held = reply;
            held.stallAfterBody(holdAt);
            return held;
        });
    }
    // Any path that no route takes is logged and answered 404.
    s.http->fallback([state = m_state](const HttpRequest& request) {
        state->log("HTTP: nothing at " + request.path);
        return HttpReply::status(404, "演示环境没有这个文件");
    });
}

// Adds one route for each enterprise and each offline source; the rows are copied under the mutex
// when the request arrives, so the package shows the current rows, and packaging happens after the
// lock is released.
void Server::serveOfflineFiles() {
    State& s = *m_state;
    s.httpBase = s.http->baseURL();
    s.httpPeer = s.http.get();
    for (const Enterprise& enterprise : m_data->enterprises)
        for (const DataSource& source : m_data->dataSources) {
            if (!source.offline) continue;
            const std::string path = State::offlinePath(enterprise.number, source);
            s.http->script(
                "GET", path,
                [state = m_state, source, number = enterprise.number](const HttpRequest&) {
                    std::vector<std::map<std::string, std::string>> rows;
                    {
                        std::lock_guard lock(state->mutex);
                        rows = state->rowsOf(number, source.table);
                    }
                    return HttpReply::ok(offlinePackage(source.localTable, source.fields, rows))
                        .header("Content-Type", "application/octet-stream")
                        .honourRange();
                });
        }
}

// Without a dictionary in topic.json nothing is served and topicURL stays empty; the package is
// built once, here.
void Server::serveTopic() {
    State& s = *m_state;
    const Value& topic = m_data->topic;
    if (!topic.isDictionary()) return;
    const Dictionary& t = *topic.dictionary();
    TopicPackageContents contents;
    contents.build = t.get("build").intValue();
    contents.published = t.get("published").stringValue();
    // The client looks icons up by affair id: a form named by its key goes out as its id.
    auto affairIdOf = [&](const std::string& key) {
        for (const Directory& d : m_data->catalogue)
            for (const Form& f : d.forms)
                if (f.key == key) return guidText(f.id);
        return key;
    };
    // Only two-element [key, file] entries are taken; others are skipped.
    if (const Array* logos = t.get("logos").array())
        for (const Value& pair : *logos)
            if (pair.array() && pair.array()->size() == 2)
                contents.logos.emplace_back(affairIdOf((*pair.array())[0].stringValue()),
                                            (*pair.array())[1].stringValue());
    // Colours are hex text under the key; a value that is not a dictionary gives 0.
    auto colour = [](const Value& v, const char* key) {
        return static_cast<uint32_t>(std::strtoul(
            v.dictionary() ? v.dictionary()->get(key).stringValue().c_str() : "0", nullptr, 16));
    };
    auto picture = [&](const Value& v, int width, int height, int iconSet = -1) {
        return demoPicture(width, height, colour(v, "top"), colour(v, "bottom"), colour(v, "band"),
                           iconSet);
    };
    contents.loginBackground = picture(t.get("login"), 320, 480);
    contents.aboutBackground = picture(t.get("about"), 320, 480);
    // Tiles get icon sets 0, 1, 2, … in file order.
    if (const Array* tiles = t.get("tiles").array())
        for (const Value& tile : *tiles)
            contents.tiles.push_back(
                picture(tile, 120, 120, static_cast<int>(contents.tiles.size())));
    // Default enterprise 1 and build 7 give "/topic/1/topic-build7.pkg".
    const std::string path = "/topic/" + std::to_string(m_data->defaultEnterprise) +
                             "/topic-build" + std::to_string(contents.build) + ".pkg";
    s.topicBuild = contents.build;
    s.topicURL = s.http->baseURL() + path;
    s.http->script("GET", path,
                   HttpReply::ok(TopicPackage::write(contents))
                       .header("Content-Type", "application/octet-stream")
                       .honourRange());
}

// The handlers are installed in a fixed order, accounts, then business, then directory, each
// writing into the same handler map.
void Server::installHandlers() {
    State& s = *m_state;
    installAccountHandlers(s);
    installBusinessHandlers(s);
    installDirectoryHandlers(s);
}

}  // namespace demo

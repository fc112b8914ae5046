#pragma once
// The demo enterprise: one enterprise's servers on 127.0.0.1, stateful, for running the client
// on this machine and for the end-to-end checks. It serves the gateway, the enterprise server,
// the file server, the two load balancers and the HTTP downloads with loopback peers, answers
// every command id the client sends, and keeps what the client submits in memory, so that a
// submitted visit shows in the next store query. Each enterprise of the data keeps its own
// submissions, and its lists and statistics count them alone: a visit filed in one enterprise
// does not show in another. Every start is the same: the data comes from readable files
// (accounts, catalogue, form definitions, tables) loaded at start, the same for every
// enterprise.
//
// Requests it does not serve, and requests it cannot decode, get a server error with a text the
// client shows ("演示环境不支持该操作", or one naming the command); nothing ends the server.
// Handlers run on the peers' threads; the state is behind one lock.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DemoData.h"
#include "GatewayPeer.h"
#include "HttpPeer.h"

class ProsodyServer;

namespace demo {

// The server error of a request the demo does not serve.
inline constexpr int32_t kUnsupportedCode = -1;
inline constexpr const char* kUnsupportedText = "演示环境不支持该操作";

enum class VersionOffer { Current, Optional, Forced };

struct Options {
    // The folder of the data files (accounts.json, catalogue.json, forms/, ...).
    std::string dataDir;
    // The bundle's "syscfg.plist", which gives the ports.
    std::string syscfgPath;
    // -1: the ports of "syscfg.plist"; 0: ephemeral ports; otherwise each port moves to
    // base + its offset from 17000 (the push server to base + 222).
    int portBase = -1;
    VersionOffer version = VersionOffer::Current;
    // Seconds after a login at which a notice, a file and a new-affair mark are pushed.
    double pushAfter = 90;
    // Starts a prosody for the pushes when one can start.
    bool push = false;
    // Every line the server logs (requests it refused, codes it sent, submissions).
    std::function<void(const std::string&)> log;
};

// One endpoint, for printing and for the client's configuration.
struct Endpoint {
    std::string name;
    std::string host = "127.0.0.1";
    int port = 0;
};

// One request the server answered: where, which command, the error code of the reply (0 for
// success) and its message.
struct Served {
    std::string endpoint;
    int16_t commandId = 0;
    int32_t errorCode = 0;
    std::string message;
};

class Server {
public:
    // Loads the data and starts every peer. Throws std::runtime_error naming the file or the
    // port when the data cannot be read or a port is taken.
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int gatewayPort() const;
    int enterprisePort() const;
    int filePort() const;
    int balancerPort(int which) const;  // 1 or 2
    int httpPort() const;
    // "http://127.0.0.1:<port>"
    std::string httpBase() const;
    // The push server, when one started.
    ProsodyServer* push() const;
    std::vector<Endpoint> endpoints() const;
    // The accounts as the program prints them.
    std::vector<std::string> accountLines() const;

    // For the checks of stopped and resumed downloads: the next file download sends this many
    // bytes and holds the rest until released (or its connection closes).
    void holdNextDownloadAfter(uint64_t bytes);
    bool waitForHeldDownload(double seconds = 10);
    void releaseHeldDownloads();

    // Messages pushed so far.
    size_t pushesSent() const;
    // Sends the pushes waiting for their time at once (a person or a check that does not want
    // to wait); the number of pushes (a notice, a file and a new-affair mark each) started.
    size_t pushNow();

    // Stands for the network lost between the client and the enterprise: while set, the open
    // connections to the gateway, the servers and the balancers are closed and every request
    // that still arrives is not answered but has its connection closed. The pushes and the
    // HTTP downloads go on.
    void setUnreachable(bool unreachable);
    // The requests closed unanswered while unreachable.
    size_t unansweredRequests() const;

    // Stands for the enterprise's servers stopped and started again: when off, the gateway,
    // the servers and the balancers stop listening and close their connections, so that their
    // ports refuse every connection; when on again, they listen on the same ports with what
    // was submitted so far kept. The pushes and the HTTP downloads go on. Throws
    // std::runtime_error naming the port when a port was taken in between.
    void setServing(bool serving);
    bool serving() const;

    // The address of the topic package the server offers.
    std::string topicURL() const;

    // The requests answered so far, in order (the latest 10000).
    std::vector<Served> served() const;

    // The bytes received by packages of an uploaded file, by the name the record gives it.
    Data packagedFile(const std::string& name) const;

    // The data as it was loaded at start.
    const DemoData& data() const { return *m_data; }
    // The rows of a table of an enterprise as they are now (the stores with their visit state
    // worked out); 0, or a number the data does not name, is the home enterprise.
    std::vector<std::map<std::string, std::string>> rows(const std::string& table,
                                                         int32_t enterprise = 0) const;

    struct State;

private:
    void installHandlers();
    void serveFiles();
    void serveTopic();
    void serveOfflineFiles();
    // Starts the gateway, the servers and the balancers on the ports kept in the state.
    void listen();

    Options m_options;
    std::shared_ptr<DemoData> m_data;
    std::shared_ptr<State> m_state;
};

// Whether something accepts connections on the port of 127.0.0.1.
bool portAccepts(int port);

}  // namespace demo

// The demo-enterprise program itself: started from the build tree, it prints its endpoints and
// accounts, serves a login on the gateway it printed, and ends cleanly on SIGTERM.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <regex>
#include <string>

#include "CRegisterObj.h"
#include "DemoEnterpriseTestSupport.h"
#include "TestPaths.h"

using namespace demotest;

namespace {

// The program with its standard output on a pipe.
class DemoProgram {
public:
    explicit DemoProgram(const std::vector<std::string>& arguments)
        : m_program(OBRIN_DEMO_PROGRAM), m_arguments(arguments) {
        // Everything the child needs is made before the fork: it only execs.
        std::vector<char*> argv{m_program.data()};
        for (auto& a : m_arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(out[1], STDERR_FILENO);
            ::close(out[0]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_output = ::fdopen(out[0], "r");
    }
    ~DemoProgram() {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output) std::fclose(m_output);
    }
    // Lines of its output until one contains `text` (or the output ends).
    std::string readUntil(const std::string& text) {
        std::string all;
        char line[1024];
        while (m_output && std::fgets(line, sizeof line, m_output)) {
            all += line;
            if (std::string(line).find(text) != std::string::npos) break;
        }
        return all;
    }
    // Sends SIGTERM; the exit status once it ended (within a generous cap), or -1.
    int terminate() {
        ::kill(m_pid, SIGTERM);
        auto ended = std::async(std::launch::async, [pid = m_pid] {
            int status = 0;
            return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status)
                                                                          : -1;
        });
        if (ended.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ::kill(m_pid, SIGKILL);
            return -1;
        }
        m_ended = true;
        return ended.get();
    }

private:
    std::string m_program;
    std::vector<std::string> m_arguments;
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
    bool m_ended = false;
};

TEST_F(DemoEnterpriseTest, TheProgramPrintsItsEndpointsAndAccountsServesAndStopsOnSigterm) {
    DemoProgram program({"--port-base", "0", "--no-push"});
    const std::string printed = program.readUntil("Stop it with Ctrl-C.");
    EXPECT_NE(printed.find("演示快消有限公司 (1007607)"), std::string::npos) << printed;
    EXPECT_NE(printed.find("mobile 13800138001, password demo1234"), std::string::npos) << printed;
    std::smatch port;
    ASSERT_TRUE(std::regex_search(printed, port, std::regex("gateway: 127\\.0\\.0\\.1:([0-9]+)")))
        << printed;

    // A login on the printed gateway (the login command goes where the context says).
    context()->update([&](CContextFields& f) { f.m_nVport = std::stoi(port[1]); });
    auto gateway = CGWService::initWithSocketChannel("127.0.0.1", std::stoi(port[1]));
    std::shared_ptr<CRegisterObj> registration;
    CGWService::ErrorPtr error;
    EXPECT_EQ(gateway->loginByMobile(kSalesMobile, kSalesPassword, &registration, &error), 1);
    ASSERT_TRUE(registration);
    EXPECT_EQ(registration->userNumber(), kSalesNumber);

    EXPECT_EQ(program.terminate(), 0);
}

// --help prints the options, the ports and the demo login, and starts nothing.
TEST_F(DemoEnterpriseTest, HelpPrintsOptionsPortsAndTheLoginWithoutStarting) {
    DemoProgram program({"--help"});
    const std::string printed = program.readUntil("\x01");
    for (const char* text :
         {"--port-base", "--no-push", "17001", "5222", "13800138001", "demo1234"})
        EXPECT_NE(printed.find(text), std::string::npos) << text << " in:\n" << printed;
    EXPECT_EQ(printed.find("is serving"), std::string::npos) << printed;
    EXPECT_EQ(program.terminate(), 0);
}

// Another program on the push port: the demo enterprise says pushes are off and lists no push
// endpoint, instead of announcing the other program's port as its own.
TEST_F(DemoEnterpriseTest, AnotherProgramOnThePushPortTurnsPushesOffAndSaysSo) {
    // A listener on a free port, which becomes the push port of a port base 222 below it.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The other ports of that base must be free too (the enterprise's own: 1, 2, 4, 5, 6, 80).
    const auto othersFree = [&](int base) {
        for (const int offset : {1, 2, 4, 5, 6, 80}) {
            const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in at = address;
            at.sin_port = htons(static_cast<uint16_t>(base + offset));
            const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
            ::close(probe);
            if (!free) return false;
        }
        return true;
    };
    // Below the range the system hands out to sockets bound to port 0 and to outgoing
    // connections, so that no other test's socket takes a port of the base between the probe
    // and the program's start.
    int ephemeralLow = 32768;
    if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(range, "%d", &ephemeralLow) != 1) ephemeralLow = 32768;
        std::fclose(range);
    }
    int pushPort = 0;
    for (int port = 20222; port < ephemeralLow && !pushPort; port += 500) {
        if (!othersFree(port - 222)) continue;
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            pushPort = port;
    }
    ASSERT_NE(pushPort, 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    DemoProgram program({"--port-base", std::to_string(pushPort - 222)});
    const std::string printed = program.readUntil("Stop it with Ctrl-C.");
    EXPECT_NE(printed.find("push: port " + std::to_string(pushPort) +
                           " on 127.0.0.1 is taken by another program; pushes are off"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("is serving"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("push (XMPP"), std::string::npos) << printed;
    EXPECT_EQ(program.terminate(), 0);
    ::close(listener);
}

}  // namespace

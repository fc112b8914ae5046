// The memory of a salesperson's day: plays the demo tour (log in, the tiles, the store-visit
// form, the send queue, the information centre with a file, the address book, the store map,
// background and back, the enterprises, log out) several times in one process, against the
// demo enterprise on this machine, and prints the resident set after each pass.
//
//   build-release/bench/bench_tour_memory [--passes N] [--script FILE] [--snapshots DIR]
//                                          [--port-base N] [--memory-warning] [--no-server]
//
// The demo enterprise is started from the build, without its push server, on ports of its own
// (27001 and on, --port-base N moves them to N + 1 and on) so that the run leaves the bundle's
// ports to the tests, and stopped at the end; with --no-server one must already serve on those
// ports. The home is a fresh temporary folder whose "syscfg.plist" names these ports. The tour logs
// out at its end and starts from the login screen, so pass after pass is the same day again. With
// --memory-warning the application hears a memory warning after each pass (the figures then show
// what the warning gives back).
//
// Each pass prints "pass N: X s, VmRSS A MiB, VmHWM B MiB" (VmHWM: the peak of that pass)
// and the screens still alive by class (after a pass only the login screen and the root should
// be: any other one is held by something); at the end the growth per pass after the first, the
// highest peak and the tour's time per pass. The exit status is that of the tour (0: every pass
// played).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "HostScript.h"
#include "ObrinAppDelegate.h"
#include "PropertyList.h"
#include "RunLoop.h"
#include "UIApplication.h"
#include "UIViewController.h"

extern char** environ;

namespace {

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when absent.
long tourStatusKiB(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
    }
    return 0;
}

// Lowers the high-water mark to the current resident set, so that each pass shows its own
// peak (Linux 4.0 and later; elsewhere the mark stays the process's).
void tourResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

double tourMiB(long kib) {
    return double(kib) / 1024.0;
}

bool tourPortOpen(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool open = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return open;
}

// The demo's ports as offsets from its port base: gateway, enterprise server, file server,
// the two balancers, HTTP downloads.
constexpr int kTourPorts[] = {1, 2, 4, 5, 6, 80};

// The bundle's configuration with the ports of the demo enterprise at the port base.
bool tourWriteConfiguration(const std::string& documents, int base) {
    auto cfg = PropertyList::readDictionary(std::string(OBRIN_BUNDLE_BUILD) + "/syscfg.plist");
    if (!cfg) return false;
    cfg->set("vport", Value(base + 1));
    cfg->set("eport", Value(base + 2));
    cfg->set("pport", Value(base + 4));
    cfg->set("lvsport1", Value(base + 5));
    cfg->set("lvsport2", Value(base + 6));
    cfg->set("loadbalance", Value(false));
    cfg->set("bglocation", Value(false));
    return PropertyList::writeDictionary(*cfg, documents + "/syscfg.plist", true);
}

// The demo enterprise as a child process; stopped when this goes.
class TourServer {
public:
    bool start(const std::string& log, int base) {
        for (int port : kTourPorts) {
            if (tourPortOpen(base + port)) {
                std::fprintf(stderr,
                             "bench_tour_memory: port %d is in use; stop what listens there, "
                             "pass another --port-base or --no-server\n",
                             base + port);
                return false;
            }
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> args = {OBRIN_DEMO_ENTERPRISE, "--port-base", std::to_string(base),
                                         "--no-push"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int error = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            std::fprintf(stderr, "bench_tour_memory: cannot start %s: %s\n", argv[0],
                         std::strerror(error));
            m_pid = 0;
            return false;
        }
        for (int i = 0; i < 600; ++i) {
            bool ready = true;
            for (int port : kTourPorts) ready = ready && tourPortOpen(base + port);
            if (ready) return true;
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                std::fprintf(stderr, "bench_tour_memory: the demo enterprise ended (log: %s)\n",
                             log.c_str());
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::fprintf(stderr, "bench_tour_memory: the demo enterprise's ports did not open\n");
        return false;
    }
    ~TourServer() { stop(); }
    // The program ends without unwinding (std::_Exit): it stops the server itself first.
    void stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
};

// The screens alive now, by class: a screen that was left and is still counted after a pass
// is held by something.
std::string tourLiveScreens() {
    std::map<std::string, int> counts;
    for (UIViewController* controller : UIViewController::allControllers())
        ++counts[controller->className()];
    std::string out;
    int total = 0;
    for (const auto& [name, count] : counts) {
        out += " " + name + (count > 1 ? "x" + std::to_string(count) : "");
        total += count;
    }
    return std::to_string(total) + ":" + out;
}

}  // namespace

int main(int argc, char** argv) {
    int passes = 3;
    int base = 27000;
    bool server = true;
    bool warning = false;
    std::string script = std::string(OBRIN_SOURCE_TREE) + "/resources/demo/tour.hostscript";
    std::string snapshots;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--passes" && i + 1 < argc) {
            passes = std::atoi(argv[++i]);
        } else if (arg == "--script" && i + 1 < argc) {
            script = argv[++i];
        } else if (arg == "--snapshots" && i + 1 < argc) {
            snapshots = argv[++i];
        } else if (arg == "--port-base" && i + 1 < argc) {
            base = std::atoi(argv[++i]);
        } else if (arg == "--memory-warning") {
            warning = true;
        } else if (arg == "--no-server") {
            server = false;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--passes N] [--script FILE] [--snapshots DIR] "
                         "[--port-base N] [--memory-warning] [--no-server]\n",
                         argv[0]);
            return 2;
        }
    }
    if (passes < 1) passes = 1;

    char home[] = "/tmp/obrin-tour-XXXXXX";
    if (!::mkdtemp(home)) {
        std::perror("bench_tour_memory: mkdtemp");
        return 1;
    }
    setenv("OBRIN_HOME", home, 1);
    setenv("OBRIN_BUNDLE", OBRIN_BUNDLE_BUILD, 0);
    setenv("OBRIN_POSITION", "23.1250,113.2850", 0);
    if (snapshots.empty()) snapshots = std::string(home) + "/snapshots";
    std::filesystem::create_directories(std::string(home) + "/Documents");
    std::filesystem::create_directories(std::string(home) + "/tmp");
    std::filesystem::create_directories(snapshots);
    if (!tourWriteConfiguration(std::string(home) + "/Documents", base)) {
        std::fprintf(stderr, "bench_tour_memory: cannot write the configuration\n");
        return 1;
    }

    TourServer demo;
    if (server && !demo.start(std::string(home) + "/demo-enterprise.log", base)) return 1;

    std::printf("start: VmRSS %.1f MiB\n", tourMiB(tourStatusKiB("VmRSS")));
    auto delegate = std::make_shared<ObrinAppDelegate>();
    UIApplication::sharedApplication()->launch(delegate);
    std::printf("launched: VmRSS %.1f MiB, VmHWM %.1f MiB\n", tourMiB(tourStatusKiB("VmRSS")),
                tourMiB(tourStatusKiB("VmHWM")));
    std::fflush(stdout);

    std::vector<double> rss;
    double peak = 0;
    double seconds = 0;
    int status = 0;
    for (int pass = 1; pass <= passes; ++pass) {
        tourResetPeak();
        const auto begin = std::chrono::steady_clock::now();
        const HostScriptResult result = HostScript::runFile(script, nullptr, snapshots);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (!result.ok) {
            std::fprintf(stderr, "bench_tour_memory: pass %d failed at line %zu: %s\n", pass,
                         result.line, result.message.c_str());
            status = 1;
            break;
        }
        const double hwm = tourMiB(tourStatusKiB("VmHWM"));
        if (warning) {
            UIApplication::sharedApplication()->receiveMemoryWarning();
            RunLoop::main().runFor(0.1);
        }
        const double now = tourMiB(tourStatusKiB("VmRSS"));
        rss.push_back(now);
        peak = std::max(peak, hwm);
        seconds += took;
        std::printf("pass %d: %.1f s, VmRSS %.1f MiB, VmHWM %.1f MiB\n", pass, took, now, hwm);
        std::printf("  screens alive %s\n", tourLiveScreens().c_str());
        std::fflush(stdout);
    }
    if (rss.size() > 1) {
        std::printf("growth after pass 1: %.2f MiB per pass over %zu passes\n",
                    (rss.back() - rss.front()) / double(rss.size() - 1), rss.size() - 1);
    }
    if (!rss.empty()) {
        std::printf("peak of a pass: %.1f MiB; tour time: %.1f s per pass\n", peak,
                    seconds / double(rss.size()));
    }
    std::fflush(stdout);
    UIApplication::sharedApplication()->terminate();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    demo.stop();
    // The process-wide objects are not unwound, as the application itself ends.
    std::_Exit(status);
}

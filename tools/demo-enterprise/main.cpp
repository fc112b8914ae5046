// demo-enterprise: one demo enterprise's servers on 127.0.0.1 until killed.
//
//   demo-enterprise [--port-base N] [--data DIR] [--push-after S]
//                   [--offer-update|--force-update] [--no-push]
//
// Without --port-base the ports are those of the bundle's "syscfg.plist" (gateway 17001,
// enterprise server 17002, file server 17004, balancers 17005 and 17006, HTTP 17080, push
// 5222); with it each port moves to N plus its offset from 17000 (push: N + 222).

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "DemoEnterprise.h"
#include "LoopbackReport.h"

namespace {

void demoUsage() {
    std::cerr << "usage: demo-enterprise [--port-base N] [--data DIR] [--push-after S]\n"
                 "                       [--offer-update|--force-update] [--no-push]\n";
}

}  // namespace

int main(int argc, char** argv) {
    demo::Options options;
    options.dataDir = OBRIN_DEMO_DATA;
    options.syscfgPath = OBRIN_DEMO_SYSCFG;
    options.push = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                demoUsage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port-base") {
            options.portBase = std::atoi(value().c_str());
        } else if (arg == "--data") {
            options.dataDir = value();
        } else if (arg == "--syscfg") {
            options.syscfgPath = value();
        } else if (arg == "--push-after") {
            options.pushAfter = std::atof(value().c_str());
        } else if (arg == "--offer-update") {
            options.version = demo::VersionOffer::Optional;
        } else if (arg == "--force-update") {
            options.version = demo::VersionOffer::Forced;
        } else if (arg == "--no-push") {
            options.push = false;
        } else {
            demoUsage();
            return 2;
        }
    }
    auto logMutex = std::make_shared<std::mutex>();
    options.log = [logMutex](const std::string& line) {
        std::lock_guard lock(*logMutex);
        std::cout << "[demo] " << line << std::endl;
    };
    loopback::setFailureReporter(options.log);

    // The signals that end the program are taken by sigwait below, on this thread only.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::unique_ptr<demo::Server> server;
    try {
        server = std::make_unique<demo::Server>(options);
    } catch (const std::exception& e) {
        std::cerr << "demo-enterprise: " << e.what() << "\n";
        return 1;
    }
    std::cout << "Demo enterprise " << server->data().enterprises.front().fullname << " ("
              << server->data().defaultEnterprise << ") is serving:\n";
    for (const auto& endpoint : server->endpoints())
        std::cout << "  " << endpoint.name << ": " << endpoint.host << ":" << endpoint.port << "\n";
    std::cout << "Accounts:\n";
    for (const auto& line : server->accountLines()) std::cout << "  " << line << "\n";
    std::cout << "Stop it with Ctrl-C." << std::endl;

    int signal = 0;
    sigwait(&stop, &signal);
    std::cout << "demo-enterprise: stopping" << std::endl;
    server.reset();
    return 0;
}

// demo-enterprise: one demo enterprise's servers on 127.0.0.1 until killed.
//
//   demo-enterprise [--port-base N] [--data DIR] [--push-after S]
//                   [--offer-update|--force-update] [--no-push]
//   demo-enterprise --help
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

// Written to standard error, before exit status 2, when an option's value is missing or an option
// is unknown.
void demoUsage() {
    std::cerr << "usage: demo-enterprise [--port-base N] [--data DIR] [--push-after S]\n"
                 "                       [--offer-update|--force-update] [--no-push]\n"
                 "       demo-enterprise --help\n";
}

// Goes to standard output. main returns 0 right after it, before any server is built or any port
// is opened.
void demoHelp() {
    std::cout
        << "demo-enterprise: one demo enterprise's servers on 127.0.0.1 until Ctrl-C or SIGTERM.\n"
           "\n"
           "Options:\n"
           "  --port-base N     move every port to N + its offset from 17000 (push: N + 222);\n"
           "                    0 takes free ports\n"
           "  --data DIR        read the enterprise's data from DIR (default: the source tree's\n"
           "                    resources/demo)\n"
           "  --syscfg FILE     the configuration whose ports are the defaults\n"
           "  --push-after S    push a notice, a file and a new-affair mark S seconds after each\n"
           "                    login (90 by default)\n"
           "  --offer-update    the version check offers a newer build (90001)\n"
           "  --force-update    the version check forces a newer build (90002)\n"
           "  --no-push         start no push server (prosody)\n"
           "  --help            print this and exit\n"
           "\n"
           "Ports (without --port-base): gateway 17001, enterprise server 17002, file server\n"
           "17004, balancers 17005 and 17006, HTTP downloads 17080, push (XMPP) 5222. When the\n"
           "push port is taken or prosody cannot start, pushes are off and it says so.\n"
           "\n"
           "Environment: none of its own; prosody must be on PATH for pushes.\n"
           "\n"
           "Demo login: the salesperson 13800138001, password demo1234 (the manager 13800138002,\n"
           "same password). The accounts are printed at start.\n";
}

}  // namespace

int main(int argc, char** argv) {
    demo::Options options;
    // Defaults come from build-time macros, and push is on unless --no-push turns it off.
    options.dataDir = OBRIN_DEMO_DATA;
    options.syscfgPath = OBRIN_DEMO_SYSCFG;
    options.push = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Ends parsing at once, so options after --help are never read.
        if (arg == "--help" || arg == "-h") {
            demoHelp();
            return 0;
        }
        // Takes the next argument as this option's value and moves i past it. When the option is
        // the last argument, it prints usage and exits with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                demoUsage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port-base") {
            // atoi yields 0 for a non-number, which has the same effect as --port-base 0 (free
            // ports).
            options.portBase = std::atoi(value().c_str());
        } else if (arg == "--data") {
            options.dataDir = value();
        } else if (arg == "--syscfg") {
            options.syscfgPath = value();
        } else if (arg == "--push-after") {
            // atof accepts fractional seconds, e.g. 0.5.
            options.pushAfter = std::atof(value().c_str());
        } else if (arg == "--offer-update") {
            // When both --offer-update and --force-update are given, the later one wins.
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
    // The mutex is shared through the lambda's captured pointer, so lines logged from different
    // threads do not interleave. std::endl flushes each line, so a reader on a pipe sees it at
    // once.
    auto logMutex = std::make_shared<std::mutex>();
    options.log = [logMutex](const std::string& line) {
        std::lock_guard lock(*logMutex);
        std::cout << "[demo] " << line << std::endl;
    };
    // The loopback code's failure reports go through the same locked, prefixed logger.
    loopback::setFailureReporter(options.log);

    // The signals that end the program are taken by sigwait below, on this thread only.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    // Blocked before the server is made, so threads it starts inherit the mask. SIGINT and SIGTERM
    // then wait for sigwait below instead of ending the process with their default action.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::unique_ptr<demo::Server> server;
    try {
        // On a constructor exception, main prints its message and exits with 1, without printing
        // any endpoints.
        server = std::make_unique<demo::Server>(options);
    } catch (const std::exception& e) {
        std::cerr << "demo-enterprise: " << e.what() << "\n";
        return 1;
    }
    // The data must hold at least one enterprise, since front() is read.
    std::cout << "Demo enterprise " << server->data().enterprises.front().fullname << " ("
              << server->data().defaultEnterprise << ") is serving:\n";
    for (const auto& endpoint : server->endpoints())
        std::cout << "  " << endpoint.name << ": " << endpoint.host << ":" << endpoint.port << "\n";
    std::cout << "Accounts:\n";
    for (const auto& line : server->accountLines()) std::cout << "  " << line << "\n";
    // Flushed with endl; this is the last line printed before the program waits, so a reader can
    // stop at it.
    std::cout << "Stop it with Ctrl-C." << std::endl;

    int signal = 0;
    // Returns once SIGINT or SIGTERM arrives; which of the two arrived is not used.
    sigwait(&stop, &signal);
    std::cout << "demo-enterprise: stopping" << std::endl;
    // The server is destroyed here, before main returns 0, so the exit status is 0 only after
    // teardown has finished.
    server.reset();
    return 0;
}

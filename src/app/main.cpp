// The obrin program: the application's process entry.
//
//   obrin [--headless] [--script FILE] [--snapshots DIR]
//
// The home folder is $OBRIN_HOME (default ~/.obrin) with its own "Documents" and "tmp". With a
// display, and without --headless, the application runs in a desktop window until the window
// is closed. Otherwise it plays a host script (by default the bundle's demo tour) on the
// system clock, writes the script's snapshots under the snapshot folder (default: "snapshots" in
// the home folder) and exits with the script's result. Scripts may `perform "logout"`: the main
// frame goes back to a new login screen, as the more menu's logout row will.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Bundle.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "DesktopWindow.h"
#include "FileManager.h"
#include "HostScript.h"
#include "ObrinAppDelegate.h"
#include "RunLoop.h"
#include "UIApplication.h"

namespace {

struct ObrinOptions {
    bool headless = false;
    std::string script;
    std::string snapshots;
};

// Ends the process as the phone's system ends an application: the application hears that it
// terminates, and the process goes without unwinding its process-wide objects (the services,
// the monitors, the notification centre), whose order across libraries nobody fixes.
[[noreturn]] void obrinExit(int status) {
    UIApplication::sharedApplication()->terminate();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

int obrinUsage(const char* program) {
    std::fprintf(stderr, "usage: %s [--headless] [--script FILE] [--snapshots DIR]\n", program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    ObrinOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--script" && i + 1 < argc) {
            options.script = argv[++i];
        } else if (arg == "--snapshots" && i + 1 < argc) {
            options.snapshots = argv[++i];
        } else {
            return obrinUsage(argv[0]);
        }
    }
    const char* bundle = std::getenv("OBRIN_BUNDLE");
    if ((!bundle || !*bundle) && FileManager::isDirectory(OBRIN_BUILD_BUNDLE))
        setenv("OBRIN_BUNDLE", OBRIN_BUILD_BUNDLE, 1);
    const std::string home = FileManager::homeDirectory();
    FileManager::createDirectory(FileManager::documentsDirectory(), true);
    FileManager::createDirectory(FileManager::temporaryDirectory(), true);
    std::fprintf(stderr, "obrin: home %s, bundle %s\n", home.c_str(),
                 Bundle::main().bundlePath().c_str());

    HostScript::registerAction("logout", [] {
        auto frame = CMainFrameController::GetMainFrameController();
        if (!frame) return false;
        auto param = std::make_shared<CSwitchViewParam>();
        param->qdParam()->addKey(Value("isAutoLogin"), Value("NO"));
        frame->switchViewPrev(CLoginViewController::kViewId, param);
        return true;
    });

    auto delegate = std::make_shared<ObrinAppDelegate>();
    UIApplication::sharedApplication()->launch(delegate);

    if (!options.headless) {
        std::string why;
        if (auto window = DesktopWindow::open("Obrin", DesktopWindow::kDefaultScale, &why)) {
            window->run();
            window.reset();
            obrinExit(0);
        }
        std::fprintf(stderr, "obrin: no window (%s); running headless\n", why.c_str());
    }
    if (options.script.empty()) {
        auto tour = Bundle::main().pathForResource("demo/tour.hostscript", "");
        if (!tour) {
            std::fprintf(stderr, "obrin: no script given and the bundle has no demo tour\n");
            return 2;
        }
        options.script = *tour;
    }
    if (options.snapshots.empty()) options.snapshots = home + "/snapshots";
    FileManager::createDirectory(options.snapshots, true);
    std::fprintf(stderr, "obrin: playing %s, snapshots in %s\n", options.script.c_str(),
                 options.snapshots.c_str());
    const HostScriptResult result = HostScript::runFile(options.script, nullptr, options.snapshots);
    for (const auto& line : result.log) std::fprintf(stdout, "%s\n", line.c_str());
    if (!result.ok) {
        std::fprintf(stderr, "obrin: script failed at line %zu: %s\n", result.line,
                     result.message.c_str());
    }
    obrinExit(result.ok ? 0 : 1);
}

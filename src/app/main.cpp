// The obrin program: the application's process entry.
//
//   obrin [--headless] [--script FILE] [--snapshots DIR] [--help]
//
// The home folder is $OBRIN_HOME (default ~/.obrin) with its own "Documents" and "tmp". With a
// display, and without --headless, the application runs in a desktop window until the window
// is closed. Otherwise it plays a host script (by default the bundle's demo tour) on the
// system clock, writes the script's snapshots under the snapshot folder (default: "snapshots" in
// the home folder) and exits with the script's result. Scripts may `perform "logout"`: the main
// frame goes back to a new login screen, as the more menu's logout row will.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "Bundle.h"
#include "CBundleResource.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CViewBaseViewController.h"
#include "DesktopWindow.h"
#include "DisplayLoss.h"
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
    std::fprintf(stderr, "usage: %s [--headless] [--script FILE] [--snapshots DIR] [--help]\n",
                 program);
    return 2;
}

void obrinHelp(const char* program) {
    std::printf(
        "usage: %s [--headless] [--script FILE] [--snapshots DIR] [--help]\n"
        "\n"
        "The field-sales client. With a display it runs in a desktop window until the window is\n"
        "closed, Ctrl-C or SIGTERM; without one, or with --headless, it plays a host script\n"
        "and exits with its result.\n"
        "\n"
        "Options:\n"
        "  --headless        no window: play the script (default: the bundle's demo tour)\n"
        "  --script FILE     the host script to play headless\n"
        "  --snapshots DIR   where the script's snapshots go (default: $OBRIN_HOME/snapshots)\n"
        "  --help            print this and exit\n"
        "\n"
        "Environment:\n"
        "  OBRIN_HOME        the home folder, which must be writable (default ~/.obrin)\n"
        "  OBRIN_BUNDLE      the application bundle (default: the build's resources)\n"
        "  OBRIN_POSITION    the device's position, \"latitude,longitude\" (default: no fix)\n"
        "  OBRIN_MAIN_THREAD_WATCHDOG\n"
        "                    0: a Debug build does not stop when the main thread has waited\n"
        "                    60 s (default: it stops and names the wait)\n"
        "  DISPLAY           the X display of the window; unset or one that cannot be opened:\n"
        "                    headless (the display is named)\n"
        "\n"
        "Servers: the bundle's syscfg.plist names them on 127.0.0.1: gateway 17001, enterprise\n"
        "server 17002, file server 17004, balancers 17005 and 17006, HTTP 17080, push 5222.\n"
        "scripts/run.sh starts the demo enterprise on these ports and then this program.\n"
        "\n"
        "Demo login: 13800138001 / demo1234 (the salesperson of the demo enterprise).\n"
        "In the window: the mouse touches, typing goes to the edited field, Escape closes the\n"
        "keyboard, the wheel zooms the map.\n",
        program);
}

// Whether the folder is there (made when missing, with the folders above it) and a file can be
// made in it; *why names the failure with the system's own reason: a folder that may not be
// written says so, not that something is missing.
bool obrinCanWrite(const std::string& folder, std::string* why) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        *why = error.message();
        return false;
    }
    if (!std::filesystem::is_directory(folder, error)) {
        *why = error ? error.message() : std::strerror(ENOTDIR);
        return false;
    }
    const std::string probe = folder + "/.obrin-write-check";
    std::FILE* file = std::fopen(probe.c_str(), "w");
    if (!file) {
        *why = std::strerror(errno);
        return false;
    }
    const bool written = std::fputc('.', file) != EOF;
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written) {
        *why = std::strerror(written ? errno : writeError);
        std::remove(probe.c_str());
        return false;
    }
    std::remove(probe.c_str());
    return true;
}

// The signal that asked the window to close (SIGINT, SIGTERM, SIGHUP), or 0.
volatile std::sig_atomic_t g_stopSignal = 0;

void obrinStopHandler(int signal) {
    g_stopSignal = signal;
    DesktopWindow::interruptWait();
}

// Ctrl-C, SIGTERM and SIGHUP close the window as its close button does; the window host
// wakes and leaves its loop.
void obrinCatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = obrinStopHandler;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// Typing goes to the simulated keyboard; Escape resigns the first responder, which closes the
// keyboard.
DesktopWindow::KeyboardHandler obrinWindowKeyboard() {
    auto keyboard = DesktopWindow::simulatedKeyboard();
    auto keys = keyboard.key;
    keyboard.key = [keys](DesktopWindow::Key key) {
        if (key == DesktopWindow::Key::Escape) {
            CViewBaseViewController::closeKeyBoard();
            return;
        }
        if (keys) keys(key);
    };
    return keyboard;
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
        } else if (arg == "--help" || arg == "-h") {
            obrinHelp(argv[0]);
            return 0;
        } else if (arg == "--snapshots" && i + 1 < argc) {
            options.snapshots = argv[++i];
        } else {
            return obrinUsage(argv[0]);
        }
    }
    // A shell that starts the program in the background without job control (a script's
    // "obrin &") starts it with SIGINT ignored, and a headless run installs no handler of
    // its own: Ctrl-C, SIGINT to the process group, ends it as it ends any program.
    if (options.headless)
        for (int signal : {SIGINT, SIGTERM}) std::signal(signal, SIG_DFL);
    const char* bundle = std::getenv("OBRIN_BUNDLE");
    if ((!bundle || !*bundle) && FileManager::isDirectory(OBRIN_BUILD_BUNDLE))
        setenv("OBRIN_BUNDLE", OBRIN_BUILD_BUNDLE, 1);
    const std::string home = FileManager::homeDirectory();
    // Photos, recordings and whatever the libraries keep for a while go to the home's own
    // "tmp" (the person's only, and emptied by clearing the local data), never to a folder the
    // environment shares with other users. Set before any thread starts.
    setenv("TMPDIR", FileManager::homeTemporaryDirectory().c_str(), 1);
    // A home that cannot be written would let nothing be stored (not even the login): it is
    // named at start, and the program ends.
    for (const std::string& folder :
         {FileManager::documentsDirectory(), FileManager::temporaryDirectory()}) {
        std::string why;
        if (!obrinCanWrite(folder, &why)) {
            std::fprintf(stderr,
                         "obrin: the home folder %s cannot be written (%s: %s); set OBRIN_HOME "
                         "to a folder you can write\n",
                         home.c_str(), folder.c_str(), why.c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "obrin: home %s, bundle %s\n", home.c_str(),
                 Bundle::main().bundlePath().c_str());
    // A bundle without a file the client cannot do without (the source folder resources/
    // lacks the store templates the build makes) is named with the files at start: the first
    // login would fail on it with a cause that is not the real one.
    if (const auto missing = CBundleResource::missingRequiredFiles(); !missing.empty()) {
        std::string names;
        for (const auto& name : missing) names += (names.empty() ? "\"" : ", \"") + name + "\"";
        std::fprintf(stderr,
                     "obrin: the bundle %s lacks %s, which the client needs (the build makes "
                     "the store templates in its resources folder); set OBRIN_BUNDLE to a whole "
                     "bundle, or leave it unset for the build's\n",
                     Bundle::main().bundlePath().c_str(), names.c_str());
        return 1;
    }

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
        // The window is for an X display: without this, a display that cannot be opened
        // lets the window library fall back to an invisible driver, and the program would
        // wait for input that never comes.
        setenv("SDL_VIDEODRIVER", "x11", 0);
        obrinCatchStopSignals();
        // The display going away under the window ends the program as closing it does, with
        // its own status.
        DisplayLoss::setHandler([](const std::string& display) {
            std::fprintf(stderr, "obrin: the display \"%s\" went away; the program ends\n",
                         display.c_str());
            obrinExit(1);
        });
        if (auto window = DesktopWindow::open("Obrin", DesktopWindow::kDefaultScale, &why)) {
            window->setKeyboardHandler(obrinWindowKeyboard());
            std::fprintf(stderr,
                         "obrin: window open on %s; closing it or Ctrl-C ends the program\n",
                         std::getenv("DISPLAY"));
            while (!g_stopSignal && window->pump()) window->waitForWork();
            window.reset();
            if (g_stopSignal) {
                std::fprintf(stderr, "obrin: stopped by signal %d\n", int(g_stopSignal));
                obrinExit(128 + g_stopSignal);
            }
            obrinExit(0);
        }
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_DFL);
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            std::fprintf(stderr,
                         "obrin: no window: the display \"%s\" (DISPLAY) cannot be opened (%s); "
                         "running headless\n",
                         display, why.c_str());
        else
            std::fprintf(stderr, "obrin: no window: DISPLAY is not set; running headless\n");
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

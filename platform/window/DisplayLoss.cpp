#include "DisplayLoss.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

std::function<void(const std::string&)>& lostHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

// Called by the window system on the thread that found the connection broken; it may not
// return into the window system, whose display is gone.
[[noreturn]] int displayLost(Display* display) {
    const char* name = display ? XDisplayString(display) : nullptr;
    const std::string shown = name ? name : "";
    if (const auto& handler = lostHandler()) {
        handler(shown);
    } else {
        std::fprintf(stderr, "window: the display \"%s\" went away\n", shown.c_str());
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

void DisplayLoss::setHandler(std::function<void(const std::string& display)> handler) {
    lostHandler() = std::move(handler);
}

void DisplayLoss::watch() {
    XSetIOErrorHandler(displayLost);
}

#pragma once
// The end of the program when the display goes away under the window (its X server ended or
// the connection to it broke). The window system cannot go on after that: its default answer
// exits the process from inside the event loop, running the exit handlers and static
// destructors while the program's other threads still work, which crashes. Instead the
// program's own handler ends it, or else a message on stderr and status 1 without exit
// handlers.

#include <functional>
#include <string>

namespace DisplayLoss {

// The program's ending, given the display's name; it must not return (if it does, the
// process ends with status 1). Main thread, before the window is opened.
void setHandler(std::function<void(const std::string& display)> handler);

// Makes the window system report the loss of its display here. After the display is open.
void watch();

}  // namespace DisplayLoss

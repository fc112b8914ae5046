#pragma once
// Scripts of person-like steps that the headless host plays against the application: one
// step a line, `#` starts a comment. A target is a point of the window (`x y`) or a view
// found by `label "…"` (accessibility label), `text "…"` (a label's text, a button's
// title) or `tag N`; a view is touched at its centre.
//
//     tap <target>
//     longpress <target> [seconds]            (1 s by default)
//     drag <target> to <target> [steps N] [seconds S]
//     swipe <target> to <target>
//     type "text"                             (through the keyboard; "\n" is return)
//     clear                                   (backspace held until the editing field is empty)
//     paste "text"                            (the text pasted into the editing field)
//     wait <seconds>                          (the clock moves on, what is due happens)
//     wait for <view target> [timeout S]      (5 s by default)
//     snapshot "file.png"                     (the window, relative to the base folder)
//     background / foreground                 (the application leaves / comes back)
//     perform "name"                          (an action the program registered)
//
// The whole script is read first: a script with a mistake does nothing. Steps run in
// order until one fails; the result names the line and why.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class UIWindow;

struct HostScriptResult {
    bool ok = true;
    // 1-based; 0 when nothing failed.
    size_t line = 0;
    std::string message;
    // One line per step done, as "<line>: <what was done>".
    std::vector<std::string> log;
};

class HostScript {
public:
    // Runs the script against the window (none: the host's main window); snapshots go
    // under `baseDirectory` (empty: Snapshot::directory()).
    static HostScriptResult run(const std::string& script, UIWindow* window = nullptr,
                                const std::string& baseDirectory = {});
    // Reads the script from a file; snapshots go beside it unless a base is given.
    static HostScriptResult runFile(const std::string& path, UIWindow* window = nullptr,
                                    const std::string& baseDirectory = {});
    // Offers scripts an action by name, for what a program does that no control on screen
    // does yet. The action answers false when it could not act (the step then fails); an
    // empty action removes the name. Main thread.
    static void registerAction(const std::string& name, std::function<bool()> action);
};

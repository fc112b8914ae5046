#pragma once
// The small bar laid over the status bar that tells how uploads and downloads go. The main
// frame adds it after an online login and removes it at logout; until the bar is built these
// only remember whether it is shown.

class CNetworkStatusBar {
public:
    static void add();
    static void remove();
    // Whether add was called more recently than remove.
    static bool isAdded();
};

#include "CNetworkStatusBar.h"

#include <atomic>

namespace {
std::atomic<bool> networkStatusBarAdded{false};
}

void CNetworkStatusBar::add() {
    networkStatusBarAdded = true;
}

void CNetworkStatusBar::remove() {
    networkStatusBarAdded = false;
}

bool CNetworkStatusBar::isAdded() {
    return networkStatusBarAdded;
}

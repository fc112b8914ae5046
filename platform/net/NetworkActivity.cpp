/*
 * A process-wide atomic count backs the indicator. A hide decrements it by compare-and-swap, so
 * concurrent hides never take it below zero.
 */
#include "NetworkActivity.h"

#include <atomic>

namespace {
std::atomic<int> g_count{0};
}

void NetworkActivity::show() {
    g_count.fetch_add(1);
}

void NetworkActivity::hide() {
    int n = g_count.load();
    while (n > 0 && !g_count.compare_exchange_weak(n, n - 1)) {
    }
}

bool NetworkActivity::isVisible() {
    return g_count.load() > 0;
}

int NetworkActivity::count() {
    return g_count.load();
}

#include "UIWebView.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::vector<std::string> g_all;
}  // namespace

void UIWebView::loadRequest(const std::string& url) {
    m_current = url;
    m_loaded.push_back(url);
    std::lock_guard lock(g_mutex);
    g_all.push_back(url);
}

std::vector<std::string> UIWebView::allLoadedURLs() {
    std::lock_guard lock(g_mutex);
    return g_all;
}

void UIWebView::clearLoadedURLs() {
    std::lock_guard lock(g_mutex);
    g_all.clear();
}

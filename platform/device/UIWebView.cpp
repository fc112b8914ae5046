#include "UIWebView.h"

#include "RecordedList.h"

namespace {
RecordedList<std::string> g_all;
}  // namespace

void UIWebView::loadRequest(const std::string& url) {
    m_current = url;
    m_loaded.push_back(url);
    g_all.add(url);
}

std::vector<std::string> UIWebView::allLoadedURLs() {
    return g_all.items();
}

void UIWebView::clearLoadedURLs() {
    g_all.clear();
}

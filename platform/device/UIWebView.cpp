#include "UIWebView.h"

#include "RecordedList.h"

namespace {
RecordedList<std::string> g_allLoaded;
}  // namespace

void UIWebView::loadRequest(const std::string& url) {
    m_current = url;
    m_loaded.push_back(url);
    g_allLoaded.add(url);
}

std::vector<std::string> UIWebView::allLoadedURLs() {
    return g_allLoaded.items();
}

void UIWebView::clearLoadedURLs() {
    g_allLoaded.clear();
}

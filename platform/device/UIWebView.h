#pragma once
// A web view. Headless it renders nothing: it records the URLs it was asked to load so
// that tests (and a desktop host) can see what the application opened.

#include <string>
#include <vector>

#include "UIView.h"

class UIWebView : public UIView {
public:
    std::string className() const override { return "UIWebView"; }

    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }

    // The request is the URL (file:// or other); each load is recorded, the last is current.
    void loadRequest(const std::string& url);
    const std::string& currentURL() const { return m_current; }
    const std::vector<std::string>& loadedURLs() const { return m_loaded; }

    // Every URL loaded by any web view since the last clear (in order).
    static std::vector<std::string> allLoadedURLs();
    static void clearLoadedURLs();

private:
    bool m_scalesPageToFit = false;
    std::string m_current;
    std::vector<std::string> m_loaded;
};

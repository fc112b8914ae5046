#pragma once
// What the media control tests share: the form-control fixture with a context whose user
// folder is a temporary directory, the request channel pool, the real download manager and
// the loopback HTTP peer, and a few file helpers.

#include <filesystem>
#include <fstream>
#include <string>

#include "CContext.h"
#include "CDownloadManager.h"
#include "CFileView.h"
#include "CRequestChannelPoolShell.h"
#include "FileManager.h"
#include "FormControlsTestSupport.h"
#include "HttpPeer.h"
#include "TempDir.h"
#include "UIAlertView.h"

namespace mediactrl {

inline constexpr int32_t kMediaEnterprise = 10;

class MediaControlsTest : public formctrl::FormControlsTest {
protected:
    void SetUp() override {
        formctrl::FormControlsTest::SetUp();
        CContext::clearContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = documents.str() + "/1001";
            f.m_szUserdefaulteppath = documents.str() + "/1001/ent/10";
            f.m_nEnterprisenumber = kMediaEnterprise;
        });
        FileManager::createDirectory(downloadFolder(), true);
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
    }
    void TearDown() override {
        // The shared file viewer goes with the test that opened a file.
        CFileView::releaseFileView();
        peer.releaseStalls();
        if (auto manager = CDownloadManager::getDownloadManager()) manager->releaseDownloads();
        CDownloadManager::releaseDownloadManager();
        formctrl::FormControlsTest::TearDown();
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CContext::releaseContext();
    }

    void startDownloadManager() {
        CDownloadManager::initDownloadManager();
        ASSERT_TRUE(CDownloadManager::getDownloadManager());
    }
    std::string downloadFolder() const { return documents.str() + "/1001/ent/10/download"; }
    std::string url(const std::string& path) const { return peer.baseURL() + path; }
    static void writeFile(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Runs the main loop until the condition holds; virtual time moves on only while nothing
    // else can happen (animations, timers, the download manager's scans), never ahead of the
    // transfers of the real HTTP peer.
    static bool waitUntil(const std::function<bool()>& condition, double seconds = 30) {
        return RunLoop::main().runUntil(condition, seconds);
    }
    // The message of the alert on screen, "" without one.
    static std::string visibleAlertMessage() {
        const auto alerts = UIAlertView::visibleAlerts();
        return alerts.empty() ? "" : alerts.front()->message();
    }
    size_t requestsFor(const std::string& path) const {
        size_t count = 0;
        for (const auto& request : peer.requests())
            if (request.path == path) ++count;
        return count;
    }

    TempDir documents;
    HttpPeer peer;
};

}  // namespace mediactrl

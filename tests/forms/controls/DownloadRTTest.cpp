// The download row against the real download manager and the loopback HTTP peer: the icons of
// the file kinds, the ring for every download state, a file already downloaded, tapping to
// start, pause, restart (refused offline) and open, reports for other addresses, progress, an
// address that names no file; and the simple download control.

#include <gtest/gtest.h>

#include "CDownloadRT.h"
#include "CFileView.h"
#include "CSimpleDownloadRT.h"
#include "MediaTestSupport.h"
#include "Snapshot.h"

namespace {

using namespace mediactrl;

// Tests the download row against a running download manager and a loopback HTTP peer scripted per
// path, and also tests the simple download control. Each row comes from a one-control page whose
// value is the file's address. Its status, ring state and progress rate are polled with waitUntil,
// because downloads progress on the run loop. Reports for a row are also fed in directly through
// exchangeManager and refreshDownloadOperationItemPercent, to show which ones the row accepts and
// how progress becomes a rate.
std::string downloadPage(const std::string& url) {
    return "<f t=\"资料\" i=\"6F9619FF-8B86-D011-B42D-00C04FC96421\">"
           "<am i=\"file\" k=\"file\" c=\"产品目录\" vi=\"1\" v=\"" +
           url + "\"/></f>";
}

class DownloadRTTest : public MediaControlsTest {
protected:
    std::shared_ptr<CDownloadRT> showRow(const std::string& address) {
        // The page is kept in the fixture so it outlives this call and the row stays attached
        // while the test runs.
        page = show(downloadPage(address));
        auto row = ctrl<CDownloadRT>(*page, "file");
        EXPECT_TRUE(row);
        return row;
    }
    // Only the removal test resets this, to let the row be freed.
    std::shared_ptr<CRichText> page;
};

TEST_F(DownloadRTTest, IconsFollowTheFileKind) {
    // Upper-case "JPG" maps like a lower-case image extension. Unlisted extensions and names with
    // no extension get the unknown icon.
    const std::pair<const char*, const char*> cases[] = {
        {"a.png", "file_image"},   {"a.JPG", "file_image"},   {"a.doc", "file_word"},
        {"a.xls", "file_excel"},   {"a.ppt", "file_ppt"},     {"a.pdf", "file_pdf"},
        {"a.txt", "file_txt"},     {"a.mp3", "file_audio"},   {"a.mp4", "file_video"},
        {"a.zip", "file_unknown"}, {"noext", "file_unknown"},
    };
    for (const auto& [path, icon] : cases)
        EXPECT_EQ(CDownloadRT::iconNameWithFilePath(path), icon) << path;
}

TEST_F(DownloadRTTest, EveryDownloadStateHasItsRingState) {
    // Downloading maps to the stopped ring, as the values stand. Suspended and deleted have no
    // ring state and give -1.
    const std::pair<uint32_t, int32_t> cases[] = {
        {kDownloadItemDownloading, CProgressRingStateStopped},
        {kDownloadItemWaiting, CProgressRingStateWaiting},
        {kDownloadItemFinishReported, CProgressRingStateWaiting},
        {kDownloadItemStopped, CProgressRingStatePaused},
        {kDownloadItemFailed, CProgressRingStateError},
        {kDownloadItemFinished, CProgressRingStateDone},
        {kDownloadItemSuspended, -1},
        {kDownloadItemDeleted, -1},
    };
    for (const auto& [state, ring] : cases)
        EXPECT_EQ(CDownloadRT::ringStateForDownloadState(state), ring) << state;
}

TEST_F(DownloadRTTest, AFileAlreadyDownloadedShowsFinishedAndATapOpensIt) {
    startDownloadManager();
    // The file is written into the download folder before the row exists, so the row must find it
    // locally.
    writeFile(downloadFolder() + "/catalogue.zip", "zip bytes");
    auto row = showRow(url("/files/catalogue.zip"));
    // A file found locally reaches the finished status on its own, with a full ring.
    ASSERT_TRUE(waitUntil([&] { return row->m_nStatus() == kDownloadItemFinished; }));
    EXPECT_FLOAT_EQ(row->progressView()->processRate(), 1);
    EXPECT_EQ(row->progressView()->state(), CProgressRingStateDone);
    EXPECT_EQ(row->titleLabel()->text(), "产品目录");
    // The tap opens the file view on the local path. A zip is a type the viewer does not know, so
    // it shows its unknown-type alert.
    row->triggerTapGesture();
    EXPECT_EQ(CFileView::getFileView()->filePath(), downloadFolder() + "/catalogue.zip");
    EXPECT_EQ(visibleAlertMessage(), CFileView::kUnknownTypeMessage);
    // No request reached the peer, so finding the file locally involves no network access.
    EXPECT_EQ(requestsFor("/files/catalogue.zip"), 0u);
    UIAlertView::answerVisibleAlert(0, 0);
}

TEST_F(DownloadRTTest, TapsStartPauseAndRestartUnlessOfflineThenTheFileArrives) {
    startDownloadManager();
    // 40000 bytes keep the download long enough to be seen in progress.
    const std::string body(40000, 'x');
    // The shared flag makes only the first request stall after sending part of the body, which
    // keeps the row paused mid-download. Later requests honour the range header, so a restart
    // continues from the bytes already written.
    auto first = std::make_shared<std::atomic<bool>>(true);
    peer.script("GET", "/files/price.xls", [body, first](const HttpRequest&) {
        if (first->exchange(false))
            return HttpReply::ok(std::string_view(body)).honourRange().stallAfterBody(1000);
        return HttpReply::ok(std::string_view(body)).honourRange();
    });
    auto row = showRow(url("/files/price.xls"));
    // Before any tap, the row starts as stopped and already shows its file-kind icon.
    EXPECT_EQ(row->m_nStatus(), kDownloadItemStopped);
    ASSERT_TRUE(row->iconView()->image());

    row->triggerTapGesture();
    ASSERT_TRUE(waitUntil([&] { return row->m_nStatus() == kDownloadItemDownloading; }));
    EXPECT_EQ(row->progressView()->state(), CProgressRingStateStopped);
    // A rate strictly between 0 and 1 shows that progress is reported while bytes arrive.
    ASSERT_TRUE(waitUntil([&] { return row->progressView()->processRate() > 0; }));
    EXPECT_LT(row->progressView()->processRate(), 1);
    Snapshot::writeViewPNG(*window, Snapshot::directory() + "/download_row_downloading.png");

    // A second tap on a downloading row pauses it, and the ring shows paused.
    row->triggerTapGesture();
    ASSERT_TRUE(waitUntil([&] { return row->m_nStatus() == kDownloadItemStopped; }));
    EXPECT_EQ(row->progressView()->state(), CProgressRingStatePaused);

    // In offline mode a tap on a paused row only shows the offline alert.
    CContext::GetContext()->update([](CContextFields& f) { f.m_bIsoffline = true; });
    row->triggerTapGesture();
    EXPECT_EQ(visibleAlertMessage(), CDownloadRT::kOfflineMessage);
    UIAlertView::answerVisibleAlert(0, 0);
    // After time passes and the run loop turns, the status is still stopped, so no download
    // started behind the alert.
    Clock::advance(1);
    RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(row->m_nStatus(), kDownloadItemStopped);

    CContext::GetContext()->update([](CContextFields& f) { f.m_bIsoffline = false; });
    // Back online, the same tap resumes the download, which finishes with the whole body on disk.
    row->triggerTapGesture();
    ASSERT_TRUE(waitUntil([&] { return row->m_nStatus() == kDownloadItemFinished; }));
    EXPECT_EQ(row->progressView()->state(), CProgressRingStateDone);
    EXPECT_EQ(readFile(downloadFolder() + "/price.xls"), body);
    Snapshot::writeViewPNG(*window, Snapshot::directory() + "/download_row_finished.png");
}

TEST_F(DownloadRTTest, ReportsForOtherAddressesChangeNothingAndProgressIsWrittenOverTotal) {
    auto row = showRow(url("/files/a.pdf"));
    // A failed report for a different address. Neither the manager exchange nor the progress
    // refresh may touch this row.
    const auto other = CDownloadOperationItem::downloadOperationItemWithTitle(
        "b", "id", url("/files/b.pdf"), kDownloadItemFailed, 0, 100, 50);
    auto manager = CDownloadManager::create();
    row->exchangeManager(*manager, other);
    row->refreshDownloadOperationItemPercent(other);
    RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(row->m_nStatus(), kDownloadItemStopped);
    EXPECT_FLOAT_EQ(row->progressView()->processRate(), 0);

    struct Case {
        int64_t total, written;
        float rate;
    };
    // 50 of 200 gives 0.25. A total of 0 or -1 gives 0 instead of dividing. 2^39 of 2^40 gives
    // 0.5, so large 64-bit sizes divide correctly.
    for (const Case c : {Case{200, 50, 0.25f}, Case{0, 50, 0}, Case{-1, 5, 0},
                         Case{int64_t(1) << 40, int64_t(1) << 39, 0.5f}}) {
        row->refreshDownloadOperationItemPercent(
            CDownloadOperationItem::downloadOperationItemWithTitle(
                "a", "id", url("/files/a.pdf"), kDownloadItemDownloading, 0, c.total, c.written));
        RunLoop::main().runUntil([] { return false; }, 0.1);
        EXPECT_FLOAT_EQ(row->progressView()->processRate(), c.rate) << c.total;
    }
    // A failed report for the row's own address is accepted: the status becomes failed and the
    // ring shows error.
    row->exchangeManager(*manager,
                         CDownloadOperationItem::downloadOperationItemWithTitle(
                             "a", "id", url("/files/a.pdf"), kDownloadItemFailed, 0, 1, 0));
    ASSERT_TRUE(waitUntil([&] { return row->m_nStatus() == kDownloadItemFailed; }));
    EXPECT_EQ(row->progressView()->state(), CProgressRingStateError);
}

TEST_F(DownloadRTTest, AnAddressNamingNoFileShowsTheErrorAndNeverDownloads) {
    startDownloadManager();
    // Each path ends in a folder or a dot entry, so it names no file.
    for (const std::string path : {"/files/", "/files/..", "/files/."}) {
        auto att = std::make_shared<CDownloadRTAtt>();
        att->SetText(url(path), 0);
        auto row = CRichTextCtrl::create<CDownloadRT>(CGRectMake(0, 0, 320, 44), att,
                                                      std::weak_ptr<CRichTextCtrlDelegate>());
        // The row shows the error at creation, before any tap, and has no local path to store
        // into.
        EXPECT_EQ(row->progressView()->state(), CProgressRingStateError) << path;
        EXPECT_EQ(row->m_nStatus(), kDownloadItemFailed) << path;
        EXPECT_FALSE(row->localFilePath()) << path;
        // A tap on such a row sends nothing to the peer, even after time passes and the run loop
        // turns.
        row->triggerTapGesture();
        Clock::advance(1);
        RunLoop::main().runUntil([] { return false; }, 0.2);
        EXPECT_EQ(peer.requests().size(), 0u) << path;
    }
}

TEST_F(DownloadRTTest, ARowThatGoesAwayIgnoresLateReports) {
    auto row = showRow(url("/files/a.pdf"));
    std::weak_ptr<CDownloadRT> weak = row;
    auto manager = CDownloadManager::create();
    const auto item = CDownloadOperationItem::downloadOperationItemWithTitle(
        "a", "id", url("/files/a.pdf"), kDownloadItemFinished, 0, 1, 1);
    row->exchangeManager(*manager, item);
    // The request is cancelled and every strong reference is dropped. Turning the run loop
    // afterwards must leave nothing holding the row.
    row->CancelRequest();
    page->removeFromSuperview();
    page.reset();
    row.reset();
    RunLoop::main().runUntil([] { return false; }, 0.2);
    // The expired weak pointer shows that the manager exchange did not keep the row alive.
    EXPECT_TRUE(weak.expired());
}

// ---- The simple download control --------------------------------------------------------

class SimpleDownloadRTTest : public MediaControlsTest {
protected:
    std::shared_ptr<CSimpleDownloadRT> makeControl(std::optional<std::string> address) {
        auto att = std::make_shared<CSimpelDownloadRTAtt>();
        // Files are stored in the test's documents folder, where the tests write and read them.
        att->setM_szStorepath(documents.str());
        att->setM_szDlurl(std::move(address));
        return CRichTextCtrl::create<CSimpleDownloadRT>(CGRectMake(0, 0, 320, 40), att,
                                                        std::weak_ptr<CRichTextCtrlDelegate>());
    }
};

TEST_F(SimpleDownloadRTTest, AnExistingFileCallsTheFirstBlockAndQueuesNothing) {
    writeFile(documents.str() + "/have.png", "png");
    auto control = makeControl(url("/img/have.png"));
    // The full path joins the storage folder with the address's last path part.
    EXPECT_EQ(control->FileFullPath(), documents.str() + "/have.png");
    std::string found;
    int attachments = 0;
    // The first block receives the local path. The second block is the one that is called when a
    // download has to be queued.
    control->Load([&](const std::string& path) { found = path; },
                  [&] {
                      ++attachments;
                      return Value();
                  });
    EXPECT_EQ(found, documents.str() + "/have.png");
    EXPECT_EQ(attachments, 0);
    // A file already present queues nothing with the manager.
    EXPECT_FALSE(control->m_manager()->isContainDownloadURL(url("/img/have.png")));
}

TEST_F(SimpleDownloadRTTest, WithoutAnAddressNothingHappens) {
    // No address, an empty address, and an address ending in a folder all name no file.
    for (const std::optional<std::string>& address :
         {std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>(url("/img/"))}) {
        auto control = makeControl(address);
        bool called = false;
        control->Load([&](const std::string&) { called = true; },
                      [&] {
                          called = true;
                          return Value();
                      });
        EXPECT_FALSE(called);
        EXPECT_FALSE(control->FileFullPath());
    }
}

TEST_F(SimpleDownloadRTTest, ADownloadArrivesWithoutCallingEitherBlock) {
    peer.script("GET", "/img/new.png", HttpReply::ok(std::string_view("new picture")));
    auto control = makeControl(url("/img/new.png"));
    bool found = false;
    int attachments = 0;
    // A download is queued, so the second block runs once at Load. The file arriving later does
    // not call the first block.
    control->Load([&](const std::string&) { found = true; },
                  [&] {
                      ++attachments;
                      return Value("tag");
                  });
    EXPECT_EQ(attachments, 1);
    ASSERT_TRUE(waitUntil([&] { return readFile(documents.str() + "/new.png") == "new picture"; }));
    RunLoop::main().runUntil([] { return false; }, 0.1);
    EXPECT_FALSE(found);
    // Cancels the download so nothing is left running after the test.
    control->Cancel();
}

}  // namespace

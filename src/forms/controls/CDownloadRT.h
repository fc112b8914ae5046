#pragma once
// The download row of a form page: the file kind's icon, the file's title and a progress ring.
// A tap starts, pauses or restarts the file's download through the process-wide download
// manager, or opens the downloaded file in the file viewer; downloads are refused offline.
// Finished files lie in the enterprise's "download" folder and are found there again.
//
// The manager calls from its own threads; the row checks the address, then changes its ring
// and state on the main queue. A row whose address names no file ("", ".", "..") shows the
// error mark and never downloads, so nothing is written outside the download folder.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CDownloadOperationItem.h"
#include "CDownloadRTAtt.h"
#include "CProgressRingView.h"
#include "CRichTextUnitCtrl.h"
#include "UIImageView.h"
#include "UILabel.h"

class UIGestureRecognizer;

class CDownloadRT : public CRichTextUnitCtrl,
                    public CDownloadManagerDeletage,
                    public CDownloadOperationDelegate {
public:
    static constexpr CGFloat kRowHeight = 44;
    static constexpr CGFloat kRingSide = 26;
    static constexpr uint32_t kTitleColor = 0x494E56;
    static constexpr const char* kOfflineMessage = "离线登录下不能进行下载操作！";

    CDownloadRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate);
    std::string className() const override { return "CDownloadRT"; }
    void didCreate() override;

    // The bundle image of the file's kind: "file_image", "file_word", "file_excel",
    // "file_ppt", "file_pdf", "file_txt", "file_audio", "file_video" or "file_unknown".
    static std::string iconNameWithFilePath(const std::string& path);

    // The file's address (the value text).
    std::string url() const;
    // "<user path>/ent/<enterprise>/download/<last path component>"; none when the address
    // names no file.
    std::optional<std::string> localFilePath() const;

    // The row was tapped: pause (0, 1), start unless offline (2, 3), open (4).
    void triggerTapGesture();
    void startDownload();
    void pauseDownload();
    void cancelDownload();
    void CancelRequest() override;
    // Asks the manager for the stored state and progress of the address; a file already in
    // the download folder shows as finished.
    void resumeDownloadCtrlStatus();

    void exchangeManager(CDownloadManager& manager,
                         const std::shared_ptr<CDownloadOperationItem>& item) override;
    void refreshDownloadOperationItemPercent(
        const std::shared_ptr<CDownloadOperationItem>& item) override;

    // The download state (DownloadItemState); a new row is stopped.
    uint32_t m_nStatus() const { return m_status; }
    void setM_nStatus(uint32_t status) { m_status = status; }
    const std::shared_ptr<CProgressRingView>& progressView() const { return m_progressView; }
    const std::shared_ptr<UIImageView>& iconView() const { return m_iconView; }
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }

    // The ring state shown for a download state; -1 leaves the ring as it is.
    static int32_t ringStateForDownloadState(uint32_t state);

private:
    std::shared_ptr<CDownloadRT> sharedSelf();
    void showFinished();

    std::shared_ptr<CProgressRingView> m_progressView;
    std::shared_ptr<UIImageView> m_iconView;
    std::shared_ptr<UILabel> m_titleLabel;
    uint32_t m_status = kDownloadItemStopped;
};

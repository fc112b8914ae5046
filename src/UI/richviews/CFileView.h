#pragma once
// Opens a local file for viewing by the kind its name's extension gives: pictures in the
// image browser, documents and text in a document screen, audio and video in the movie
// player. A missing file or one of another kind gets an alert. One shared instance does it
// all; each file replaces the last one's path and presenting screen.

#include <memory>
#include <string>

#include "CImageBrowserView.h"
#include "MPMoviePlayerViewController.h"
#include "NotificationCenter.h"
#include "UIAlertView.h"
#include "UIViewController.h"

class CFileView : public Object, public CImageBrowserViewDelegate, public UIAlertViewDelegate {
public:
    // The kinds of file by extension.
    enum FileViewType : int {
        kFileViewUnknown = 0,
        kFileViewImage = 1,
        kFileViewDoc = 2,
        kFileViewXls = 3,
        kFileViewPpt = 4,
        kFileViewPdf = 5,
        kFileViewTxt = 6,
        kFileViewMp3 = 7,
        kFileViewMovie = 8,
    };

    static constexpr const char* kFileNotExistMessage = "文件不存在！";
    static constexpr const char* kUnknownTypeMessage = "未知文件类型！";
    static constexpr const char* kOkButtonTitle = "确定";
    static constexpr const char* kDocumentTitle = "文件查看";
    static constexpr const char* kBackButtonTitle = "返回";

    CFileView() = default;
    ~CFileView() override;

    std::string className() const override { return "CFileView"; }

    // The shared instance, made on first use; releasing it lets the next use make a new one.
    static std::shared_ptr<CFileView> getFileView();
    static void releaseFileView();
    // The kind from the lower-cased extension of the path's last component.
    static int fileViewTypeOfFilePath(const std::string& path);
    // Opens the file in the viewer of its kind, or says why it cannot.
    static void loadWithPath(const std::string& path);

    // An alert without title with the message and one button.
    void loadFailWithMessage(const std::string& message);
    void openImageFile(const std::string& path);
    void openWebFile(const std::string& path);
    void openMoviePlayerFile(const std::string& path);

    // --- The image browser's delegate: one page, the file's picture -----------------------
    unsigned numberOfImagesForImageBrowserView(CImageBrowserView& browser) override;
    std::shared_ptr<CImageBrowserViewCellInfo> imageBrowserViewCellInfoAtIndex(
        CImageBrowserView& browser, unsigned index) override;
    // Fades the browser out.
    void imageBrowserViewNeedGetBack(CImageBrowserView& browser) override;

    // The ends of a playback (closes its player once) and of the document screen.
    void moivePlayFinish(const Notification& notification);
    void ViewBaseViewControllerLeftNavBtnClicked(Object* sender);

    UIViewController* curRootViewController() const { return m_curRootViewController.lock().get(); }
    void setCurRootViewController(const std::shared_ptr<UIViewController>& controller) {
        m_curRootViewController = controller;
    }
    const std::shared_ptr<MPMoviePlayerViewController>& moivePlayer() const {
        return m_moivePlayer;
    }
    const std::string& filePath() const { return m_filePath; }
    void setFilePath(std::string path) { m_filePath = std::move(path); }

private:
    std::weak_ptr<UIViewController> m_curRootViewController;
    std::shared_ptr<MPMoviePlayerViewController> m_moivePlayer;
    std::string m_filePath;
};

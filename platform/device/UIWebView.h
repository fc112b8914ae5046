#pragma once
// A web view. Headless it records the URLs it was asked to load so that tests (and a desktop
// host) can see what the application opened, and shows what it can of a local file:
//
// - a file:// URL of plain text ("txt", "csv", "log") shows the file's text, read as UTF-8
//   or, when the bytes are not UTF-8, as GB18030, in a read-only page that wraps its lines
//   and scrolls; only the first kMaxTextBytes of a larger file are read, so that a huge
//   file does not stall the screen;
// - a file:// URL of a picture ("png", "jpg", "jpeg", "gif", "bmp") that UIImage can decode
//   shows the picture centred, shrunk to fit the view when scalesPageToFit is on, else at
//   its own size in a scrolling page;
// - a file:// URL of a PDF shows its pages (drawn by poppler) one under another at the
//   page's width, each drawn when it comes into sight; the page scrolls, zooms up to 4
//   times, and a double tap zooms in and out;
// - a file:// URL that cannot be shown (missing, unreadable, damaged, password-protected,
//   or of a kind this machine cannot show) shows a message that says so and why, never a
//   blank page;
// - a tel:// or telprompt:// URL shows the platform's call prompt: an alert titled with the
//   number, 取消 and 呼叫 (which opens the URL through UIApplication); the page stays as it
//   was;
// - other schemes show nothing.
//
// Each load replaces what the previous one showed. The page fills the view and follows its
// size.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "UIView.h"

class UIImage;
class UIScrollView;
class UIImageView;

class UIWebView : public UIView {
public:
    static constexpr size_t kMaxTextBytes = 1024 * 1024;

    explicit UIWebView(CGRect frame = CGRect{});
    ~UIWebView() override;

    std::string className() const override { return "UIWebView"; }

    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales);

    // The request is the URL (file:// or other); each load is recorded, the last is current.
    void loadRequest(const std::string& url);
    const std::string& currentURL() const { return m_current; }
    const std::vector<std::string>& loadedURLs() const { return m_loaded; }

    // The number the call prompt shows (empty when none shows), and the user's answer to
    // it: 呼叫 (true) opens the URL through UIApplication, 取消 does not; false when no
    // prompt shows.
    static std::string dialPromptNumber();
    static bool answerDialPrompt(bool call);

    // Every URL loaded by any web view since the last clear (in order).
    static std::vector<std::string> allLoadedURLs();
    static void clearLoadedURLs();

    // What the current page shows: its text (empty when it shows none) or its picture (null
    // when it shows none).
    const std::string& shownText() const { return m_shownText; }
    const std::shared_ptr<UIImage>& shownImage() const { return m_shownImage; }
    // The scrolling page showing the text or picture; null when nothing is shown.
    const std::shared_ptr<UIScrollView>& pageView() const { return m_page; }
    // The view drawing the picture inside the page; null when no picture is shown.
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    // Why the current file cannot be shown (empty when it shows, or is no local file).
    const std::string& shownMessage() const { return m_shownMessage; }
    // The pages of the PDF shown; 0 when none is.
    size_t shownPdfPageCount() const { return m_pdfPageCount; }

    void layoutSubviews() override;

private:
    void clearPage();
    void showText(std::string text);
    void showImage(std::shared_ptr<UIImage> image);
    void layoutImage();
    void showMessage(std::string message);
    void showDialPrompt(const std::string& url);

    bool m_scalesPageToFit = false;
    std::string m_current;
    std::vector<std::string> m_loaded;
    std::string m_shownText;
    std::shared_ptr<UIImage> m_shownImage;
    std::shared_ptr<UIScrollView> m_page;
    std::shared_ptr<UIImageView> m_imageView;
    std::string m_shownMessage;
    std::shared_ptr<UIView> m_messageView;
    size_t m_pdfPageCount = 0;
};

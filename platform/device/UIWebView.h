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
// - anything else (other kinds, other schemes, a missing or unreadable file) shows nothing.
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

    void layoutSubviews() override;

private:
    void clearPage();
    void showText(std::string text);
    void showImage(std::shared_ptr<UIImage> image);
    void layoutImage();

    bool m_scalesPageToFit = false;
    std::string m_current;
    std::vector<std::string> m_loaded;
    std::string m_shownText;
    std::shared_ptr<UIImage> m_shownImage;
    std::shared_ptr<UIScrollView> m_page;
    std::shared_ptr<UIImageView> m_imageView;
};

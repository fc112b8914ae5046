/*
 * Implements the image browser's delegate for tests: the browser asks it for the page count and
 * each page's info, served from the pages list. Every callback appends a line to log, which
 * heard() and count() read. On a back request it dismisses the browser into anchor using
 * fillStyle, unless closeOnBack is false. A tap on the button at deleteButton removes the page on
 * screen from the list and from the browser.
 */
#pragma once
// An owner of an image browser that gives it pages from a list, records every question and
// answer it hears, and closes the browser into an anchor when asked to.

#include <memory>
#include <string>
#include <vector>

#include "CImageBrowserView.h"

class BrowserOwner : public CImageBrowserViewDelegate {
public:
    // Only the move and button-click callbacks are declared as answered.
    BrowserOwner() {
        setResponds({CImageBrowserViewDelegateOp::DidMoveToImageAtIndex,
                     CImageBrowserViewDelegateOp::DidClickButtonItemAtIndex});
    }

    unsigned numberOfImagesForImageBrowserView(CImageBrowserView&) override {
        return static_cast<unsigned>(pages.size());
    }
    std::shared_ptr<CImageBrowserViewCellInfo> imageBrowserViewCellInfoAtIndex(
        CImageBrowserView&, unsigned index) override {
        log.push_back("info " + std::to_string(index));
        // An index past the list yields null instead of reading out of range.
        return index < pages.size() ? pages[index] : nullptr;
    }
    void imageBrowserViewNeedGetBack(CImageBrowserView& browser) override {
        log.push_back("back");
        // The completion logs "closed", so tests can tell that the dismissal finished.
        if (closeOnBack) {
            browser.dismissWithAnchorView(anchor, fillStyle, [this] { log.push_back("closed"); });
        }
    }
    void imageBrowserViewDidMoveToImageAtIndex(CImageBrowserView&, unsigned index) override {
        log.push_back("move " + std::to_string(index));
    }
    void imageBrowserViewDidClickButtonItemAtIndex(CImageBrowserView& browser,
                                                   unsigned index) override {
        log.push_back("click " + std::to_string(index));
        // The last button deletes the page on screen.
        if (deleteButton >= 0 && index == static_cast<unsigned>(deleteButton) && !pages.empty()) {
            const unsigned current = browser.curImageIndex();
            pages.erase(pages.begin() + current);
            browser.deleteImageAtIndex(current);
        }
    }

    void addPage(std::shared_ptr<UIImage> image, bool processing = false) {
        auto info = std::make_shared<CImageBrowserViewCellInfo>();
        info->setImage(std::move(image));
        info->setProcessing(processing);
        pages.push_back(info);
    }
    bool heard(const std::string& entry) const {
        for (const auto& e : log)
            if (e == entry) return true;
        return false;
    }
    int count(const std::string& entry) const {
        int n = 0;
        // Each matching entry adds one.
        for (const auto& e : log) n += e == entry;
        return n;
    }

    std::vector<std::shared_ptr<CImageBrowserViewCellInfo>> pages;
    std::vector<std::string> log;
    bool closeOnBack = true;
    UIView* anchor = nullptr;
    int fillStyle = 0;
    int deleteButton = -1;
};

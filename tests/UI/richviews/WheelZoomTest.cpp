// The mouse wheel turned with Ctrl over the zoomable pictures, as a person at the desktop
// window does it: over a form photo opened from its preview grid, over a picture opened in
// the file viewer and over a page of the preview screen's browser. The picture zooms a
// quarter a notch about the pointer, keeps what is under the pointer there, and stops at its
// own zoom limits.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "BrowserTestSupport.h"
#include "CFileView.h"
#include "CImageBrowserView.h"
#include "CImagePreview.h"
#include "CViewBrowserCell.h"
#include "Snapshot.h"

namespace {

// Gives a preview grid its images.
class WheelGridOwner : public CImagePreviewDelegate {
public:
    unsigned numberOfImagesForImagePreview(CImagePreview&) override {
        return static_cast<unsigned>(images.size());
    }
    std::shared_ptr<UIImage> imagePreviewImageAtIndex(CImagePreview&, unsigned index) override {
        return index < images.size() ? images[index] : nullptr;
    }
    std::vector<std::shared_ptr<UIImage>> images;
};

// The picture's zoom surface on the screen and the view it zooms.
struct ZoomSurface {
    UIScrollView* scroll = nullptr;
    UIView* zoomed = nullptr;
};

ZoomSurface surfaceOf(UIScrollView* scroll) {
    ZoomSurface surface{scroll, nullptr};
    if (!scroll) return surface;
    if (auto delegate = scroll->delegate().lock())
        surface.zoomed = delegate->viewForZoomingInScrollView(*scroll);
    return surface;
}

}  // namespace

class WheelZoomTest : public BrowserTest {
public:
    // A form photo's preview grid with one tall picture; a tap on its thumbnail opens it.
    ZoomSurface openFromPreviewGrid(CGFloat width = 640, CGFloat height = 960) {
        gridOwner->images.assign(1, picture(width, height));
        grid = std::make_shared<CImagePreview>(CGRectMake(0, 40, 320, 10));
        grid->setDelegate(gridOwner);
        root->view()->addSubview(grid);
        RunLoop::main().runPending();
        window->layoutIfNeeded();
        auto thumb = grid->cellAtIndex(0);
        if (!thumb || !HeadlessHost::tapView(*thumb)) return {};
        wait(0.6);
        auto browser = grid->imageBrowserView();
        auto page = browser ? browser->cellAtIndex(0) : nullptr;
        return surfaceOf(page ? page->scrollView().get() : nullptr);
    }
    // The file viewer opening a picture file.
    ZoomSurface openInFileViewer(CGFloat width = 640, CGFloat height = 960) {
        CFileView::loadWithPath(writePicture("门店陈列标准图.jpg", width, height));
        wait(0.6);
        auto browsers = HeadlessHost::findByClass<CImageBrowserView>(*window);
        auto page = browsers.empty() ? nullptr : browsers.front()->cellAtIndex(0);
        return surfaceOf(page ? page->scrollView().get() : nullptr);
    }
    // A page of the preview screen's browser over the whole screen.
    ZoomSurface openBrowserPage(CGFloat width = 640, CGFloat height = 960) {
        page = std::make_shared<CViewBrowserCell>();
        page->setFrame(CGRectMake(0, 0, 320, 480));
        page->setImageOriginalSize(CGSizeMake(width, height));
        page->imageView()->setImage(picture(width, height));
        root->view()->addSubview(page);
        page->resetViewsFrame();
        return surfaceOf(page->scrollView().get());
    }

protected:
    std::shared_ptr<WheelGridOwner> gridOwner = std::make_shared<WheelGridOwner>();
    std::shared_ptr<CImagePreview> grid;
    std::shared_ptr<CViewBrowserCell> page;
};

// Each picture fills the 320 × 480 page at zoom 1 (a 640 × 960 picture) and may zoom to 4.
TEST_F(WheelZoomTest, CtrlWheelZoomsTheImagePreviewAboutThePointerWithinItsLimits) {
    struct Case {
        const char* name;
        std::function<ZoomSurface(WheelZoomTest&)> open;
    };
    const Case cases[] = {
        {"form_photo", [](WheelZoomTest& t) { return t.openFromPreviewGrid(); }},
        {"file_viewer", [](WheelZoomTest& t) { return t.openInFileViewer(); }},
        {"preview_screen_page", [](WheelZoomTest& t) { return t.openBrowserPage(); }},
    };
    const CGPoint pointer = CGPointMake(100, 150);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZoomSurface surface = c.open(*this);
        ASSERT_TRUE(surface.scroll);
        ASSERT_TRUE(surface.zoomed);
        UIScrollView& scroll = *surface.scroll;
        ASSERT_DOUBLE_EQ(scroll.zoomScale(), 1);
        ASSERT_DOUBLE_EQ(scroll.maximumZoomScale(), 4);
        // The spot of the picture under the pointer, and where it shows after each turn.
        const CGPoint spot = surface.zoomed->convertPointFromView(pointer, nullptr);
        const auto shownAt = [&] { return surface.zoomed->convertPointToView(spot, nullptr); };

        // Three notches in, one at a time: a quarter each, the spot stays under the pointer.
        for (int notch = 1; notch <= 3; ++notch) {
            SCOPED_TRACE(notch);
            EXPECT_TRUE(HeadlessHost::zoomWheel(pointer, 1));
            wait(0.3);
            EXPECT_NEAR(scroll.zoomScale(), std::pow(1.25, notch), 1e-9);
            EXPECT_NEAR(shownAt().x, pointer.x, 0.5);
            EXPECT_NEAR(shownAt().y, pointer.y, 0.5);
        }
        Snapshot::save(*window, std::string("wheel_zoom_") + c.name);
        // A notch out comes back a quarter, about the same spot.
        EXPECT_TRUE(HeadlessHost::zoomWheel(pointer, -1));
        wait(0.3);
        EXPECT_NEAR(scroll.zoomScale(), std::pow(1.25, 2), 1e-9);
        EXPECT_NEAR(shownAt().x, pointer.x, 0.5);
        EXPECT_NEAR(shownAt().y, pointer.y, 0.5);

        // Far past the limits the zoom stops at them; a turn there is taken and does nothing.
        EXPECT_TRUE(HeadlessHost::zoomWheel(pointer, 20));
        wait(0.3);
        EXPECT_DOUBLE_EQ(scroll.zoomScale(), 4);
        const CGPoint atMaximum = scroll.contentOffset();
        EXPECT_TRUE(HeadlessHost::zoomWheel(pointer, 1));
        wait(0.3);
        EXPECT_DOUBLE_EQ(scroll.zoomScale(), 4);
        EXPECT_EQ(scroll.contentOffset(), atMaximum);
        EXPECT_TRUE(HeadlessHost::zoomWheel(pointer, -30));
        wait(0.3);
        EXPECT_DOUBLE_EQ(scroll.zoomScale(), scroll.minimumZoomScale());
        EXPECT_EQ(surface.zoomed->frame().size, CGSizeMake(320, 480));

        AnimationEngine::completeAll();
        for (const auto& sub : root->view()->subviews()) sub->removeFromSuperview();
        for (const auto& browser : HeadlessHost::findByClass<CImageBrowserView>(*window))
            browser->removeFromSuperview();
    }
}

// Where nothing zooms, the Ctrl turn is not taken: the window pinches with two fingers there.
TEST_F(WheelZoomTest, CtrlWheelOverNoZoomableImageIsNotTaken) {
    auto list = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    list->setContentSize(CGSizeMake(320, 2000));
    root->view()->addSubview(list);
    EXPECT_FALSE(HeadlessHost::zoomWheel(CGPointMake(100, 150), 1));
    EXPECT_DOUBLE_EQ(list->zoomScale(), 1);
    EXPECT_EQ(list->contentOffset(), CGPointZero);
    EXPECT_FALSE(HeadlessHost::zoomWheel(CGPointMake(100, 150), 0));
    EXPECT_FALSE(HeadlessHost::zoomWheel(CGPointMake(100, 150), std::nan("")));
}

// A wide picture (the demo's store front is 480 × 320) fits the 320 × 480 page across and
// shows a third of its height. Turned in with the pointer near the left edge or near the
// right, it zooms about the pointer across, where it now overfills the page, and stays
// centred upright, where it is still lower than the page; from there on the spot under the
// pointer stays under it. So the same notches at either edge show different parts of it.
TEST_F(WheelZoomTest, CtrlWheelKeepsTheSpotUnderThePointerWhereThePictureOverfillsThePage) {
    struct Case {
        const char* name;
        std::function<ZoomSurface(WheelZoomTest&)> open;
    };
    const Case cases[] = {
        {"form_photo", [](WheelZoomTest& t) { return t.openFromPreviewGrid(480, 320); }},
        {"file_viewer", [](WheelZoomTest& t) { return t.openInFileViewer(480, 320); }},
        {"preview_screen_page", [](WheelZoomTest& t) { return t.openBrowserPage(480, 320); }},
    };
    // Notches one after the other as a wheel turns them, and with the re-centring of each
    // over before the next.
    const double pauses[] = {0.02, 0.3};
    for (const auto& c : cases) {
        for (const double pause : pauses) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(pause);
            // Where the picture shows on the screen after five notches at each pointer.
            std::vector<CGRect> shown;
            for (const CGPoint pointer : {CGPointMake(20, 240), CGPointMake(300, 240)}) {
                SCOPED_TRACE(pointer.x);
                const ZoomSurface surface = c.open(*this);
                ASSERT_TRUE(surface.scroll);
                ASSERT_TRUE(surface.zoomed);
                UIScrollView& scroll = *surface.scroll;
                const CGPoint spot = surface.zoomed->convertPointFromView(pointer, nullptr);
                for (int notch = 1; notch <= 5; ++notch) {
                    SCOPED_TRACE(notch);
                    EXPECT_TRUE(HeadlessHost::zoomWheel(pointer, 1));
                    wait(pause);
                    EXPECT_NEAR(scroll.zoomScale(), std::pow(1.25, notch), 1e-9);
                    const CGRect picture =
                        surface.zoomed->convertRectToView(surface.zoomed->bounds(), nullptr);
                    // Across, wider than the page: the spot stays under the pointer.
                    ASSERT_GT(picture.size.width, 320);
                    EXPECT_NEAR(surface.zoomed->convertPointToView(spot, nullptr).x, pointer.x,
                                0.5);
                    // Upright, lower than the page (up to 2.25): centred.
                    if (picture.size.height < 480) {
                        EXPECT_NEAR(CGRectGetMidY(picture), 240, 0.5);
                    }
                }
                shown.push_back(
                    surface.zoomed->convertRectToView(surface.zoomed->bounds(), nullptr));
                Snapshot::save(*window, std::string("wheel_zoom_wide_") + c.name +
                                            (pointer.x < 160 ? "_left" : "_right"));
                AnimationEngine::completeAll();
                for (const auto& sub : root->view()->subviews()) sub->removeFromSuperview();
                for (const auto& browser : HeadlessHost::findByClass<CImageBrowserView>(*window))
                    browser->removeFromSuperview();
                wait(0.6);
            }
            ASSERT_EQ(shown.size(), 2u);
            // Zoomed about its left part, the picture lies further right than zoomed about
            // its right part.
            EXPECT_GT(shown[0].origin.x, shown[1].origin.x + 100);
        }
    }
}

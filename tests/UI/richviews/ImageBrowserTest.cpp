// The image browser on the headless screen: its toolbar, the tap rule, the fit and zoom of
// pages, page updates that keep the index on the image shown, and the opening out of and
// closing into a thumbnail (or the fades without one).

#include <gtest/gtest.h>

#include <cmath>

#include "BrowserOwner.h"
#include "BrowserTestSupport.h"
#include "CImageBrowserView.h"
#include "CPhotoBrowserLayout.h"

namespace {

// Titles repeat every five items, and each item gets a 16-point icon and an 18-point one.
std::vector<std::shared_ptr<CImageBrowserButtonItem>> browserToolbarItems(int n) {
    const char* titles[] = {"保存", "分享", "旋转", "编辑", "删除"};
    std::vector<std::shared_ptr<CImageBrowserButtonItem>> items;
    for (int i = 0; i < n; ++i)
        items.push_back(CImageBrowserButtonItem::itemWithTitle(
            titles[i % 5], BrowserTest::picture(16, 16), BrowserTest::picture(18, 18)));
    return items;
}

// True if the animation log holds an opacity animation on this exact view whose duration matches
// to within 1e-9; callers clear the log first so older entries cannot count.
bool browserOpacityAnimated(const UIView& view, double duration) {
    for (const auto& entry : AnimationEngine::log())
        if (entry.view == &view && entry.keyPath == "opacity" &&
            std::abs(entry.duration - duration) < 1e-9)
            return true;
    return false;
}

}  // namespace

class ImageBrowserTest : public BrowserTest {
protected:
    // Pages go to the owner before the browser exists, so the browser finds them through its
    // delegate; it only joins a view when it is shown.
    std::shared_ptr<CImageBrowserView> makeBrowser(int pages, CGSize size = CGSizeMake(320, 240)) {
        for (int i = 0; i < pages; ++i) owner->addPage(picture(size.width, size.height));
        auto browser = std::make_shared<CImageBrowserView>(window->bounds());
        browser->setDelegate(owner);
        return browser;
    }
    // A thumbnail of 80 × 80 at (20, 100) on the screen.
    std::shared_ptr<UIImageView> thumbnail() {
        auto thumb = std::make_shared<UIImageView>(CGRectMake(20, 100, 80, 80));
        thumb->setImage(owner->pages.empty() ? nullptr : owner->pages[0]->image());
        thumb->setContentMode(UIViewContentMode::ScaleAspectFill);
        thumb->setClipsToBounds(true);
        root->view()->addSubview(thumb);
        return thumb;
    }

    std::shared_ptr<BrowserOwner> owner = std::make_shared<BrowserOwner>();
};

TEST_F(ImageBrowserTest, FiveToolbarItemsSpreadAlongTheBottom) {
    auto browser = makeBrowser(1);
    browser->setButtonItems(browserToolbarItems(5));
    EXPECT_FALSE(browser->backBtn()->isHidden());
    ASSERT_EQ(browser->optionBtns().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        const auto& button = browser->optionBtns()[i];
        const CGFloat bw = button->frame().size.width;
        // Each button is centred in a 53-point slot, the slots starting at x 26; the tag is the
        // item's index, the number the owner hears in "click".
        EXPECT_DOUBLE_EQ(button->frame().origin.x, 26 + i * 53 + (53 - bw) / 2);
        // Before the browser is shown the buttons wait just below the 480-point bottom edge, which
        // buttonTop reports.
        EXPECT_DOUBLE_EQ(button->frame().origin.y, 480);
        EXPECT_EQ(button->tag(), static_cast<long>(i));
    }
    EXPECT_DOUBLE_EQ(browser->buttonTop(), 480);

    browser->showWithAnchorView(nullptr, owner->pages[0]->image(), 0, 0, nullptr);
    EXPECT_TRUE(browser->showBtns());
    wait(0.3);
    const auto& first = browser->optionBtns()[0];
    // Once shown, the buttons rise to 15 above the bottom and the back button sits 15 below the
    // top.
    EXPECT_DOUBLE_EQ(first->frame().origin.y, 480 - first->frame().size.height - 15);
    EXPECT_DOUBLE_EQ(browser->backBtn()->frame().origin.y, 15);

    // A tap on the page hides the toolbar, another shows it.
    HeadlessHost::tap(CGPointMake(160, 240));
    wait(0.3);
    EXPECT_FALSE(browser->showBtns());
    EXPECT_DOUBLE_EQ(first->frame().origin.y, 480);
    // Hidden, the buttons go back below the bottom and the back button moves up to −32, off the
    // top.
    EXPECT_DOUBLE_EQ(browser->backBtn()->frame().origin.y, -32);
    HeadlessHost::tap(CGPointMake(160, 240));
    wait(0.3);
    EXPECT_TRUE(browser->showBtns());

    // The fourth button has tag 3, so the owner hears "click 3".
    HeadlessHost::tapView(*browser->optionBtns()[3]);
    EXPECT_TRUE(owner->heard("click 3"));
    // Replacing the toolbar by none hides the back button.
    browser->setButtonItems({});
    EXPECT_TRUE(browser->backBtn()->isHidden());
    EXPECT_TRUE(browser->optionBtns().empty());
    EXPECT_DOUBLE_EQ(browser->buttonTop(), 0);
}

TEST_F(ImageBrowserTest, WithoutToolbarATapZoomsBackThenAsksToLeave) {
    auto browser = makeBrowser(1);
    owner->closeOnBack = false;
    browser->showWithAnchorView(nullptr, owner->pages[0]->image(), 0, 0, nullptr);
    wait(0.3);
    EXPECT_TRUE(browser->backBtn()->isHidden());
    auto cell = browser->cellAtIndex(0);
    ASSERT_TRUE(cell);
    // pinch zooms the page's scroll view and returns whether it could.
    ASSERT_TRUE(cell->scrollView()->pinch(2.5));
    wait(0.3);
    EXPECT_DOUBLE_EQ(cell->scrollView()->zoomScale(), 2.5);

    // While zoomed in, the tap only zooms back to 1; the request to leave reaches the owner once
    // that is done, within 0.5 s, and just once.
    HeadlessHost::tap(CGPointMake(160, 240));
    EXPECT_FALSE(owner->heard("back"));
    wait(0.5);
    EXPECT_DOUBLE_EQ(cell->scrollView()->zoomScale(), 1);
    EXPECT_EQ(owner->count("back"), 1);
}

TEST_F(ImageBrowserTest, APageNotOnScreenStillLetsTheUserLeave) {
    auto browser = makeBrowser(2);
    owner->closeOnBack = false;
    browser->setButtonItems(browserToolbarItems(2));
    browser->showWithAnchorView(nullptr, owner->pages[0]->image(), 0, 0, nullptr);
    wait(0.3);
    // The owner took every page away behind the browser's back.
    owner->pages.clear();
    browser->reloadImages();
    EXPECT_FALSE(browser->cellAtIndex(0));
    EXPECT_FALSE(browser->imageAtIndex(0));
    // With no page to show, the back button still sends the owner one "back".
    HeadlessHost::tapView(*browser->backBtn());
    EXPECT_EQ(owner->count("back"), 1);
}

// How pages of different sizes fit a 320 × 480 page and how far they zoom.
TEST_F(ImageBrowserTest, PagesFitAndZoomByTheirSize) {
    struct Case {
        const char* name;
        CGSize image;
        CGSize shown;
        double maximumZoom;
    };
    // The largest zoom is the greater of 4 and the factor that brings the image back to its full
    // size: 100 × 80 is not shrunk (4), 2560 wide shrinks by 8 to 320 (8), 640 × 960 by 2 (still
    // 4), and 2880 high by 6 to 480 (6).
    const Case cases[] = {
        {"smaller than the page", {100, 80}, {100, 80}, 4},
        {"eight times the page width", {2560, 320}, {320, 40}, 8},
        {"twice the page", {640, 960}, {320, 480}, 4},
        {"six times taller", {300, 2880}, {50, 480}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CImageBrowserViewCell cell(CGRectMake(0, 0, 320, 480));
        cell.setImage(picture(c.image.width, c.image.height));
        EXPECT_EQ(cell.imageView()->frame().size, c.shown);
        EXPECT_NEAR(cell.scrollView()->maximumZoomScale(), c.maximumZoom, 1e-9);
        const CGRect where = cell.frameOfImage();
        EXPECT_DOUBLE_EQ(CGRectGetMidX(where), 160);
        EXPECT_DOUBLE_EQ(CGRectGetMidY(where), 240);
        // A narrower image is centred with a negative offset of half the spare width, e.g. (320 −
        // 100) / 2 = 110 for the smallest.
        EXPECT_DOUBLE_EQ(cell.scrollView()->contentOffset().x, -(320 - c.shown.width) / 2);
        // Far past the limit, so the zoom stops at the largest scale.
        cell.scrollView()->pinch(100);
        EXPECT_NEAR(cell.scrollView()->zoomScale(), c.maximumZoom, 1e-9);
        // After the pinch the image is centred again.
        wait(0.3);
        const CGRect zoomed = cell.imageView()->frame();
        const UIEdgeInsets insets = cell.scrollView()->contentInset();
        // After zooming, each inset is half the gap on its axis while the image is smaller than
        // the 320 × 480 page, and 0 once it is bigger.
        EXPECT_DOUBLE_EQ(insets.left, zoomed.size.width < 320 ? (320 - zoomed.size.width) / 2 : 0);
        EXPECT_DOUBLE_EQ(insets.top, zoomed.size.height < 480 ? (480 - zoomed.size.height) / 2 : 0);
        cell.setImageZoomScale(1, false, nullptr);
        wait(0.3);
        EXPECT_DOUBLE_EQ(cell.scrollView()->zoomScale(), 1);
    }
    // No image: nothing to fit, and the zoom block runs at once.
    CImageBrowserViewCell empty(CGRectMake(0, 0, 320, 480));
    empty.setImage(nullptr);
    bool ran = false;
    empty.setImageZoomScale(1, true, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(ImageBrowserTest, AProcessingPageSpinsUntilItsImageComes) {
    // A page still being processed, with no image yet, goes first, so the first cell shows the
    // spinner.
    owner->addPage(nullptr, true);
    owner->addPage(picture(200, 200), true);
    auto browser = makeBrowser(0);
    browser->showWithAnchorView(nullptr, nullptr, 0, 0, nullptr);
    wait(0.3);
    auto cell = browser->cellAtIndex(0);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->progressView()->isAnimating());
    EXPECT_FALSE(cell->processView());
    owner->pages[0]->setImage(picture(120, 90));
    owner->pages[0]->setProcessing(false);
    // Once the owner's page has its image and is no longer processing, reloading that index brings
    // the image in and stops the spinner.
    browser->reloadImageAtIndex(0);
    cell = browser->cellAtIndex(0);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->image());
    EXPECT_FALSE(cell->progressView()->isAnimating());
}

TEST_F(ImageBrowserTest, SwipingPagesTellsTheOwnerWhereItRests) {
    auto browser = makeBrowser(3);
    browser->showWithAnchorView(nullptr, owner->pages[0]->image(), 1, 0, nullptr);
    wait(0.3);
    EXPECT_EQ(browser->curImageIndex(), 1u);
    // Starting at index 1 puts the offset one 320-point page in.
    EXPECT_DOUBLE_EQ(browser->imageBrowserView()->contentOffset().x, 320);
    EXPECT_TRUE(browser->imageAtIndex(1));
    HeadlessHost::swipe(CGPointMake(280, 240), CGPointMake(60, 240));
    // The pages decelerate onto the next page.
    wait(5);
    EXPECT_DOUBLE_EQ(browser->imageBrowserView()->contentOffset().x, 640);
    EXPECT_EQ(browser->curImageIndex(), 2u);
    EXPECT_TRUE(owner->heard("move 2"));
    // At rest only the page in view is laid out there.
    auto layout = std::dynamic_pointer_cast<CImageBrowserLayout>(
        browser->imageBrowserView()->collectionViewLayout());
    ASSERT_TRUE(layout);
    const auto visible = layout->visibleAttributes();
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0]->indexPath().item(), 2);
    // Three pages side by side, each the size of the 320 × 480 page.
    EXPECT_EQ(browser->imageBrowserView()->contentSize(), CGSizeMake(960, 480));
}

// Deleting a page keeps the index in its place; past the end it moves back one.
TEST_F(ImageBrowserTest, PageUpdatesKeepTheIndexInItsPlace) {
    struct Case {
        const char* name;
        int pages;
        unsigned current;
        unsigned deleted;
        unsigned expected;
        bool asksToClose;
        bool keepsImage;
    };
    // E.g. with four pages showing index 2, deleting page 0 keeps index 2, which now shows what
    // was page 3; with three, index 2 is past the end, so it drops to 1, which still shows the
    // same image.
    const Case cases[] = {
        {"the last of several", 3, 2, 2, 1, false, false},
        {"one before the current, which was the last", 3, 2, 0, 1, false, true},
        {"one before the current: the next page moves in", 4, 2, 0, 2, false, false},
        {"one after the current", 3, 0, 1, 0, false, true},
        {"the current in the middle", 3, 1, 1, 1, false, false},
        {"the only page", 1, 0, 0, 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owner = std::make_shared<BrowserOwner>();
        owner->closeOnBack = false;
        auto browser = makeBrowser(c.pages);
        browser->showWithAnchorView(nullptr, nullptr, c.current, 0, nullptr);
        wait(0.3);
        // Kept before the erase, so the keepsImage cases can compare with the image that was on
        // screen.
        auto shown = owner->pages[c.current];
        // The owner's list changes first, because the browser reads the new count from its
        // delegate.
        owner->pages.erase(owner->pages.begin() + c.deleted);
        browser->deleteImageAtIndex(c.deleted);
        EXPECT_EQ(owner->heard("back"), c.asksToClose);
        EXPECT_EQ(browser->curImageIndex(), c.expected);
        if (c.keepsImage) {
            EXPECT_EQ(browser->imageAtIndex(browser->curImageIndex()), shown->image());
        } else if (!c.asksToClose) {
            EXPECT_EQ(browser->imageAtIndex(browser->curImageIndex()),
                      owner->pages[c.expected]->image());
        }
        browser->removeFromSuperview();
    }
}

TEST_F(ImageBrowserTest, UpdatesThatDoNotFitTheCountReloadEverything) {
    auto browser = makeBrowser(2);
    browser->showWithAnchorView(nullptr, nullptr, 0, 0, nullptr);
    wait(0.3);
    // Insert that fits.
    owner->addPage(picture(50, 50));
    // The owner has 3 pages and the browser had 2, so a single insert matches the count.
    browser->insertImageAtIndex(2);
    EXPECT_EQ(browser->imageBrowserView()->numberOfItemsInSection(0), 3);
    // An insert told of two new pages, a delete of none, a reload past the end.
    owner->addPage(picture(50, 50));
    owner->addPage(picture(50, 50));
    // Two pages were added but one insert was announced; the counts disagree, so the browser
    // reloads everything and shows all 5.
    EXPECT_NO_THROW(browser->insertImageAtIndex(9));
    EXPECT_EQ(browser->imageBrowserView()->numberOfItemsInSection(0), 5);
    // The owner still has 5, so a delete does not match the count and the browser reloads to 5
    // instead of removing one.
    EXPECT_NO_THROW(browser->deleteImageAtIndex(1));
    EXPECT_EQ(browser->imageBrowserView()->numberOfItemsInSection(0), 5);
    EXPECT_NO_THROW(browser->reloadImageAtIndex(7));
    owner->pages.pop_back();
    // After the owner drops one page, even a plain reload sees the count differ and reloads
    // everything, down to 4.
    EXPECT_NO_THROW(browser->reloadImageAtIndex(0));
    EXPECT_EQ(browser->imageBrowserView()->numberOfItemsInSection(0), 4);
}

TEST_F(ImageBrowserTest, OpensOutOfTheThumbnailAndShrinksBackIntoIt) {
    auto browser = makeBrowser(1);
    auto thumb = thumbnail();
    owner->anchor = thumb.get();
    owner->fillStyle = 5;
    bool shown = false;
    AnimationEngine::clearLog();
    // The completion runs once the opening is over: not after 0.15 s, but by 0.35 s.
    browser->showWithAnchorView(thumb.get(), owner->pages[0]->image(), 0, 5, [&] { shown = true; });
    // Showing hides the status bar with a slide and adds the browser straight to the window.
    EXPECT_TRUE(UIApplication::sharedApplication()->isStatusBarHidden());
    EXPECT_EQ(UIApplication::sharedApplication()->lastStatusBarAnimation(),
              UIStatusBarAnimation::Slide);
    EXPECT_EQ(browser->superview(), window.get());
    EXPECT_TRUE(browserOpacityAnimated(*browser->showView()->bgView(), 0.3));
    wait(0.15);
    EXPECT_FALSE(shown);
    wait(0.2);
    EXPECT_TRUE(shown);
    const auto& mask = browser->showView()->maskView();
    EXPECT_EQ(mask->frame(), window->bounds());
    EXPECT_DOUBLE_EQ(browser->showView()->bgView()->alpha(), 1);

    // Close into the thumbnail: the image (320 × 240) fills the 80 × 80 thumbnail, so the
    // stage shrinks by a third around the thumbnail's centre.
    AnimationEngine::clearLog();
    browser->backButtonClicked();
    EXPECT_TRUE(owner->heard("back"));
    // The status bar comes back the moment closing starts, not when it ends.
    EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
    EXPECT_NEAR(mask->transform().a, 1.0 / 3, 1e-9);
    EXPECT_NEAR(mask->center().x, 60, 1e-9);
    EXPECT_NEAR(mask->center().y, 140, 1e-9);
    EXPECT_NEAR(mask->bounds().size.width, 240, 1e-9);
    EXPECT_TRUE(browserOpacityAnimated(*browser->showView()->bgView(), 0.3));
    EXPECT_DOUBLE_EQ(browser->showView()->bgView()->alpha(), 0);
    wait(0.35);
    // The owner hears "closed" and the browser leaves the window once the 0.3 s animation is over.
    EXPECT_TRUE(owner->heard("closed"));
    EXPECT_EQ(browser->superview(), nullptr);
}

TEST_F(ImageBrowserTest, AnAspectFitThumbnailScalesByTheFittedWidth) {
    auto image = picture(320, 240);
    CImageAnimatedShowView stage(CGRectMake(0, 0, 320, 480));
    // Fill style 2 scales by the fitted width: 80 out of the stage's 320 gives 0.25.
    stage.scaleViewToOrgFrame(CGRectMake(100, 100, 80, 80), image, 2);
    // Fitted into 80 × 80 the image is 80 wide, into the stage 320: a quarter.
    EXPECT_NEAR(stage.maskView()->transform().a, 0.25, 1e-9);
    // With style 9, or with no image below, there is no scale: the transform stays 1 and the mask
    // takes the thumbnail's frame itself.
    stage.scaleViewToOrgFrame(CGRectMake(100, 100, 80, 80), image, 9);
    EXPECT_NEAR(stage.maskView()->transform().a, 1, 1e-9);
    EXPECT_EQ(stage.maskView()->frame(), CGRectMake(100, 100, 80, 80));
    stage.scaleViewToOrgFrame(CGRectMake(100, 100, 80, 80), nullptr, 5);
    EXPECT_NEAR(stage.maskView()->transform().a, 1, 1e-9);
}

TEST_F(ImageBrowserTest, WithoutAnchorItFadesAndShowsAgainAtFullOpacity) {
    auto browser = makeBrowser(2);
    auto thumb = thumbnail();
    owner->fillStyle = 5;
    browser->setButtonItems(browserToolbarItems(3));
    // First an opening and closing through the thumbnail, then one without.
    owner->anchor = thumb.get();
    browser->showWithAnchorView(thumb.get(), owner->pages[0]->image(), 0, 5, nullptr);
    wait(0.35);
    browser->backButtonClicked();
    wait(0.35);
    ASSERT_TRUE(owner->heard("closed"));

    owner->log.clear();
    // Without an anchor, opening sets the mask to the whole window at once and keeps the stage
    // fully opaque.
    owner->anchor = nullptr;
    AnimationEngine::clearLog();
    browser->showWithAnchorView(nullptr, owner->pages[0]->image(), 1, 5, nullptr);
    EXPECT_EQ(browser->showView()->maskView()->frame(), window->bounds());
    EXPECT_DOUBLE_EQ(browser->showView()->alpha(), 1);
    wait(0.35);
    AnimationEngine::clearLog();
    browser->backButtonClicked();
    // Closing without an anchor fades the whole stage over 0.25 s instead of shrinking it.
    EXPECT_TRUE(browserOpacityAnimated(*browser->showView(), 0.25));
    wait(0.3);
    EXPECT_TRUE(owner->heard("closed"));
    EXPECT_EQ(browser->superview(), nullptr);

    browser->showWithAnchorView(nullptr, owner->pages[0]->image(), 0, 0, nullptr);
    // The fade-out left the stage at lower opacity; showing again puts it back to 1 and the
    // background reaches 1 after the opening.
    EXPECT_DOUBLE_EQ(browser->showView()->alpha(), 1);
    wait(0.35);
    EXPECT_DOUBLE_EQ(browser->showView()->bgView()->alpha(), 1);
}

TEST_F(ImageBrowserTest, NoDelegateNoImagesNoCrash) {
    auto browser = std::make_shared<CImageBrowserView>(window->bounds());
    // A null item, index 3 of no images and no delegate: each call below must simply do nothing.
    browser->setButtonItems({nullptr});
    browser->showWithAnchorView(nullptr, nullptr, 3, 2, nullptr);
    wait(0.3);
    HeadlessHost::tap(CGPointMake(160, 240));
    browser->backButtonClicked();
    browser->deleteImageAtIndex(0);
    browser->insertImageAtIndex(0);
    browser->reloadImageAtIndex(0);
    EXPECT_FALSE(browser->cellAtIndex(0));
    browser->dismissWithAnchorView(nullptr, 5, nullptr);
    wait(0.3);
    EXPECT_EQ(browser->superview(), nullptr);
    // Nowhere to show.
    browser->showWithSupperView(nullptr, nullptr, nullptr, 0, 0, nullptr);
    EXPECT_EQ(browser->superview(), nullptr);
    // The photo browser's layout pages like the image browser's.
    CPhotoBrowserLayout layout;
    EXPECT_EQ(layout.itemSize(), CGSizeMake(320, 480));
    EXPECT_EQ(layout.scrollDirection(), UICollectionViewScrollDirection::Horizontal);
    EXPECT_DOUBLE_EQ(layout.minimumLineSpacing(), 0);
}

TEST_F(ImageBrowserTest, WithoutKeyWindowTheThumbnailIsNoTargetAndItFades) {
    auto browser = makeBrowser(1);
    auto thumb = thumbnail();
    owner->anchor = thumb.get();
    owner->fillStyle = 5;
    browser->showWithSupperView(window.get(), thumb.get(), owner->pages[0]->image(), 0, 5, nullptr);
    wait(0.35);
    // The application loses its key window: there is no rectangle to shrink into.
    UIApplication::sharedApplication()->reset();
    // Without a key window the thumbnail's rectangle comes out as CGRectZero, so there is nothing
    // to shrink into.
    EXPECT_EQ(CImageAnimatedShowView::anchorRectInKeyWindow(thumb.get()), CGRectZero);
    AnimationEngine::clearLog();
    browser->backButtonClicked();
    EXPECT_TRUE(browserOpacityAnimated(*browser->showView(), 0.25));
    // Closing falls back to the 0.25 s fade and leaves the mask unscaled.
    EXPECT_NEAR(browser->showView()->maskView()->transform().a, 1, 1e-9);
    wait(0.3);
    EXPECT_TRUE(owner->heard("closed"));
    EXPECT_EQ(browser->superview(), nullptr);
}

// The photo strip on the headless screen: its side for a width, the geometry of the row,
// snapping at the end of a drag, the swipe hint's fade, updates that keep the images in view,
// the attached view riding at the end of the row, taps, and every kind of source.

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "CImagePreviewBrowser.h"
#include "UIImageExtend.h"

namespace {

// The owner of a strip: a list of sources, an optional attached view and a record of what
// the strip told it.
class StripOwner : public CImagePreviewBrowserDelegate {
public:
    // Registers the four optional operations this owner implements; the source count and the
    // source at an index are the two answers it always gives.
    StripOwner() {
        setResponds({CImagePreviewBrowserDelegateOp::ClickImageAt,
                     CImagePreviewBrowserDelegateOp::ScrollTo,
                     CImagePreviewBrowserDelegateOp::AttachedView,
                     CImagePreviewBrowserDelegateOp::AttachedViewClicked});
    }
    int numberOfImagesInimagePreviewBrowser(CImagePreviewBrowser&) override {
        return static_cast<int>(sources.size());
    }
    // Uses at(), so a strip asking for an index at or past the count throws std::out_of_range and
    // the test fails.
    Value imagePreviewBrowserSourceAtIndex(CImagePreviewBrowser&, int index) override {
        return sources.at(static_cast<size_t>(index));
    }
    void imagePreviewBrowserClickImageAt(CImagePreviewBrowser&, int index) override {
        log.push_back("click " + std::to_string(index));
    }
    void imagePreviewBrowserScrollTo(CImagePreviewBrowser&, int index) override {
        log.push_back("scroll " + std::to_string(index));
    }
    std::shared_ptr<UIView> imagePreviewBrowserAttachedView(CImagePreviewBrowser&) override {
        return attached;
    }
    void imagePreviewBrowserAttachedViewClicked(CImagePreviewBrowser&) override {
        log.push_back("attached");
    }
    // Returns "" on an empty log, which is what the tap case that should reach nothing compares
    // against.
    std::string last() const { return log.empty() ? "" : log.back(); }

    std::vector<Value> sources;
    std::shared_ptr<UIView> attached;
    std::vector<std::string> log;
};

// A null image gives an empty Data; otherwise the PNG bytes, so two images compare equal only when
// they encode to the same bytes.
Data stripPixels(const std::shared_ptr<UIImage>& image) {
    return image ? UIImagePNGRepresentation(*image) : Data();
}

}  // namespace

class ImagePreviewStripTest : public BrowserTest {
protected:
    std::shared_ptr<CImagePreviewBrowser> makeStrip(int images, CGFloat width = 320,
                                                    CGFloat height = 100) {
        // Appends to whatever the owner already holds, so callers that build several strips clear
        // the sources first.
        for (int i = 0; i < images; ++i) owner->sources.emplace_back(picture(160, 120));
        auto strip = std::make_shared<CImagePreviewBrowser>(CGRectMake(0, 100, width, height));
        strip->setDelegate(owner);
        root->view()->addSubview(strip);
        // Reloads only after the delegate is set and the strip is on screen, so the rows are read
        // from this owner's sources.
        strip->reloadImages();
        return strip;
    }
    // A finger drags the row to the offset and lifts without speed.
    static void dragTo(CImagePreviewBrowser& strip, CGFloat x) {
        // An ASSERT in a void helper returns from the helper only; the test goes on to the checks
        // after the call.
        ASSERT_TRUE(strip.scrollView()->beginDrag());
        strip.scrollView()->dragTo(CGPointMake(x, 0));
        strip.scrollView()->endDrag(CGPointMake(0, 0));
    }

    // One owner per test: every strip a test makes reads and reports through it.
    std::shared_ptr<StripOwner> owner = std::make_shared<StripOwner>();
};

// The expected sides fit (w − 20) / 3 below 400 and (w − 30) / 4 from 400, e.g. (320 − 20) / 3 =
// 100 and (400 − 30) / 4 = 92.5.
TEST_F(ImagePreviewStripTest, TheSideFillsTheWidthWithThreeOrFourImages) {
    const std::pair<CGFloat, CGFloat> cases[] = {
        {320, 100}, {400, 92.5}, {399, 379.0 / 3}, {768, 184.5}};
    for (const auto& [width, side] : cases)
        EXPECT_DOUBLE_EQ(CImagePreviewBrowser::heightForWidth(width), side) << width;
}

TEST_F(ImagePreviewStripTest, ImagesLieAtAPitchOfTheSidePlusTenAndDragsSnapToThem) {
    auto strip = makeStrip(5);
    ASSERT_EQ(strip->imageViews().size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const CGRect frame = strip->imageViews()[static_cast<size_t>(i)]->frame();
        EXPECT_DOUBLE_EQ(frame.origin.x, i * 110.0);
        EXPECT_DOUBLE_EQ(frame.size.width, 100);
        EXPECT_DOUBLE_EQ(frame.size.height, 103);
    }
    // Content width is the row width plus one pitch per image after the first, 320 + 4 × 110 =
    // 760, so the last image at 440 can rest at the left edge.
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, 320 + 4 * 110);
    // The hint sits just after the last image: 5 × 110 = 550.
    EXPECT_DOUBLE_EQ(strip->tipsView()->frame().origin.x, 550);
    EXPECT_EQ(strip->cellViewAtIndex(4), strip->imageViews()[4]);
    // An index past the last image gives no view.
    EXPECT_FALSE(strip->cellViewAtIndex(5));

    struct Case {
        CGFloat end;
        CGFloat rest;
        int first;
    };
    // Each case drags from 0: 175 and 71 lie 65 and 71 past a boundary and go forward; 170 and 60
    // lie 60 past and fall back; 330 is exactly image 3.
    const Case cases[] = {{175, 220, 2}, {170, 110, 1}, {330, 330, 3}, {60, 0, 0}, {71, 110, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        strip->scrollView()->setContentOffset(CGPointZero);
        dragTo(*strip, c.end);
        // The owner hears the target index as the drag ends, before the snap has moved the row.
        EXPECT_EQ(owner->last(), "scroll " + std::to_string(c.first));
        // While a snap animates, scrolling is off; a drag that ends on a boundary (330) needs no
        // snap, so this is skipped.
        if (c.rest != c.end) {
            EXPECT_FALSE(strip->scrollView()->isScrollEnabled());
        }
        wait(1);
        EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, c.rest);
        EXPECT_TRUE(strip->scrollView()->isScrollEnabled());
        EXPECT_EQ(strip->firstImageViewIndex(), c.first);
    }
    // A fling comes to rest, then snaps to an image within the row.
    strip->scrollView()->setContentOffset(CGPointZero);
    ASSERT_TRUE(strip->scrollView()->beginDrag());
    strip->scrollView()->dragTo(CGPointMake(40, 0));
    // A fling aimed at 437 comes to rest near the end, then snaps to 440 = 4 × 110, the last
    // image.
    strip->scrollView()->endDrag(CGPointMake(3, 0), CGPointMake(437, 0));
    wait(3);
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, 440);
    EXPECT_EQ(owner->last(), "scroll 4");

    // Moves by index without a drag: 1 × 110 = 110 once the animation ends.
    strip->moveToIndex(1);
    wait(1);
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, 110);
}

TEST_F(ImagePreviewStripTest, TheHintFadesInPastTheLastImages) {
    auto strip = makeStrip(5);
    // The hint's alpha is 0 up to 253, about 0.5 at 286.6, and 1 from 320 on; the 1e-3 tolerance
    // absorbs the fractional steps.
    const std::pair<CGFloat, double> cases[] = {{0, 0},       {253, 0}, {253.4, 0.0015},
                                                {286.6, 0.5}, {320, 1}, {330, 1}};
    for (const auto& [x, alpha] : cases) {
        strip->scrollView()->setContentOffset(CGPointMake(x, 0));
        EXPECT_NEAR(strip->tipsView()->alpha(), alpha, 1e-3) << x;
    }
    // With three images the fade starts at once.
    owner->sources.resize(3);
    strip->reloadImages();
    // With three images the row is 320 + 2 × 110 = 540 wide; at 100 the hint is fully shown, at 20
    // hidden.
    strip->scrollView()->setContentOffset(CGPointMake(100, 0));
    EXPECT_DOUBLE_EQ(strip->tipsView()->alpha(), 1);
    strip->scrollView()->setContentOffset(CGPointMake(20, 0));
    EXPECT_DOUBLE_EQ(strip->tipsView()->alpha(), 0);
    // None at all: the row is shorter than the strip.
    owner->sources.clear();
    strip->reloadImages();
    // With no images the width formula gives 320 − 110 = 210, and the hint sits at 0 × 110.
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, 210);
    EXPECT_DOUBLE_EQ(strip->tipsView()->frame().origin.x, 0);
}

TEST_F(ImagePreviewStripTest, UpdatesKeepTheImagesInView) {
    auto strip = makeStrip(6);
    // 330 puts image 3 at the left edge of the row.
    strip->scrollView()->setContentOffset(CGPointMake(330, 0));
    auto third = strip->imageViews()[3];
    // The owner's list changes before the strip is told, so the count it rereads matches the
    // update.
    owner->sources.erase(owner->sources.begin());
    strip->deleteImageAtIndex(0);
    // The offset drops by one pitch with the deleted image, so the former image 3, now 2 at 220,
    // stays at the left edge.
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, 220);
    EXPECT_EQ(strip->imageViews()[2], third);
    EXPECT_DOUBLE_EQ(third->frame().origin.x, 220);
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, 320 + 4 * 110);
    EXPECT_DOUBLE_EQ(strip->tipsView()->frame().origin.x, 550);

    // A delete after the images in view leaves the offset.
    owner->sources.pop_back();
    // Four images now give a 650-wide row whose largest offset is 330, so 220 still fits and
    // stays.
    strip->deleteImageAtIndex(4);
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, 220);

    // An insert pushes the later images right.
    owner->sources.insert(owner->sources.begin() + 1, Value(picture(40, 40)));
    // The new image takes 110 and every later image moves one pitch right, so the former image 3
    // ends at 330.
    strip->insertImageAtIndex(1);
    ASSERT_EQ(strip->imageViews().size(), 5u);
    EXPECT_DOUBLE_EQ(strip->imageViews()[1]->frame().origin.x, 110);
    EXPECT_EQ(strip->imageViews()[3], third);
    EXPECT_DOUBLE_EQ(third->frame().origin.x, 330);
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, 320 + 4 * 110);
    EXPECT_DOUBLE_EQ(strip->tipsView()->frame().origin.x, 550);
    // Out of range: nothing breaks.
    strip->deleteImageAtIndex(9);
    strip->reloadImageAtIndex(-1);
    EXPECT_EQ(strip->imageViews().size(), 5u);
}

// Deleting an image while the row rests at its end would leave empty slots in view: the row
// comes back to its new end, with the last images (and the attached view after them) in view.
TEST_F(ImagePreviewStripTest, ADeleteAtTheEndOfTheRowKeepsTheLastImagesInView) {
    struct Case {
        const char* name;
        int images;
        bool attached;
        CGFloat offset;
        int deleted;
        CGFloat rest;
        int first;
    };
    // rest is the largest offset the shrunken row allows, e.g. four images give 320 + 3 × 110 =
    // 650, so 440 comes back to 330; the last case already fits and stays.
    const Case cases[] = {
        {"last image in view", 5, false, 440, 4, 330, 3},
        {"image in view, middle", 5, false, 440, 2, 330, 3},
        {"row shorter than the strip", 2, false, 110, 1, 0, 0},
        {"with the attached view", 4, true, 330, 3, 220, 2},
        {"offset inside the new row", 5, false, 220, 4, 220, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // makeStrip appends, so each case starts from an empty list.
        owner->sources.clear();
        // Set before the strip is made, so its first reload finds the attached view.
        owner->attached =
            c.attached ? std::make_shared<UIView>(CGRectMake(0, 0, 100, 100)) : nullptr;
        auto strip = makeStrip(c.images);
        strip->scrollView()->setContentOffset(CGPointMake(c.offset, 0));
        owner->sources.erase(owner->sources.begin() + c.deleted);
        strip->deleteImageAtIndex(c.deleted);
        EXPECT_DOUBLE_EQ(strip->scrollView()->contentOffset().x, c.rest);
        EXPECT_EQ(strip->firstImageViewIndex(), c.first);
        const auto& views = strip->imageViews();
        ASSERT_EQ(views.size(), static_cast<size_t>(c.images - 1));
        // The last image is in view, whole.
        const CGFloat lastX = views.back()->frame().origin.x - c.rest;
        EXPECT_GE(lastX, 0);
        EXPECT_LE(lastX + 100, strip->scrollView()->frame().size.width);
        if (c.attached) {
            // The attached view sits in the strip's own coordinates, one pitch after the last
            // image as seen on screen.
            EXPECT_DOUBLE_EQ(owner->attached->frame().origin.x, lastX + 110);
        }
        // Takes each case's strip off the screen before the next one is added.
        strip->removeFromSuperview();
    }
}

TEST_F(ImagePreviewStripTest, TheAttachedViewRidesAfterTheLastImage) {
    owner->attached = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto strip = makeStrip(2, 400);
    EXPECT_EQ(strip->attachedView(), owner->attached);
    EXPECT_EQ(owner->attached->superview(), strip.get());
    // The row gives up one pitch for the attached view's slot: 400 − 110 = 290.
    EXPECT_DOUBLE_EQ(strip->scrollView()->frame().size.width, 290);
    // The whole strip's width and one pitch more, less the attached view's slot.
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, 400 + 110 - 110);
    EXPECT_DOUBLE_EQ(owner->attached->frame().origin.x, 220);
    EXPECT_DOUBLE_EQ(strip->tipsView()->alpha(), 0);

    // A reload keeps the row's width (the strip does not shrink it twice).
    strip->reloadImages();
    EXPECT_DOUBLE_EQ(strip->scrollView()->frame().size.width, 290);
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, 400);

    for (int i = 0; i < 6; ++i) owner->sources.emplace_back(picture(30, 30));
    strip->reloadImages();
    // With eight images the row's end lies past the strip, and the attached view stops at 300
    // instead of following it.
    EXPECT_DOUBLE_EQ(owner->attached->frame().origin.x, 300);
    strip->scrollView()->setContentOffset(CGPointMake(770, 0));
    // At 770 the last image (7 × 110) rests at the left edge, so the attached view follows it at
    // 110.
    EXPECT_DOUBLE_EQ(owner->attached->frame().origin.x, 110);
    // The hint stays hidden at the row's end while an attached view is shown.
    EXPECT_DOUBLE_EQ(strip->tipsView()->alpha(), 0);

    strip->deleteAttachedView();
    EXPECT_FALSE(owner->attached->superview());
    EXPECT_DOUBLE_EQ(strip->scrollView()->frame().size.width, 400);
    // Without the slot the row is 400 wide again: 400 + 7 × 110 = 1170.
    EXPECT_DOUBLE_EQ(strip->scrollView()->contentSize().width, 400 + 7 * 110);
}

// A strip as high as its width asks for shows two images (three from a width of 400) whole
// before a square attached view, which ends at the strip's right edge.
TEST_F(ImagePreviewStripTest, AStripSizedForItsWidthShowsItsImagesWholeBeforeTheAttachedView) {
    for (const CGFloat width : {300.0, 320.0, 375.0, 399.0, 414.0, 768.0}) {
        SCOPED_TRACE(width);
        const CGFloat side = CImagePreviewBrowser::heightForWidth(width);
        // Two images plus the square attached view fill three slots, and three fill four from 400,
        // matching the two formulas of the first test.
        const int shown = width >= 400 ? 3 : 2;
        owner->sources.clear();
        // The attached view is a square of the side the width asks for.
        owner->attached = std::make_shared<UIView>(CGRectMake(0, 0, side, side));
        auto strip = makeStrip(shown, width, side);
        const CGFloat row = strip->scrollView()->frame().size.width;
        const CGRect last = strip->imageViews().back()->frame();
        // E.g. 320: side 100, images at 0 and 110, the last ending at 210 inside a 220-wide row.
        EXPECT_LE(CGRectGetMaxX(last), row + 1e-9) << "the last image is whole in the row";
        EXPECT_NEAR(owner->attached->frame().origin.x, CGRectGetMaxX(last) + 10, 1e-9);
        // Continuing 320: the attached view starts at 220 and ends at 320; at 400, with side 92.5,
        // three images end at 297.5 and it runs from 307.5 to 400.
        EXPECT_NEAR(CGRectGetMaxX(owner->attached->frame()), width, 1e-9);
        strip->removeFromSuperview();
    }
}

TEST_F(ImagePreviewStripTest, TapsReportTheImageOrTheAttachedView) {
    owner->attached = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    auto strip = makeStrip(2, 400);
    struct Case {
        CGFloat x;
        const char* heard;
    };
    // Image 0 covers 0–100 and image 1 covers 110–210; the 105 and 215 cases fall in the 10-point
    // gap after an image and still report that image. The attached view spans 220–320, and 330
    // lies past it, so nothing is heard.
    const Case cases[] = {{50, "click 0"},   {105, "click 0"}, {112, "click 1"}, {250, "attached"},
                          {319, "attached"}, {215, "click 1"}, {330, ""}};
    for (const auto& c : cases) {
        // Cleared so that last() shows only what this tap produced.
        owner->log.clear();
        HeadlessHost::tap(CGPointMake(c.x, 150));
        EXPECT_EQ(owner->last(), c.heard) << c.x;
    }
    // With the row scrolled the offset counts.
    owner->attached.reset();
    // Pads to five sources; only the new entries get the 20×20 picture.
    owner->sources.resize(5, Value(picture(20, 20)));
    strip->reloadImages();
    strip->scrollView()->setContentOffset(CGPointMake(110, 0));
    owner->log.clear();
    // Row x is 5 + 110 = 115, inside image 1.
    HeadlessHost::tap(CGPointMake(5, 150));
    EXPECT_EQ(owner->last(), "click 1");
}

TEST_F(ImagePreviewStripTest, EverySourceGivesAnImageOrTheErrorPicture) {
    const std::string png = writePicture("a.png", 200, 100);
    const std::string jpeg = writePicture("b.jpg", 90, 160);
    const std::string corrupt = writeText("c.png", "not a picture");
    // A path in the test directory that is never written.
    const std::string missing = (dir / "none.png").string();
    // A strip with no images, used only to turn sources into images.
    auto strip = makeStrip(0);
    // The bytes of the error picture at 100 × 100, the reference for which sources fell back.
    const Data error = stripPixels(UIImageExtend::imageFromImage(
        UIImage::imageNamed("image_error.png"), CGSizeMake(100, 100), 5));
    struct Case {
        const char* name;
        Value source;
        bool fallback;
    };
    const Case cases[] = {
        {"png file", Value(png), false},
        {"jpeg file", Value(jpeg), false},
        {"bundle image", Value("imagepicker_addphoto"), false},
        {"image", Value(picture(30, 60)), false},
        {"corrupt file", Value(corrupt), true},
        {"missing file", Value(missing), true},
        {"unknown name", Value("no_such_image"), true},
        {"empty text", Value(""), true},
        {"number", Value(7), true},
        {"nothing", Value(), true},
        {"other object", Value(std::make_shared<CImagePreviewBrowser>(CGRectZero)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = strip->imageForSource(c.source);
        ASSERT_TRUE(image);
        EXPECT_DOUBLE_EQ(image->size().width, 100);
        EXPECT_DOUBLE_EQ(image->size().height, 100);
        // A source falls back exactly when its 100 × 100 image encodes to the same PNG bytes as
        // the error picture.
        EXPECT_EQ(stripPixels(image) == error, c.fallback);
        owner->sources.push_back(c.source);
    }
    strip->reloadImages();
    // Fallback sources still get a view, so the row holds one view for each case.
    EXPECT_EQ(strip->imageViews().size(), std::size(cases));
}

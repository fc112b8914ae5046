// The take-photo views and their info bar: the multiple view's add tile and countdown against
// its limit (and without one), the take area coming back after the last delete, the single
// view replacing its photo, and the info bar's address scrolling or right-aligned before the
// map button.

#include <gtest/gtest.h>

#include "CTakePhotoMultiView.h"
#include "CTakePhotoSingleView.h"
#include "FormControlsTestSupport.h"
#include "Snapshot.h"
#include "TempDir.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UIImage.h"

namespace {

using namespace formctrl;

// Records every delegate callback as a short string in call order, so a test can compare the whole
// sequence of callbacks at once.
class TakePhotoViewsWatch : public CTakePhotoViewDelegate {
public:
    void takePhotoView(CTakePhotoView&, int index) override {
        log.push_back("image " + std::to_string(index));
    }
    void takePhotoViewDidClickTakePhotoBtn(CTakePhotoView&) override { log.push_back("take"); }
    void takePhotoViewScrollTo(CTakePhotoView&, int index) override {
        log.push_back("scroll " + std::to_string(index));
    }
    void infoBarAddrBtnClicked() override { log.push_back("map"); }
    std::vector<std::string> log;
};

class TakePhotoViewsTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        // Each of the four colours fills one 80 by 60 image, written as p0.png to p3.png in the
        // temporary directory; a failed write stops the setup through ASSERT_TRUE.
        const uint32_t colours[] = {0x2E86C1, 0x27AE60, 0x8E44AD, 0xE67E22};
        for (int i = 0; i < 4; ++i) {
            UIGraphicsBeginImageContextWithOptions(CGSizeMake(80, 60), true, 1);
            UIColorExtend::colorWithHex(colours[i])->setFill();
            UIRectFill(CGRectMake(0, 0, 80, 60));
            auto image = UIGraphicsGetImageFromCurrentImageContext();
            UIGraphicsEndImageContext();
            paths.push_back(dir.str() + "/p" + std::to_string(i) + ".png");
            ASSERT_TRUE(image->writePNG(paths.back()));
        }
    }
    // As high as the take-photo control makes it for its width.
    std::shared_ptr<CTakePhotoMultiView> multi(int limit, std::vector<std::string> start = {}) {
        // The frame's height is the preview browser's height for a width of 300, plus 10 and 30,
        // so the strip is as high as the control lays it out for that width.
        auto view = std::make_shared<CTakePhotoMultiView>(
            CGRectMake(10, 20, 300, CImagePreviewBrowser::heightForWidth(300) + 10 + 30),
            std::move(start), limit, 3);
        view->attachStrip();
        // Every view in a test reports to the same watch, so its log collects the calls from all
        // of them.
        view->setM_delegate(watch);
        window->addSubview(view);
        return view;
    }
    // Returns "(none)" when the view has no limit label, so a view without a limit can still be
    // compared as a string.
    static std::string countdown(CTakePhotoMultiView& view) {
        return view.m_limitLabel() ? view.m_limitLabel()->text() : "(none)";
    }

    TempDir dir;
    std::vector<std::string> paths;
    std::shared_ptr<TakePhotoViewsWatch> watch = std::make_shared<TakePhotoViewsWatch>();
};

TEST_F(TakePhotoViewsTest, TheCountdownAndTheAddTileFollowTheLimit) {
    auto view = multi(3);
    EXPECT_FALSE(view->m_takeView()->isHidden());
    EXPECT_TRUE(view->m_previewView()->isHidden());
    EXPECT_EQ(view->m_tipsLable()->text(), "点击添加照片");
    view->addImageWithPath(paths[0]);
    view->addImageWithPath(paths[1]);
    // Half a second on the clock lets the view finish changing between its take area and its
    // preview before visibility is checked.
    settleClock(0.5);
    EXPECT_TRUE(view->m_takeView()->isHidden());
    EXPECT_EQ(view->m_previewBroswer()->attachedView(), view->m_addPhotoView());
    // With a limit of 3 and 2 photos the countdown asks for 3 - 2 = 1 more.
    EXPECT_EQ(countdown(*view), "还需1张");
    // Both photos are whole before the add tile.
    const auto strip = view->m_previewBroswer();
    // The 1e-9 allows for floating-point error when the second photo ends exactly at the strip's
    // right edge.
    EXPECT_LE(CGRectGetMaxX(strip->imageViews()[1]->frame()),
              strip->scrollView()->frame().size.width + 1e-9);
    EXPECT_GE(view->m_addPhotoView()->frame().origin.x,
              CGRectGetMaxX(strip->imageViews()[1]->frame()));
    Snapshot::writeViewPNG(*window, Snapshot::directory() + "/takephoto_multi_two.png");
    // A third photo reaches the limit of 3, so the add tile is detached.
    view->addImageWithPath(paths[2]);
    EXPECT_FALSE(view->m_previewBroswer()->attachedView()) << "no add tile at the limit";
    view->addImageWithPath("");
    EXPECT_EQ(view->m_arImagePaths().size(), 3u) << "empty paths are ignored";
    // Deleting index 1 leaves 2 photos, which brings the add tile back and the count to 1 again.
    view->delImageAtIndex(1);
    EXPECT_TRUE(view->m_previewBroswer()->attachedView());
    EXPECT_EQ(countdown(*view), "还需1张");
    // Index 7 is past the end, so nothing is removed and the list stays paths[0], paths[2].
    view->delImageAtIndex(7);
    EXPECT_EQ(view->m_arImagePaths(), (std::vector<std::string>{paths[0], paths[2]}));
    // Deleting the last photo brings the large take area back.
    view->delImageAtIndex(0);
    view->delImageAtIndex(0);
    settleClock(0.5);
    EXPECT_FALSE(view->m_takeView()->isHidden());
    EXPECT_EQ(view->m_takeView()->frame(), view->bounds());
    EXPECT_TRUE(view->m_previewView()->isHidden());
    EXPECT_EQ(countdown(*view), "还需3张");
}

// A limit of 0 means no limit: after 4 photos the add tile is still attached and no countdown
// label exists.
TEST_F(TakePhotoViewsTest, WithoutALimitTheTileStaysWithoutCountdown) {
    auto view = multi(0, {paths[0]});
    // At least one of the take area and the preview must be visible once a start photo is given.
    EXPECT_FALSE(view->m_takeView()->isHidden() && view->m_previewView()->isHidden());
    for (int i = 1; i < 4; ++i) view->addImageWithPath(paths[static_cast<size_t>(i)]);
    EXPECT_TRUE(view->m_previewBroswer()->attachedView());
    EXPECT_FALSE(view->m_limitLabel());
    EXPECT_EQ(view->m_previewBroswer()->numberOfImageViews(), 4);
}

// The single view's limit is 1, so a second added photo replaces the first instead of joining it.
TEST_F(TakePhotoViewsTest, ASingleViewReplacesItsPhoto) {
    auto view = std::make_shared<CTakePhotoSingleView>(CGRectMake(10, 20, 300, 150),
                                                       std::vector<std::string>{}, 1, 1);
    view->setM_delegate(watch);
    window->addSubview(view);
    EXPECT_EQ(view->m_tipsLable()->text(), "点击拍照");
    view->addImageWithPath(paths[0]);
    view->addImageWithPath(paths[1]);
    EXPECT_EQ(view->m_arImagePaths(), (std::vector<std::string>{paths[1]}));
    settleClock(0.5);
    EXPECT_TRUE(view->m_takeView()->isHidden());
    // A tap on the preview reports index 0 and is logged before the take button's "take".
    view->previewImageBtnClick();
    view->takePhotoButtonClecked();
    EXPECT_EQ(watch->log, (std::vector<std::string>{"image 0", "take"}));
    view->delImageAtIndex(0);
    settleClock(0.5);
    EXPECT_TRUE(view->m_arImagePaths().empty());
    EXPECT_TRUE(view->m_previewView()->isHidden());
    // After the only photo is deleted, the preview is hidden and its image is cleared.
    EXPECT_FALSE(view->m_previewImage()->image());
}

TEST_F(TakePhotoViewsTest, TheInfoBarScrollsLongAddressesAndAlignsShortOnes) {
    auto bar = std::make_shared<CTakePhotoRTInfoBar>(CGRectMake(0, 100, 320, 30));
    bar->setM_delegate(watch);
    window->addSubview(bar);
    bar->setInfo("1/2 35.2kb");
    bar->setAddr("福田区", CTakePhotoRTInfoBar::kLocated);
    const auto& scroll = bar->m_addrScrollView();
    EXPECT_FALSE(bar->m_addrButton()->isHidden());
    EXPECT_FALSE(bar->m_activity()->isAnimating());
    // The short address is right-aligned: its label ends within 1e-6 of the scroll view's width.
    EXPECT_NEAR(CGRectGetMaxX(bar->m_addrLabel()->frame()), scroll->frame().size.width, 1e-6)
        << "a short address ends at the right edge, before the map button";
    EXPECT_LE(CGRectGetMaxX(scroll->frame()), bar->m_addrButton()->frame().origin.x);
    Snapshot::writeViewPNG(*window, Snapshot::directory() + "/takephoto_infobar_short.png");
    bar->addrBtnClicked();
    EXPECT_EQ(watch->log, (std::vector<std::string>{"map"}));

    const std::string longAddress = "广东省深圳市福田区深南大道车公庙地铁站东北角泰然九路十号";
    // While the location is still being found, the map button hides and the spinner runs, and the
    // long address starts at x 0 and overflows its scroll view.
    bar->setAddr(longAddress, CTakePhotoRTInfoBar::kLocating);
    EXPECT_TRUE(bar->m_addrButton()->isHidden());
    EXPECT_TRUE(bar->m_activity()->isAnimating());
    EXPECT_EQ(bar->m_addrLabel()->frame().origin.x, 0);
    EXPECT_GT(scroll->contentSize().width, scroll->frame().size.width) << "a long address scrolls";
    bar->setAddr("定位失败，请重新拍照获取定位！", CTakePhotoRTInfoBar::kFailed);
    EXPECT_TRUE(bar->m_addrButton()->isHidden());
    EXPECT_FALSE(bar->m_activity()->isAnimating());
    // After a failure, the scroll view reaches 315 on the 320-wide bar because no room is kept for
    // the hidden button.
    EXPECT_NEAR(CGRectGetMaxX(scroll->frame()), 315, 1e-6) << "no room kept for the button";
}

}  // namespace

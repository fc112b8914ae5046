// The preview grid on the headless screen: its columns and sizes, the add-photo cell and the
// limit, the single image shown alone, the long-press edit mode with its growing delete
// marks, the owner's answers to deleting, updates that do not fit the owner's count, and the
// browser opened out of a thumbnail.

#include <gtest/gtest.h>

#include <cmath>

#include "BrowserTestSupport.h"
#include "CImagePreview.h"

namespace {

// The owner of a grid: keeps the images, records what it hears and answers deletes.
class PreviewGridOwner : public CImagePreviewDelegate {
public:
    PreviewGridOwner() {
        setResponds({CImagePreviewDelegateOp::DidClickTakeImageView,
                     CImagePreviewDelegateOp::SizeChange,
                     CImagePreviewDelegateOp::WillShowImageAtIndex,
                     CImagePreviewDelegateOp::DidShowImageAtIndex,
                     CImagePreviewDelegateOp::WillDeleteImageAtIndex,
                     CImagePreviewDelegateOp::DidDeleteImageAtIndex});
    }
    unsigned numberOfImagesForImagePreview(CImagePreview&) override {
        return static_cast<unsigned>(images.size());
    }
    std::shared_ptr<UIImage> imagePreviewImageAtIndex(CImagePreview&, unsigned index) override {
        return index < images.size() ? images[index] : nullptr;
    }
    void didClickTakeImageViewOfImagePreview(CImagePreview& preview) override {
        log.push_back("take");
        if (addOnTake) {
            images.push_back(BrowserTest::picture(120, 90));
            preview.insertImageAtIndex(static_cast<unsigned>(images.size() - 1));
        }
    }
    void imagePreviewSizeChange(CImagePreview& preview) override {
        log.push_back("size " + std::to_string(static_cast<int>(preview.frame().size.height)));
    }
    bool imagePreviewWillShowImageAtIndex(CImagePreview&, unsigned index) override {
        log.push_back("will show " + std::to_string(index));
        return allowShow;
    }
    void imagePreviewDidShowImageAtIndex(CImagePreview&, unsigned index) override {
        log.push_back("did show " + std::to_string(index));
    }
    bool imagePreviewWillDeleteImageAtIndex(CImagePreview&, unsigned index) override {
        log.push_back("will delete " + std::to_string(index));
        if (!allowDelete) return false;
        if (clearOnDelete) images.clear();
        if (removeOnDelete && index < images.size()) images.erase(images.begin() + index);
        return true;
    }
    void imagePreviewDidDeleteImageAtIndex(CImagePreview&, unsigned index) override {
        log.push_back("did delete " + std::to_string(index));
    }
    bool heard(const std::string& entry) const {
        for (const auto& e : log)
            if (e == entry) return true;
        return false;
    }

    std::vector<std::shared_ptr<UIImage>> images;
    std::vector<std::string> log;
    bool allowShow = true;
    bool allowDelete = true;
    bool removeOnDelete = true;
    bool clearOnDelete = false;
    bool addOnTake = true;
};

// Whether the view's scale was animated from one value to the other over 0.25 s.
bool previewMarkAnimated(const UIView& view, double from, double to) {
    for (const auto& entry : AnimationEngine::log()) {
        if (entry.view != &view || entry.keyPath.find("transform") == std::string::npos ||
            std::abs(entry.duration - 0.25) > 1e-9)
            continue;
        const auto* a = std::get_if<CGAffineTransform>(&entry.from);
        const auto* b = std::get_if<CGAffineTransform>(&entry.to);
        if (a && b && std::abs(a->a - from) < 1e-9 && std::abs(b->a - to) < 1e-9) return true;
    }
    return false;
}

}  // namespace

class ImagePreviewTest : public BrowserTest {
protected:
    std::shared_ptr<CImagePreview> makeGrid(CGFloat width, int images, unsigned limit = 20) {
        for (int i = 0; i < images; ++i) owner->images.push_back(picture(200, 150));
        auto grid = std::make_shared<CImagePreview>(CGRectMake(0, 40, width, 10));
        grid->setLimitImageNum(limit);
        grid->setDelegate(owner);
        root->view()->addSubview(grid);
        settle();
        return grid;
    }
    static void settle() {
        RunLoop::main().runPending();
        if (auto* key = UIApplication::sharedApplication()->keyWindow()) key->layoutIfNeeded();
        RunLoop::main().runPending();
    }
    static int items(CImagePreview& grid) {
        return grid.collectionView()->numberOfItemsInSection(0);
    }

    std::shared_ptr<PreviewGridOwner> owner = std::make_shared<PreviewGridOwner>();
};

TEST_F(ImagePreviewTest, ColumnsAndSizesFollowTheWidth) {
    struct Case {
        CGFloat width;
        CGFloat side;
        CGFloat largest;
        int columns;
    };
    const Case cases[] = {{320, 103, 160, 3},
                          {290, 93, 145, 3},
                          {768, 105, 384, 7},
                          {300, 96, 150, 3},
                          {400, 96, 200, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        auto grid = std::make_shared<CImagePreview>(CGRectMake(0, 0, c.width, 100));
        EXPECT_DOUBLE_EQ(grid->minImageSize().width, c.side);
        EXPECT_DOUBLE_EQ(grid->minImageSize().height, c.side);
        EXPECT_DOUBLE_EQ(grid->maxImageSize().width, c.largest);
        EXPECT_EQ(grid->limitImageNum(), 20u);
        EXPECT_TRUE(grid->growingAutomatic());
        EXPECT_TRUE(grid->editable());
        EXPECT_TRUE(grid->takeImageEnable());
        EXPECT_FALSE(grid->isEditing());
        ASSERT_TRUE(grid->longPressGesture());
        // The first row holds exactly the columns: the next item starts a new row.
        owner->images.assign(static_cast<size_t>(c.columns) + 1, picture(50, 50));
        grid->setDelegate(owner);
        root->view()->addSubview(grid);
        settle();
        auto last = grid->collectionView()->layoutAttributesForItemAtIndexPath(
            NSIndexPath(0, c.columns - 1));
        auto next =
            grid->collectionView()->layoutAttributesForItemAtIndexPath(NSIndexPath(0, c.columns));
        ASSERT_TRUE(last && next);
        EXPECT_DOUBLE_EQ(last->frame().origin.y, 0);
        EXPECT_DOUBLE_EQ(next->frame().origin.y, c.side + 5);
        EXPECT_DOUBLE_EQ(last->frame().size.width, c.side);
        EXPECT_LE(CGRectGetMaxX(last->frame()), c.width);
        grid->removeFromSuperview();
        owner->images.clear();
    }
}

TEST_F(ImagePreviewTest, TheGridGrowsWithItsRowsAndTellsItsOwner) {
    auto grid = makeGrid(320, 2);
    // Two thumbnails and the add-photo cell: one row.
    EXPECT_EQ(items(*grid), 3);
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 103);
    EXPECT_DOUBLE_EQ(grid->collectionView()->frame().size.height, 103);
    EXPECT_TRUE(owner->heard("size 103"));
    // The add-photo cell adds a third image, whose add cell starts a second row.
    ASSERT_TRUE(grid->collectionView()->tapItem(NSIndexPath(0, 2)));
    settle();
    EXPECT_TRUE(owner->heard("take"));
    EXPECT_EQ(items(*grid), 4);
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 211);
    EXPECT_TRUE(owner->heard("size 211"));
    // Without growth the height stays.
    grid->setGrowingAutomatic(false);
    owner->images.push_back(picture(10, 10));
    owner->images.push_back(picture(10, 10));
    owner->images.push_back(picture(10, 10));
    grid->insertImagesAtIndexes({3, 4, 5});
    settle();
    EXPECT_EQ(items(*grid), 7);
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 211);
}

TEST_F(ImagePreviewTest, TheLimitTakesTheAddPhotoCellAwayAndADeleteBringsItBack) {
    auto grid = makeGrid(320, 19);
    EXPECT_EQ(items(*grid), 20);
    EXPECT_TRUE(grid->isTakeImageCellForIndex(19));
    owner->images.push_back(picture(60, 60));
    grid->insertImageAtIndex(19);
    settle();
    EXPECT_EQ(items(*grid), 20);
    EXPECT_FALSE(grid->isTakeImageCellForIndex(20));
    EXPECT_FALSE(grid->isTakeImageCellForIndex(19));

    grid->setEditing(true);
    owner->removeOnDelete = true;
    grid->collectionViewDidSelectItemAtIndexPath(*grid->collectionView(), NSIndexPath(0, 4));
    settle();
    EXPECT_TRUE(owner->heard("did delete 4"));
    EXPECT_EQ(owner->images.size(), 19u);
    EXPECT_EQ(items(*grid), 20);
    EXPECT_TRUE(grid->isTakeImageCellForIndex(19));

    // Never offered without taking images.
    grid->setTakeImageEnable(false);
    grid->reloadImages();
    EXPECT_EQ(items(*grid), 19);
    EXPECT_FALSE(grid->isTakeImageCellForIndex(19));
}

TEST_F(ImagePreviewTest, ASingleAllowedImageIsShownAloneCentredAtTheTop) {
    owner->images.push_back(picture(400, 200));
    auto grid = makeGrid(320, 0, 1);
    EXPECT_EQ(items(*grid), 1);
    auto attributes =
        grid->layout()->layoutAttributesForElementsInRect(grid->collectionView()->bounds());
    ASSERT_EQ(attributes.size(), 1u);
    // 400 × 200 shrinks into 160 × 160: 160 × 80, centred at the top.
    EXPECT_DOUBLE_EQ(attributes[0]->frame().size.width, 160);
    EXPECT_DOUBLE_EQ(attributes[0]->frame().size.height, 80);
    EXPECT_DOUBLE_EQ(attributes[0]->frame().origin.x, 80);
    EXPECT_DOUBLE_EQ(attributes[0]->frame().origin.y, 0);
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 80);
    auto cell = grid->cellAtIndex(0);
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->frame().origin.x, 80);
    EXPECT_DOUBLE_EQ(cell->imageView()->image()->size().width, 160);

    // A small picture keeps its size; removing it brings back the add-photo cell.
    owner->images[0] = picture(60, 40);
    grid->reloadImages();
    settle();
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 40);
    owner->images.clear();
    grid->setEditing(true);
    grid->deleteImageAtIndex(0);
    settle();
    EXPECT_EQ(items(*grid), 1);
    EXPECT_TRUE(grid->isTakeImageCellForIndex(0));
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 103);
    EXPECT_FALSE(grid->isEditing());
}

TEST_F(ImagePreviewTest, ALongPressTogglesTheMarksOnlyWhenThereAreImages) {
    auto grid = makeGrid(320, 0);
    HeadlessHost::longPress(CGPointMake(50, 90));
    EXPECT_FALSE(grid->isEditing());

    owner->images = {picture(80, 60), picture(60, 80)};
    owner->addOnTake = false;
    grid->reloadImages();
    settle();
    HeadlessHost::longPress(CGPointMake(50, 90));
    EXPECT_TRUE(grid->isEditing());
    auto first = grid->cellAtIndex(0);
    ASSERT_TRUE(first && first->delView());
    EXPECT_EQ(first->delView()->superview(), first->contentView().get());
    // The mark grew from a tenth over 0.25 s.
    EXPECT_TRUE(previewMarkAnimated(*first->delView(), 0.1, 1));
    wait(0.3);
    EXPECT_NEAR(first->delView()->transform().a, 1, 1e-9);
    EXPECT_DOUBLE_EQ(first->delView()->frame().size.width, 30);
    EXPECT_DOUBLE_EQ(first->delView()->center().x, 51.5);
    auto addCell = std::dynamic_pointer_cast<CImagePreviewCell>(
        grid->collectionView()->cellForItemAtIndexPath(NSIndexPath(0, 2)));
    ASSERT_TRUE(addCell);
    EXPECT_FALSE(addCell->isEditing());
    EXPECT_TRUE(grid->cellAtIndex(1)->isEditing());

    // The add-photo cell ends the edit mode; the marks shrink away.
    HeadlessHost::tapView(*addCell);
    EXPECT_TRUE(owner->heard("take"));
    EXPECT_FALSE(grid->isEditing());
    EXPECT_TRUE(first->delView()->superview());
    EXPECT_TRUE(previewMarkAnimated(*first->delView(), 1, 0.1));
    wait(0.3);
    EXPECT_FALSE(first->delView()->superview());

    // Not editable: a long press does nothing.
    grid->setEditable(false);
    HeadlessHost::longPress(CGPointMake(50, 90));
    EXPECT_FALSE(grid->isEditing());
}

TEST_F(ImagePreviewTest, TheOwnerDecidesWhatADeleteDoes) {
    auto grid = makeGrid(320, 3);
    grid->setEditing(true);
    wait(0.3);
    owner->allowDelete = false;
    HeadlessHost::tapView(*grid->cellAtIndex(1));
    settle();
    EXPECT_TRUE(owner->heard("will delete 1"));
    EXPECT_FALSE(owner->heard("did delete 1"));
    EXPECT_EQ(items(*grid), 4);

    // An owner that answers yes but keeps the image: the grid reloads instead of failing.
    owner->allowDelete = true;
    owner->removeOnDelete = false;
    HeadlessHost::tapView(*grid->cellAtIndex(1));
    settle();
    EXPECT_TRUE(owner->heard("did delete 1"));
    EXPECT_EQ(items(*grid), 4);
    // Inserts that do not fit reload too.
    grid->insertImagesAtIndexes({0, 1});
    grid->insertImageAtIndex(40);
    settle();
    EXPECT_EQ(items(*grid), 4);

    // Deleting every image ends the edit mode once the last delete has finished.
    owner->removeOnDelete = true;
    for (int i = 0; i < 3; ++i) {
        HeadlessHost::tapView(*grid->cellAtIndex(0));
        settle();
    }
    EXPECT_TRUE(owner->images.empty());
    EXPECT_EQ(items(*grid), 1);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_FALSE(grid->cellAtIndex(0));
}

TEST_F(ImagePreviewTest, AMissingImageShowsTheErrorPicture) {
    owner->images = {picture(80, 60), nullptr};
    auto grid = makeGrid(320, 0);
    auto broken = grid->cellAtIndex(1);
    ASSERT_TRUE(broken);
    ASSERT_TRUE(broken->imageView()->image());
    EXPECT_DOUBLE_EQ(broken->imageView()->image()->size().width, 103);
    grid->reloadImageAtIndex(0);
    grid->reloadImageAtIndex(9);
    settle();
    EXPECT_EQ(items(*grid), 3);
}

TEST_F(ImagePreviewTest, AThumbnailOpensTheBrowserAndTheBrowserClosesIntoIt) {
    auto grid = makeGrid(320, 2);
    owner->allowShow = false;
    HeadlessHost::tapView(*grid->cellAtIndex(1));
    EXPECT_TRUE(owner->heard("will show 1"));
    EXPECT_FALSE(owner->heard("did show 1"));
    EXPECT_FALSE(grid->imageBrowserView());

    owner->allowShow = true;
    auto cell = grid->cellAtIndex(1);
    HeadlessHost::tapView(*cell);
    EXPECT_TRUE(owner->heard("did show 1"));
    auto browser = grid->imageBrowserView();
    ASSERT_TRUE(browser);
    EXPECT_TRUE(cell->isHidden());
    wait(0.6);
    EXPECT_FALSE(cell->isHidden());
    EXPECT_EQ(browser->superview(), window.get());
    EXPECT_EQ(browser->curImageIndex(), 1u);
    auto info = grid->imageBrowserViewCellInfoAtIndex(*browser, 0);
    EXPECT_EQ(info->image(), owner->images[0]);
    EXPECT_FALSE(info->processing());

    // A tap on the page asks to leave: the browser shrinks back into the thumbnail.
    HeadlessHost::tap(CGPointMake(160, 240));
    wait(1);
    settle();
    EXPECT_FALSE(browser->superview());
    EXPECT_FALSE(grid->imageBrowserView());
    EXPECT_FALSE(cell->isHidden());
}

TEST_F(ImagePreviewTest, WithoutAKeyWindowATappedThumbnailStaysInTheGrid) {
    auto grid = makeGrid(320, 2);
    auto cell = grid->cellAtIndex(0);
    ASSERT_TRUE(cell);
    // The application has lost its key window: there is nowhere to show the browser.
    UIApplication::sharedApplication()->reset();
    HeadlessHost::tapView(*cell);
    EXPECT_TRUE(owner->heard("did show 0"));
    wait(0.6);
    // The thumbnail hidden for the zoom comes back, as no zoom takes its place.
    EXPECT_FALSE(cell->isHidden());
    EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
}

TEST_F(ImagePreviewTest, AnOwnerThatDropsEveryImageAtOneDeleteEndsTheEditMode) {
    auto grid = makeGrid(320, 3);
    grid->setEditing(true);
    wait(0.3);
    // The owner empties its whole list on one delete: the grid reloads instead of updating.
    owner->clearOnDelete = true;
    HeadlessHost::tapView(*grid->cellAtIndex(1));
    settle();
    wait(0.3);
    EXPECT_TRUE(owner->heard("did delete 1"));
    EXPECT_EQ(items(*grid), 1);
    EXPECT_FALSE(grid->isEditing());
    // The next photo the owner adds comes without a delete mark, and a tap opens it.
    owner->images.push_back(picture(120, 90));
    grid->insertImageAtIndex(0);
    settle();
    auto cell = grid->cellAtIndex(0);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->isEditing());
    HeadlessHost::tapView(*cell);
    EXPECT_TRUE(owner->heard("did show 0"));
}

// The grid's cells: edges and selection frame, the pressed look, and what each kind shows.

#include <gtest/gtest.h>

#include "CFormCellView.h"
#include "CGContext.h"
#include "GridTestSupport.h"
#include "NSAttributedString.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "UIImage.h"

namespace {

using Segment = std::pair<CGPoint, CGPoint>;

std::vector<Segment> segmentsOf(const CGPath& path) {
    std::vector<Segment> out;
    CGPoint from;
    for (const auto& element : path.elements()) {
        if (element.type == CGPathElementType::MoveToPoint) from = element.points[0];
        if (element.type == CGPathElementType::AddLineToPoint)
            out.push_back({from, element.points[0]});
    }
    return out;
}

CGColor hex(uint32_t value) {
    return UIColorExtend::colorWithHex(value)->cgColor();
}

RGBA8 rgba(uint32_t value) {
    return {static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value), 255};
}

bool near(RGBA8 a, RGBA8 b) {
    auto close = [](int x, int y) { return std::abs(x - y) <= 3; };
    return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue) &&
           close(a.alpha, b.alpha);
}

std::shared_ptr<UIImage> pictureOf(CGFloat width, CGFloat height) {
    auto context = CGContext::createBitmap(CGSizeMake(width, height), true, 1);
    return context ? UIImage::imageWithCGImage(context->makeImage()) : UIImage::emptyImage();
}

const Segment kLeft{{0, 20}, {0, 0}};
const Segment kTop{{0, 0}, {40, 0}};
const Segment kRight{{40, 0}, {40, 20}};
const Segment kBottom{{40, 20}, {0, 20}};

}  // namespace

class CellViewTest : public GridTest {};

// at(row, column) results compare by both coordinates in order, so (2, 3) and (3, 2) differ, and
// the description shows the row number before the column number.
TEST_F(CellViewTest, IndexComparesAndDescribesItself) {
    EXPECT_EQ(at(2, 3)->description(), "2行3列");
    EXPECT_TRUE(at(2, 3)->isEqualToIndex(*at(2, 3)));
    EXPECT_FALSE(at(2, 3)->isEqualToIndex(*at(3, 2)));
    EXPECT_TRUE(at(0, 1)->isEqual(*at(0, 1)));
}

// A cell built only from its reuse identifier has no size, is transparent, does not clip, and can
// be both selected and highlighted.
TEST_F(CellViewTest, NewCellHasItsDefaults) {
    CFormCellView cell("id");
    EXPECT_EQ(cell.reuseIdentifier(), "id");
    EXPECT_TRUE(CGRectEqualToRect(cell.frame(), CGRectZero));
    EXPECT_FALSE(cell.isOpaque());
    EXPECT_FALSE(cell.clipsToBounds());
    EXPECT_TRUE(cell.selectable());
    EXPECT_TRUE(cell.highlightable());
    // Mask 15 draws all four edges and 12 only the right and bottom ones, as the edge cases below
    // show.
    EXPECT_EQ(cell.borderMask(), 15);
    EXPECT_EQ(cell.borderSize(), 1);
    EXPECT_EQ(cell.borderColor()->cgColor(), hex(0xD2D8DF));
    EXPECT_EQ(cell.backgroundColor()->cgColor(), UIColor::whiteColor()->cgColor());
    EXPECT_EQ(cell.textLable()->autoresizingMask(), 23u);
    EXPECT_EQ(cell.iconView()->autoresizingMask(), 45u);
    EXPECT_EQ(cell.selectedBackgroundView()->autoresizingMask(), 18u);
    // The pressed background sits behind the label and the icon.
    EXPECT_EQ(cell.subviews().front(), cell.selectedBackgroundView());
}

// Each case builds a fresh 40×20 cell, so nothing carries over between cases. The case covers the
// border mask, the selected state and whether the cell can be highlighted.
TEST_F(CellViewTest, EdgesByMaskSelectionAndHighlightable) {
    struct Case {
        const char* name;
        int mask;
        bool selected;
        bool highlightable;
        std::vector<Segment> segments;
        uint32_t colour;
        CGFloat width;
    };
    // A selected cell that can be highlighted draws all four edges, 3 wide in 0xEEC451, whatever
    // its mask, even mask 0. When it cannot be highlighted, selection changes nothing. Mask 0 on a
    // cell that is not selected gives no segments at all.
    const std::vector<Case> cases = {
        {"new cell", 15, false, true, {kLeft, kTop, kRight, kBottom}, 0xD2D8DF, 1},
        {"mask 12", 12, false, true, {kRight, kBottom}, 0xD2D8DF, 1},
        {"selected, mask 12", 12, true, true, {kLeft, kTop, kRight, kBottom}, 0xEEC451, 3},
        {"selected, mask 0", 0, true, true, {kLeft, kTop, kRight, kBottom}, 0xEEC451, 3},
        {"selected, not highlightable", 12, true, false, {kRight, kBottom}, 0xD2D8DF, 1},
        {"mask 0", 0, false, true, {}, 0xD2D8DF, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFormCellView cell("id");
        cell.setFrame(CGRectMake(0, 0, 40, 20));
        cell.setBorderMask(c.mask);
        cell.setHighlightable(c.highlightable);
        // Selection is set last so the selected frame is worked out from the mask and the
        // highlightable flag already in place.
        cell.setSelected(c.selected);
        const auto edges = cell.edges();
        // The comparison is ordered, so edges() must emit left, top, right, bottom, each in the
        // direction given by the k* constants.
        EXPECT_EQ(segmentsOf(edges.path), c.segments);
        EXPECT_EQ(edges.color, hex(c.colour));
        EXPECT_EQ(edges.width, c.width);
        // normalBorderMask keeps the mask given to setBorderMask even while the selected frame
        // draws every edge, so the chosen edges are still known after deselection.
        EXPECT_EQ(cell.normalBorderMask(), c.mask);
    }
}

// The cell is rendered at scale 1, so pixel coordinates equal points. Column 0 holds the left
// edge, column 39 the right edge and row 0 the top edge, while (20, 10) lies inside the white
// background.
TEST_F(CellViewTest, DrawnEdgesShowInTheRenderedCell) {
    CFormCellView cell("id");
    cell.setFrame(CGRectMake(0, 0, 40, 20));
    auto plain = Snapshot::renderView(cell, 1);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(near(plain->pixelAt(0, 10), rgba(0xFFFFFF)));  // half the left line
    EXPECT_TRUE(near(plain->pixelAt(20, 10), rgba(0xFFFFFF)));

    // Mask 12 drops the left edge, so column 0 turns white while the right edge still shows in
    // column 39.
    cell.setBorderMask(12);
    auto rightBottom = Snapshot::renderView(cell, 1);
    EXPECT_TRUE(near(rightBottom->pixelAt(0, 10), rgba(0xFFFFFF)));
    EXPECT_FALSE(near(rightBottom->pixelAt(39, 10), rgba(0xFFFFFF)));

    // Once selected, the frame in the selection colour covers the left edge even though mask 12
    // left it out, and it also covers the middle of the top edge.
    cell.setSelected(true);
    auto selected = Snapshot::renderView(cell, 1);
    EXPECT_TRUE(near(selected->pixelAt(0, 10), rgba(0xEEC451)));
    EXPECT_TRUE(near(selected->pixelAt(20, 0), rgba(0xEEC451)));
}

// The underline colour 0x8bccf1 shows on row 18 only while the cell is not selected. Selecting it
// turns that row white.
TEST_F(CellViewTest, TextInputUnderlineOnlyWhileNotSelected) {
    CFormTextInputCellView cell("input");
    cell.setFrame(CGRectMake(0, 0, 40, 20));
    cell.setHighlightable(false);  // the selection frame would cover the line's row
    EXPECT_TRUE(near(Snapshot::renderView(cell, 1)->pixelAt(20, 18), rgba(0x8bccf1)));
    cell.setSelected(true);
    EXPECT_TRUE(near(Snapshot::renderView(cell, 1)->pixelAt(20, 18), rgba(0xFFFFFF)));
}

// The same steps run once without animation and once with it.
TEST_F(CellViewTest, PressedLookOnlyForSelectableCells) {
    for (bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "at once");
        // The log is cleared first, so the checks below see only the animations this iteration
        // starts.
        AnimationEngine::clearLog();
        CFormCallCellView cell("call");
        cell.setFrame(CGRectMake(0, 0, 80, 40));
        cell.textLable()->setText("13800000000");

        // While the cell is not selectable, asking for the selected state neither highlights the
        // label or icon nor starts an animation.
        cell.setSelectable(false);
        cell.setSelectedState(true, animated);
        EXPECT_FALSE(cell.textLable()->isHighlighted());
        EXPECT_FALSE(cell.iconView()->isHighlighted());
        EXPECT_TRUE(AnimationEngine::log().empty());

        // Once the cell is selectable, the same call highlights the label and the icon and shows
        // the pressed background at full alpha. With animation, it adds exactly one opacity
        // animation of 0.3 seconds that starts from 0.
        cell.setSelectable(true);
        cell.setSelectedState(true, animated);
        EXPECT_TRUE(cell.textLable()->isHighlighted());
        EXPECT_TRUE(cell.iconView()->isHighlighted());
        EXPECT_EQ(cell.iconView()->displayedImage(), UIImage::imageNamed("ab_phone_normal"));
        EXPECT_EQ(cell.selectedBackgroundView()->alpha(), 1);
        if (animated) {
            ASSERT_EQ(AnimationEngine::log().size(), 1u);
            EXPECT_EQ(AnimationEngine::log()[0].keyPath, "opacity");
            EXPECT_EQ(AnimationEngine::log()[0].duration, 0.3);
            EXPECT_EQ(std::get<double>(AnimationEngine::log()[0].from), 0);
        } else {
            EXPECT_TRUE(AnimationEngine::log().empty());
        }

        // Deselecting takes the highlight off the label and sets the pressed background's alpha
        // back to 0.
        cell.setSelectedState(false, animated);
        EXPECT_FALSE(cell.textLable()->isHighlighted());
        EXPECT_EQ(cell.selectedBackgroundView()->alpha(), 0);
        // Pending animations are finished so that none of them reaches the next iteration or
        // teardown.
        AnimationEngine::completeAll();
    }
}

// Layout happens when the cell is added to a superview. In a 100×40 call cell, the 30×30 icon sits
// 8 from the right edge and is centred vertically at (40 − 30) / 2 = 5. The label starts at x 3,
// spans 56 and ends at 59, 3 short of the icon at 62, and it fills 40 − 2×2 = 36 of the height.
TEST_F(CellViewTest, IconAndLabelPlacedWhenTheCellGetsASuperview) {
    UIView holder(CGRectMake(0, 0, 320, 100));
    auto both = std::make_shared<CFormCallCellView>("call");
    both->setFrame(CGRectMake(0, 0, 100, 40));
    both->textLable()->setText("call");
    holder.addSubview(both);
    EXPECT_TRUE(CGRectEqualToRect(both->iconView()->frame(), CGRectMake(62, 5, 30, 30)));
    EXPECT_TRUE(CGRectEqualToRect(both->textLable()->frame(), CGRectMake(3, 2, 56, 36)));

    // A drop-down cell has only an icon, 14×10, centred in 100×40: x = (100 − 14) / 2 = 43 and y =
    // (40 − 10) / 2 = 15.
    auto iconOnly = std::make_shared<CFormDropDownCellView>("dd");
    iconOnly->setFrame(CGRectMake(0, 0, 100, 40));
    holder.addSubview(iconOnly);
    EXPECT_TRUE(CGRectEqualToRect(iconOnly->iconView()->frame(), CGRectMake(43, 15, 14, 10)));

    // With no icon, the label takes the full width less 3 on each side: 100 − 6 = 94.
    auto labelOnly = std::make_shared<CFormCellView>("plain");
    labelOnly->setFrame(CGRectMake(0, 0, 100, 40));
    labelOnly->textLable()->setText("text");
    holder.addSubview(labelOnly);
    EXPECT_TRUE(CGRectEqualToRect(labelOnly->textLable()->frame(), CGRectMake(3, 2, 94, 36)));
    // The label then grows with the cell (its margins share the growth).
    labelOnly->setFrame(CGRectMake(0, 0, 120, 40));
    // Widening the cell by 20 makes the label 94 + 18.8 = 112.8 wide. The remaining 1.2 is shared
    // by the margins, which grow from 6 to 7.2.
    EXPECT_NEAR(labelOnly->textLable()->frame().size.width, 94 + 20 * 0.94, 1e-9);
}

// Each of the four combinations of unique and chosen maps to its own image. A fresh cell shows the
// image of the case where both are false.
TEST_F(CellViewTest, SelectorShowsTheIconOfItsChoice) {
    struct Case {
        bool unique;
        bool chosed;
        const char* image;
    };
    const std::vector<Case> cases = {
        {true, true, "select_unique"},
        {false, true, "select_multiple"},
        {true, false, "unselect_unique"},
        {false, false, "unselect_multiple"},
    };
    CFormSelectorCellView fresh("sel");
    EXPECT_EQ(fresh.iconView()->image(), UIImage::imageNamed("unselect_multiple"));
    // A positive width shows the named image actually loaded and is not an empty placeholder.
    EXPECT_GT(fresh.iconView()->image()->size().width, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        CFormSelectorCellView cell("sel");
        // The icon reflects both flags once both setters have run, here with the chosen flag set
        // before the unique one.
        cell.setChosed(c.chosed);
        cell.setUnique(c.unique);
        EXPECT_EQ(cell.iconView()->image(), UIImage::imageNamed(c.image));
        EXPECT_GT(cell.iconView()->image()->size().width, 0);
    }
}

// A link cell shows its text blue and underlined, turns grey once clicked, and keeps its label
// centred whenever the cell is resized.
TEST_F(CellViewTest, LinkTurnsGreyOnceClickedAndStaysCentred) {
    UIView holder(CGRectMake(0, 0, 320, 100));
    auto link = std::make_shared<CFormLinkCellView>("link");
    link->setText("查看详情");
    EXPECT_EQ(link->text(), "查看详情");
    // Mask 0 means the label is not resized automatically, so its position comes only from layout.
    EXPECT_EQ(link->textLable()->autoresizingMask(), 0u);
    // Reads the foreground colour at character 0 of the label's attributed text.
    auto colourOf = [&] {
        return link->textLable()
            ->attributedText()
            ->attributeAtIndex(NSForegroundColorAttributeName, 0)
            .objectAs<UIColor>()
            ->cgColor();
    };
    EXPECT_EQ(colourOf(), UIColor::blueColor()->cgColor());
    EXPECT_EQ(
        link->textLable()->attributedText()->attributeAtIndex(NSUnderlineStyleAttributeName, 0),
        Value(NSUnderlineStyleSingle));

    link->setHasClicked(true);
    EXPECT_EQ(colourOf(), UIColor::grayColor()->cgColor());
    // Pointer equality below proves that a repeated setHasClicked(true) leaves the attributed text
    // object in place rather than building a new one.
    const auto shown = link->textLable()->attributedText();
    link->setHasClicked(true);
    EXPECT_EQ(link->textLable()->attributedText(), shown);  // nothing changed

    link->setFrame(CGRectMake(0, 0, 120, 40));
    holder.addSubview(link);
    // The label is sized to fit 114×36, which is the 120×40 cell less 3 on each side and 2 at top
    // and bottom, and it is centred at (60, 20).
    const CGSize textSize = link->textLable()->sizeThatFits(CGSizeMake(114, 36));
    EXPECT_TRUE(CGSizeEqualToSize(link->textLable()->frame().size, textSize));
    EXPECT_TRUE(CGPointEqualToPoint(link->textLable()->center(), CGPointMake(60, 20)));
    // A new frame recentres the label at (100, 30), the middle of 200×60.
    link->setFrame(CGRectMake(0, 0, 200, 60));
    EXPECT_TRUE(CGPointEqualToPoint(link->textLable()->center(), CGPointMake(100, 30)));
}

// The 104×104 cell holds a clipping 100×100 mask inset by 2. The picture is scaled by max(100 /
// width, 100 / height) so it covers the mask, then centred along the side that overflows. Wide
// 200×100 has scale 1 and x = (100 − 200) / 2 = −50. Small wide 40×20 has scale max(2.5, 5) = 5,
// giving 200×100 at x −50. Small square 50×50 has scale 2 and fills the mask exactly.
TEST_F(CellViewTest, PictureCoversTheMaskCentredOnTheOverflowingSide) {
    struct Case {
        const char* name;
        CGSize picture;
        CGRect expected;
    };
    const std::vector<Case> cases = {
        {"wide", {200, 100}, {{-50, 0}, {200, 100}}},
        {"tall", {100, 200}, {{0, -50}, {100, 200}}},
        {"small square", {50, 50}, {{0, 0}, {100, 100}}},
        {"small wide", {40, 20}, {{-50, 0}, {200, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFormImageCellView cell("img");
        cell.setFrame(CGRectMake(0, 0, 104, 104));
        EXPECT_TRUE(CGRectEqualToRect(cell.maskView()->frame(), CGRectMake(2, 2, 100, 100)));
        EXPECT_TRUE(cell.maskView()->clipsToBounds());
        cell.imageView()->setImage(pictureOf(c.picture.width, c.picture.height));
        EXPECT_TRUE(CGRectEqualToRect(cell.imageView()->frame(), c.expected));
    }
}

TEST_F(CellViewTest, PictureFollowsTheCellSizeAndIgnoresEmptyPictures) {
    CFormImageCellView cell("img");
    // Before the cell has a frame, the mask has no width, so the image frame stays zero. setFrame
    // then refits the image that is already set.
    cell.imageView()->setImage(pictureOf(200, 100));  // no mask width yet: not fitted
    EXPECT_TRUE(CGRectEqualToRect(cell.imageView()->frame(), CGRectZero));
    cell.setFrame(CGRectMake(0, 0, 104, 104));
    EXPECT_TRUE(CGRectEqualToRect(cell.imageView()->frame(), CGRectMake(-50, 0, 200, 100)));

    // A picture without area keeps the last fit rather than dividing by zero.
    cell.imageView()->setImage(UIImage::emptyImage());
    EXPECT_TRUE(CGRectEqualToRect(cell.imageView()->frame(), CGRectMake(-50, 0, 200, 100)));
    cell.imageView()->setImage(nullptr);
    EXPECT_TRUE(CGRectEqualToRect(cell.imageView()->frame(), CGRectMake(-50, 0, 200, 100)));
}

// The camera cell keeps bgView at the back, inset by 2 (76×36 in 80×40), and hides it while the
// cell is pressed.
TEST_F(CellViewTest, TakePhotoFadesItsWhiteOutWhilePressed) {
    CFormTakePhotoCellView cell("photo");
    cell.setFrame(CGRectMake(0, 0, 80, 40));
    EXPECT_EQ(cell.subviews().front(), cell.bgView());
    EXPECT_TRUE(CGRectEqualToRect(cell.bgView()->frame(), CGRectMake(2, 2, 76, 36)));
    EXPECT_EQ(cell.iconView()->image(), UIImage::imageNamed("tprt_camera_blue"));
    EXPECT_EQ(cell.iconView()->highlightedImage(), UIImage::imageNamed("tprt_camera_white"));

    // Pressing fades bgView out to alpha 0 while the pressed background shows at alpha 1.
    // Releasing brings bgView back to alpha 1.
    cell.setSelectedState(true, true);
    EXPECT_EQ(cell.bgView()->alpha(), 0);
    EXPECT_EQ(cell.selectedBackgroundView()->alpha(), 1);
    cell.setSelectedState(false, false);
    EXPECT_EQ(cell.bgView()->alpha(), 1);

    // A cell that is not selectable keeps bgView at alpha 1 even when asked to show the selected
    // state.
    cell.setSelectable(false);
    cell.setSelectedState(true, false);
    EXPECT_EQ(cell.bgView()->alpha(), 1);
    AnimationEngine::completeAll();
}

// Replacing the pressed background removes the old view from the cell. The new view is hidden at
// alpha 0 and stretched to the cell's 50×30 bounds, whatever frame it had before.
TEST_F(CellViewTest, ReplacedPressedBackgroundLeavesTheCell) {
    CFormCellView cell("id");
    cell.setFrame(CGRectMake(0, 0, 50, 30));
    const auto first = cell.selectedBackgroundView();
    auto mine = std::make_shared<UIView>(CGRectMake(5, 5, 1, 1));
    cell.setSelectedBackgroundView(mine);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(mine->superview(), &cell);
    EXPECT_EQ(mine->alpha(), 0);
    EXPECT_TRUE(CGRectEqualToRect(mine->frame(), CGRectMake(0, 0, 50, 30)));
    // Passing null removes the custom view. The next selection builds a fresh pressed background
    // and shows it at alpha 1.
    cell.setSelectedBackgroundView(nullptr);
    EXPECT_EQ(mine->superview(), nullptr);
    cell.setSelectedState(true, false);  // a new one is made on demand
    EXPECT_EQ(cell.selectedBackgroundView()->alpha(), 1);
}

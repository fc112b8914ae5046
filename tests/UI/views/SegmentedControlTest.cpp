// The segmented controls as a person uses them: fingers on the segments, the index set from
// code, the looks of the segments and the separators drawn between them.

#include <cmath>

#include "CGContext.h"
#include "CSegmentedControl.h"
#include "CStaticSegmentedControl.h"
#include "NSStringExtend.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "ViewsTestSupport.h"

namespace {

// Paints a black filled ellipse on a transparent 1-scale bitmap, so the pixel size equals the
// point size. The centre is opaque and the corners are clear, which makes the tint checks below
// read a painted pixel.
std::shared_ptr<UIImage> segmentTestImage(CGFloat width, CGFloat height) {
    auto context = CGContext::createBitmap(CGSizeMake(width, height), false, 1);
    context->setRGBFillColor(0, 0, 0, 1);
    context->fillEllipseInRect(CGRectMake(0, 0, width, height));
    return UIImage::imageWithCGImage(context->makeImage());
}

// False when either colour is null, so a missing colour fails the comparison instead of matching
// another missing one.
bool segmentSameColor(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b) {
    return a && b && a->isEqual(*b);
}

class SegmentedControlTest : public ViewsTest {
protected:
    // A control of the titles at (10, 100) in the window, laid out, counting its events.
    std::shared_ptr<CSegmentedControl> show(std::shared_ptr<CSegmentedControl> control) {
        CGRect frame = control->frame();
        frame.origin = CGPointMake(10, 100);
        control->setFrame(frame);
        window->addSubview(control);
        control->addTarget(
            this,
            UIControlAction{"changed:",
                            [this](UIControl& sender, UIEvent*) {
                                events.push_back(
                                    static_cast<CSegmentedControl&>(sender).selectedSegmentIndex());
                            }},
            UIControlEventValueChanged);
        window->layoutIfNeeded();
        control->layoutIfNeeded();
        return control;
    }
    // A window point over the control's point.
    static CGPoint at(const CSegmentedControl& control, CGFloat x, CGFloat y) {
        return CGPointMake(control.frame().origin.x + x, control.frame().origin.y + y);
    }
    // The segment states, read in segment order. As ItemStatesAndColours shows, 0 is plain, 1 is
    // under the finger and 2 is selected.
    static std::vector<int> states(const CSegmentedControl& control) {
        std::vector<int> out;
        for (const auto& item : control.items()) out.push_back(item->state());
        return out;
    }

    std::vector<int> events;
};

TEST_F(SegmentedControlTest, TitlesShareTheWidestTitlesWidth) {
    auto font = UIFont::systemFontOfSize(14);
    const std::vector<std::string> titles{"日", "Longest title", "Mid"};
    CGFloat widest = 0;
    for (const auto& t : titles)
        widest = std::max(widest, NSStringExtend::stringSizeWithFont(t, font).width);
    auto control = show(std::make_shared<CSegmentedControl>(titles));
    EXPECT_EQ(control->numberOfSegments(), 3u);
    // Each segment is the widest title's width plus 20, and the control is three such units wide.
    // Widths come from font metrics, hence the tolerance.
    EXPECT_NEAR(control->frame().size.width, 3 * (widest + 20), 1e-6);
    EXPECT_EQ(control->frame().size.height, 30);
    const CGFloat unit = widest + 20;
    EXPECT_NEAR(control->segmentW(), unit, 1e-4);
    for (size_t i = 0; i < 3; ++i) {
        const auto& item = control->items()[i];
        SCOPED_TRACE(i);
        EXPECT_NEAR(item->frame().origin.x, unit * i, 1e-4);
        EXPECT_NEAR(item->frame().origin.y, 0, 1e-4);
        EXPECT_NEAR(item->frame().size.width, unit, 1e-4);
        EXPECT_NEAR(item->frame().size.height, 30, 1e-4);
        item->layoutIfNeeded();
        // The label fills its segment and centres the text.
        EXPECT_EQ(item->textLabel()->frame(), item->bounds());
        EXPECT_EQ(item->textLabel()->text(), titles[i]);
        EXPECT_EQ(item->textLabel()->textAlignment(), NSTextAlignment::Center);
    }
    // The border follows the render colour, the corner radius and the border size.
    EXPECT_EQ(control->layer()->borderWidth(), 1);
    EXPECT_EQ(control->layer()->cornerRadius(), 3);
    EXPECT_EQ(control->layer()->borderColor(), UIColorExtend::colorWithHex(0x2083C3)->cgColor());
    EXPECT_TRUE(control->clipsToBounds());
    // A new control has nothing selected and nothing under a finger; both indices are −1.
    EXPECT_EQ(control->selectedSegmentIndex(), -1);
    EXPECT_EQ(control->touchedSegmentIndex(), -1);

    // A wider control widens every segment alike.
    control->setFrame(CGRectMake(10, 100, 300, 40));
    control->layoutIfNeeded();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(control->items()[i]->frame().origin.x, 100.0 * i, 1e-4);
    EXPECT_NEAR(control->segmentW(), 100, 1e-4);
    EXPECT_NEAR(control->items()[2]->frame().size.height, 40, 1e-4);
}

TEST_F(SegmentedControlTest, TwoTitlesMakeTwiceTheWidestPlusPadding) {
    // Two titles: as wide as two segments of the wider title plus 20 each, 30 high.
    auto font = UIFont::systemFontOfSize(14);
    const CGFloat narrow = NSStringExtend::stringSizeWithFont("Day", font).width;
    const CGFloat wide = NSStringExtend::stringSizeWithFont("Month view", font).width;
    ASSERT_LT(narrow, wide);
    auto control =
        std::make_shared<CSegmentedControl>(std::vector<std::string>{"Day", "Month view"});
    // Even with the narrower "Day" listed first, both segments take the width of "Month view" plus
    // 20.
    EXPECT_EQ(control->frame(), CGRectMake(0, 0, 2 * (wide + 20), 30));

    // No titles still gives height 30, but with zero width and zero segment width.
    auto none = std::make_shared<CSegmentedControl>(std::vector<std::string>{});
    EXPECT_EQ(none->frame(), CGRectMake(0, 0, 0, 30));
    EXPECT_EQ(none->numberOfSegments(), 0u);
    EXPECT_EQ(none->segmentW(), 0);
}

// Four image segments start 160 by 30, which is 40 each. At width 200 each takes 50. Each image
// keeps its natural size and is centred at (25, 18) in its segment, the null image shrinking to 0
// by 0.
TEST_F(SegmentedControlTest, ImagesCentreInEqualShares) {
    auto control = show(std::make_shared<CSegmentedControl>(std::vector<std::shared_ptr<UIImage>>{
        segmentTestImage(12, 10), segmentTestImage(16, 16), nullptr, segmentTestImage(8, 20)}));
    EXPECT_EQ(control->frame().size, CGSizeMake(160, 30));
    control->setFrame(CGRectMake(10, 100, 200, 36));
    control->layoutIfNeeded();
    const CGSize sizes[] = {{12, 10}, {16, 16}, {0, 0}, {8, 20}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& item = control->items()[i];
        EXPECT_NEAR(item->frame().origin.x, 50.0 * i, 1e-4);
        EXPECT_NEAR(item->frame().size.width, 50, 1e-4);
        EXPECT_NEAR(item->frame().size.height, 36, 1e-4);
        EXPECT_NEAR(item->frame().origin.y, 0, 1e-4);
        item->layoutIfNeeded();
        const CGRect image = item->imageView()->frame();
        EXPECT_NEAR(image.size.width, sizes[i].width, 1e-4);
        EXPECT_NEAR(image.size.height, sizes[i].height, 1e-4);
        EXPECT_NEAR(image.origin.x + image.size.width / 2, 25, 1e-4);
        EXPECT_NEAR(image.origin.y + image.size.height / 2, 18, 1e-4);
    }
    // The shown image is tinted in the render colour, the highlighted one in the selected
    // colour; a selected segment shows the highlighted one.
    const auto& first = control->items()[0];
    auto tinted = first->imageView()->image();
    ASSERT_TRUE(tinted);
    const auto px = tinted->pixelAt(6, 5);
    EXPECT_EQ(px.red, 0x20);
    EXPECT_EQ(px.green, 0x83);
    EXPECT_EQ(px.blue, 0xC3);
    EXPECT_EQ(first->imageView()->highlightedImage()->pixelAt(6, 5).red, 255);
    control->setSelectedSegmentIndex(0);
    EXPECT_TRUE(first->imageView()->isHighlighted());
    // Changing the selected colour re-tints the highlighted image at once, here to pure red.
    control->setSelectedColor(UIColorExtend::colorWithHex(0xFF0000));
    const auto red = first->imageView()->highlightedImage()->pixelAt(6, 5);
    EXPECT_EQ(red.red, 255);
    EXPECT_EQ(red.green, 0);
}

TEST_F(SegmentedControlTest, IndexFromCode) {
    struct Row {
        const char* what;
        int start;
        int set;
        int index;
        std::vector<int> events;
        std::vector<int> states;
    };
    // Each row builds a fresh control, sets start, clears events, then sets set. An index past the
    // end, or below −1, is ignored with no event. Setting the already selected index sends
    // nothing. −1 clears the selection and reports −1 once.
    const Row rows[] = {
        {"select from nothing", -1, 1, 1, {1}, {0, 2, 0}},
        {"select another", 0, 2, 2, {2}, {0, 0, 2}},
        {"the selected again", 1, 1, 1, {}, {0, 2, 0}},
        {"-1 clears", 1, -1, -1, {-1}, {0, 0, 0}},
        {"-1 again", -1, -1, -1, {}, {0, 0, 0}},
        {"past the end", 1, 3, 1, {}, {0, 2, 0}},
        {"below -1", 1, -2, 1, {}, {0, 2, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto control =
            show(std::make_shared<CSegmentedControl>(std::vector<std::string>{"A", "B", "C"}));
        control->setSelectedSegmentIndex(row.start);
        events.clear();
        control->setSelectedSegmentIndex(row.set);
        EXPECT_EQ(control->selectedSegmentIndex(), row.index);
        EXPECT_EQ(events, row.events);
        EXPECT_EQ(states(*control), row.states);
        control->removeFromSuperview();
    }
}

TEST_F(SegmentedControlTest, AnimatedSelectionFadesOverAFifteenthsOfASecond) {
    auto control = show(std::make_shared<CSegmentedControl>(std::vector<std::string>{"A", "B"}));
    control->setSelectedSegmentIndex(0);
    // The animated call reports at once and sets state 2 at once. Only the fill animates, and it
    // is gone with the render colour in place after 0.16 s.
    control->setSelectedSegmentIndex(1, true);
    EXPECT_EQ(events, (std::vector<int>{0, 1}));
    EXPECT_EQ(states(*control), (std::vector<int>{0, 2}));
    const auto& item = *control->items()[1];
    // The fill is on its way, and there after 0.15 s.
    EXPECT_FALSE(item.layer()->animationKeys().empty());
    RunLoop::main().runFor(0.16);
    EXPECT_TRUE(item.layer()->animationKeys().empty());
    EXPECT_TRUE(segmentSameColor(item.backgroundColor(), control->renderColor()));
}

TEST_F(SegmentedControlTest, FingerTouchesMovesAndSelectsWhereLifted) {
    auto control =
        show(std::make_shared<CSegmentedControl>(std::vector<std::string>{"One", "Two", "Three"}));
    const CGFloat w = control->segmentW();
    const CGFloat h = control->frame().size.height;

    // Touching down marks the segment under the finger as touched, state 1, and sends no event.
    HeadlessHost::touchDown(at(*control, w * 1.5, h / 2));
    EXPECT_EQ(control->touchedSegmentIndex(), 1);
    EXPECT_EQ(states(*control), (std::vector<int>{0, 1, 0}));
    // Touched: the render colour at alpha 0.2 behind the render-coloured text.
    const auto& touched = *control->items()[1];
    EXPECT_TRUE(segmentSameColor(touched.backgroundColor(),
                                 control->renderColor()->colorWithAlphaComponent(0.2)));
    EXPECT_TRUE(segmentSameColor(touched.textLabel()->textColor(), control->renderColor()));
    HeadlessHost::touchMove(at(*control, w * 0.5, h / 2));
    EXPECT_EQ(states(*control), (std::vector<int>{1, 0, 0}));
    // Out past the right edge: the last segment is under the finger.
    HeadlessHost::touchMove(at(*control, 3 * w + 10, h / 2));
    EXPECT_EQ(control->touchedSegmentIndex(), 2);
    EXPECT_TRUE(events.empty());
    // Lifting selects the touched segment, reports it once and clears the touched index.
    HeadlessHost::touchUp();
    // Lifted 10 points right of the control: the last segment is selected.
    EXPECT_EQ(control->selectedSegmentIndex(), 2);
    EXPECT_EQ(control->touchedSegmentIndex(), -1);
    EXPECT_EQ(states(*control), (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(events, (std::vector<int>{2}));
    const auto& selected = *control->items()[2];
    EXPECT_TRUE(segmentSameColor(selected.backgroundColor(), control->renderColor()));
    EXPECT_TRUE(segmentSameColor(selected.textLabel()->textColor(), UIColor::whiteColor()));

    // The selected segment keeps its look under the finger; lifting there sends nothing.
    HeadlessHost::touchDown(at(*control, w * 2.5, h / 2));
    EXPECT_EQ(control->touchedSegmentIndex(), 2);
    EXPECT_EQ(states(*control), (std::vector<int>{0, 0, 2}));
    HeadlessHost::touchMove(at(*control, w * 0.5, h / 2));
    EXPECT_EQ(states(*control), (std::vector<int>{1, 0, 2}));
    HeadlessHost::touchMove(at(*control, w * 2.5, h / 2));
    EXPECT_EQ(states(*control), (std::vector<int>{0, 0, 2}));
    HeadlessHost::touchUp();
    EXPECT_EQ(events, (std::vector<int>{2}));

    // A cancelled touch leaves the selection and clears the touched look.
    HeadlessHost::touchDown(at(*control, w * 0.5, h / 2));
    // Cancelling clears the touched segment without selecting it or reporting.
    HeadlessHost::touchCancel();
    EXPECT_EQ(control->touchedSegmentIndex(), -1);
    EXPECT_EQ(states(*control), (std::vector<int>{0, 0, 2}));
    EXPECT_EQ(events, (std::vector<int>{2}));
}

TEST_F(SegmentedControlTest, PointsMapToSegmentsWithinTheRow) {
    auto control =
        show(std::make_shared<CSegmentedControl>(std::vector<std::string>{"A", "B", "C"}));
    const CGFloat w = control->segmentW();
    ASSERT_GT(w, 0);
    const struct {
        CGFloat x;
        int index;
    } rows[] = {{-3 * w, 0},  {-1, 0},    {0, 0},          {w - 0.01, 0}, {w, 1},
                {2.5 * w, 2}, {3 * w, 2}, {3 * w + 10, 2}, {100 * w, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(control->tpuchPointToIndex(CGPointMake(row.x, 5)), row.index);
    }
    auto none = std::make_shared<CSegmentedControl>(CGRectMake(0, 0, 100, 30));
    EXPECT_EQ(none->tpuchPointToIndex(CGPointMake(10, 5)), -1);
    // Segments not laid out yet have no width: no segment under any point.
    auto fresh = std::make_shared<CSegmentedControl>(std::vector<std::string>{"A", "B"});
    EXPECT_EQ(fresh->tpuchPointToIndex(CGPointMake(10, 5)), -1);

    // A finger on a control without segments does nothing.
    window->addSubview(none);
    none->setFrame(CGRectMake(0, 300, 100, 30));
    // The tap lands at (50, 315), inside the control at (0, 300). With no segments, neither the
    // normal nor the momentary mode reports anything.
    none->addTarget(
        this, UIControlAction{"changed:", [this](UIControl&, UIEvent*) { events.push_back(99); }},
        UIControlEventValueChanged);
    HeadlessHost::tap(CGPointMake(50, 315));
    none->setMomentary(true);
    HeadlessHost::tap(CGPointMake(50, 315));
    EXPECT_TRUE(events.empty());
}

TEST_F(SegmentedControlTest, MomentaryReportsEveryTouchAndFlashesFromCode) {
    auto control =
        show(std::make_shared<CSegmentedControl>(std::vector<std::string>{"Add", "Edit", "Drop"}));
    // In momentary mode the touch-down itself reports, and no segment stays lit.
    control->setMomentary(true);
    const CGFloat w = control->segmentW();
    // A touch selects at once; the same segment again is reported again. Nothing stays lit.
    HeadlessHost::touchDown(at(*control, w * 1.5, 10));
    EXPECT_EQ(events, (std::vector<int>{1}));
    EXPECT_EQ(states(*control), (std::vector<int>{0, 0, 0}));
    // Moving and lifting after a momentary touch-down adds nothing. A second tap on the same
    // segment reports 1 again.
    HeadlessHost::touchMove(at(*control, w * 0.5, 10));
    HeadlessHost::touchUp();
    EXPECT_EQ(events, (std::vector<int>{1}));
    EXPECT_EQ(control->touchedSegmentIndex(), -1);
    ASSERT_TRUE(HeadlessHost::tapView(*control, CGPointMake(w * 1.5, 10)));
    EXPECT_EQ(events, (std::vector<int>{1, 1}));

    // From code, animated: the segment fills for 0.15 s, then clears over 0.15 s.
    control->setSelectedSegmentIndex(2, true);
    EXPECT_EQ(control->items()[2]->state(), 2);
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(control->items()[2]->state(), 0);
    RunLoop::main().runFor(0.2);
    EXPECT_EQ(control->items()[2]->state(), 0);
    EXPECT_TRUE(control->items()[2]->layer()->animationKeys().empty());

    // Two quick flashes of one segment: the end of the first already clears it, and the
    // end of the second clears it again.
    control->setSelectedSegmentIndex(0, true);
    RunLoop::main().runFor(0.05);
    control->setSelectedSegmentIndex(0, true);
    EXPECT_EQ(control->items()[0]->state(), 2);
    RunLoop::main().runFor(0.12);
    EXPECT_EQ(control->items()[0]->state(), 0);
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(control->items()[0]->state(), 0);

    // −1 flashes nothing but is still reported.
    events.clear();
    // −1 lights no segment but still reports −1.
    control->setSelectedSegmentIndex(-1, true);
    EXPECT_EQ(control->selectedSegmentIndex(), -1);
    EXPECT_EQ(events, (std::vector<int>{-1}));
    EXPECT_EQ(states(*control), (std::vector<int>{0, 0, 0}));
}

TEST_F(SegmentedControlTest, SeparatorsSkipTheSelectedSegment) {
    struct Row {
        const char* what;
        std::vector<std::string> titles;
        bool momentary;
        int selected;
        std::vector<int> lines;  // the segment boundaries drawn
    };
    // Lines sit at the boundaries i × w, full height from 0 to 30. Boundaries touching the
    // selected segment are skipped. With four segments and segment 2 selected, boundaries 2 and 3
    // touch it, leaving only 1. Momentary mode keeps no selection, so all boundaries are drawn; a
    // single segment has no boundaries.
    const Row rows[] = {
        {"none selected", {"A", "B", "C", "D"}, false, -1, {1, 2, 3}},
        {"first selected", {"A", "B", "C", "D"}, false, 0, {2, 3}},
        {"inner selected", {"A", "B", "C", "D"}, false, 2, {1}},
        {"last selected", {"A", "B", "C", "D"}, false, 3, {1, 2}},
        {"momentary", {"A", "B", "C", "D"}, true, 2, {1, 2, 3}},
        {"one segment", {"A"}, false, -1, {}},
        {"one selected", {"A"}, false, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto control = show(std::make_shared<CSegmentedControl>(row.titles));
        control->setMomentary(row.momentary);
        control->setSelectedSegmentIndex(row.selected);
        const CGFloat w = control->segmentW();
        const auto lines = control->separatorLines();
        ASSERT_EQ(lines.size(), row.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NEAR(lines[i].first.x, w * row.lines[i], 1e-4);
            EXPECT_EQ(lines[i].first.y, 0);
            EXPECT_NEAR(lines[i].second.x, w * row.lines[i], 1e-4);
            EXPECT_EQ(lines[i].second.y, 30);
        }
        EXPECT_EQ(control->separatorLineWidth(), 1);
        control->removeFromSuperview();
    }

    // The lines are painted in the render colour between unselected segments.
    auto control = show(std::make_shared<CSegmentedControl>(std::vector<std::string>{"", "", ""}));
    control->setSelectedSegmentIndex(2);
    auto image = Snapshot::imageOfView(*control, 1);
    const int x1 = static_cast<int>(std::lround(control->segmentW()));
    const auto line = image->pixelAt(x1, 15);
    EXPECT_GT(line.alpha, 100);
    EXPECT_GT(line.blue, line.red);
    EXPECT_EQ(image->pixelAt(x1 / 2, 15).alpha, 0);
}

TEST_F(SegmentedControlTest, StaticVariantHasShortSeparatorsAndNoBorder) {
    auto control = std::make_shared<CStaticSegmentedControl>(
        std::vector<std::string>{"Password", "Register", "Demo"});
    control->setFrame(CGRectMake(0, 0, 300, 44));
    show(control);
    // The static variant is momentary, with no border and no corner radius.
    EXPECT_TRUE(control->isMomentary());
    EXPECT_EQ(control->boarderSize(), 0);
    EXPECT_EQ(control->cornerRadius(), 0);
    EXPECT_EQ(control->layer()->borderWidth(), 0);
    // Its separators are one font line high, centred vertically in the 44-high frame, and 0.5
    // wide. The 300-wide frame gives boundaries at 100 and 200.
    const CGFloat lineH = UIFont::systemFontOfSize(14)->lineHeight();
    EXPECT_NEAR(control->separateLineH(), lineH, 1e-6);
    auto lines = control->separatorLines();
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(lines[i].first.x, 100.0 * (i + 1), 1e-4);
        EXPECT_NEAR(lines[i].first.y, (44 - lineH) / 2, 1e-4);
        EXPECT_NEAR(lines[i].second.y, (44 - lineH) / 2 + lineH, 1e-4);
    }
    EXPECT_EQ(control->separatorLineWidth(), 0.5);
    // A bigger font makes taller separators.
    control->setFont(UIFont::systemFontOfSize(20));
    EXPECT_NEAR(control->separateLineH(), UIFont::systemFontOfSize(20)->lineHeight(), 1e-6);
    EXPECT_EQ(control->items()[0]->textLabel()->font()->pointSize(), 20);
    // A null font is ignored, so the 20-point font stays on the segments.
    control->setFont(nullptr);  // kept
    EXPECT_EQ(control->items()[0]->textLabel()->font()->pointSize(), 20);

    // Each tap is reported, the selection kept by nobody.
    ASSERT_TRUE(HeadlessHost::tapView(*control, CGPointMake(150, 22)));
    ASSERT_TRUE(HeadlessHost::tapView(*control, CGPointMake(150, 22)));
    ASSERT_TRUE(HeadlessHost::tapView(*control, CGPointMake(250, 22)));
    EXPECT_EQ(events, (std::vector<int>{1, 1, 2}));
    EXPECT_FALSE(Snapshot::save(*control, "static_segmented_control").empty());

    auto images = std::make_shared<CStaticSegmentedControl>(
        std::vector<std::shared_ptr<UIImage>>{segmentTestImage(20, 18), segmentTestImage(10, 10)});
    // With images 18 and 10 high the separators are 18 high. A single null image gives 0, and a
    // control built from a frame is momentary with no lines.
    EXPECT_EQ(images->separateLineH(), 18);
    auto noImages =
        std::make_shared<CStaticSegmentedControl>(std::vector<std::shared_ptr<UIImage>>{nullptr});
    EXPECT_EQ(noImages->separateLineH(), 0);
    auto plain = std::make_shared<CStaticSegmentedControl>(CGRectMake(0, 0, 100, 30));
    EXPECT_TRUE(plain->isMomentary());
    EXPECT_TRUE(plain->separatorLines().empty());
}

TEST_F(SegmentedControlTest, ItemStatesAndColours) {
    CSegmentedControlItem item(CGRectMake(0, 0, 60, 30), std::string("Text"));
    EXPECT_TRUE(segmentSameColor(item.renderColor(), UIColorExtend::colorWithHex(0x2083C3)));
    EXPECT_TRUE(segmentSameColor(item.selectedColor(), UIColor::whiteColor()));
    EXPECT_FALSE(item.translatesAutoresizingMaskIntoConstraints());
    const auto render = UIColorExtend::colorWithHex(0x27AE60);
    item.setRenderColor(render);
    EXPECT_TRUE(
        segmentSameColor(item.touchedBackgroundColor(), render->colorWithAlphaComponent(0.2)));
    struct Row {
        int state;
        std::shared_ptr<UIColor> background;
        std::shared_ptr<UIColor> text;
    };
    // State 1 shows the render colour at alpha 0.2 behind render-coloured text, and state 2 the
    // full render colour behind selected-colour text. State 0 shows a clear background. State 7 is
    // stored but leaves the state-0 look unchanged.
    const Row rows[] = {
        {1, render->colorWithAlphaComponent(0.2), render},
        {2, render, UIColor::whiteColor()},
        {0, UIColor::clearColor(), render},
        // Any other state is stored and changes nothing.
        {7, UIColor::clearColor(), render},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        item.setState(row.state);
        EXPECT_EQ(item.state(), row.state);
        EXPECT_TRUE(segmentSameColor(item.backgroundColor(), row.background));
        EXPECT_TRUE(segmentSameColor(item.textLabel()->textColor(), row.text));
    }
    // A colour changed while selected shows at once.
    item.setState(2);
    // With the item selected, a new selected colour reaches the text immediately.
    item.setSelectedColor(UIColorExtend::colorWithHex(0x111111));
    EXPECT_TRUE(
        segmentSameColor(item.textLabel()->textColor(), UIColorExtend::colorWithHex(0x111111)));
    // No colour: the defaults come back.
    item.setRenderColor(nullptr);
    item.setSelectedColor(nullptr);
    EXPECT_TRUE(segmentSameColor(item.backgroundColor(), UIColorExtend::colorWithHex(0x2083C3)));
    EXPECT_TRUE(segmentSameColor(item.textLabel()->textColor(), UIColor::whiteColor()));

    // The control passes its colours and font to every segment and its border.
    auto control = show(std::make_shared<CSegmentedControl>(std::vector<std::string>{"A", "B"}));
    // The control copies its render colour, selected colour and font to every item. The border
    // takes the render colour, the border size and the corner radius.
    control->setRenderColor(UIColorExtend::colorWithHex(0xC0392B));
    control->setSelectedColor(UIColorExtend::colorWithHex(0xF1C40F));
    control->setFont(UIFont::systemFontOfSize(17));
    control->setBoarderSize(2);
    control->setCornerRadius(6);
    EXPECT_EQ(control->layer()->borderColor(), UIColorExtend::colorWithHex(0xC0392B)->cgColor());
    EXPECT_EQ(control->layer()->borderWidth(), 2);
    EXPECT_EQ(control->layer()->cornerRadius(), 6);
    for (const auto& it : control->items()) {
        EXPECT_TRUE(segmentSameColor(it->renderColor(), control->renderColor()));
        EXPECT_TRUE(segmentSameColor(it->selectedColor(), control->selectedColor()));
        EXPECT_EQ(it->textLabel()->font()->pointSize(), 17);
    }
    // A null render colour on the control also falls back to the default.
    control->setRenderColor(nullptr);
    EXPECT_TRUE(segmentSameColor(control->renderColor(), UIColorExtend::colorWithHex(0x2083C3)));
}

TEST_F(SegmentedControlTest, Snapshots) {
    auto text =
        show(std::make_shared<CSegmentedControl>(std::vector<std::string>{"日期", "时间", "Both"}));
    text->setFrame(CGRectMake(10, 20, 240, 30));
    text->setSelectedSegmentIndex(1);
    // The finger rests on segment 0 while segment 1 is selected, so the snapshot shows both looks.
    // The touch is cancelled after the save.
    HeadlessHost::touchDown(at(*text, 20, 15));  // the first segment under the finger
    EXPECT_FALSE(Snapshot::save(*text, "segmented_titles").empty());
    HeadlessHost::touchCancel();

    auto images = show(std::make_shared<CSegmentedControl>(std::vector<std::shared_ptr<UIImage>>{
        segmentTestImage(14, 14), segmentTestImage(18, 12), segmentTestImage(10, 16)}));
    images->setFrame(CGRectMake(10, 70, 150, 30));
    // The image control is saved with its first segment selected, showing a highlighted-tinted
    // image.
    images->setSelectedSegmentIndex(0);
    EXPECT_FALSE(Snapshot::save(*images, "segmented_images").empty());
}

}  // namespace

// The round view's corners and the label that reports taps, as drawn and as tapped.

#include <gtest/gtest.h>

#include <memory>

#include "CRoundView.h"
#include "CStaticTextLabel.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "Snapshot.h"
#include "UIImage.h"
#include "UIWindow.h"

namespace {

TEST(CRoundView, CurvesOnlyTheCornersOfItsStyle) {
    auto view = std::make_shared<CRoundView>(CGRectMake(0, 0, 60, 40));
    EXPECT_EQ(view->radius(), 12);
    EXPECT_EQ(view->style(), 15);
    EXPECT_TRUE(view->backgroundColor()->isEqual(*UIColor::clearColor()));
    EXPECT_FALSE(view->isOpaque());
    // No colour: nothing painted.
    EXPECT_EQ(Snapshot::imageOfView(*view, 1)->pixelAt(30, 20).alpha, 0);
    view->setColor(UIColor::redColor());
    struct Case {
        int32_t style;
        bool topLeft, topRight, bottomLeft, bottomRight;  // curved (the very corner clear)
    };
    for (const Case c : {Case{15, true, true, true, true}, Case{10, false, true, false, true},
                         Case{5, true, false, true, false}, Case{12, false, false, true, true},
                         Case{3, true, true, false, false}, Case{0, false, false, false, false}}) {
        SCOPED_TRACE(c.style);
        view->setStyle(c.style);
        auto image = Snapshot::imageOfView(*view, 1);
        EXPECT_EQ(image->pixelAt(1, 1).alpha == 0, c.topLeft);
        EXPECT_EQ(image->pixelAt(58, 1).alpha == 0, c.topRight);
        EXPECT_EQ(image->pixelAt(1, 38).alpha == 0, c.bottomLeft);
        EXPECT_EQ(image->pixelAt(58, 38).alpha == 0, c.bottomRight);
        EXPECT_GT(image->pixelAt(30, 20).red, 200);
    }
    // The radius is used as given, also beyond half the shorter side.
    view->setRadius(100);
    view->setStyle(15);
    EXPECT_EQ(view->roundedPath().elements().front().points[0], CGPointMake(100, 0));
    view->setRadius(20);
    EXPECT_EQ(view->roundedPath().elements().front().points[0], CGPointMake(20, 0));
}

class RecordingLabelDelegate : public CStaticTextLabelDelegate {
public:
    RecordingLabelDelegate() { setResponds({CStaticTextLabelDelegateOp::Click}); }
    void staticTextLabelClick(CStaticTextLabel&) override { ++clicks; }
    int clicks = 0;
};

TEST(CStaticTextLabel, ReportsTapsToItsDelegate) {
    ManualClockScope clock;
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto label = std::make_shared<CStaticTextLabel>(CGRectMake(20, 20, 200, 30));
    label->setText("www.example.com");
    label->setClicktype(CStaticTextLabel::kClickTypeLink);
    window->addSubview(label);
    EXPECT_FALSE(label->isUserInteractionEnabled());
    auto delegate = std::make_shared<RecordingLabelDelegate>();
    label->setDelegate(delegate);
    EXPECT_TRUE(label->isUserInteractionEnabled());
    EXPECT_TRUE(HeadlessHost::tapView(*label));
    // A link plays its pressed animation before it reports.
    Clock::advance(3 * CStaticTextLabel::kPressStepDuration + 0.01);
    EXPECT_EQ(delegate->clicks, 1);
    // A finger that slides off before it lifts is no tap.
    HeadlessHost::touchDown({40, 30});
    HeadlessHost::touchMove({40, 200});
    HeadlessHost::touchUp();
    Clock::advance(3 * CStaticTextLabel::kPressStepDuration + 0.01);
    EXPECT_EQ(delegate->clicks, 1);
    // The delegate is not kept alive by the label.
    std::weak_ptr<RecordingLabelDelegate> weak = delegate;
    delegate.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(HeadlessHost::tapView(*label));
    label->removeFromSuperview();
}

}  // namespace

// Toolbars with system, titled, space and custom items; popovers recorded.

#include <gtest/gtest.h>

#include "EventTestSupport.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIPopoverController.h"
#include "UIToolbar.h"

namespace {

using ToolbarTest = EventTest;

// The five items cover every kind the toolbar lays out: two system buttons with actions, two
// flexible spaces that share the leftover width, and a custom view of fixed size.
TEST_F(ToolbarTest, ItemsAreLaidOutAndTheirActionsRun) {
    std::vector<std::string> taps;
    // Each action closure holds the literal's pointer, which has static storage, and a reference
    // to taps, so it stays valid for the whole test.
    auto record = [&](const char* name) {
        return [&taps, name](UIBarButtonItem&) { taps.push_back(name); };
    };
    auto cancel =
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Cancel, this, record("cancel"));
    auto flex =
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr, nullptr);
    auto title =
        std::make_shared<UIBarButtonItem>(std::make_shared<UIView>(CGRectMake(0, 0, 100, 30)));
    auto flex2 =
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr, nullptr);
    auto done =
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done, this, record("done"));
    // These explicit widths are the 50 and 60 used in the frame table below.
    done->setWidth(60);
    cancel->setWidth(50);

    // The zero height passed in is replaced by the toolbar's own 44-point height.
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 436, 320, 0));
    EXPECT_EQ(toolbar->frame().size.height, 44);
    window->addSubview(toolbar);
    // The frame checks below run straight after this animated call and still see the final layout.
    toolbar->setItems({cancel, flex, title, flex2, done}, true);
    ASSERT_EQ(toolbar->items().size(), 5u);
    // System items get their titles from their kind; no title is passed in.
    EXPECT_EQ(cancel->title(), "取消");
    EXPECT_EQ(done->title(), "完成");
    EXPECT_EQ(done->style(), UIBarButtonItemStyle::Done);

    // 320 − 2·12 margins − 4·10 spacing − 50 − 100 − 60 = 46, 23 for each flexible space.
    struct Case {
        size_t index;
        CGRect frame;
    };
    // Y values come from centring in 44 points: 30-tall buttons sit at (44 − 30) / 2 = 7 and
    // zero-height spaces at 22. Each x is the previous item's right edge plus 10, e.g. 12 + 50 +
    // 10 = 72. Index 9 lies past the five items and gives CGRectZero.
    const Case cases[] = {
        {0, CGRectMake(12, 7, 50, 30)},   {1, CGRectMake(72, 22, 23, 0)},
        {2, CGRectMake(105, 7, 100, 30)}, {3, CGRectMake(215, 22, 23, 0)},
        {4, CGRectMake(248, 7, 60, 30)},  {9, CGRectZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(toolbar->frameForItemAtIndex(c.index), c.frame);
    }
    // The custom view becomes a subview of the toolbar and is placed at its item's frame.
    EXPECT_EQ(title->customView()->superview(), toolbar.get());
    EXPECT_EQ(title->customView()->frame(), CGRectMake(105, 7, 100, 30));

    // Only button items report a tap; the flexible space and the custom-view item return false and
    // record nothing.
    EXPECT_TRUE(toolbar->tapItemAtIndex(4));
    EXPECT_FALSE(toolbar->tapItemAtIndex(1));
    EXPECT_FALSE(toolbar->tapItemAtIndex(2));
    // A touch on the item's button reaches the action too.
    HeadlessHost::tap(CGPointMake(30, 436 + 22), window.get());
    cancel->setEnabled(false);
    EXPECT_FALSE(toolbar->tapItemAtIndex(0));
    // "done" comes from tapItemAtIndex(4). "cancel" comes from the touch at (30, 458), which falls
    // inside cancel's 12…62 × 443…473 frame in window space. The disabled cancel adds nothing.
    EXPECT_EQ(taps, (std::vector<std::string>{"done", "cancel"}));

    // Replacing the items takes the old custom views out.
    toolbar->setItems({done});
    // The old custom view is removed even though its item still holds it.
    EXPECT_EQ(title->customView()->superview(), nullptr);
}

// The item starts with no action. setAction installs the first one only after both closures exist,
// because each refers to the other through a pointer.
TEST_F(ToolbarTest, AnActionMayReplaceItselfWhileItRuns) {
    // A toggle: each tap swaps in the other action, then goes on using its own state.
    std::vector<std::string> taps;
    auto item =
        std::make_shared<UIBarButtonItem>("编辑", UIBarButtonItemStyle::Plain, this, nullptr);
    std::function<void(UIBarButtonItem&)> edit, finish;
    // Each action installs the other action on its sender before it reads its own captured name.
    // The item must therefore keep the running closure alive until it returns; the expected order
    // e, f, e checks both the swap and the later read.
    auto makeAction = [&](std::string name, std::function<void(UIBarButtonItem&)>* next) {
        return [&taps, name = std::move(name), next](UIBarButtonItem& sender) {
            sender.setAction(*next);
            taps.push_back(name);
        };
    };
    // Names of 40 characters are too long for the small-string buffers of common standard
    // libraries, so the captured strings live apart from the closure object.
    edit = makeAction(std::string(40, 'e'), &finish);
    finish = makeAction(std::string(40, 'f'), &edit);
    item->setAction(edit);
    auto toolbar = std::make_shared<UIToolbar>(CGRectMake(0, 436, 320, 0));
    toolbar->setItems({item});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(toolbar->tapItemAtIndex(0));
    EXPECT_EQ(taps, (std::vector<std::string>{std::string(40, 'e'), std::string(40, 'f'),
                                              std::string(40, 'e')}));
}

// Lookups fall back from a specific position to Any within the same metrics, never across metrics,
// and clearing Any removes that fallback.
TEST_F(ToolbarTest, BackgroundImagesAreKeptByPositionAndMetrics) {
    UIToolbar toolbar(CGRectMake(0, 0, 320, 44));
    auto image = [] {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(2, 2), false, 1);
        auto made = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        return made;
    };
    auto any = image();
    auto top = image();
    // The two images must be distinct objects so each lookup shows which entry answered.
    ASSERT_NE(any, top);
    toolbar.setBackgroundImage(any, UIToolbarPosition::Any, UIBarMetrics::Default);
    toolbar.setBackgroundImage(top, UIToolbarPosition::Top, UIBarMetrics::Default);
    EXPECT_EQ(toolbar.backgroundImage(UIToolbarPosition::Top, UIBarMetrics::Default), top);
    EXPECT_EQ(toolbar.backgroundImage(UIToolbarPosition::Bottom, UIBarMetrics::Default), any);
    EXPECT_EQ(toolbar.backgroundImage(UIToolbarPosition::Bottom, UIBarMetrics::LandscapePhone),
              nullptr);
    toolbar.setBackgroundImage(nullptr, UIToolbarPosition::Any, UIBarMetrics::Default);
    EXPECT_EQ(toolbar.backgroundImage(UIToolbarPosition::Bottom, UIBarMetrics::Default), nullptr);
}

// setResponds declares which optional delegate calls this object takes. allow is the answer to
// every should-dismiss query, and log records each call in order.
class PopoverLog : public UIPopoverControllerDelegate {
public:
    PopoverLog() {
        setResponds({UIPopoverControllerDelegateOp::ShouldDismiss,
                     UIPopoverControllerDelegateOp::DidDismiss});
    }
    bool allow = true;
    std::vector<std::string> log;
    bool popoverControllerShouldDismissPopover(UIPopoverController&) override {
        log.push_back("should");
        return allow;
    }
    void popoverControllerDidDismissPopover(UIPopoverController&) override { log.push_back("did"); }
};

TEST_F(ToolbarTest, PopoversRecordTheirPresentation) {
    auto content = std::make_shared<UIViewController>();
    auto popover = std::make_shared<UIPopoverController>(content);
    auto delegate = std::make_shared<PopoverLog>();
    popover->setDelegate(delegate);
    popover->setPopoverContentSize(CGSizeMake(200, 300));
    EXPECT_EQ(popover->contentViewController(), content);
    // Before any presentation, a user dismissal fails without asking the delegate, which is why
    // the final log has only two "should" entries.
    EXPECT_FALSE(popover->userDismiss());
    popover->presentPopoverFromRect(CGRectMake(1, 2, 3, 4), window.get(),
                                    UIPopoverArrowDirectionAny, true);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->presentedFromRect(), CGRectMake(1, 2, 3, 4));
    EXPECT_EQ(popover->presentedInView(), window.get());
    EXPECT_EQ(popover->permittedArrowDirections(), UIPopoverArrowDirectionAny);
    delegate->allow = false;
    // A refused should-dismiss leaves the popover shown and skips the did-dismiss call.
    EXPECT_FALSE(popover->userDismiss());
    delegate->allow = true;
    EXPECT_TRUE(popover->userDismiss());
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"should", "should", "did"}));
    // Presenting with no view is accepted. A dismissal by code tells the delegate nothing, so the
    // log stays at three entries.
    popover->presentPopoverFromRect(CGRectZero, nullptr, UIPopoverArrowDirectionUp, false);
    popover->dismissPopoverAnimated(true);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(delegate->log.size(), 3u);

    // The view it was shown in may go away while it stays: it names no view then.
    auto anchor = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    // presentedInView does not keep the anchor alive: once the only shared_ptr is reset, it reads
    // as null.
    popover->presentPopoverFromRect(CGRectZero, anchor.get(), UIPopoverArrowDirectionUp, false);
    EXPECT_EQ(popover->presentedInView(), anchor.get());
    anchor.reset();
    EXPECT_EQ(popover->presentedInView(), nullptr);
}

}  // namespace

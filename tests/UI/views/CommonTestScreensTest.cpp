// The settings-style table's sample screens, opened one after the other from the
// "Common Test" list as a person would, each looked at in a snapshot.

#include <memory>
#include <string>

#include "CCommonTableSampleViewController.h"
#include "CCommonTestViewController.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "UINavigationController.h"
#include "ViewsTestSupport.h"

namespace {

// Each test gets a fresh stack from navigationControllerWithSamples in a 320×480 frame, set as the
// window's root and laid out at once so the list's rows exist before any script taps their text.
class CommonTestScreensTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        stack =
            CCommonTestViewController::navigationControllerWithSamples(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(stack);
        window->layoutIfNeeded();
    }
    void TearDown() override {
        // The window lets go of the stack before the fixture drops its own reference, and both
        // happen before the base teardown runs.
        window->setRootViewController(nullptr);
        stack.reset();
        ViewsTest::TearDown();
    }
    // Null whenever the top controller is not a sample screen, for example while the list itself
    // is on top, so callers check it before use.
    CCommonTableSampleViewController* top() const {
        return dynamic_cast<CCommonTableSampleViewController*>(stack->topViewController().get());
    }
    std::shared_ptr<UINavigationController> stack;
};

TEST_F(CommonTestScreensTest, EverySampleOpensFromTheList) {
    const auto& titles = CCommonTableSampleViewController::sampleTitles();
    // shots[i] is paired with titles[i], so this count guards the array: more titles would read
    // past its end, fewer would leave screens unvisited.
    ASSERT_EQ(titles.size(), 7u);
    const char* const shots[] = {"sections", "plain_look",     "editing",     "platform_editing",
                                 "captions", "custom_headers", "custom_cells"};
    std::string script = "snapshot \"common_test_list.png\"\n";
    for (size_t i = 0; i < titles.size(); ++i) {
        // Per title: tap it, wait half a second for the push, snapshot, tap "返回", wait again; the
        // list's own snapshot comes first.
        script += "tap text \"" + titles[i] + "\"\n";
        script += "wait 0.5\n";
        script += "snapshot \"common_test_" + std::string(shots[i]) + ".png\"\n";
        script += "tap text \"返回\"\n";
        script += "wait 0.5\n";
    }
    const HostScriptResult result = HostScript::run(script);
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // Every "返回" tap must have popped its screen, so only the list controller is left.
    EXPECT_EQ(stack->viewControllers().size(), 1u);
    EXPECT_EQ(stack->topViewController()->title(), "Common Test");
}

TEST_F(CommonTestScreensTest, TheEditingSampleDeletesAndMovesRows) {
    const HostScriptResult open = HostScript::run(
        "tap text \"列表编辑功能\"\n"
        "wait 0.5\n");
    ASSERT_TRUE(open.ok) << open.line << ": " << open.message;
    auto* sample = top();
    ASSERT_NE(sample, nullptr);
    ASSERT_NE(sample->commonTableView(), nullptr);
    UITableView& inner = *sample->commonTableView()->tableView();
    // A swipe over a row shows the delete button (outside editing).
    ASSERT_TRUE(inner.swipeToDelete(NSIndexPath(0, 3)));
    EXPECT_EQ(inner.cellForRowAtIndexPath(NSIndexPath(0, 3))->deleteConfirmationTitle(), "删除");
    ASSERT_TRUE(inner.confirmDelete());
    EXPECT_EQ(sample->rows()[0].size(), 3u);
    // The row above the deleted one is now the last and draws the full line.
    auto cell = inner.cellForRowAtIndexPath(NSIndexPath(0, 2));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(
        dynamic_cast<CCommonTableViewCellBackgroundView*>(cell->backgroundView().get())->location(),
        CCommonTableViewCellBackgroundView::kLocationLast);
    const HostScriptResult edit = HostScript::run("tap text \"编辑\"\nwait 0.5\n");
    ASSERT_TRUE(edit.ok) << edit.line << ": " << edit.message;
    EXPECT_TRUE(sample->commonTableView()->isEditing());
    // Moving section 1's first row to the top of section 0 puts its text "1 - 0" first there and
    // leaves section 1 with three rows.
    sample->moveRow(NSIndexPath(1, 0), NSIndexPath(0, 0));
    EXPECT_EQ(sample->rows()[0][0], "1 - 0");
    EXPECT_EQ(sample->rows()[1].size(), 3u);
    const HostScriptResult done = HostScript::run(
        "snapshot \"common_test_editing_after.png\"\n"
        "tap text \"完成\"\n"
        "wait 0.5\n");
    ASSERT_TRUE(done.ok) << done.line << ": " << done.message;
    EXPECT_FALSE(sample->commonTableView()->isEditing());
}

}  // namespace

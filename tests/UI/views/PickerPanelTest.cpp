// The picker panel over a root screen: opened, turned, finished and cancelled as a person
// does it, with recording data sources and delegates.

#include <string>
#include <vector>

#include "CPickerPanelViewController.h"
#include "CViewBaseViewController.h"
#include "Calendar.h"
#include "NSDateExtend.h"
#include "Snapshot.h"
#include "TimeZone.h"
#include "UIViewExtend.h"
#include "ViewsTestSupport.h"

namespace {

using SourceOp = CPickerPanelViewDataSourceOp;
using DelegateOp = CPickerPanelViewDelegateOp;

Date pickerTestDate(const char* text) {
    return NSDateExtend::formatNSStringDate(text, "yyyy-MM-dd HH:mm:ss").value();
}

std::string pickerTestText(Date date) {
    return NSDateExtend::formatNSDate(date, "yyyy-MM-dd HH:mm:ss");
}

// Logs every message in order, the delegate's too.
class RecordingSource : public CPickerPanelViewDataSource, public CPickerPanelViewDelegate {
public:
    explicit RecordingSource(std::vector<std::string> rows = {}, int defaultRow = 0)
        : rows(std::move(rows)), defaultRow(defaultRow) {
        CPickerPanelViewDelegate::setResponds({DelegateOp::DidCancel, DelegateOp::DidFinish});
    }
    void answerBounds(Date min, Date max) {
        minDate = min;
        maxDate = max;
        CPickerPanelViewDataSource::setResponds({SourceOp::MinDate, SourceOp::MaxDate});
    }

    int numberOfRowInPickerPanelViewController(CPickerPanelViewController&) override {
        return static_cast<int>(rows.size());
    }
    std::string pickerPanelViewControllerTitleForRow(CPickerPanelViewController&, int row,
                                                     int) override {
        return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : "";
    }
    int defaultRowInPickerPanelViewController(CPickerPanelViewController&) override {
        log.push_back("defaultRow");
        return defaultRow;
    }
    void pickerPanelViewControllerSelectedRowAtIndex(CPickerPanelViewController&,
                                                     int row) override {
        log.push_back("row:" + std::to_string(row));
    }
    void pickerPanelViewControllerSelectedDate(CPickerPanelViewController&, Date date) override {
        log.push_back("date:" + pickerTestText(date));
    }
    Date currentDateInPickerPanelViewController(CPickerPanelViewController&) override {
        log.push_back("currentDate");
        return current;
    }
    Date minDateInPickerPanelViewController(CPickerPanelViewController&) override {
        log.push_back("minDate");
        return minDate;
    }
    Date maxDateInPickerPanelViewController(CPickerPanelViewController&) override {
        log.push_back("maxDate");
        return maxDate;
    }
    void pickerPanelViewControllerDidCancel(CPickerPanelViewController&) override {
        log.push_back("didCancel");
    }
    void pickerPanelViewControllerDidFinish(CPickerPanelViewController&) override {
        log.push_back("didFinish");
    }

    std::vector<std::string> rows;
    int defaultRow = 0;
    Date current = pickerTestDate("2014-05-20 10:30:45");
    Date minDate{};
    Date maxDate{};
    std::vector<std::string> log;
};

class PickerPanelTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        TimeZone::setDeviceTimeZone("Asia/Shanghai");
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
    }
    void TearDown() override {
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        root.reset();
        TimeZone::resetDeviceTimeZone();
        ViewsTest::TearDown();
    }

    std::shared_ptr<CPickerPanelViewController> open(int type,
                                                     const std::shared_ptr<RecordingSource>& s) {
        auto panel = std::make_shared<CPickerPanelViewController>(type);
        panel->setDataSource(s);
        panel->setDelegate(s);
        panel->show();
        return panel;
    }
    // Lets the slide finish.
    void settle() { RunLoop::main().runFor(CPickerPanelViewController::kAnimationDuration + 0.05); }
    bool kept(const std::shared_ptr<CPickerPanelViewController>& panel) const {
        for (const auto& s : root->arVclmaintain())
            if (s == panel) return true;
        return false;
    }
    void tapItem(const std::shared_ptr<CPickerPanelViewController>& panel,
                 const std::string& title) {
        UIView* item = HeadlessHost::findByText(*panel->toolBar(), title);
        ASSERT_NE(item, nullptr) << title;
        ASSERT_TRUE(HeadlessHost::tapView(*item));
    }

    std::shared_ptr<CViewBaseViewController> root;
};

TEST_F(PickerPanelTest, AListPanelSlidesInOverTheRootAndDoneReportsTheRow) {
    auto source = std::make_shared<RecordingSource>(
        std::vector<std::string>{"北京", "上海", "广州", "深圳"}, 2);
    auto panel = open(PickerPanelTypeList, source);
    const CGFloat h = root->view()->bounds().size.height;
    EXPECT_TRUE(kept(panel));
    EXPECT_EQ(panel->view()->superview(), root->view().get());
    EXPECT_TRUE(CGRectEqualToRect(panel->view()->frame(), root->view()->bounds()));
    // The model values are at their ends at once; the screen shows them moving.
    EXPECT_EQ(UIViewExtend::top(panel->pickerView().get()), h - 216);
    EXPECT_EQ(UIViewExtend::top(panel->toolBar().get()), h - 216 - 44);
    RunLoop::main().runFor(0.15);
    settle();
    EXPECT_EQ(panel->view()->alpha(), 1);
    EXPECT_EQ(panel->pickerView()->selectedRowInComponent(0), 2);
    EXPECT_EQ(panel->pickerView()->titleForRow(1, 0), "上海");
    Snapshot::save(*window, "picker_panel_list", 2);

    ASSERT_TRUE(panel->pickerView()->spinToRow(3, 0));
    tapItem(panel, "完成");
    EXPECT_EQ(source->log, (std::vector<std::string>{"defaultRow", "row:3"}));
    EXPECT_TRUE(kept(panel));  // still closing
    settle();
    EXPECT_EQ(source->log, (std::vector<std::string>{"defaultRow", "row:3", "didFinish"}));
    EXPECT_FALSE(kept(panel));
    EXPECT_EQ(panel->view()->superview(), nullptr);
}

}  // namespace

// The drill-down chooser played by a host script in a window, as a person would use it on
// the registration screen's region field: drilling down and back, pulling the list to
// search, and confirming a choice; snapshots of each stage are kept.

#include "CCascadeListFrameView.h"
#include "CascadeTestSupport.h"
#include "HostScript.h"
#include "ScrollRest.h"
#include "ViewsTestSupport.h"

namespace {

using cascadetest::buildRegionTree;
using cascadetest::RecordingFrameDelegate;

// Writes a point as two integers for a script line, dropping fractions: (160.6, 300.2) gives "160
// 300".
std::string cascadeScriptPoint(CGPoint point) {
    return std::to_string(static_cast<int>(point.x)) + " " +
           std::to_string(static_cast<int>(point.y));
}

class CascadeChooserScriptTest : public ViewsTest {
protected:
    // The delegate is set before the frame joins the window, so its log holds every call from the
    // first tap.
    std::shared_ptr<CCascadeListFrameView> show(const std::shared_ptr<CCascadeData>& data) {
        auto frame = std::make_shared<CCascadeListFrameView>(CGRectMake(10, 60, 300, 360), data);
        frame->setDelegate(delegate);
        window->addSubview(frame);
        return frame;
    }
    static void run(const std::string& script) {
        // A failed script reports the script line and message where it stopped.
        const HostScriptResult result = HostScript::run(script);
        ASSERT_TRUE(result.ok) << "line " << result.line << ": " << result.message;
    }

    // Logs "confirm" and "close" in the order the frame calls them.
    std::shared_ptr<RecordingFrameDelegate> delegate = std::make_shared<RecordingFrameDelegate>();
};

TEST_F(CascadeChooserScriptTest, ARegionIsChosenBySingleTap) {
    auto tree = buildRegionTree(CascadeNodeTypeSingleChoice);
    auto frame = show(tree.data);

    run("snapshot \"cascade_script_level1.png\"\n"
        "tap text \"浙江省\"\n"
        "wait 0.5\n"
        "snapshot \"cascade_script_level2.png\"\n"
        "tap text \"杭州市\"\n"
        "wait 0.5\n"
        "snapshot \"cascade_script_level3.png\"\n"
        "tap label \"cascade back\"\n"
        "wait 0.5\n");
    // Two levels drilled and one back leave two titles and two levels on the stack.
    EXPECT_EQ(frame->navView()->titles(), (std::vector<std::string>{"选择地区", "浙江省"}));
    EXPECT_EQ(frame->dataStack().size(), 2u);

    // A rightward swipe also goes back one level.
    run("swipe 40 300 to 280 300\n"
        "wait 0.5\n");
    EXPECT_EQ(frame->navView()->titles(), std::vector<std::string>{"选择地区"});
    EXPECT_EQ(frame->dataStack().size(), 1u);

    // A quick pull of the list (90 points in 0.25 s, over twice the flick speed) uncovers the
    // search field; the list springs back and stands still before the field is tapped.
    run("drag 160 200 to 160 290 steps 10 seconds 0.25\n"
        "wait 3\n"
        "snapshot \"cascade_script_search.png\"\n");
    ASSERT_TRUE(frame->navView()->isSearchBarVisible());
    // The field is measured only once the list stands still, so the tap lands where the field now
    // is.
    ASSERT_TRUE(waitForScrollRest());
    const auto& field = frame->navView()->searchBar()->searchfield();
    const CGPoint fieldCentre = HeadlessHost::centerInWindow(*field);
    run("tap " + cascadeScriptPoint(fieldCentre) + "\n" +
        "type \"湖\"\n"
        "snapshot \"cascade_script_search_typed.png\"\n");
    // Typing filters the top list down to two matches.
    EXPECT_EQ(frame->topListView()->filterItems().size(), 2u);
    EXPECT_TRUE(frame->topListView()->isFiltering());

    const CGRect clear =
        field->convertRectToView(field->clearButtonRectForBounds(field->bounds()), nullptr);
    run("tap " + cascadeScriptPoint(CGPointMake(CGRectGetMidX(clear), CGRectGetMidY(clear))) +
        "\n");
    EXPECT_FALSE(frame->topListView()->isFiltering());
    // Clearing the search ends filtering and shows all twelve rows again.
    EXPECT_EQ(frame->topListView()->tableView()->numberOfRowsInSection(0), 12);

    // Search again and drill down from the filtered level to a district.
    run("type \"湖南\"\n"
        "tap text \"湖南省\"\n"
        "wait 0.5\n"
        "tap text \"湖南2市\"\n"
        "wait 0.5\n"
        "tap text \"湖南24区\"\n"
        "wait 0.5\n"
        "snapshot \"cascade_script_single_chosen.png\"\n");
    // Choosing a district in single choice confirms at once and hides the search bar.
    EXPECT_FALSE(frame->navView()->isSearchBarVisible());
    EXPECT_EQ(delegate->log, std::vector<std::string>{"confirm"});
    EXPECT_EQ(tree.data->curSelectedCellData(), tree.district(5, 1, 3));
    EXPECT_EQ(frame->curSelData(), tree.district(5, 1, 3));
    EXPECT_EQ(frame->navView()->titles(),
              (std::vector<std::string>{"选择地区", "湖南省", "湖南2市"}));

    // Closing after a confirm adds "close" after it.
    run("tap label \"cascade close\"\n");
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"confirm", "close"}));
}

TEST_F(CascadeChooserScriptTest, SeveralDistrictsAreConfirmedTogether) {
    auto tree = buildRegionTree(CascadeNodeTypeMultipleChoice);
    auto frame = show(tree.data);
    run("tap text \"江苏省\"\n"
        "wait 0.5\n"
        "tap text \"江苏3市\"\n"
        "wait 0.5\n"
        "tap text \"江苏31区\"\n"
        "tap text \"江苏34区\"\n"
        "tap text \"江苏35区\"\n"
        "tap text \"江苏35区\"\n"
        "wait 0.5\n"
        "snapshot \"cascade_script_multiple_marked.png\"\n");
    // Marking districts confirms nothing until the button is tapped.
    EXPECT_TRUE(delegate->log.empty());
    run("tap text \"确定\"\n");
    EXPECT_EQ(delegate->log, std::vector<std::string>{"confirm"});
    std::vector<std::string> chosen;
    // Walks every node and keeps the titles of those marked selected.
    tree.data->enumerateObjectsUsingBlock(
        [&](const cascadetest::Node& node, unsigned, unsigned, bool*) {
            if (node->selected()) chosen.push_back(node->title());
        });
    EXPECT_EQ(chosen, (std::vector<std::string>{"江苏31区", "江苏34区"}));
}

}  // namespace

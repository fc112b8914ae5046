// A person taps 返回 on a page built around a fold list or a table grid while the page's rows
// are still on their way from the loopback enterprise; the page's back event runs a menu item
// whose steps collect those rows for saving, on their worker, while the load hands the control
// its rows on the main thread. The two overlap in time (a thread sanitizer build reports any
// unguarded access among them). Both end: the rows come and show, the item runs to its end,
// and the screen takes touches again.
//
// Nothing here depends on the machine's speed. The enterprise holds the rows until the test
// lets them go, and the item stops halfway at a notice that waits for the person's 确定: the
// test decides whether the rows come while the item is on (its cover up) or after it ended,
// and waits for each event it needs (the rows asked for, the rows handed over, the notice,
// the item's end) with the hang guard alone as a limit.

#include "CFoldListRTAtt.h"
#include "CProgressViewPanelHelper.h"
#include "CTableGridRTAtt.h"
#include "FormFlowTestSupport.h"

namespace {

using namespace formscreen;
using formflow::NavRows;

constexpr uint8_t kDuringLoadFold = 160;
constexpr uint8_t kDuringLoadGrid = 161;
constexpr uint8_t kPlainFold = 162;
// Steps on each side of the notice: enough that the rows, let go as the item starts, are
// likely handed over while its steps collect.
constexpr int kCollectingSteps = 500;
constexpr int kRows = 100;
constexpr const char* kHalfway = "核对中";

// Each collecting step gathers the page's rows and then fails, silently (se 1), for the page
// declares no table "none": the item goes on. Halfway the item shows a notice and waits for
// it; the last step notes that it ended.
std::string duringLoadMenu() {
    std::string collecting;
    for (int i = 0; i < kCollectingSteps; ++i) collecting += R"(<s op="20" ds="none" se="1"/>)";
    return R"(<menu><m c="保存" i="s" vi="0">)" + collecting + R"(<s op="16" v=")" + kHalfway +
           R"("/>)" + collecting + R"(<s op="13" v="note=已保存"/></m></menu>)";
}

std::string duringLoadForm(const std::string& title, const std::string& rowsControl) {
    return R"(<f t=")" + title +
           R"(" onback="menu:s"><data>)"
           R"(<ds i="dsLines" tb="ln" op="1"><p n="sku" io="o"/><p n="qty" io="o"/></ds></data>)"
           R"(<e i="n" k="note" c="备注" vi="1"/>)" +
           rowsControl + duringLoadMenu() + "</f>";
}

const std::map<uint8_t, std::string>& duringLoadForms() {
    static const std::map<uint8_t, std::string> forms = {
        {kDuringLoadFold,
         duringLoadForm("盘点", R"(<fl i="f1" ds="dsLines" ti="$sku#" vi="1">)"
                                R"(<r><e i="qty" k="qty" c="数量" vi="1"/></r></fl>)")},
        {kDuringLoadGrid,
         duringLoadForm("盘点表", R"(<tb i="f1" ds="dsLines" vi="1">)"
                                  R"(<dc ci="sku">编号</dc><dc ci="qty">数量</dc></tb>)")},
        // No back event: 返回 leaves the page.
        {kPlainFold,
         R"(<f t="清点"><data>)"
         R"(<ds i="dsLines" tb="ln" op="1"><p n="sku" io="o"/><p n="qty" io="o"/></ds></data>)"
         R"(<fl i="f1" ds="dsLines" ti="$sku#" vi="1">)"
         R"(<r><e i="qty" k="qty" c="数量" vi="1"/></r></fl></f>)"},
    };
    return forms;
}

// When the enterprise lets the page's rows go.
enum class RowsCome {
    // As the item starts: they are handed over while its cover is up.
    WhileTheItemRuns,
    // Once the item has ended and its cover has gone.
    AfterTheItemEnded,
};

class FormMenuDuringLoadTest : public formflow::FormFlowTest {
protected:
    const std::map<uint8_t, std::string>& servedForms() const override { return duringLoadForms(); }

    static bool loaded(const std::shared_ptr<CRichTextCtrlAtt>& control) {
        if (const auto fold = std::dynamic_pointer_cast<CFoldListRTAtt>(control))
            return fold->m_qdDatasource() != nullptr;
        const auto grid = std::dynamic_pointer_cast<CTableGridRTAtt>(control);
        return grid && grid->m_qdDatasource() != nullptr;
    }
    // Progress panels and touch covers anywhere in the view tree.
    static size_t coversIn(const UIView& view) {
        size_t n = dynamic_cast<const CProgressViewPanel*>(&view) ||
                           view.tag() == CRichTextViewController::kTouchCoverTag
                       ? 1
                       : 0;
        for (const auto& sub : view.subviews())
            if (sub) n += coversIn(*sub);
        return n;
    }
    // The person answers the notice the item stopped at.
    static void answerTheNotice() {
        const auto alerts = UIAlertView::visibleAlerts();
        ASSERT_FALSE(alerts.empty());
        alerts.back()->dismissWithClickedButtonIndex(0, false);
    }

    // Opens the form with the rows of "f1" held by the enterprise, taps 返回, lets the rows go
    // when the case says, and checks that both the load and the item ended and that nothing
    // covers the screen any more.
    void tapBackWhileTheRowsLoad(uint8_t form, RowsCome when) {
        NavRows lines;
        for (int i = 0; i < kRows; ++i)
            lines.push_back({{"sku", "n" + std::to_string(i)}, {"qty", std::to_string(i)}});
        serveReply([lines](const GatewayRequest&) {
            auto reply = GatewayReply::ok(formflow::navQueryReply(lines));
            reply.held();
            return reply;
        });
        showCatalogue({});
        catalogue->open({"", formGuid(form), std::nullopt, kFormScreenOrdinary});
        slide();
        const auto screen = top();
        ASSERT_TRUE(waitBuilt(screen));
        const auto control = att(screen, "f1");
        ASSERT_TRUE(control);
        // The rows are asked for and held: the page shows its progress panel, which holds the
        // right button but leaves 返回 to the person.
        ASSERT_TRUE(waitFor([&] { return enterprise.heldCount() >= 1; })) << "rows not asked for";
        EXPECT_FALSE(loaded(control));

        // 返回 runs the back event's item, which covers the screen.
        run("tap text \"返回\"\n");
        ASSERT_TRUE(waitFor([&] { return covers(screen) > 0; })) << "the item did not start";
        const auto itemEnded = [&] { return value(screen, "note") == "已保存"; };
        if (when == RowsCome::WhileTheItemRuns) {
            // The rows go as the item's steps collect; the item then waits at its notice,
            // its cover still up, until the rows are in.
            EXPECT_EQ(enterprise.release(), 1u);
            ASSERT_TRUE(waitFor([&] { return loaded(control); })) << "rows not handed over";
            ASSERT_TRUE(waitAlert(kHalfway));
            EXPECT_GT(covers(screen), 0u);
            answerTheNotice();
            ASSERT_TRUE(waitFor([&] { return itemEnded() && covers(screen) == 0; }))
                << "note \"" << value(screen, "note") << "\", covers " << covers(screen);
        } else {
            // The item runs to its end with the rows still on their way; they come after.
            ASSERT_TRUE(waitAlert(kHalfway));
            answerTheNotice();
            ASSERT_TRUE(waitFor([&] { return itemEnded() && covers(screen) == 0; }))
                << "note \"" << value(screen, "note") << "\", covers " << covers(screen);
            EXPECT_FALSE(loaded(control));
            EXPECT_EQ(enterprise.release(), 1u);
            ASSERT_TRUE(waitFor([&] { return loaded(control); })) << "rows not handed over";
        }
        settleLoads();
        slide();
        slide();

        // The screen stays (the item did not go back), the rows show, and the screen and the
        // control take touches again: no cover, no progress panel.
        EXPECT_EQ(top(), screen);
        EXPECT_TRUE(HeadlessHost::findByText(*screen->view(), "n0"));
        EXPECT_EQ(covers(screen), 0u);
        EXPECT_FALSE(screen->progressViewHelper()->pvpanel());
        const auto view = std::dynamic_pointer_cast<UIView>(control->m_rtctrl());
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->isUserInteractionEnabled());
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    }
};

TEST_F(FormMenuDuringLoadTest, AFoldListPageLeftWhileItsRowsLoadSavesAndShowsThem) {
    tapBackWhileTheRowsLoad(kDuringLoadFold, RowsCome::WhileTheItemRuns);
}

TEST_F(FormMenuDuringLoadTest, AGridPageLeftWhileItsRowsLoadSavesAndShowsThem) {
    tapBackWhileTheRowsLoad(kDuringLoadGrid, RowsCome::WhileTheItemRuns);
}

TEST_F(FormMenuDuringLoadTest, AFoldListWhoseRowsComeAfterTheItemEndedIsLeftUncovered) {
    tapBackWhileTheRowsLoad(kDuringLoadFold, RowsCome::AfterTheItemEnded);
}

TEST_F(FormMenuDuringLoadTest, AGridWhoseRowsComeAfterTheItemEndedIsLeftUncovered) {
    tapBackWhileTheRowsLoad(kDuringLoadGrid, RowsCome::AfterTheItemEnded);
}

TEST_F(FormMenuDuringLoadTest, RowsComingAfterTheirPageWasLeftCoverNothing) {
    serveReply([](const GatewayRequest&) {
        auto reply = GatewayReply::ok(formflow::navQueryReply({{{"sku", "n0"}, {"qty", "1"}}}));
        reply.held();
        return reply;
    });
    showCatalogue({});
    catalogue->open({"", formGuid(kPlainFold), std::nullopt, kFormScreenOrdinary});
    slide();
    std::weak_ptr<RecordingFormScreen> left = top();
    ASSERT_TRUE(waitBuilt(left.lock()));
    ASSERT_TRUE(waitFor([&] { return enterprise.heldCount() >= 1; })) << "rows not asked for";
    // The load's progress panel is up.
    ASSERT_TRUE(waitFor([&] { return coversIn(*window) > 0; }));

    // 返回 leaves the page while its rows are on their way; they come after.
    run("tap text \"返回\"\n");
    slide();
    slide();
    ASSERT_EQ(mainFrame->getTopViewController(), catalogue);
    EXPECT_EQ(enterprise.release(), 1u);
    // The page is let go once its load has ended.
    ASSERT_TRUE(waitFor([&] { return left.expired(); })) << "the left page stays";
    settleLoads();
    slide();
    slide();

    EXPECT_EQ(coversIn(*window), 0u);
    EXPECT_TRUE(HeadlessHost::isShown(*catalogue->view()));
    EXPECT_TRUE(mainFrame->view()->isUserInteractionEnabled());
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

}  // namespace

// A person taps 返回 on a page built around a fold list or a table grid while the page's rows
// are still on their way from the loopback enterprise; the page's back event runs a menu item
// whose steps collect those rows for saving, on their worker, while the load hands the control
// its rows on the main thread. The two overlap in time (a thread sanitizer build reports any
// unguarded access among them). Both end: the rows come and show, the item runs to its end,
// and the screen takes touches again.

#include "CFoldListRTAtt.h"
#include "CTableGridRTAtt.h"
#include "FormFlowTestSupport.h"

namespace {

using namespace formscreen;
using formflow::NavRows;

constexpr uint8_t kDuringLoadFold = 160;
constexpr uint8_t kDuringLoadGrid = 161;
// Enough steps that the item is still collecting when the rows arrive.
constexpr int kCollectingSteps = 1000;
constexpr int kRows = 100;

// Each step but the last collects the page's rows and then fails, silently (se 1), for the
// page declares no table "none": the item goes on. The last step notes that it ended.
std::string duringLoadMenu() {
    std::string steps;
    for (int i = 0; i < kCollectingSteps; ++i) steps += R"(<s op="20" ds="none" se="1"/>)";
    steps += R"(<s op="13" v="note=已保存"/>)";
    return R"(<menu><m c="保存" i="s" vi="0">)" + steps + "</m></menu>";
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
    };
    return forms;
}

class FormMenuDuringLoadTest : public formflow::FormFlowTest {
protected:
    const std::map<uint8_t, std::string>& servedForms() const override { return duringLoadForms(); }

    // Opens the form with the rows of "f1" held by the enterprise, taps 返回, lets the rows go
    // while the back event's item runs and waits until the rows are in and the item ended.
    void tapBackWhileTheRowsLoad(uint8_t form) {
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
        const auto loaded = [control] {
            if (const auto fold = std::dynamic_pointer_cast<CFoldListRTAtt>(control))
                return fold->m_qdDatasource() != nullptr;
            const auto grid = std::dynamic_pointer_cast<CTableGridRTAtt>(control);
            return grid && grid->m_qdDatasource() != nullptr;
        };
        // The rows are on their way: the page shows its progress panel, which holds the right
        // button but leaves 返回 to the person.
        ASSERT_TRUE(waitFor([&] { return enterprise.heldCount() >= 1; }));
        EXPECT_FALSE(loaded());

        // 返回 runs the back event's item, which covers the screen; the rows then arrive while
        // its steps collect them.
        run("tap text \"返回\"\n");
        ASSERT_TRUE(waitFor([&] { return covers(screen) > 0; }));
        EXPECT_EQ(enterprise.release(), 1u);
        ASSERT_TRUE(waitFor([&] {
            return loaded() && value(screen, "note") == "已保存" && covers(screen) == 0;
        })) << "note \""
            << value(screen, "note") << "\", covers " << covers(screen);
        settleLoads();
        slide();

        // The screen stays (the item did not go back), the rows show, and the screen and the
        // control take touches again.
        EXPECT_EQ(top(), screen);
        EXPECT_TRUE(HeadlessHost::findByText(*screen->view(), "n0"));
        EXPECT_EQ(covers(screen), 0u);
        const auto view = std::dynamic_pointer_cast<UIView>(control->m_rtctrl());
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->isUserInteractionEnabled());
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    }
};

TEST_F(FormMenuDuringLoadTest, AFoldListPageLeftWhileItsRowsLoadSavesAndShowsThem) {
    tapBackWhileTheRowsLoad(kDuringLoadFold);
}

TEST_F(FormMenuDuringLoadTest, AGridPageLeftWhileItsRowsLoadSavesAndShowsThem) {
    tapBackWhileTheRowsLoad(kDuringLoadGrid);
}

}  // namespace

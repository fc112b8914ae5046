// The multiple filter and the multiple group: the trees they build, the layers a person drills
// through on the manual clock, what a leaf records and tells the form screen, and going back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnimationEngine.h"
#include "CMultipleFilterRT.h"
#include "CMultipleGroupRT.h"
#include "CMultipleLayerRTDelegate.h"
#include "FormControlsTestSupport.h"
#include "HostScript.h"
#include "Snapshot.h"

namespace {

using namespace formctrl;

// Rows of (id, title, parent id) cells.
std::shared_ptr<CDataSourceMessageOutputObj> layerRows(
    const std::vector<std::vector<std::string>>& rows) {
    // Pairs each value with the column at the same position (k, t, p, x). A row with fewer values
    // gets fewer cells, which is how the short-row and no-parent cases are built.
    auto output = CDataSourceMessageOutputObj::initWithArray();
    const std::vector<std::string> columns{"k", "t", "p", "x"};
    for (const auto& values : rows) {
        ObjectArray<CDictionaryObj> cells;
        for (size_t i = 0; i < values.size(); ++i)
            cells.push_back(std::make_shared<CDictionaryObj>(columns[i], values[i]));
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return output;
}

// Titles of tree nodes in the order they are returned.
std::vector<std::string> layerTitles(const CMultipleFilterRTAtt::Nodes& nodes) {
    std::vector<std::string> titles;
    for (const auto& node : nodes) titles.push_back(node->m_szTitle);
    return titles;
}

// Titles of the topmost, last pushed layer. Empty when no layer exists.
std::vector<std::string> layerTitles(const CMultipleLayerRT& ctrl) {
    std::vector<std::string> titles;
    if (ctrl.m_arDatasource().empty()) return titles;
    for (const auto& item : ctrl.m_arDatasource().back()) titles.push_back(item.title);
    return titles;
}

// The form screen with the leaf answers of the multi-level controls.
class LayerScreen : public RecordingScreen, public CMultipleLayerRTDelegate {
public:
    // Records the clicked leaf's link, or "nil" when no attribute is passed.
    void MultipleFilterRTItemClick(CRichTextCtrl&,
                                   const std::shared_ptr<CStaticTextRTAtt>& link) override {
        filterLinks.push_back(link ? link->m_szLink().value_or("") : "nil");
    }
    // Records the link of the attribute inside the value, or "nil" when it holds none.
    void MultipleGroupRTItemClick(CRichTextCtrl&, const Value& link) override {
        const auto att = link.objectAs<CRichTextCtrlAtt>();
        groupLinks.push_back(att ? att->m_szLink().value_or("") : "nil");
    }
    std::vector<std::string> filterLinks, groupLinks;
};

class MultipleLayerTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        layerScreen = std::make_shared<LayerScreen>();
        // The screen receives its own shared pointer before it becomes the fixture's screen.
        layerScreen->self = layerScreen;
        screen = layerScreen;
    }
    std::shared_ptr<LayerScreen> layerScreen;
};

// A tree with root 1 (全国), children 2 and 3, and 4 (上海) under 2.
const std::vector<std::vector<std::string>> kLayerRows{{"1", "全国", "0", "a"},
                                                       {"2", "华东", "1", "b"},
                                                       {"3", "华南", "1", "c"},
                                                       {"4", "上海", "2", "d"}};

}  // namespace

// Each case sets the filter's v text and rows, then asks for the layer under parent. It checks the
// titles and what the filter's text becomes after the rows are set.
TEST_F(MultipleLayerTest, FilterTreesAndTheLayerForAParent) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::vector<std::string>> rows;
        const char* parent;
        std::vector<std::string> layer;
        const char* rootParent;
    };
    const Case cases[] = {
        {"a lone root opens at once", "", kLayerRows, "0", {"华东", "华南"}, "0"},
        {"a lone leaf is a layer", "", kLayerRows, "2", {"上海"}, "0"},
        {"a leaf has no layer", "", kLayerRows, "4", {}, "0"},
        {"the text names the root", "1", kLayerRows, "1", {"华东", "华南"}, "1"},
        {"an unknown text gives way", "9", kLayerRows, "0", {"华东", "华南"}, "0"},
        {"a cycle is expanded once", "", {{"5", "甲", "6"}, {"6", "乙", "5"}}, "6", {"乙"}, "6"},
        {"no parent column", "", {{"1", "全国"}}, "0", {}, ""},
        {"short rows are skipped",
         "",
         {{"1", "全国", "0"}, {"2", "华东"}, {"3", "华南", "0"}},
         "0",
         {"全国", "华南"},
         "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The id and pid attributes tie the filter to the k and p columns built by layerRows.
        auto page = parse(std::string("<f><ns i=\"f\" m=\"1\" ti=\"t\" id=\"k\" pid=\"p\" v=\"") +
                          c.text + "\"/></f>");
        auto filter = std::dynamic_pointer_cast<CMultipleFilterRTAtt>(page->m_arCtrlAtt().front());
        ASSERT_TRUE(filter);
        filter->setM_datasource(layerRows(c.rows));
        EXPECT_EQ(layerTitles(filter->FindTreeNodesWithParentID(c.parent)), c.layer);
        EXPECT_EQ(filter->m_szText().value_or(""), c.rootParent);
    }
}

TEST_F(MultipleLayerTest, APersonDrillsAFilterDownGoesBackAndPicksALeaf) {
    const std::vector<std::vector<std::string>> rows{
        {"1", "全国", "0", "a"}, {"2", "华东", "1", "b"}, {"3", "华南", "1", "c"},
        {"4", "上海", "2", "d"}, {"5", "江苏", "2", "e"}, {"6", "南京", "5", "f"},
        {"7", "苏州", "5", "g"}};
    auto page = show(R"(<f><ns i="f" k="f" m="1" ti="t" id="k" pid="p" h="qz://next"/></f>)");
    auto filter = ctrl<CMultipleFilterRT>(*page, "f");
    ASSERT_TRUE(filter);
    // Reloading with no rows leaves the control without any layer.
    filter->Reload();
    EXPECT_TRUE(filter->m_arDatasource().empty()) << "no rows, no layer";
    filter->att()->setM_datasource(layerRows(rows));
    filter->Reload();
    EXPECT_EQ(layerTitles(*filter), (std::vector<std::string>{"华东", "华南"}));
    // GoBack returns false on the first layer, which lets the form itself leave.
    EXPECT_FALSE(filter->GoBack()) << "the first layer leaves the form";
    // The snapshot after 0.15 s catches the slide halfway; the remaining 0.2 s lets it finish.
    run("snapshot \"multiple_filter_layer1.png\"\ntap text \"华东\"\nwait 0.15\n"
        "snapshot \"multiple_filter_sliding.png\"\nwait 0.2\n");
    EXPECT_EQ(layerTitles(*filter), (std::vector<std::string>{"上海", "江苏"}));
    run("snapshot \"multiple_filter_layer2.png\"\ntap text \"江苏\"\nwait 0.4\n"
        "snapshot \"multiple_filter_layer3.png\"\n");
    EXPECT_EQ(layerTitles(*filter), (std::vector<std::string>{"南京", "苏州"}));
    // Each of the three layers is a subview of the filter.
    EXPECT_EQ(filter->layerViews().size(), 3u);
    EXPECT_EQ(filter->subviews().size(), 3u);
    // Back twice quickly: the second is taken by the running slide.
    EXPECT_TRUE(filter->GoBack());
    AnimationEngine::advance(0.1);
    // After this second GoBack, two layers remain, not one. A third GoBack is needed to reach the
    // first layer.
    EXPECT_TRUE(filter->GoBack());
    run("wait 0.4\n");
    EXPECT_EQ(filter->layerViews().size(), 2u);
    EXPECT_TRUE(filter->GoBack());
    run("wait 0.4\n");
    EXPECT_EQ(layerTitles(*filter), (std::vector<std::string>{"华东", "华南"}));
    // 华南 has no children, so the tap reports the link to the screen. The selected item holds every
    // cell of row 3, including x.
    run("tap text \"华南\"\nwait 0.4\n");
    EXPECT_EQ(layerScreen->filterLinks, (std::vector<std::string>{"qz://next"}));
    const auto chosen = filter->att()->m_dicSelecteditemdata();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->get("k").stringValue(), "3");
    EXPECT_EQ(chosen->get("x").stringValue(), "c");
    EXPECT_EQ(filter->layerViews().size(), 1u) << "a leaf leaves the layers as they are";
}

TEST_F(MultipleLayerTest, AGroupOpensSubtreesAndRecordsItsLeaves) {
    // Three top nodes: 拜访 leads through 门店 to the leaf 巡店, 订单 has two children, and 空 has none.
    auto page = show(R"(<f><n i="g" k="g" m="0">
      <tr t="拜访"><tr t="门店"><tr t="巡店"><lk h="qz-affairs://11" v="巡店表"/></tr></tr></tr>
      <tr t="订单"><tr t="新订单"><lk h="qz-affairs://12" v="订单表"/></tr><tr t="退货"/></tr>
      <tr t="空"/>
    </n></f>)");
    auto group = ctrl<CMultipleGroupRT>(*page, "g");
    ASSERT_TRUE(group);
    EXPECT_EQ(layerTitles(*group), (std::vector<std::string>{"拜访", "订单", "空"}));
    // The wait lets the tiles finish appearing before the snapshot.
    run("wait 2\nsnapshot \"multiple_group_tiles.png\"\n");
    // A node without children: the screen hears no link and the choice stays.
    run("tap text \"空\"\nwait 0.4\n");
    EXPECT_EQ(layerScreen->groupLinks, (std::vector<std::string>{"nil"}));
    EXPECT_FALSE(group->att()->m_dicSelecteditemdata());
    // One branch holding one leaf shows that leaf alone.
    run("tap text \"拜访\"\nwait 2\n");
    EXPECT_EQ(layerTitles(*group), (std::vector<std::string>{"巡店"}));
    run("tap text \"巡店\"\nwait 0.4\n");
    EXPECT_EQ(layerScreen->groupLinks, (std::vector<std::string>{"nil", "qz-affairs://11"}));
    ASSERT_TRUE(group->att()->m_dicSelecteditemdata());
    // The selection stores the leaf's v value under the control's key g.
    EXPECT_EQ(group->att()->m_dicSelecteditemdata()->get("g").stringValue(), "巡店表");
    // One GoBack returns to the top layer. A second returns false there.
    EXPECT_TRUE(group->GoBack());
    run("wait 0.4\n");
    EXPECT_FALSE(group->GoBack());
}

TEST_F(MultipleLayerTest, ADisabledControlStillLetsTheFormLeave) {
    auto page = show(R"(<f><n i="g" k="g" m="1" d="1"><tr t="甲"/><tr t="乙"/></n></f>)");
    auto group = ctrl<CMultipleGroupRT>(*page, "g");
    ASSERT_TRUE(group);
    // With interaction off on the disabled control, GoBack still returns false, so the form can
    // leave.
    group->setUserInteractionEnabled(false);
    EXPECT_FALSE(group->GoBack());
}

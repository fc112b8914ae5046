// The topic icons and tile colours on the drill-down controls: the form screen hands the
// process's topic holder to the controls, and the tiles of a multiple group or filter show the
// enterprise's cut icons (by the "qz-affairs://" workflow of a leaf), built-in icons otherwise,
// and the tile colours by position.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../controls/FormControlsTestSupport.h"
#include "CAffairTopic.h"
#include "CAffairTopicIconServices.h"
#include "CContext.h"
#include "CGContext.h"
#include "CMultipleFilterRT.h"
#include "CMultipleGroupRT.h"
#include "CTileWallView.h"
#include "CTopicIconServices.h"
#include "HostScript.h"
#include "UIGraphics.h"

namespace {

constexpr int kTopicLayerEnt = 47;

class AffairTopicLayerTest : public formctrl::FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        root = std::filesystem::temp_directory_path() /
               ("obrin_topic_layer_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(folder());
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(root.string());
        CContext::GetContext()->setM_nEnterprisenumber(kTopicLayerEnt);
    }
    void TearDown() override {
        CTopicIconServices::setShared(nullptr);
        CAffairTopic::releaseAffairTopic();
        CContext::releaseContext();
        std::filesystem::remove_all(root);
        FormControlsTest::TearDown();
    }
    std::filesystem::path folder() const {
        return root / "ent" / std::to_string(kTopicLayerEnt) / "topic";
    }
    // A 400 × 500 topic image of numbered squares: the red of square k is k, the squares
    // shade from blue to green so the snapshot tells them apart.
    void topicImage() {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(400, 500), true, 1);
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 4; ++c) {
                const int number = 1 + 4 * r + c;
                UIGraphicsGetCurrentContext()->setRGBFillColor(number / 255.0, number / 20.0,
                                                               1 - number / 20.0, 1);
                UIRectFill(CGRectMake(c * 100 + 15, r * 100 + 15, 70, 70));
            }
        }
        const auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->writePNG((folder() / "workflowBackgroud0.png").string()));
    }
    void topicMap(const std::string& text) {
        std::ofstream(folder() / "workflow.txt", std::ios::binary) << text;
    }
    void run(const std::string& script) {
        const auto result = HostScript::run(script, window.get());
        ASSERT_TRUE(result.ok) << result.message << "\n" << script;
    }
    static int iconNumber(const std::shared_ptr<UIImage>& icon) {
        if (!icon || !icon->cgImage() || icon->size().width <= 0) return -1;
        return icon->cgImage()->pixelAt(50, 50).red;
    }
    static CTileWallView* topWall(const CMultipleLayerRT& ctrl) {
        return ctrl.layerViews().empty()
                   ? nullptr
                   : dynamic_cast<CTileWallView*>(ctrl.layerViews().back().get());
    }

    std::filesystem::path root;
};

constexpr const char* kTopicLayerGroup = R"(<f><n i="g" k="g" m="0">
  <tr t="巡店"><lk h="qz-affairs://w11" v="巡店表"/></tr>
  <tr t="订单"><lk h="qz-affairs://w12" v="订单表"/></tr>
  <tr t="回访"><lk h="qz-affairs://w99" v="回访表"/></tr>
  <tr t="请假"><lk h="qz://plain" v="请假表"/></tr>
  <tr t="更多"><tr t="一"/><tr t="二"/></tr>
</n></f>)";

}  // namespace

TEST_F(AffairTopicLayerTest, GroupLeavesTakeTheIconsOfTheirWorkflows) {
    topicImage();
    topicMap("w11,3;w12,18;w99,77");
    CAffairTopic::initAffairTopic();
    CAffairTopicIconServices::install();
    ASSERT_TRUE(CTopicIconServices::shared()->hasEnterpriseTopic());

    auto page = show(kTopicLayerGroup);
    auto group = ctrl<CMultipleGroupRT>(*page, "g");
    ASSERT_TRUE(group);
    ASSERT_EQ(group->m_arDatasource().size(), 1u);
    const auto& items = group->m_arDatasource().back();
    ASSERT_EQ(items.size(), 5u);
    struct Case {
        const char* title;
        int icon;  // the cut icon's number; 0 for a built-in one
    };
    // A mapped workflow whose icon file is missing, a plain link and a branch take a
    // built-in icon in turn.
    const Case cases[] = {{"巡店", 3}, {"订单", 18}, {"回访", 0}, {"请假", 0}, {"更多", 0}};
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        EXPECT_EQ(items[i].title, cases[i].title);
        ASSERT_TRUE(items[i].icon);
        if (cases[i].icon > 0)
            EXPECT_EQ(iconNumber(items[i].icon), cases[i].icon);
        else
            EXPECT_NE(iconNumber(items[i].icon), 3);
    }
    // The tiles take the colours by position.
    auto* wall = topWall(*group);
    ASSERT_TRUE(wall);
    for (unsigned index : {0u, 1u, 4u}) {
        const auto tile = group->tileWallViewTileAtIndex(*wall, index);
        ASSERT_TRUE(tile && tile->themeColor());
        EXPECT_EQ(tile->themeColor()->cgColor(),
                  CAffairTopic::topiceIconBackgroundColorForAffairIndex(index)->cgColor());
    }
    run("wait 2\nsnapshot \"multiple_group_topic_tiles.png\"\n");
}

TEST_F(AffairTopicLayerTest, WithoutAMapGroupIconsFollowTheTitles) {
    CAffairTopic::initAffairTopic();
    CAffairTopicIconServices::install();
    const auto topic = CAffairTopic::affairTopic();
    ASSERT_FALSE(topic->hasEnterpriseTopic());
    const auto& names = CAffairTopic::arDefTopicIconName();
    const size_t before = static_cast<size_t>(
        std::find(names.begin(), names.end(), topic->defTopiceIconName()) - names.begin());
    ASSERT_LT(before, names.size());
    auto page = show(kTopicLayerGroup);
    auto group = ctrl<CMultipleGroupRT>(*page, "g");
    ASSERT_TRUE(group);
    const auto& items = group->m_arDatasource().back();
    ASSERT_EQ(items.size(), 5u);
    for (const auto& item : items) EXPECT_TRUE(item.icon);
    // The four unnamed titles took the next built-in icons in turn; "请假" took its own icon
    // by name, whatever its link, and left the turn where it was.
    EXPECT_EQ(topic->defTopiceIconName(), names[(before + 1 + 4) % names.size()]);
}

TEST_F(AffairTopicLayerTest, FilterTilesTakeIconsInTurnAndColoursByPosition) {
    topicImage();
    topicMap("1,5");
    CAffairTopic::initAffairTopic();
    CAffairTopicIconServices::install();
    auto page = show(R"(<f><ns i="f" k="f" m="0" ti="t" id="k" pid="p"/></f>)");
    auto filter = ctrl<CMultipleFilterRT>(*page, "f");
    ASSERT_TRUE(filter);
    auto output = CDataSourceMessageOutputObj::initWithArray();
    const std::vector<std::vector<std::string>> rows{
        {"1", "全国", "0"}, {"2", "华东", "1"}, {"3", "华南", "1"}, {"4", "华北", "1"}};
    const std::vector<std::string> columns{"k", "t", "p"};
    for (const auto& values : rows) {
        ObjectArray<CDictionaryObj> cells;
        for (size_t i = 0; i < values.size(); ++i)
            cells.push_back(std::make_shared<CDictionaryObj>(columns[i], values[i]));
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    filter->att()->setM_datasource(output);
    filter->Reload();
    const auto& items = filter->m_arDatasource().back();
    ASSERT_EQ(items.size(), 3u);
    // Rows name no workflow: even node 1 of the map is not looked up by its row id.
    for (const auto& item : items) {
        ASSERT_TRUE(item.icon);
        EXPECT_NE(iconNumber(item.icon), 5);
    }
    auto* wall = topWall(*filter);
    ASSERT_TRUE(wall);
    const auto tile = filter->tileWallViewTileAtIndex(*wall, 2);
    ASSERT_TRUE(tile && tile->themeColor());
    EXPECT_EQ(tile->themeColor()->cgColor(),
              CAffairTopic::topiceIconBackgroundColorForAffairIndex(2)->cgColor());
}

TEST_F(AffairTopicLayerTest, WithoutTheFormScreenTheTilesHaveNoTopic) {
    auto page = show(kTopicLayerGroup);
    auto group = ctrl<CMultipleGroupRT>(*page, "g");
    ASSERT_TRUE(group);
    for (const auto& item : group->m_arDatasource().back()) EXPECT_FALSE(item.icon);
    auto* wall = topWall(*group);
    ASSERT_TRUE(wall);
    EXPECT_FALSE(group->tileWallViewTileAtIndex(*wall, 0)->themeColor());
    // Installed before any login: colours, but no icons.
    CAffairTopicIconServices::install();
    auto later = show(kTopicLayerGroup);
    auto second = ctrl<CMultipleGroupRT>(*later, "g");
    ASSERT_TRUE(second);
    for (const auto& item : second->m_arDatasource().back()) EXPECT_FALSE(item.icon);
    auto* secondWall = topWall(*second);
    ASSERT_TRUE(secondWall);
    EXPECT_TRUE(second->tileWallViewTileAtIndex(*secondWall, 0)->themeColor());
}

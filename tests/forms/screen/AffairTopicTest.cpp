// The topic icons and tile colours: the icon map read from workflow.txt, the topic images cut
// into icon files read back as images, built-in icons by name and in turn, the tile colours.

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CAffairTopic.h"
#include "CContext.h"
#include "CGContext.h"
#include "UIGraphics.h"
#include "UIImage.h"

namespace {

constexpr int kAffairTopicEnt = 31;

class AffairTopicTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("obrin_affair_topic_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(folder());
        CContext::initContext();
        CContext::GetContext()->setM_szUserpath(root.string());
        CContext::GetContext()->setM_nEnterprisenumber(kAffairTopicEnt);
    }
    void TearDown() override {
        CAffairTopic::releaseAffairTopic();
        CContext::releaseContext();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path folder() const {
        return root / "ent" / std::to_string(kAffairTopicEnt) / "topic";
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(folder() / name, std::ios::binary) << text;
    }
    // A topic image of squares 100 wide, four a row; the red of square k is its icon number.
    void topicImage(int index, int height) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(400, height), true, 1);
        for (int r = 0; r * 100 < height; ++r) {
            for (int c = 0; c < 4; ++c) {
                const int number = 1 + 20 * index + 4 * r + c;
                UIGraphicsGetCurrentContext()->setRGBFillColor(number / 255.0, 0.5, 1, 1);
                UIRectFill(CGRectMake(c * 100, r * 100, 100, 100));
            }
        }
        const auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->writePNG(
            (folder() / ("workflowBackgroud" + std::to_string(index) + ".png")).string()));
    }
    std::shared_ptr<UIImage> icon(int number) {
        return UIImage::imageWithContentsOfFile(
            (folder() / "topicIcon" / (std::to_string(number) + ".png")).string());
    }

    std::filesystem::path root;
};

}  // namespace

TEST_F(AffairTopicTest, TheMapTakesNumberedEntriesOnly) {
    struct Case {
        const char* text;
        Dictionary map;
    };
    const Case cases[] = {
        {"A,3;B,21;C", Dictionary{{"A", Value("3.png")}, {"B", Value("21.png")}}},
        {"A,../x;B,2a;C,7", Dictionary{{"C", Value("7.png")}}},
        {"", Dictionary{}},
        {";;,", Dictionary{}},
        // An entry of two fields counts even with an empty affair id.
        {",3", Dictionary{{"", Value("3.png")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write("workflow.txt", c.text);
        CAffairTopic::initAffairTopic();
        const auto topic = CAffairTopic::affairTopic();
        ASSERT_TRUE(topic);
        EXPECT_EQ(topic->dicTopicIconMap(), c.map);
        EXPECT_EQ(topic->hasEnterpriseTopic(), !c.map.empty());
    }
    // No workflow.txt at all.
    std::filesystem::remove(folder() / "workflow.txt");
    CAffairTopic::initAffairTopic();
    EXPECT_FALSE(CAffairTopic::affairTopic()->hasEnterpriseTopic());
}

TEST_F(AffairTopicTest, TopicImagesAreCutIntoNumberedIcons) {
    topicImage(0, 500);
    topicImage(1, 400);
    CAffairTopic::initAffairTopic();
    for (int number : {1, 4, 5, 20, 21, 36}) {
        SCOPED_TRACE(number);
        const auto image = icon(number);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), CGSizeMake(100, 100));
        const RGBA8 pixel = image->cgImage()->pixelAt(50, 50);
        EXPECT_EQ(pixel.red, number);
        EXPECT_EQ(pixel.alpha, 255);
    }
    // Below the bottom of a 400 × 400 image the icons are transparent.
    for (int number : {37, 40}) {
        const auto image = icon(number);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->cgImage()->pixelAt(50, 50).alpha, 0);
    }
    EXPECT_FALSE(icon(41));
    // A mapped affair gets its icon; one whose file is missing a built-in one.
    write("workflow.txt", "w1,21;w2,99");
    CAffairTopic::affairTopic()->updateTopicIconMap();
    const auto mapped = CAffairTopic::affairTopic()->topiceIconForAffair("w1");
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->cgImage()->pixelAt(10, 10).red, 21);
}

TEST_F(AffairTopicTest, WithoutTheFirstImageNothingIsCut) {
    topicImage(1, 500);
    CAffairTopic::initAffairTopic();
    EXPECT_TRUE(std::filesystem::is_directory(folder() / "topicIcon"));
    EXPECT_TRUE(std::filesystem::is_empty(folder() / "topicIcon"));
}

// An extreme tile in a tiny package ends the cut before anything is drawn: a sliver of
// 4100 × 1 would give twenty icons of 1025 × 1025 (32767 × 1 twenty of 8191 × 8191).
TEST_F(AffairTopicTest, TilesBeyondTheBoundsAreNotCut) {
    const auto sliver = [&](int index, CGFloat width, CGFloat height) {
        UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), true, 1);
        const auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->writePNG(
            (folder() / ("workflowBackgroud" + std::to_string(index) + ".png")).string()));
    };
    struct Case {
        const char* name;
        CGFloat width, height;
        bool cut;
    };
    const Case cases[] = {
        {"the widest", 4 * CAffairTopic::kMaxIconSide, 1, true},
        {"too wide", 4100, 1, false},
        {"too tall", 400, CAffairTopic::kMaxTopicImageHeight + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder());
        std::filesystem::create_directories(folder());
        topicImage(0, 500);
        sliver(1, c.width, c.height);
        CAffairTopic::analysisTopicIcon(folder().string());
        ASSERT_TRUE(icon(20));
        EXPECT_EQ(icon(20)->size(), CGSizeMake(100, 100));
        const auto cut = icon(21);
        EXPECT_EQ(cut != nullptr, c.cut);
        if (cut) {
            EXPECT_EQ(cut->size(), CGSizeMake(c.width / 4, c.width / 4));
        }
    }
}

TEST_F(AffairTopicTest, BuiltInIconsByNameAndInTurn) {
    CAffairTopic::initAffairTopic();
    const auto topic = CAffairTopic::affairTopic();
    // Line the process-wide turn up with the start of the list.
    while (topic->defTopiceIconName() != "topic_icon_clock") {
    }
    EXPECT_EQ(topic->topiceIconNameForAffairName("考勤"), "topic_icon_clock");
    EXPECT_EQ(topic->topiceIconNameForAffairName("无名一"), "topic_icon_store");
    EXPECT_EQ(topic->topiceIconNameForAffairName("无名二"), "topic_icon_list");
    EXPECT_EQ(topic->topiceIconNameForAffairName("无名三"), "topic_icon_add");
    for (int i = 3; i < 10; ++i) topic->defTopiceIconName();
    EXPECT_EQ(topic->defTopiceIconName(), "topic_icon_store") << "the eleventh starts again";
}

// An affair keeps the built-in icon it was handed, whatever else asks in between; the turn
// goes on only for affairs not seen before. Nothing named takes the next icon every time.
TEST_F(AffairTopicTest, AnAffairKeepsTheBuiltInIconItWasHanded) {
    CAffairTopic::initAffairTopic();
    const auto topic = CAffairTopic::affairTopic();
    const std::string visit = topic->defTopiceIconNameForAffair("f-visit");
    const std::string order = topic->defTopiceIconNameForAffair("f-order");
    const std::string byName = topic->topiceIconNameForAffairName("门店拜访");
    EXPECT_NE(visit, order);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        topic->defTopiceIconName();
        topic->topiceIconNameForAffairName("无名" + std::to_string(round));
        EXPECT_EQ(topic->defTopiceIconNameForAffair("f-visit"), visit);
        EXPECT_EQ(topic->defTopiceIconNameForAffair("f-order"), order);
        EXPECT_EQ(topic->topiceIconNameForAffairName("门店拜访"), byName);
    }
    const auto& names = CAffairTopic::arDefTopicIconName();
    const std::string next = topic->defTopiceIconNameForAffair("");
    const auto at = std::find(names.begin(), names.end(), next) - names.begin();
    EXPECT_EQ(topic->defTopiceIconNameForAffair(""), names[(at + 1) % names.size()]);
    // A new login keeps what was handed out.
    CAffairTopic::initAffairTopic();
    EXPECT_EQ(CAffairTopic::affairTopic()->defTopiceIconNameForAffair("f-visit"), visit);
}

TEST_F(AffairTopicTest, EveryBuiltInIconIsADrawableBundleImage) {
    CAffairTopic::initAffairTopic();
    const auto topic = CAffairTopic::affairTopic();
    std::vector<std::string> names = CAffairTopic::arDefTopicIconName();
    for (const char* affair : {"我的门店",   "今日拜访", "添加门店",   "订单查询",   "考勤管理",
                               "考勤",       "费用投放", "历史拜访",   "拜访历史",   "人员销量图",
                               "人员拜访图", "门店检查", "我的经销商", "我的配送商", "上班签到",
                               "下班签退",   "请假",     "活动前",     "活动中",     "活动后"})
        names.push_back(topic->topiceIconNameForAffairName(affair));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto image = UIImage::imageNamed(name);
        ASSERT_TRUE(image);
        EXPECT_GT(image->size().width, 0);
        EXPECT_GT(image->size().height, 0);
    }
    // An affair the topic does not map, and whose name has no icon of its own, still shows
    // one: the next built-in icon in turn.
    const auto handedOut = topic->topiceIconForAffair("no-such-affair");
    ASSERT_TRUE(handedOut);
    EXPECT_GT(handedOut->size().width, 0);
    const auto byName = topic->topiceIconForAffairName("无名");
    ASSERT_TRUE(byName);
    EXPECT_GT(byName->size().width, 0);
}

TEST_F(AffairTopicTest, TileColoursRepeatEveryEight) {
    struct Case {
        unsigned index;
        uint32_t hex;
    };
    for (const Case& c : {Case{0, 0x55C6AE}, Case{1, 0xF28779}, Case{7, 0x95B3EB},
                          Case{8, 0x55C6AE}, Case{9, 0xF28779}}) {
        SCOPED_TRACE(c.index);
        const auto color = CAffairTopic::topiceIconBackgroundColorForAffairIndex(c.index);
        ASSERT_TRUE(color);
        CGFloat r = 0, g = 0, b = 0, a = 0;
        ASSERT_TRUE(color->getRed(&r, &g, &b, &a));
        EXPECT_EQ(int(r * 255 + 0.5), int(c.hex >> 16));
        EXPECT_EQ(int(g * 255 + 0.5), int((c.hex >> 8) & 0xFF));
        EXPECT_EQ(int(b * 255 + 0.5), int(c.hex & 0xFF));
    }
}

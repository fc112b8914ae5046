/*
 * Tests pinyin lookup by numeric character code and the grouping and sorting built on it, all
 * through the static calls of NSStringExtend. findLetter turns a code into a syllable text.
 * TransformToLetter turns a code into a first letter. Text-level calls map a UTF-8 string to one
 * syllable per character. sortByPinYin groups and orders items by those syllable lists, asking the
 * caller to read names, store lists and look lists back up. A further test checks the raw
 * pinyin_table data directly: the level-one intervals and the codes listed one by one.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "NSStringExtend.h"
#include "PinyinTable.h"

namespace {

using S = NSStringExtend;

TEST(PinyinTest, FixedRows) {
    const std::vector<std::pair<int, std::string>> rows = {
        {1601, "A"},    {5589, "ZUO"},  {2152, "ZHAI"}, {5601, "CHU"}, {5603, "WU"},
        {7746, "ZHAI"}, {8109, "ZHAI"}, {8794, "ZHA"},  {6246, "GA"},  {7056, "GA"},
        {7057, "GA"},   {7424, "GA"},   {7837, "GA"},
    };
    // The rows mix interval ends such as 1601 and 5589 with codes that read ZHAI or GA one by one.
    for (const auto& [code, syllable] : rows) EXPECT_EQ(S::findLetter(code), syllable) << code;
}

TEST(PinyinTest, CodesWithoutSyllable) {
    // The list holds zero, a negative code, codes just outside the level-one range (1600, 5590)
    // and gaps inside it. For example, 1738 sits between BENG ending at 1737 and BI starting at
    // 1739, so it must read empty.
    for (int code : {5602, 9000, 0,    -1,   1600, 5590, 5594, 8795, 1738, 2053, 2101,
                     2288, 2289, 2290, 2291, 2292, 2293, 2294, 2301, 2433, 2434, 4808}) {
        EXPECT_EQ(S::findLetter(code), "") << code;
    }
}

TEST(PinyinTest, FirstAndLastIntervalsOfLevelOne) {
    struct Row {
        const char* syllable;
        int first;
        int last;
    };
    const std::vector<Row> rows = {
        {"A", 1601, 1602},    {"AI", 1603, 1615},  {"AN", 1616, 1624},   {"ANG", 1625, 1627},
        {"AO", 1628, 1636},   {"BA", 1637, 1654},  {"BAI", 1655, 1662},  {"BAN", 1663, 1677},
        {"BANG", 1678, 1689}, {"BAO", 1690, 1712}, {"BEI", 1713, 1727},  {"BEN", 1728, 1731},
        {"BENG", 1732, 1737}, {"BI", 1739, 1761},  {"ZHUO", 5529, 5539}, {"ZI", 5540, 5554},
        {"ZONG", 5555, 5561}, {"ZOU", 5562, 5565}, {"ZU", 5566, 5573},   {"ZUAN", 5574, 5575},
        {"ZUI", 5576, 5579},  {"ZUN", 5580, 5581}, {"ZUO", 5582, 5589},
    };
    // Each interval is checked at both ends, and the codes one step outside must read something
    // else (another syllable or empty). This pins each boundary exactly.
    for (const auto& row : rows) {
        EXPECT_EQ(S::findLetter(row.first), row.syllable) << row.first;
        EXPECT_EQ(S::findLetter(row.last), row.syllable) << row.last;
        EXPECT_NE(S::findLetter(row.first - 1), row.syllable) << row.first - 1;
        EXPECT_NE(S::findLetter(row.last + 1), row.syllable) << row.last + 1;
    }
}

TEST(PinyinTest, TablesAreOrderedAndConsistent) {
    using namespace pinyin_table;
    std::set<std::string> level1;
    // The intervals must be sorted, must not overlap, and must name each syllable only once.
    for (size_t i = 0; i < kLevel1IntervalCount; ++i) {
        const Interval& iv = kLevel1Intervals[i];
        EXPECT_LE(iv.first, iv.last);
        if (i > 0) {
            EXPECT_LT(kLevel1Intervals[i - 1].last, iv.first);
        }
        EXPECT_TRUE(level1.insert(iv.syllable).second) << "two intervals of " << iv.syllable;
    }
    // ER, GA and COU have no level-1 interval; ER and COU are listed.
    for (const char* s : {"ER", "GA", "COU"}) EXPECT_EQ(level1.count(s), 0u) << s;
    std::set<std::string> listed;
    // Listed codes must be strictly increasing, and the listed syllables must include ER, COU, M
    // and N.
    for (size_t i = 0; i < kListedCodeCount; ++i) {
        if (i > 0) {
            EXPECT_LT(kListedCodes[i - 1].code, kListedCodes[i].code);
        }
        listed.insert(kListedCodes[i].syllable);
    }
    EXPECT_EQ(listed.count("ER"), 1u);
    EXPECT_EQ(listed.count("COU"), 1u);
    EXPECT_EQ(listed.count("M"), 1u);
    EXPECT_EQ(listed.count("N"), 1u);

    // Exactly the five fixed codes read GA.
    std::vector<int> ga;
    for (size_t i = 0; i < kListedCodeCount; ++i)
        if (std::string(kListedCodes[i].syllable) == "GA") ga.push_back(kListedCodes[i].code);
    EXPECT_EQ(ga, (std::vector<int>{6246, 7056, 7057, 7424, 7837}));

    // Every level-1 syllable begins with the first letter of its code (2152 is listed
    // under another reading than the one it is filed by).
    for (int code = 1601; code <= 5589; ++code) {
        // Codes whose last two digits are 00 or above 94 are skipped as positions that hold no
        // character. For every remaining code that has a syllable, findLetter and
        // TransformToLetter must agree on the first letter.
        if (code % 100 == 0 || code % 100 > 94 || code == 2152) continue;
        const std::string syllable = S::findLetter(code);
        if (syllable.empty()) continue;
        EXPECT_EQ(S::TransformToLetter(code), syllable[0]) << code << " " << syllable;
    }
}

TEST(PinyinTest, IrregularLevelTwoTexts) {
    for (int code : {6744, 7321, 7586, 7918, 7989, 8158})
        EXPECT_EQ(S::findLetter(code).substr(0, 1), "L") << code;
    for (int code : {7704, 7847, 8412}) EXPECT_EQ(S::findLetter(code).substr(0, 1), "N") << code;
    // These five codes all carry the same fixed five-character prefix instead of a syllable.
    for (int code : {6075, 6358, 7684, 8043, 8457})
        EXPECT_EQ(S::findLetter(code).substr(0, 5), "4337 ") << code;
}

TEST(PinyinTest, FirstLetters) {
    EXPECT_EQ(S::TransformToLetter(1601), 'A');
    EXPECT_EQ(S::TransformToLetter(1636), 'A');
    EXPECT_EQ(S::TransformToLetter(1637), 'B');
    EXPECT_EQ(S::TransformToLetter(3722), 'O');
    EXPECT_EQ(S::TransformToLetter(5589), 'Z');
    EXPECT_EQ(S::TransformToLetter(5590), std::nullopt);
    EXPECT_EQ(S::TransformToLetter(1600), std::nullopt);
    EXPECT_EQ(S::TransformToLetter(6000), std::nullopt);
    // Every code from 1601 to 5589 gets a letter, and none of them is I, U or V.
    for (int code = 1601; code <= 5589; ++code) {
        auto letter = S::TransformToLetter(code);
        ASSERT_TRUE(letter) << code;
        EXPECT_TRUE(*letter != 'I' && *letter != 'U' && *letter != 'V') << code;
    }

    // Only the first character decides. A leading ASCII letter, a level-two character, a character
    // outside GB2312 or empty text each give no letter.
    EXPECT_EQ(S::transformToFirstLetter("张三"), 'Z');
    EXPECT_EQ(S::transformToFirstLetter("阿"), 'A');
    EXPECT_EQ(S::transformToFirstLetter("亍"), std::nullopt);  // level 2
    EXPECT_EQ(S::transformToFirstLetter("a张"), std::nullopt);
    EXPECT_EQ(S::transformToFirstLetter("張"), std::nullopt);  // outside GB2312
    EXPECT_EQ(S::transformToFirstLetter(""), std::nullopt);
}

TEST(PinyinTest, SyllablesOfText) {
    using List = PinYinList;
    // With the strict default, any character that is not Chinese makes the whole result empty.
    // With false, such characters pass through as their own text. Empty input gives no list in
    // either mode.
    EXPECT_EQ(S::getPinYinFromChiniseString("张三"), (List{"ZHANG", "SAN"}));
    EXPECT_EQ(S::getPinYinFromChiniseString("张三1"), std::nullopt);
    EXPECT_EQ(S::getPinYinFromChiniseString("张三1", false), (List{"ZHANG", "SAN", "1"}));
    EXPECT_EQ(S::getPinYinFromChiniseString("a张", false), (List{"a", "ZHANG"}));
    EXPECT_EQ(S::getPinYinFromChiniseString("bob"), std::nullopt);
    EXPECT_EQ(S::getPinYinFromChiniseString(""), std::nullopt);
    EXPECT_EQ(S::getPinYinFromChiniseString("", false), std::nullopt);
    // A character without a syllable still takes its place.
    EXPECT_EQ(S::getPinYinFromChiniseString("丌张"), (List{"", "ZHANG"}));
    // The walk ends at the first character outside GB2312.
    EXPECT_EQ(S::getPinYinFromChiniseString("张😀三"), (List{"ZHANG"}));
    EXPECT_EQ(S::getPinYinFromChiniseString("张張三"), (List{"ZHANG"}));
    // Nothing was collected before the first character was rejected, so the answer is no list
    // rather than an empty one.
    EXPECT_EQ(S::getPinYinFromChiniseString("😀张"), std::nullopt);
    // Text that is not UTF-8.
    EXPECT_EQ(S::getPinYinFromChiniseString("\xff\xfe"), std::nullopt);
}

// Items are their names; the lists are kept by index as a caller would keep them on its
// items.
struct Grouping {
    // lists[i] belongs to items[i]. It starts empty and is filled by the setter that run passes
    // in.
    std::vector<PinYinList> lists;
    Array items;

    explicit Grouping(std::vector<Value> names) : lists(names.size()), items(std::move(names)) {}

    Dictionary run() {
        return S::sortByPinYin(
            items,
            [](const Value& item) -> std::optional<std::string> {
                if (item.isNil()) return std::nullopt;
                return *item.string();
            },
            [this](size_t index, const PinYinList& list) { lists[index] = list; },
            [this](const Value& item) {
                // The lookup scans for the first item equal to the given one. Two equal items
                // would therefore share the first one's list.
                for (size_t i = 0; i < items.size(); ++i)
                    if (items[i] == item) return lists[i];
                return PinYinList{};
            });
    }
};

std::vector<std::string> names(const Value& group) {
    std::vector<std::string> out;
    // Nil items are shown as "(nil)" so they can be compared as text.
    for (const auto& v : *group.array()) out.push_back(v.isNil() ? "(nil)" : *v.string());
    return out;
}

TEST(PinyinGroupingTest, KeysAndLists) {
    Grouping g({"张三", "bob", "张3", "李四", "", Value(), "丌张", "Alice"});
    const Dictionary groups = g.run();
    // Group keys appear in the order their first member occurs. Items that fail strict conversion
    // go to 其他: empty text, nil, 丌张 (first character has no syllable) and mixed text such as 张3.
    // bob goes to B by its capitalised first letter.
    EXPECT_EQ(groups.keys(), (std::vector<std::string>{"Z", "B", "其他", "L", "A"}));
    EXPECT_EQ(names(groups["Z"]), (std::vector<std::string>{"张三"}));
    EXPECT_EQ(names(groups["B"]), (std::vector<std::string>{"bob"}));
    // Members of a group are ordered by their lists. {""} sorts before {"丌张"}, which sorts before
    // {"张3"}, and the two {""} entries keep their input order.
    EXPECT_EQ(names(groups["其他"]), (std::vector<std::string>{"", "(nil)", "丌张", "张3"}));
    EXPECT_EQ(names(groups["A"]), (std::vector<std::string>{"Alice"}));

    EXPECT_EQ(g.lists[0], (PinYinList{"ZHANG", "SAN"}));
    EXPECT_EQ(g.lists[1], (PinYinList{"bob"}));
    // An item that fails conversion keeps its whole text as a one-element list.
    EXPECT_EQ(g.lists[2], (PinYinList{"张3"}));
    EXPECT_EQ(g.lists[4], (PinYinList{""}));
    EXPECT_EQ(g.lists[5], (PinYinList{""}));
    EXPECT_EQ(g.lists[6], (PinYinList{"丌张"}));
}

TEST(PinyinGroupingTest, OrderWithinAGroup) {
    // 李四 LI SI, 李三 LI SAN, 李 LI, 黎 LI, 刘 LIU.
    Grouping g({"李四", "李三", "李", "刘", "黎"});
    const Dictionary groups = g.run();
    ASSERT_EQ(groups.keys(), (std::vector<std::string>{"L"}));
    // A proper prefix goes first; equal lists keep their input order.
    EXPECT_EQ(names(groups["L"]), (std::vector<std::string>{"李", "黎", "李三", "李四", "刘"}));
}

TEST(PinyinGroupingTest, IrregularTextsGroupByTheirFirstCharacter) {
    // 闾 (6744) and 祠 (7684) have irregular texts.
    Grouping g({"闾", "祠"});
    const Dictionary groups = g.run();
    // An irregular text is grouped by its own first character, so 祠 lands under "4" rather than a
    // letter.
    EXPECT_EQ(groups.keys(), (std::vector<std::string>{"L", "4"}));
}

TEST(PinyinGroupingTest, OneArrayByReadLists) {
    const Array items = {"c", "a", "b2", "b1", "a"};
    // Lists by the first letter only, so b2 and b1 are equal and keep their order.
    const Array sorted = S::sortByPinYin(
        items, [](const Value& item) { return PinYinList{item.string()->substr(0, 1)}; });
    EXPECT_EQ(sorted, (Array{"a", "a", "b2", "b1", "c"}));
    // An empty array returns at once, so a null reader is never called.
    EXPECT_TRUE(S::sortByPinYin(Array{}, nullptr).empty());
}

}  // namespace

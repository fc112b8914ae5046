/*
 * Table-driven unit tests for the pure rules behind the address book and the organisation browser:
 * matching typed text against pinyin syllables, filtering grouped contacts, mapping an index title
 * to a section, the row arithmetic of the expandable action row, cleaning a phone number for
 * dialling, and finding the children of an organisation node by its dotted code. Each case runs
 * under SCOPED_TRACE, so a failing row names its input. The helpers build contacts and nodes with
 * only the fields these rules read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CAddressBookController.h"
#include "COrganizationBrowserController.h"

namespace {

using Book = CAddressBookController;
using Browser = COrganizationBrowserController;

// Only the name and the pinyin syllables are set, so a match can come only from one of these two.
std::shared_ptr<CContactInfo> person(const std::string& name, std::vector<std::string> pinyin) {
    auto c = std::make_shared<CContactInfo>();
    c->setSzUsername(name);
    c->setArUsernamePinYin(std::move(pinyin));
    return c;
}

// The cases expect a walk over the syllables in order, each taking a prefix of the remaining text,
// without regard to case: "zsan" is Z from ZHANG and then SAN, "sa" may start at a later syllable,
// and "sz" fails because the order is kept. Empty text, no syllables, and letters left over after
// the last syllable never match.
TEST(ContactRules, PinyinWalk) {
    const std::vector<std::string> zhangsan{"ZHANG", "SAN"};
    struct Case {
        std::string text;
        std::vector<std::string> pinyin;
        bool match;
    };
    const Case cases[] = {
        {"zhangsan", zhangsan, true},
        {"zhangs", zhangsan, true},
        {"zs", zhangsan, true},
        {"zsan", zhangsan, true},
        {"sa", zhangsan, true},
        {"ZS", zhangsan, true},
        {"zhangx", zhangsan, false},
        {"zx", zhangsan, false},
        {"sz", zhangsan, false},
        {"", zhangsan, false},
        {"z", {}, false},
        {"zhangsanx", zhangsan, false},
        {"zsw", {"ZHANG", "SAN", "WU"}, true},
        // Once a syllable took something, the first taking nothing ends the walk.
        {"zw", {"ZHANG", "SAN", "WU"}, false},
        {"w", {"ZHANG", "SAN", "WU"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Book::isSearchStr(c.text, c.pinyin), c.match);
    }
}

// The fourth group holds contacts without pinyin, one with an empty name, and a name with a
// non-ASCII letter. Results are expected in group order and then in their order within the group,
// so "zh" yields 张三, 张伟, 周舟, the last through ZHOU.
TEST(ContactRules, SearchTableOverZhangSanAndFriends) {
    const std::vector<Book::ContactGroup> groups = {
        {person("李四", {"LI", "SI"})},
        {person("王五", {"WANG", "WU"})},
        {person("张三", {"ZHANG", "SAN"}), person("张伟", {"ZHANG", "WEI"}),
         person("周舟", {"ZHOU", "ZHOU"})},
        {person("Anna 2", {}), person("", {}), person("Ω测试", {})},
    };
    struct Case {
        std::string text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"张", {"张三", "张伟"}},
        {"zhangsan", {"张三"}},
        {"zhangs", {"张三"}},
        {"zs", {"张三"}},
        {"zsan", {"张三"}},
        {"sa", {"张三"}},
        {"zhangx", {}},
        {"zh", {"张三", "张伟", "周舟"}},
        {"zw", {"张伟"}},
        // Digits and mixed text match the name literally only.
        {"2", {"Anna 2"}},
        {"a 2", {"Anna 2"}},
        {"z2", {}},
        {"anna", {"Anna 2"}},
        {"测试", {"Ω测试"}},
        // Letters beyond ASCII match in either case too.
        {"ω", {"Ω测试"}},
        {"ω测", {"Ω测试"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> names;
        // A contact without a name is collected as an empty string, so it still shows up in the
        // compared list.
        for (const auto& found : Book::filterContacts(groups, c.text))
            names.push_back(found->szUsername().value_or(""));
        EXPECT_EQ(names, c.names);
    }
    // The open action row (a null entry) is never a result.
    auto withRow = groups;
    // The null is placed between 张三 and 张伟, which are the two "张" hits; a count of two shows that
    // it is skipped and not counted.
    withRow[2].insert(withRow[2].begin() + 1, nullptr);
    EXPECT_EQ(Book::filterContacts(withRow, "张").size(), 2u);
}

// The index has 27 titles, from A to "#". For a letter, the cases expect the section of the first
// key at or after it: C goes to D's section 1 and E to Z's section 2. "#" and "?" go to the "其他"
// section.
TEST(ContactRules, IndexTitleToSection) {
    EXPECT_EQ(Book::indexTitles().size(), 27u);
    EXPECT_EQ(Book::indexTitles().front(), "A");
    EXPECT_EQ(Book::indexTitles().back(), "#");
    const std::vector<std::string> keys{"B", "D", "Z", "其他"};
    struct Case {
        std::string title;
        int section;
    };
    const Case cases[] = {{"A", 0}, {"B", 0}, {"C", 1}, {"D", 1},
                          {"E", 2}, {"Z", 2}, {"#", 3}, {"?", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Book::sectionForIndexTitle(keys, c.title), c.section);
    }
    // A letter after every key leads to the last section.
    EXPECT_EQ(Book::sectionForIndexTitle({"B", "D"}, "X"), 1);
    // "C" is past every letter key, so it lands on the last section, "其他". With no keys there is
    // no section, hence -1.
    EXPECT_EQ(Book::sectionForIndexTitle({"B", "其他"}, "C"), 1);
    EXPECT_EQ(Book::sectionForIndexTitle({"其他"}, "A"), 0);
    EXPECT_EQ(Book::sectionForIndexTitle({}, "A"), -1);
}

// Rows are counted as they stand before the tap, with the old action row still present. A tap with
// nothing open inserts the row just below the contact. A tap on the open row itself is ignored,
// and a tap on the contact just above it closes it. Otherwise the old row is removed and a new one
// inserted below the contact: when the old row sat above it in the same section, the contact at
// (2,5) moves to (2,4), so its new row is (2,5).
TEST(ContactRules, ActionRowArithmetic) {
    using Kind = Book::ExtendTap::Kind;
    struct Case {
        std::optional<NSIndexPath> open;
        NSIndexPath tapped;
        Kind kind;
        std::optional<NSIndexPath> removed;
        std::optional<NSIndexPath> inserted;
    };
    const Case cases[] = {
        {std::nullopt, {2, 3}, Kind::Open, std::nullopt, NSIndexPath(2, 4)},
        {NSIndexPath(2, 4), {2, 4}, Kind::Ignore, std::nullopt, std::nullopt},
        {NSIndexPath(2, 4), {2, 3}, Kind::Close, NSIndexPath(2, 4), std::nullopt},
        // Old row above in the same section: the tapped contact moves up by one.
        {NSIndexPath(2, 1), {2, 5}, Kind::Move, NSIndexPath(2, 1), NSIndexPath(2, 5)},
        // Old row below in the same section.
        {NSIndexPath(2, 6), {2, 2}, Kind::Move, NSIndexPath(2, 6), NSIndexPath(2, 3)},
        // Another section, above or below.
        {NSIndexPath(0, 1), {2, 2}, Kind::Move, NSIndexPath(0, 1), NSIndexPath(2, 3)},
        {NSIndexPath(3, 1), {2, 2}, Kind::Move, NSIndexPath(3, 1), NSIndexPath(2, 3)},
        // Search results: one section.
        {NSIndexPath(0, 2), {0, 0}, Kind::Move, NSIndexPath(0, 2), NSIndexPath(0, 1)},
        {NSIndexPath(0, 1), {0, 3}, Kind::Move, NSIndexPath(0, 1), NSIndexPath(0, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tapped.row());
        const auto tap = Book::extendTapForRow(c.open, c.tapped);
        EXPECT_EQ(tap.kind, c.kind);
        EXPECT_EQ(tap.removed, c.removed);
        EXPECT_EQ(tap.inserted, c.inserted);
    }
}

// Only digits are kept, plus one "+" if it is the first character apart from spaces. A "+"
// anywhere else is dropped, and a "+" with no digits leaves nothing.
TEST(ContactRules, DialDigits) {
    EXPECT_EQ(Book::dialDigits("138 0013-8000"), "13800138000");
    EXPECT_EQ(Book::dialDigits("020-8888 1234"), "02088881234");
    EXPECT_EQ(Book::dialDigits(" - "), "");
    EXPECT_EQ(Book::dialDigits(""), "");
    // International form: the leading plus stays, a stray one elsewhere goes.
    EXPECT_EQ(Book::dialDigits("+86 138 0013 8000"), "+8613800138000");
    EXPECT_EQ(Book::dialDigits(" +852-2345 6789"), "+85223456789");
    EXPECT_EQ(Book::dialDigits("138+0013"), "1380013");
    EXPECT_EQ(Book::dialDigits("+ -"), "");
}

// The name is made from the code, so every node differs, yet only the code decides the results.
std::shared_ptr<CEntOrg> node(const std::string& code) {
    auto n = std::make_shared<CEntOrg>();
    n->setSzNodecode(code);
    n->setSzNodename("n" + code);
    return n;
}

// The codes are kept in the order returned, so the tests check the order as well as the set.
std::vector<std::string> codes(const ObjectArray<CEntOrg>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n->szNodecode());
    return out;
}

// The nodes are listed unsorted and include a grandchild, a "1.10" that shares the text prefix
// "1.1", and a node "2.1.1" whose parent is absent. The expected children are exactly one segment
// deeper, and the parent is matched up to a dot, so "1.10" is not a child of "1.1".
TEST(ContactRules, ChildrenOfANode) {
    ObjectArray<CEntOrg> tree;
    for (const char* code : {"1.1.10", "1.1", "1.1.2", "1.1.1", "1.1.1.1", "1.10", "1.1.3",
                             "1.10.1", "2.1.1", "1.1.1.3", "1.1.1.2", "1.1.x"})
        tree.push_back(node(code));
    using V = std::vector<std::string>;
    // Codes sort as text: 1.1.10 comes before 1.1.2.
    EXPECT_EQ(codes(Browser::FindNextNodecode("1.1", tree)),
              (V{"1.1.1", "1.1.10", "1.1.2", "1.1.3", "1.1.x"}));
    EXPECT_EQ(codes(Browser::FindNextNodecode("1.1.1", tree)),
              (V{"1.1.1.1", "1.1.1.2", "1.1.1.3"}));
    EXPECT_EQ(codes(Browser::FindNextNodecode("1.10", tree)), (V{"1.10.1"}));
    EXPECT_TRUE(Browser::FindNextNodecode("1.1.10", tree).empty());
    EXPECT_TRUE(Browser::FindNextNodecode("9", tree).empty());
    // With no parent code, every node is returned, also sorted as text.
    const auto all = codes(Browser::FindNextNodecode(std::nullopt, tree));
    ASSERT_EQ(all.size(), tree.size());
    EXPECT_EQ(all.front(), "1.1");
    EXPECT_EQ(all.back(), "2.1.1");
    // A node whose parent is not listed is still listed under its own parent code.
    EXPECT_EQ(codes(Browser::FindNextNodecode("2.1", tree)), (V{"2.1.1"}));
}

}  // namespace

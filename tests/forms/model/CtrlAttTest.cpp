/*
 * Exercises the rich-text form control attribute model through its public behaviour: default
 * values, text reads per value type, copying, and how parent and page links spread through a
 * control tree. It also covers depth-first walks with stop and skip flags, the full-screen helpers
 * (key extraction, row grouping, group-search lists), key-value records, the panel, tab,
 * statistics and button containers, the type-code tables, the runtime factory registry, photo
 * resolution parsing and deep copies of data-source views. Trees and rows come from the
 * `formfixtures` helpers `att`, `list`, `rows`, `row` and `RecordingCtrl`. The registry test
 * changes process-wide state and puts a replacement registration back before it returns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataSourceView.h"
#include "CGroupSearchAtt.h"
#include "CQueueDictionary+RichText.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextControlAtts.h"
#include "CRichTextCtrlAtt.h"
#include "CRichTextCtrlTypes.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextKv.h"
#include "CSelectListKV.h"
#include "FormModelFixtures.h"

namespace {

using namespace formfixtures;
using std::nullopt;
using std::optional;
using std::string;
using std::vector;

// Collects the string form of each pair's key in iteration order, so a dictionary's order and
// contents can be compared as one plain vector.
vector<string> keysOf(const CQueueDictionary& list) {
    vector<string> keys;
    for (const auto& pair : list) keys.push_back(pair->idKey().stringValue());
    return keys;
}

// Same as `keysOf`, but for each pair's value; the group-search tests compare both, because keys
// and values can differ for the same entry.
vector<string> valuesOf(const CQueueDictionary& list) {
    vector<string> values;
    for (const auto& pair : list) values.push_back(pair->idValue().stringValue());
    return values;
}

// ---- The base attribute ----------------------------------------------------------------------

TEST(CtrlAttTest, NewAttributeIsVisibleEnabledAndRequired) {
    // A default-built attribute holds its visible, disable and NA flags as the strings "1", "0"
    // and "1". Key, text, the visible bool and the child list all start unset.
    CRichTextCtrlAtt attribute;
    EXPECT_EQ(attribute.m_szVisible(), "1");
    EXPECT_EQ(attribute.m_szDisable(), "0");
    EXPECT_EQ(attribute.m_szNA(), "1");
    EXPECT_EQ(attribute.m_nCtrltype(), 0);
    EXPECT_FALSE(attribute.m_szKey());
    EXPECT_FALSE(attribute.m_szText());
    EXPECT_FALSE(attribute.m_bVisible());
    EXPECT_FALSE(attribute.arChildCtrlAtts());
}

// Checks both an unset and an empty text across each listed value-type code: every read gives ""
// and never a null.
TEST(CtrlAttTest, GetTextOfNilOrEmptyIsEmptyForEveryValueType) {
    for (const optional<string>& value : {optional<string>(), optional<string>("")}) {
        auto attribute = att(kRTCtrlEdit, "k", value);
        for (int type : {0, 1, 2, 3, 4, 7}) {
            EXPECT_EQ(attribute->GetText(type), "") << "type " << type;
        }
    }
    // Text stored with the sheet value type comes back unchanged when read with the lookup type.
    auto attribute = att(kRTCtrlEdit, "k");
    attribute->SetText("v", kRTValueSheet);
    EXPECT_EQ(attribute->GetText(kRTValueLookup), "v");
}

// `copyWithZone` keeps the dynamic class and the definition fields, and it shares the change
// target and the page by pointer. The click target, the visible bool and the children are left
// out, and an unset NA stays unset instead of falling back to the default "1".
TEST(CtrlAttTest, CopyKeepsDefinitionButNotClickTargetOrChildren) {
    auto page = std::make_shared<CRichTextFrameAtt>();
    auto change = std::make_shared<CRichTextEventTarget>();
    auto click = std::make_shared<CRichTextEventTarget>();
    auto original = att<CEditRTAtt>(kRTCtrlEdit, "amount", "12");
    original->setM_szID("e1");
    original->setM_szTitle("Amount");
    original->setM_szLink("lk");
    original->setM_szDs("ds1");
    original->setM_szVisible("$a# = 1");
    original->setM_szNA(nullopt);
    original->setM_nQ(1);
    original->setM_bCP(true);
    original->setM_nEvent(kRTEventClick | kRTEventChange);
    original->setM_onchangeeventtarget(change);
    original->setM_onclickeventtarget(click);
    original->setM_bVisible(true);
    original->setArChildCtrlAtts(list({att(kRTCtrlEdit, "child")}));
    original->setM_frameatt(page);

    // The copy must be a new object (`EXPECT_NE` on the pointers) that is still a `CEditRTAtt`,
    // not just the base class.
    auto copy = original->copyWithZone();
    ASSERT_TRUE(std::dynamic_pointer_cast<CEditRTAtt>(copy));
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->m_nCtrltype(), kRTCtrlEdit);
    EXPECT_EQ(copy->m_szKey(), "amount");
    EXPECT_EQ(copy->m_szID(), "e1");
    EXPECT_EQ(copy->m_szText(), "12");
    EXPECT_EQ(copy->m_szTitle(), "Amount");
    EXPECT_EQ(copy->m_szLink(), "lk");
    EXPECT_EQ(copy->m_szDs(), "ds1");
    EXPECT_EQ(copy->m_szVisible(), "$a# = 1");
    EXPECT_EQ(copy->m_szNA(), nullopt);
    EXPECT_EQ(copy->m_nQ(), 1);
    EXPECT_TRUE(copy->m_bCP());
    EXPECT_EQ(copy->m_nEvent(), kRTEventClick | kRTEventChange);
    EXPECT_EQ(copy->m_onchangeeventtarget(), change);
    EXPECT_EQ(copy->m_frameatt(), page);
    // Only the click target is dropped; the change target above is the same pointer as the
    // original's.
    EXPECT_FALSE(copy->m_onclickeventtarget());
    EXPECT_FALSE(copy->m_bVisible());
    EXPECT_FALSE(copy->arChildCtrlAtts());
}

// Copying a panel does not carry over its controls. The copy gets its own content view with no
// children, and that view is the copy's single child.
TEST(CtrlAttTest, CopiedPanelIsAnEmptyPanelWithItsOwnContentView) {
    auto panel = CPanelRTAtt::make();
    panel->m_arCtrlatt()->push_back(att(kRTCtrlEdit, "a"));
    panel->contentViewRTAtt()->setArChildCtrlAtts(panel->m_arCtrlatt());

    auto copy = std::dynamic_pointer_cast<CPanelRTAtt>(panel->copyWithZone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->m_arCtrlatt()->empty());
    EXPECT_NE(copy->contentViewRTAtt(), panel->contentViewRTAtt());
    EXPECT_FALSE(copy->contentViewRTAtt()->arChildCtrlAtts());
    ASSERT_EQ(copy->arChildCtrlAtts()->size(), 1u);
    EXPECT_EQ(copy->arChildCtrlAtts()->front(), copy->contentViewRTAtt());
}

// Children are attached before the page is set, so setting the page on the root must still reach
// the panel, its content view and the edit inside it. Parent links are checked at all three
// levels.
TEST(CtrlAttTest, ChildrenGetParentAndPageAtEveryDepth) {
    auto root = std::make_shared<CViewRTAtt>();
    auto panel = CPanelRTAtt::make();
    auto deep = att(kRTCtrlEdit, "deep");
    panel->contentViewRTAtt()->setArChildCtrlAtts(list({deep}));
    root->setArChildCtrlAtts(list({panel}));
    auto page = std::make_shared<CRichTextFrameAtt>();
    root->setM_frameatt(page);

    EXPECT_EQ(panel->parentCtrlAtt(), root);
    EXPECT_EQ(panel->contentViewRTAtt()->parentCtrlAtt(), panel);
    EXPECT_EQ(deep->parentCtrlAtt(), panel->contentViewRTAtt());
    EXPECT_EQ(deep->m_frameatt(), page);
    EXPECT_EQ(panel->contentViewRTAtt()->m_frameatt(), page);
}

// A view on the stack has no shared owner. The walk still visits the view and its child (2 calls),
// but the child gets no parent link, because there is no shared pointer to hand it.
TEST(CtrlAttTest, AttributeWithoutSharedOwnerStillWalks) {
    CViewRTAtt view;
    auto child = att(kRTCtrlEdit, "a");
    view.setArChildCtrlAtts(list({child}));
    int seen = 0;
    view.enumRichTextCtrlAttsUsingBlock([&](const auto&, bool&) { ++seen; });
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(child->parentCtrlAtt());
}

// ---- Walks -----------------------------------------------------------------------------------

// root: a, panel p (content view v: b, c), d
class WalkTest : public ::testing::Test {
protected:
    // Builds the tree drawn above: `p`'s content view `v` holds `b` and `c`, and the root holds
    // `a`, `p` and `d` in that order.
    WalkTest() {
        p->setM_szID("p");
        p->contentViewRTAtt()->setM_szID("v");
        p->contentViewRTAtt()->setArChildCtrlAtts(list({named("b"), named("c")}));
        root->setM_szID("root");
        root->setArChildCtrlAtts(list({named("a"), p, named("d")}));
    }
    // A plain base attribute whose only field set is the id, used so each visit can be told apart
    // by id.
    static std::shared_ptr<CRichTextCtrlAtt> named(const string& id) {
        auto attribute = std::make_shared<CRichTextCtrlAtt>();
        attribute->setM_szID(id);
        return attribute;
    }
    // The ids visited, and the walk's answer; `stopAt` sets stop, `skipAt` skip-children.
    std::pair<vector<string>, bool> walk(const string& stopAt, const string& skipAt) {
        // The expectations inside the callback show that the walk clears stop and skip before each
        // visit. A node whose id is missing is recorded as "?".
        vector<string> seen;
        // The walk returns true only when some callback set stop. A full walk, or one that only
        // skipped, returns false.
        const bool answer = root->enumRichTextCtrlAtts(
            [&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& stop, bool& skip) {
                EXPECT_FALSE(stop);
                EXPECT_FALSE(skip);
                seen.push_back(attribute->m_szID().value_or("?"));
                stop = attribute->m_szID() == stopAt;
                skip = attribute->m_szID() == skipAt;
            });
        return {seen, answer};
    }

    std::shared_ptr<CPanelRTAtt> p = CPanelRTAtt::make();
    std::shared_ptr<CViewRTAtt> root = std::make_shared<CViewRTAtt>();
};

TEST_F(WalkTest, StopAndSkipChildren) {
    struct Case {
        string stopAt, skipAt;
        vector<string> seen;
        bool answer;
    };
    // The walk is pre-order. Skipping at `p` drops `v`, `b` and `c` but still reaches `d`.
    // Stopping at `b` ends the walk at once. Stopping at the last node `d` still gives true, and
    // skipping at the root visits the root alone.
    const vector<Case> cases = {
        {"", "", {"root", "a", "p", "v", "b", "c", "d"}, false},
        {"", "p", {"root", "a", "p", "d"}, false},
        {"b", "", {"root", "a", "p", "v", "b"}, true},
        {"d", "", {"root", "a", "p", "v", "b", "c", "d"}, true},
        {"root", "", {"root"}, true},
        {"", "root", {"root"}, false},
    };
    // Each case runs a fresh walk on the same fixture tree, because the walk does not change the
    // tree.
    for (const auto& c : cases) {
        const auto [seen, answer] = walk(c.stopAt, c.skipAt);
        EXPECT_EQ(seen, c.seen) << "stop " << c.stopAt << " skip " << c.skipAt;
        EXPECT_EQ(answer, c.answer) << "stop " << c.stopAt << " skip " << c.skipAt;
    }
}

// With this walk, the list attribute itself is visited but its `row` child is not, and the sibling
// `after` that follows the list is still reached.
TEST_F(WalkTest, SkipFullScreenChildrenLeavesOutNestedAttributesOfLists) {
    auto listAtt = att<CListRTAtt>(kRTCtrlList, nullopt);
    listAtt->setM_szID("list");
    listAtt->setArChildCtrlAtts(list({named("row")}));
    root->setArChildCtrlAtts(list({listAtt, named("after")}));
    vector<string> seen;
    root->enumRichTextCtrlAttsSkipFullScreenCtrlChildrenUsingBlock(
        [&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool&) {
            seen.push_back(attribute->m_szID().value_or("?"));
        });
    EXPECT_EQ(seen, (vector<string>{"root", "list", "after"}));
}

// ---- Full-screen helpers ---------------------------------------------------------------------

TEST(FullScreenCtrlAttTest, GetKeyArray) {
    // Names between `$` and `#` are returned in order, and non-ASCII names are kept. When there is
    // no complete `$…#` pair, or the text is empty or unset, the result is unset rather than an
    // empty vector.
    struct Case {
        optional<string> text;
        optional<vector<string>> keys;
    };
    const vector<Case> cases = {
        {"$a# + $b#", vector<string>{"a", "b"}},
        {"$客户# * 2 + $b#", vector<string>{"客户", "b"}},
        {"123", nullopt},
        {"", nullopt},
        {nullopt, nullopt},
        {"$unterminated", nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CRichTextFullScreenCtrlAtt::GetKeyArray(c.text), c.keys)
            << c.text.value_or("(nil)");
    }
}

// Rows are grouped by the value in column `g`. Groups appear in order of first appearance: "b"
// holds rows 1 and 3, then "a" holds row 2.
TEST(FullScreenCtrlAttTest, GroupDataSourceGroupsInOrderOfFirstAppearance) {
    auto output = rows({row({{"id", "1"}, {"g", "b"}}), row({{"id", "2"}, {"g", "a"}}),
                        row({{"id", "3"}, {"g", "b"}})});
    auto groups = CRichTextFullScreenCtrlAtt::GroupDataSource(output, "g");
    ASSERT_TRUE(groups);
    EXPECT_EQ(keysOf(*groups), (vector<string>{"b", "a"}));
    ASSERT_EQ(groups->arrayValueAtIndex(0)->size(), 2u);
    // Group 0, index 1 must be the third row object itself (same pointer), not a copy of it.
    EXPECT_EQ(groups->valueAtKeyArrayIndex(0, 1).objectAs<CRowObj>(), (*output->arOutput())[2]);
    EXPECT_EQ(groups->arrayValueAtIndex(1)->size(), 1u);
}

// Null output, output with no rows, and a first row without the column all give no groups. A later
// row without the column does not stop the grouping.
TEST(FullScreenCtrlAttTest, GroupDataSourceWithoutRowsOrColumnIsNil) {
    EXPECT_FALSE(CRichTextFullScreenCtrlAtt::GroupDataSource(nullptr, "g"));
    EXPECT_FALSE(CRichTextFullScreenCtrlAtt::GroupDataSource(rows({}), "g"));
    // The first row lacks the column.
    EXPECT_FALSE(CRichTextFullScreenCtrlAtt::GroupDataSource(
        rows({row({{"id", "1"}}), row({{"g", "a"}})}), "g"));
    // A later, shorter row is left out.
    auto groups = CRichTextFullScreenCtrlAtt::GroupDataSource(
        rows({row({{"id", "1"}, {"g", "a"}}), row({{"id", "2"}})}), "g");
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->totalCount(), 2u);
}

// Semicolon-separated names give a key-type list whose keys and values are both the names.
// `|`-separated `expression;label` entries give a value-type list keyed and valued by the labels.
// Empty or unset text gives the none type with no list and no expression. The default index is
// always 0, and the protocol text is kept verbatim as the expression.
TEST(GroupSearchAttTest, InitWithProtocolStr) {
    struct Case {
        optional<string> text;
        int type;
        vector<string> keys;
    };
    const vector<Case> cases = {
        {"area;city", kGroupSearchKeys, {"area", "city"}},
        {"$a#=1;North|$a#=2;South", kGroupSearchValues, {"North", "South"}},
        {"", kGroupSearchNone, {}},
        {nullopt, kGroupSearchNone, {}},
    };
    for (const auto& c : cases) {
        auto setting = CGroupSearchAtt::initWithProtocolStr(c.text);
        EXPECT_EQ(setting->m_type(), c.type);
        EXPECT_EQ(setting->m_nDefault(), 0);
        if (c.type == kGroupSearchNone) {
            EXPECT_FALSE(setting->m_qdValue());
            EXPECT_FALSE(setting->m_szExpress());
            continue;
        }
        EXPECT_EQ(setting->m_szExpress(), c.text);
        EXPECT_EQ(keysOf(*setting->m_qdValue()), c.keys);
        EXPECT_EQ(valuesOf(*setting->m_qdValue()), c.keys);
    }
}

TEST(GroupSearchAttTest, FillingAKeyListTwiceGivesTheSameList) {
    // Each key records which column token the value came from: "N" and "S" come from `$area#` and
    // "X" from `city`. A fixed leading entry comes before them.
    auto setting = CGroupSearchAtt::initWithProtocolStr("$area#;city");
    auto output = rows({row({{"area", "N"}, {"city", "X"}}), row({{"area", "S"}, {"city", "X"}}),
                        row({{"area", "N"}, {"city", "N"}})});
    CRichTextFullScreenCtrlAtt::FillGroupSearchAtt(*setting, output);
    // The third row's city "N" is left out: a value already in the list, from any column, is
    // not added again.
    const vector<string> keys = {"全部", "$area#", "$area#", "city"};
    const vector<string> values = {"全部", "N", "S", "X"};
    EXPECT_EQ(keysOf(*setting->m_qdValue()), keys);
    EXPECT_EQ(valuesOf(*setting->m_qdValue()), values);
    // A second fill with the same rows must not append again; the list is rebuilt, or left as it
    // was, to exactly the same keys and values.
    CRichTextFullScreenCtrlAtt::FillGroupSearchAtt(*setting, output);
    EXPECT_EQ(keysOf(*setting->m_qdValue()), keys);
    EXPECT_EQ(valuesOf(*setting->m_qdValue()), values);
}

// For a value-type list, the leading entry is added once however often the fill runs, and rows are
// not needed (null output). A setting parsed from unset text still has no list after a fill.
TEST(GroupSearchAttTest, ValueListGetsAllInFrontOnce) {
    auto setting = CGroupSearchAtt::initWithProtocolStr("c1;North|c2;South");
    CRichTextFullScreenCtrlAtt::FillGroupSearchAtt(*setting, nullptr);
    CRichTextFullScreenCtrlAtt::FillGroupSearchAtt(*setting, nullptr);
    EXPECT_EQ(valuesOf(*setting->m_qdValue()), (vector<string>{"全部", "North", "South"}));

    auto empty = CGroupSearchAtt::initWithProtocolStr(nullopt);
    CRichTextFullScreenCtrlAtt::FillGroupSearchAtt(*empty, nullptr);
    EXPECT_FALSE(empty->m_qdValue());
}

// Only values are searched: "v" is found, while the key "k" is not.
TEST(GroupSearchAttTest, IsValueExist) {
    CQueueDictionary choices;
    choices.addKey(Value("k"), Value("v"));
    EXPECT_TRUE(CRichTextFullScreenCtrlAtt::IsValueExist("v", choices));
    EXPECT_FALSE(CRichTextFullScreenCtrlAtt::IsValueExist("k", choices));
}

// ---- Records ---------------------------------------------------------------------------------

TEST(RichTextKvTest, LookupsOverSheetLists) {
    // The sheet holds two `CRichTextKv` pairs under the same key "a". Both lookups return the
    // first pair's extend list and the value "1". A missing key gives a null list and an unset
    // string. A fresh record has a non-null, empty extend dictionary.
    CQueueDictionary sheet(kvPairClass<CRichTextKv>());
    auto first = CRichTextKv::richTextKVWithKey("a", "1");
    first->m_qdExtendkv()->addKey(Value("x"), Value("y"));
    sheet.addKvPairDirect(first);
    sheet.addKvPairDirect(CRichTextKv::richTextKVWithKey("a", "2"));
    EXPECT_EQ(GetRTCtrlExtendKvFromKey(sheet, "a"), first->m_qdExtendkv());
    EXPECT_EQ(GetRTCtrlStringValueFromKey(sheet, "a"), "1");
    EXPECT_FALSE(GetRTCtrlExtendKvFromKey(sheet, "b"));
    EXPECT_EQ(GetRTCtrlStringValueFromKey(sheet, "b"), nullopt);
    EXPECT_EQ(CRichTextKv().m_qdExtendkv()->count(), 0u);

    // A select-list option keeps its key and caption and starts unchecked.
    auto option = CSelectListKV::initWithKey("k", "Caption");
    EXPECT_EQ(option->szKey(), "k");
    EXPECT_EQ(option->szValue(), "Caption");
    EXPECT_FALSE(option->m_bCheck());
}

// ---- Containers ------------------------------------------------------------------------------

TEST(ContainerAttTest, PanelContentViewIsItsOnlyChild) {
    // A new panel has the panel type code. Its content view has the view type code, is the panel's
    // only child and points back to the panel, while the panel's control list and visible-control
    // list both start empty.
    auto panel = CPanelRTAtt::make();
    EXPECT_EQ(panel->m_nCtrltype(), kRTCtrlPanel);
    EXPECT_EQ(panel->contentViewRTAtt()->m_nCtrltype(), kRTCtrlView);
    ASSERT_TRUE(panel->arChildCtrlAtts());
    ASSERT_EQ(panel->arChildCtrlAtts()->size(), 1u);
    EXPECT_EQ(panel->arChildCtrlAtts()->front(), panel->contentViewRTAtt());
    EXPECT_EQ(panel->contentViewRTAtt()->parentCtrlAtt(), panel);
    EXPECT_TRUE(panel->m_arCtrlatt()->empty());
    EXPECT_TRUE(panel->m_arVisibleCtrlatt().empty());
}

// Setting a data source builds one tab item per row: column `t` gives the title and `url` gives
// the URL, and other columns are ignored. A row without `url` leaves the URL unset. The selected
// index drops from 3 to 0.
TEST(ContainerAttTest, TabItemsFromRows) {
    CTabRTAtt tab;
    tab.setM_nSelectedindex(3);
    tab.setM_datasource(
        rows({row({{"t", "Day"}, {"url", "a"}, {"x", "ignored"}}), row({{"t", "Week"}})}));
    EXPECT_EQ(tab.m_nSelectedindex(), 0);
    ASSERT_EQ(tab.m_arTabitem().size(), 2u);
    EXPECT_EQ(tab.m_arTabitem()[0]->m_szTitle(), "Day");
    EXPECT_EQ(tab.m_arTabitem()[0]->m_szUrl(), "a");
    EXPECT_EQ(tab.m_arTabitem()[1]->m_szTitle(), "Week");
    EXPECT_EQ(tab.m_arTabitem()[1]->m_szUrl(), nullopt);
    EXPECT_EQ(tab.TabItemTitles(), (vector<string>{"Day", "Week"}));

    // A source without rows keeps the items and still resets the index.
    tab.setM_nSelectedindex(1);
    // An empty source, and then a null one, keep the two existing items and reset the index to 0
    // each time. The empty source is still stored as given.
    auto empty = rows({});
    tab.setM_datasource(empty);
    EXPECT_EQ(tab.m_nSelectedindex(), 0);
    EXPECT_EQ(tab.m_arTabitem().size(), 2u);
    EXPECT_EQ(tab.m_datasource(), empty);
    tab.setM_nSelectedindex(1);
    tab.setM_datasource(nullptr);
    EXPECT_EQ(tab.m_nSelectedindex(), 0);
    EXPECT_EQ(tab.m_arTabitem().size(), 2u);
}

// `TabItemTitle` gives the selected item's title. It gives "" when that item has no title or when
// the index is out of range (2 and -1 with two items). `TabItemTitles` likewise maps a missing
// title to "".
TEST(ContainerAttTest, TabItemTitleOutsideTheItemsIsEmpty) {
    CTabRTAtt tab;
    auto day = std::make_shared<CTabItemAtt>();
    day->setM_szTitle("Day");
    tab.setM_arTabitem({day, std::make_shared<CTabItemAtt>()});
    struct Case {
        int index;
        string title;
    };
    for (const auto& c : vector<Case>{{0, "Day"}, {1, ""}, {2, ""}, {-1, ""}}) {
        tab.setM_nSelectedindex(c.index);
        EXPECT_EQ(tab.TabItemTitle(), c.title) << c.index;
    }
    EXPECT_EQ(tab.TabItemTitles(), (vector<string>{"Day", ""}));
}

// Numbers with more than two decimals are cut, not rounded (12.3456 → 12.34, -0.129 → -0.12).
// Shorter fractions, a trailing dot, non-numbers and text with two dots pass through unchanged.
// Unset text shows as "".
TEST(ContainerAttTest, StatisticsShowText) {
    struct Case {
        optional<string> value;
        string shown;
    };
    const vector<Case> cases = {
        {"12.3456", "12.34"}, {"12.3", "12.3"},   {"12", "12"}, {"-0.129", "-0.12"}, {"12.", "12."},
        {"abc", "abc"},       {"1.2.3", "1.2.3"}, {"", ""},     {nullopt, ""},
    };
    for (const auto& c : cases) {
        auto statistics = std::make_shared<CStatisticsRTAtt>();
        statistics->SetText(c.value, kRTValueLookup);
        EXPECT_EQ(statistics->m_szShowtext(), c.shown) << c.value.value_or("(nil)");
        // Reading with the sheet type returns the show text, while the raw type returns the stored
        // text, with unset read as "".
        EXPECT_EQ(statistics->GetText(kRTValueSheet), c.shown);
        EXPECT_EQ(statistics->GetText(kRTValueRaw), c.value.value_or(""));
    }
}

// With no runtime control attached, the delegate call only stores the text. Once a control is set,
// each call also forwards the attribute and the text to it, so only the second call is recorded.
TEST(ContainerAttTest, StatisticsTextReachesTheLiveControl) {
    auto statistics = std::make_shared<CStatisticsRTAtt>();
    statistics->DelegateSetStatisticsRTText("1.5");
    EXPECT_EQ(statistics->m_szText(), "1.5");

    auto control = std::make_shared<RecordingCtrl>(statistics);
    statistics->setM_rtctrl(control);
    statistics->DelegateSetStatisticsRTText("2.5");
    EXPECT_EQ(statistics->m_szText(), "2.5");
    ASSERT_EQ(control->statistics().size(), 1u);
    EXPECT_EQ(control->statistics()[0].first, statistics);
    EXPECT_EQ(control->statistics()[0].second, "2.5");
}

// Words are matched case-sensitively and combined as bits. From the cases, left gives 1, top 2,
// right 4 and bottom 8, and "buttom" (as spelt) also gives 8. So "bottom|right" is 12 and
// "left|top" is 3, while "Bottom|left" is only 1. Unknown words, empty and unset text add nothing,
// and the earlier 99 is always replaced.
TEST(ContainerAttTest, ButtonPosition) {
    struct Case {
        optional<string> text;
        int position;
    };
    const vector<Case> cases = {
        {"bottom|right", 12}, {"buttom", 8},      {"middle", 0}, {"left|top", 3}, {"", 0},
        {nullopt, 0},         {"Bottom|left", 1},
    };
    for (const auto& c : cases) {
        CButtonRTAtt button;
        button.setPosition(99);
        button.setPositionWithString(c.text);
        EXPECT_EQ(button.position(), c.position) << c.text.value_or("(nil)");
    }
}

// `create` on a tab gives no tab items. A statistics copy keeps its key but resets the priority to
// 0, and a button copy resets the position to 0.
TEST(ContainerAttTest, CopiesHoldBaseFieldsOnly) {
    CTabRTAtt tab;
    tab.setM_arTabitem({std::make_shared<CTabItemAtt>()});
    auto statistics = std::make_shared<CStatisticsRTAtt>();
    statistics->setM_nPriority(3);
    statistics->setM_szKey("s");
    auto button = std::make_shared<CButtonRTAtt>();
    button->setPosition(8);

    auto tabCopy = std::dynamic_pointer_cast<CTabRTAtt>(tab.create());
    ASSERT_TRUE(tabCopy);
    EXPECT_TRUE(tabCopy->m_arTabitem().empty());
    auto statisticsCopy = std::dynamic_pointer_cast<CStatisticsRTAtt>(statistics->copyWithZone());
    ASSERT_TRUE(statisticsCopy);
    EXPECT_EQ(statisticsCopy->m_nPriority(), 0);
    EXPECT_EQ(statisticsCopy->m_szKey(), "s");
    auto buttonCopy = std::dynamic_pointer_cast<CButtonRTAtt>(button->copyWithZone());
    ASSERT_TRUE(buttonCopy);
    EXPECT_EQ(buttonCopy->position(), 0);
}

// ---- Type codes ------------------------------------------------------------------------------

TEST(CtrlTypesTest, AttributeAndRuntimeClassOfEveryCode) {
    // Several codes share a class (4 and 5; 7, 8 and 19). Code 26 has an attribute class but no
    // runtime class. Codes 0, 18 and 32, and -1, have neither.
    struct Case {
        int type;
        optional<string> attribute;
        optional<string> runtime;
    };
    const vector<Case> cases = {
        {0, nullopt, nullopt},
        {1, "CEditRTAtt", "CEditRT"},
        {4, "CSelectGroupRTAtt", "CSelectGroupRT"},
        {5, "CSelectGroupRTAtt", "CSelectGroupRT"},
        {7, "CStaticTextRTAtt", "CStaticTextRT"},
        {8, "CStaticTextRTAtt", "CStaticTextRT"},
        {12, "CStatisticsRTAtt", "CStatisticsRT"},
        {18, nullopt, nullopt},
        {19, "CStaticTextRTAtt", "CStaticTextRT"},
        {21, "CTabRTAtt", "CTabRT"},
        {22, "CPanelRTAtt", "CPanelRT"},
        {26, "CDialRTAtt", nullopt},
        {27, "CDialRTAtt", "CDialRT"},
        {30, "CViewRTAtt", "CViewRT"},
        {31, "CButtonRTAtt", "CButtonRT"},
        {32, nullopt, nullopt},
        {-1, nullopt, nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CRichTextCtrlTypes::attributeClassNameForType(c.type), c.attribute) << c.type;
        EXPECT_EQ(CRichTextCtrlTypes::runtimeClassNameForType(c.type), c.runtime) << c.type;
    }
    // Every code with an attribute class makes an attribute of that class with the code set,
    // full-screen exactly where the table says so.
    for (int type = CRichTextCtrlTypes::kFirstType; type <= CRichTextCtrlTypes::kLastType; ++type) {
        auto attribute = CRichTextCtrlTypes::newAttributeForType(type);
        const auto name = CRichTextCtrlTypes::attributeClassNameForType(type);
        if (!name) {
            EXPECT_FALSE(attribute) << type;
            continue;
        }
        ASSERT_TRUE(attribute) << type;
        EXPECT_EQ(attribute->className(), *name);
        EXPECT_EQ(attribute->m_nCtrltype(), type);
        EXPECT_EQ(dynamic_cast<CRichTextFullScreenCtrlAtt*>(attribute.get()) != nullptr,
                  CRichTextCtrlTypes::isFullScreenType(type))
            << type;
    }
}

// The registry is shared by the whole process: before registration the preview code has no
// factory. One registration under `CStaticTextRT` then serves the static-text, link and preview
// codes, while the bluetooth code stays unserved.
TEST(CtrlTypesTest, RegisteredRuntimeFactoryServesEveryCodeOfItsClass) {
    EXPECT_FALSE(CRichTextCtrlTypes::runtimeFactoryForType(kRTCtrlPreview));
    int made = 0;
    CRichTextCtrlTypes::registerRuntimeClass(
        "CStaticTextRT",
        [&made](const CGRect&, const std::shared_ptr<CRichTextCtrlAtt>& attribute,
                const std::shared_ptr<CRichText>&) -> std::shared_ptr<CRichTextRuntimeCtrl> {
            ++made;
            return std::make_shared<RecordingCtrl>(attribute);
        });
    for (int type : {kRTCtrlStaticText, kRTCtrlLink, kRTCtrlPreview}) {
        auto factory = CRichTextCtrlTypes::runtimeFactoryForType(type);
        ASSERT_TRUE(factory) << type;
        // Each factory is called with a zero rect, a new attribute of that code and a null rich
        // text. It must return a control and bump `made`, giving 3 calls in all.
        EXPECT_TRUE(factory(CGRectZero, att(type, nullopt), nullptr));
    }
    EXPECT_EQ(made, 3);
    EXPECT_FALSE(CRichTextCtrlTypes::runtimeFactoryForType(kRTCtrlBluetooth));
    // Registering nullptr under the same name replaces the factory that holds the local `made` by
    // reference, which would dangle once this test returns.
    CRichTextCtrlTypes::registerRuntimeClass("CStaticTextRT", nullptr);
}

// ---- Part records and data-source views ------------------------------------------------------

TEST(ControlAttsTest, TakePhotoResolution) {
    struct Case {
        optional<string> text;
        CGSize size;
    };
    const vector<Case> cases = {
        {"640|480", {640, 480}}, {"640|0", {0, 0}}, {"0|480", {0, 0}},    {"640", {0, 0}},
        {"1|2|3", {1, 2}},       {nullopt, {0, 0}}, {"-640|480", {0, 0}}, {"640|-1", {0, 0}},
    };
    for (const auto& c : cases) {
        CTakePhotoRTAtt photo;
        photo.setResolution({1, 1});
        photo.setResolutionWithStr(c.text);
        EXPECT_EQ(photo.resolution(), c.size) << c.text.value_or("(nil)");
    }
}

// A fresh view has no members and an empty, not unset, main id. `copyWithZone` copies deeply: each
// member and each of its output parameters is a new object with the same fields, and `allOkey`
// lists the output parameter keys.
TEST(DataSourceViewTest, NewViewsAndMembersAreEmptyAndCopiesAreDeep) {
    CDataSourceView fresh;
    EXPECT_TRUE(fresh.m_arFromdatasource().empty());
    EXPECT_EQ(fresh.m_szMaindsid(), "");

    auto view = std::make_shared<CDataSourceView>();
    view->setM_szDsid("v1");
    view->setM_type(1);
    view->setM_szMaindsid("main");
    auto member = std::make_shared<CFromDataSource>();
    member->setM_szDsid("orders");
    member->setM_bStatistics(true);
    member->setM_szDidcol("store_id");
    member->setM_szPro("o");
    member->setM_szSid("main:store_id");
    member->setM_szSidcol("store_id");
    auto column = std::make_shared<CDataSourceIOParam>();
    column->setSzKey("qty");
    member->m_arOparam().push_back(column);
    view->m_arFromdatasource().push_back(member);

    auto copy = std::dynamic_pointer_cast<CDataSourceView>(view->copyWithZone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_szDsid(), "v1");
    EXPECT_EQ(copy->m_type(), 1);
    EXPECT_EQ(copy->m_szMaindsid(), "main");
    ASSERT_EQ(copy->m_arFromdatasource().size(), 1u);
    const auto& copied = copy->m_arFromdatasource()[0];
    EXPECT_NE(copied, member);
    EXPECT_EQ(copied->m_szDsid(), "orders");
    EXPECT_TRUE(copied->m_bStatistics());
    EXPECT_EQ(copied->m_szDidcol(), "store_id");
    EXPECT_EQ(copied->m_szPro(), "o");
    EXPECT_EQ(copied->m_szSid(), "main:store_id");
    EXPECT_EQ(copied->m_szSidcol(), "store_id");
    ASSERT_EQ(copied->allOkey(), (vector<string>{"qty"}));
    EXPECT_NE(copied->m_arOparam()[0], column);
}

}  // namespace

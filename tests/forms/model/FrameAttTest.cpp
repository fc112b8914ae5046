/*
 * Checks how the page attribute answers over the tree that setTree builds: a root view whose
 * children are the top-level attributes, and panels whose content views hold further attributes.
 * Each test builds attributes with the att helper, hangs them under a fresh page, and then checks
 * one area: walks and look-ups, sheet collection and restore, filling from data sources, work from
 * worker threads, data-source parameter lists, conditions and evaluators, and link parsing.
 * TypedAtt and entriesOf make the value type of each read and write visible, so a test can tell
 * which type each page method uses. ParametersTest and LinkTest reset shared process state (the
 * context, the application) in both constructor and destructor, so no test sees another's
 * leftovers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CContext.h"
#include "CDataSource.h"
#include "CDispatchHelpers.h"
#include "CQueueDictionary+RichText.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextControlAtts.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextKv.h"
#include "Clock.h"
#include "FormModelFixtures.h"
#include "RunLoop.h"
#include "UIApplication.h"

namespace {

using namespace formfixtures;
using std::nullopt;
using std::optional;
using std::string;
using std::vector;
using Error = CRichTextLogicExpress::Error;

// An attribute whose value shows the value type it was asked or set with, as the control
// attributes answer per type.
class TypedAtt : public CRichTextCtrlAtt {
public:
    // A fresh instance made from this attribute is again a TypedAtt, so it keeps the per-type
    // answers rather than falling back to the base class.
    std::shared_ptr<CRichTextCtrlAtt> create() const override {
        return std::make_shared<TypedAtt>();
    }
    // Records each type the page sets a value with, in call order, before storing the text as the
    // base does; ValueTypesPerUse compares this list.
    void SetText(const optional<string>& text, int type) override {
        setTypes.push_back(type);
        CRichTextCtrlAtt::SetText(text, type);
    }
    // Appends "@" and the type to the stored text, so "v" read with type 3 answers "v@3"; the
    // suffix then shows in look-ups, sheet entries and evaluator replacements.
    string GetText(int type) const override {
        return CRichTextCtrlAtt::GetText(type) + "@" + std::to_string(type);
    }
    vector<int> setTypes;
};

// One flattened sheet entry. The defaulted == lets EXPECT_EQ compare whole vectors, and << prints
// a readable entry on failure.
struct Entry {
    string key;
    string value;
    int type;
    friend bool operator==(const Entry&, const Entry&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Entry& e) {
        return out << "{" << e.key << ", " << e.value << ", " << e.type << "}";
    }
};

// Keeps the dictionary's iteration order, so tests check the order of entries as well as their
// content.
vector<Entry> entriesOf(const CQueueDictionary& list) {
    vector<Entry> entries;
    for (const auto& pair : list) {
        // The cast is null for pair classes other than CRichTextKv, and those entries get type -1.
        const auto kv = std::dynamic_pointer_cast<CRichTextKv>(pair);
        entries.push_back({pair->idKey().stringValue(), pair->idValue().stringValue(),
                           kv ? kv->m_nCtrltype() : -1});
    }
    return entries;
}

class FrameAttTest : public ::testing::Test {
protected:
    // Makes the page's tree: a root view holding the attributes.
    void setTree(CRichTextCtrlAttList top) {
        // Each call replaces the page's root, so a test can rebuild the tree between cases without
        // old attributes leaking into the next one.
        auto root = std::make_shared<CViewRTAtt>();
        root->setArChildCtrlAtts(list(std::move(top)));
        page->setRootViewRTAtt(root);
        // The root is also linked back to the page, so both directions of the page–root link are
        // set before any look-up.
        root->setM_frameatt(page);
    }
    // The panel's control list and its content view's children are the same list object, so walks
    // that go down through the content view reach exactly these controls.
    static std::shared_ptr<CPanelRTAtt> panelOf(CRichTextCtrlAttList controls) {
        auto panel = CPanelRTAtt::make();
        *panel->m_arCtrlatt() = std::move(controls);
        panel->contentViewRTAtt()->setArChildCtrlAtts(panel->m_arCtrlatt());
        return panel;
    }

    // Every test starts from a new page. Worker lambdas capture this shared pointer by value,
    // which keeps the page alive while they run.
    std::shared_ptr<CRichTextFrameAtt> page = std::make_shared<CRichTextFrameAtt>();
};

// ---- Walks and look-ups ----------------------------------------------------------------------

TEST_F(FrameAttTest, WalksLookUpsAndDataSources) {
    // Statistics attributes are collected both at the top level and inside panels, in tree order:
    // s1 and then the nested s2.
    auto statistics = att<CStatisticsRTAtt>(kRTCtrlStatistics, "s1");
    auto nested = att<CStatisticsRTAtt>(kRTCtrlStatistics, "s2");
    setTree({att(kRTCtrlEdit, "a"), statistics, panelOf({att(kRTCtrlEdit, "b"), nested})});
    EXPECT_EQ(page->m_arStatisticsatt(), (CRichTextCtrlAttList{statistics, nested}));

    vector<string> seen;
    // The root is visited first, and then each attribute before its children. A panel is visited
    // and then its content view, which is why two keyless entries come before "b". Setting goOn to
    // false at "b" stops the walk before s2, and the call then answers false.
    EXPECT_FALSE(page->EnumRichTextCtrlAtt(
        Value(), [&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& goOn) {
            // goOn arrives true on every visit; only the callback turns it off.
            EXPECT_TRUE(goOn);
            seen.push_back(attribute->m_szKey().value_or("-"));
            if (attribute->m_szKey() == "b") goOn = false;
        }));
    EXPECT_EQ(seen, (vector<string>{"-", "a", "s1", "-", "-", "b"}));
    // A walk that is never stopped answers true.
    EXPECT_TRUE(page->EnumRichTextCtrlAtt(Value(), [](const auto&, bool&) {}));

    // Two sources share the id "d1". FindDS answers the first one in the list, and an unknown id
    // gives null.
    auto first = std::make_shared<CDataSource>();
    first->setM_szDsid("d1");
    auto second = std::make_shared<CDataSource>();
    second->setM_szDsid("d1");
    page->setM_arDs({first, second});
    EXPECT_EQ(page->FindDS("d1"), first);
    EXPECT_FALSE(page->FindDS("d2"));
}

// A page with no root view: look-ups answer nothing, and the setters do nothing.
TEST_F(FrameAttTest, EmptyPageAnswersNothing) {
    EXPECT_EQ(page->GetValueFromKey("k"), nullopt);
    EXPECT_EQ(page->GetAllKeyValueForSheet(true, true)->count(), 0u);
    EXPECT_FALSE(page->FindFirstFullScreenCtrlAtt());
    EXPECT_TRUE(page->m_arStatisticsatt().empty());
    // Setting a key that no attribute has, and filling from a null data source, leave the page
    // without any attribute list.
    page->SetValueFromKey("k", "v");
    page->SetKeyValueFromDataSource(nullptr);
    EXPECT_TRUE(page->m_arCtrlAtt().empty());
}

// The last qualifying top-level attribute wins. In the first case the list at 0 and the grid at 1
// both qualify, so the answer is 1. In the fourth case the multiple group at 2 is the last one
// that qualifies, since a tab never does.
TEST_F(FrameAttTest, FindFirstFullScreenCtrlAttAnswersTheLastTopLevelOne) {
    struct Case {
        vector<int> types;
        int found;  // index, or -1 for none
    };
    const vector<Case> cases = {
        {{kRTCtrlList, kRTCtrlTableGrid}, 1},
        {{kRTCtrlTableGrid, kRTCtrlEdit}, 0},
        {{kRTCtrlMultipleFilter, kRTCtrlTab, kRTCtrlEdit}, -1},
        {{kRTCtrlFoldList, kRTCtrlTableChart, kRTCtrlMultipleGroup, kRTCtrlTab}, 2},
        {{}, -1},
    };
    for (const auto& c : cases) {
        CRichTextCtrlAttList top;
        // newAttributeForType picks the attribute class from the type, so each case gets the real
        // subclass.
        for (int type : c.types) top.push_back(CRichTextCtrlTypes::newAttributeForType(type));
        setTree(top);
        EXPECT_EQ(page->FindFirstFullScreenCtrlAtt(),
                  c.found < 0 ? nullptr : top[static_cast<size_t>(c.found)]);
    }
    // Inside a panel a list does not count.
    setTree({panelOf({att<CListRTAtt>(kRTCtrlList, nullopt)})});
    // Only top-level attributes are considered.
    EXPECT_FALSE(page->FindFirstFullScreenCtrlAtt());
}

// A key look-up answers the first attribute with the key in walk order. In the sheet, the
// duplicate key stays at the first attribute's position but carries the last attribute's value. A
// set reaches only the first attribute.
TEST_F(FrameAttTest, SharedKeyFirstAnswersLastFillsTheSheetFirstIsSet) {
    auto first = att(kRTCtrlEdit, "k", "first");
    auto second = att(kRTCtrlEdit, "k", "second");
    setTree({att(kRTCtrlEdit, "a", "1"), first, panelOf({att(kRTCtrlEdit, "b", "2"), second})});

    EXPECT_EQ(page->GetValueFromKey("k"), "first");
    EXPECT_EQ(entriesOf(*page->GetAllKeyValueForSheet(false, false)),
              (vector<Entry>{{"a", "1", 1}, {"k", "second", 1}, {"b", "2", 1}}));
    page->SetValueFromKey("k", "new");
    EXPECT_EQ(first->m_szText(), "new");
    EXPECT_EQ(second->m_szText(), "second");
    EXPECT_EQ(page->GetValueFromKey("missing"), nullopt);
}

TEST_F(FrameAttTest, SheetEntries) {
    // A position attribute adds a second entry under its address key (its ak) right after its own
    // entry, unless that key is empty, as for pos2.
    auto position = att<CPositionRTAtt>(kRTCtrlPosition, "pos", "31.2,121.4");
    position->setM_szAk("addr");
    position->setM_szAddress("1 Bund Rd");
    auto noAddressKey = att<CPositionRTAtt>(kRTCtrlPosition, "pos2", "x");
    noAddressKey->setM_szAk("");
    auto listAtt = att<CListRTAtt>(kRTCtrlList, "listkey", "ignored");
    Dictionary selected;
    selected.set("cust", Value("C1"));
    selected.set("a", Value("from list"));
    listAtt->setM_dicSelecteditemdata(selected);
    // The entries skip attributes with no key or an empty key and skip the list. A missing text
    // becomes an empty value, as for "z".
    setTree({att(kRTCtrlEdit, "a", "1"), att(kRTCtrlStaticText, nullopt, "no key"),
             att(kRTCtrlEdit, "", "empty key"), position, noAddressKey, listAtt,
             att(kRTCtrlEdit, "z", nullopt)});

    const vector<Entry> ordinary = {{"a", "1", 1},
                                    {"pos", "31.2,121.4", 20},
                                    {"addr", "1 Bund Rd", 20},
                                    {"pos2", "x", 20},
                                    {"z", "", 1}};
    EXPECT_EQ(entriesOf(*page->GetAllKeyValueForSheet(false, false)), ordinary);
    // The first flag makes no difference here. With the second flag set, the list's selected row
    // joins at the list's place in the walk: "cust" lands between pos2 and z with type 0, and the
    // existing "a" keeps its slot but takes the row's value.
    EXPECT_EQ(entriesOf(*page->GetAllKeyValueForSheet(true, false)), ordinary);
    // With full YES the list's selected row is added: new keys appended, existing replaced.
    EXPECT_EQ(entriesOf(*page->GetAllKeyValueForSheet(false, true)),
              (vector<Entry>{{"a", "from list", 1},
                             {"pos", "31.2,121.4", 20},
                             {"addr", "1 Bund Rd", 20},
                             {"pos2", "x", 20},
                             {"cust", "C1", 0},
                             {"z", "", 1}}));
}

// Look-up order: the extend dictionary when one is given, then the control attributes, then the
// full-screen list's selected row, then attributes inside the fold list's content view.
TEST_F(FrameAttTest, ExtendKvWinsAndFullScreenRowsAnswerKeys) {
    auto listAtt = att<CListRTAtt>(kRTCtrlList, "k");
    Dictionary selected;
    selected.set("cust", Value("C1"));
    selected.set("count", Value(3));
    listAtt->setM_dicSelecteditemdata(selected);
    auto fold = att<CFoldListRTAtt>(kRTCtrlFoldList, nullopt);
    auto content = std::make_shared<CViewRTAtt>();
    content->setArChildCtrlAtts(list({att(kRTCtrlEdit, "row", "in fold")}));
    fold->setContentViewRTAtt(content);
    setTree({att(kRTCtrlEdit, "k", "control"), listAtt, fold});

    Dictionary extend;
    extend.set("k", Value("from dictionary"));
    // The dictionary wins over the control with the same key; without it the control answers.
    EXPECT_EQ(page->GetValueFromKey("k", &extend), "from dictionary");
    EXPECT_EQ(page->GetValueFromKey("k"), "control");
    EXPECT_EQ(page->GetValueFromKey("cust"), "C1");
    // A numeric row value (3) is answered as text "3".
    EXPECT_EQ(page->GetValueFromKey("count"), "3");
    EXPECT_EQ(page->GetValueFromKey("row"), "in fold");
    // The full-screen attribute's own key is not compared.
    setTree({listAtt});
    // With only the list in the tree, "k" is the list's own key, and it is not matched.
    EXPECT_EQ(page->GetValueFromKey("k"), nullopt);
}

TEST_F(FrameAttTest, ValueTypesPerUse) {
    auto typed = std::make_shared<TypedAtt>();
    typed->setM_nCtrltype(kRTCtrlEdit);
    typed->setM_szKey("k");
    typed->setM_szText("v");
    setTree({typed});
    // A plain look-up reads with type 0, an explicit type is passed through (3), and sheet
    // collection reads with type 2.
    EXPECT_EQ(page->GetValueFromKey("k"), "v@0");
    EXPECT_EQ(page->GetValueFromKey("k", 3), "v@3");
    EXPECT_EQ(entriesOf(*page->GetAllKeyValueForSheet(true, true)),
              (vector<Entry>{{"k", "v@2", 1}}));

    // A queue dictionary of CRichTextKv pairs stands for a saved sheet.
    auto last = std::make_shared<CQueueDictionary>(kvPairClass<CRichTextKv>());
    last->addKvPair(CRichTextKv::richTextKVWithKey("k", "restored"));
    page->SetKeyValueFromLastSheet(*last);
    page->SetKeyValueFromDataSource(rows({row({{"k", "row"}})}));
    page->SetValueFromKey("k", "set");
    // Restoring from a last sheet sets with type 2, filling from data-source rows with 3, and
    // SetValueFromKey with 0, in that call order.
    EXPECT_EQ(typed->setTypes, (vector<int>{2, 3, 0}));

    typed->setM_szText("2");
    // The GS-text-type evaluator reads keys with the given type; the RTCtrlKv evaluator reads with
    // type 0.
    EXPECT_EQ(page->InitRichTextLExpWithGSTextType(3).replaceKeyValueWithKeyString("$k#"), "2@3");
    EXPECT_EQ(page->InitRichTextLExpWithRTCtrlKv().replaceKeyValueWithKeyString("$k#"), "2@0");
}

TEST_F(FrameAttTest, RestoringALastSheet) {
    auto combo = att<CComboBoxRTAtt>(kRTCtrlComboBox, "c");
    combo->setM_arDropdownlist({CDropDownListKv::initWithKey("1", "One")});
    // Chooses item "1" so that the sheet entry for "c" carries the drop-down list.
    combo->SetText("1", kRTValueSheet);
    auto edit = att(kRTCtrlEdit, "e", "keep");
    auto other = att(kRTCtrlEdit, "o", "keep");
    setTree({combo, edit, other, att(kRTCtrlEdit, nullopt, "no key")});

    auto sheet = page->GetAllKeyValueForSheet(true, false);
    // With the first flag set, the combo's entry carries an extend dictionary with one pair;
    // without it, the extend dictionary is empty.
    const auto extend = GetRTCtrlExtendKvFromKey(*sheet, "c");
    ASSERT_TRUE(extend);
    ASSERT_EQ(extend->count(), 1u);
    EXPECT_EQ(GetRTCtrlExtendKvFromKey(*page->GetAllKeyValueForSheet(false, false), "c")->count(),
              0u);

    // Clearing the list and changing the text make the restore's effect visible.
    combo->setM_arDropdownlist({});
    combo->SetText("changed", kRTValueSheet);
    EXPECT_EQ(combo->GetText(kRTValueSheet), "changed");
    sheet->addKvPair(CRichTextKv::richTextKVWithKey("e", ""));  // an empty value is skipped
    sheet->addKvPair(CRichTextKv::richTextKVWithKey("o", "restored"));
    // "o" gets its saved value, while "e" keeps "keep" because the empty saved value is not
    // applied.
    page->SetKeyValueFromLastSheet(*sheet);
    // The saved list (placeholder and item) comes back and the saved key chooses its item.
    EXPECT_EQ(combo->GetText(kRTValueSheet), "1");
    ASSERT_EQ(combo->m_arDropdownlist().size(), 2u);
    EXPECT_EQ(combo->m_arDropdownlist()[1]->m_szValue(), "One");
    EXPECT_EQ(edit->m_szText(), "keep");
    EXPECT_EQ(other->m_szText(), "restored");
}

// Rows are applied in order, so a later row overrides an earlier one: "a" ends as "3". Cells with
// no code or an unknown code, a null row and an empty row change nothing, and "b" has no column,
// so it is untouched.
TEST_F(FrameAttTest, FillingFromDataSourceRows) {
    auto a = att(kRTCtrlEdit, "a");
    auto b = att(kRTCtrlEdit, "b", "untouched");
    setTree({a, b});
    page->SetKeyValueFromDataSource(rows({row({{"a", "1"}, {nullopt, "no code"}, {"x", "2"}}),
                                          row({{"a", "3"}}), nullptr, row({})}));
    EXPECT_EQ(a->m_szText(), "3");
    EXPECT_EQ(b->m_szText(), "untouched");
}

// ---- Threads ---------------------------------------------------------------------------------

TEST_F(FrameAttTest, SetValueFromAWorkerReachesTheLiveControlOnTheMainThread) {
    // RecordingCtrl notes each call it receives, with its text, type and whether it ran on the
    // main thread.
    auto live = att(kRTCtrlEdit, "live");
    auto plain = att(kRTCtrlEdit, "plain");
    setTree({live, plain});
    auto control = std::make_shared<RecordingCtrl>(live);
    live->setM_rtctrl(control);

    // On the main thread: at once.
    page->setValueFromKey("live", "now", kRTValueDataSource);
    // From the main thread, the control gets the call before setValueFromKey returns.
    ASSERT_EQ(control->calls().size(), 1u);
    EXPECT_TRUE(control->calls()[0].onMainThread);

    std::atomic<bool> plainSet = false;
    std::atomic<bool> workerDone = false;
    // From a worker, a key whose attribute has a live control is handed to the main thread, so the
    // test must pump the main run loop before the second call appears.
    dispatchGlobalQueueAsync([page = page, &plainSet, &workerDone] {
        page->setValueFromKey("live", "later", kRTValueDataSource);
        page->setValueFromKey("plain", "at once", kRTValueDataSource);
        // Without a live control the attribute is set before the call returns.
        plainSet = page->rootViewRTAtt()->arChildCtrlAtts()->at(1)->m_szText() == "at once";
        workerDone = true;
    });
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return workerDone && control->calls().size() == 2; }));
    EXPECT_TRUE(plainSet);
    const auto call = control->calls()[1];
    EXPECT_EQ(call.text, "later");
    EXPECT_EQ(call.type, kRTValueDataSource);
    EXPECT_TRUE(call.onMainThread);
    // After the forwarded call, the attribute also holds the new text.
    EXPECT_EQ(live->m_szText(), "later");

    // Once the control is gone the attribute takes the value itself.
    control.reset();
    page->SetValueFromKey("live", "after");
    EXPECT_EQ(live->m_szText(), "after");
}

// Four workers each run 50 rounds at the same time: they write "k", replace the list's selected
// row and read the sheet and a key. The test passes if this finishes and a value remains.
TEST_F(FrameAttTest, ValuesReadAndWrittenFromSeveralThreads) {
    auto edit = att(kRTCtrlEdit, "k", "0");
    auto listAtt = att<CListRTAtt>(kRTCtrlList, nullopt);
    setTree({edit, listAtt});
    std::atomic<int> done = 0;
    for (int worker = 0; worker < 4; ++worker) {
        dispatchGlobalQueueAsync([page = page, listAtt, worker, &done] {
            for (int i = 0; i < 50; ++i) {
                // Worker w writes w*100+i, so worker 3 writes 300 to 349; which write lands last
                // is not fixed.
                page->SetValueFromKey("k", std::to_string(worker * 100 + i));
                Dictionary row;
                row.set("sel", Value(i));
                listAtt->setM_dicSelecteditemdata(row);
                (void)page->GetAllKeyValueForSheet(true, true);
                (void)page->GetValueFromKey("sel");
            }
            ++done;
        });
    }
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done == 4; }));
    // Only the presence of a value is checked, because the last writer varies.
    EXPECT_TRUE(page->GetValueFromKey("k"));
}

// ---- Data-source parameters ------------------------------------------------------------------

class ParametersTest : public FrameAttTest {
protected:
    // The context is released before init and again in the destructor, so the user number 4711
    // stays inside this test.
    ParametersTest() {
        CContext::releaseContext();
        CContext::initContext();
        CContext::GetContext()->setM_nUsernumber(4711);
    }
    ~ParametersTest() override { CContext::releaseContext(); }

    // The relation type defaults to 0 and is copied onto every input entry the declaration
    // produces.
    static std::shared_ptr<CDataSourceIOParam> param(const string& key, int relation = 0) {
        auto declared = std::make_shared<CDataSourceIOParam>();
        declared->setSzKey(key);
        declared->setM_relationtype(relation);
        return declared;
    }

    // 2024-01-01 01:02:03 in Asia/Shanghai.
    ManualClockScope clock{Clock::kDefaultManualStart + 3723};
};

TEST_F(ParametersTest, PageFilledAndControlParameters) {
    auto amount = att(kRTCtrlEdit, "Amount", "5");
    auto amountAgain = att(kRTCtrlEdit, "AMOUNT", "6");
    auto typedTime = att(kRTCtrlEdit, "qzcreatetime", "typed");
    // A one-photo control holding the photo /tmp/p.jpg: the data source reads its "img://" name.
    auto photo = att<CTakePhotoRTAtt>(kRTCtrlTakePhoto, "photo");
    // An old-version photo with its path set with type 2, plus the resolution, size and file name
    // that the output entry carries in its extend dictionary.
    photo->setM_bOldVersion(true);
    photo->SetText("/tmp/p.jpg", 2);
    photo->setM_szTakephotoresolution("640x480");
    photo->setM_szFilesize("2048");
    photo->setM_szFilename("p.jpg");
    setTree({amount, panelOf({amountAgain}), typedTime, photo, att(kRTCtrlEdit, "", "x")});

    auto source = std::make_shared<CDataSource>();
    source->setM_szDsid("d1");
    // Expected input: UserNumber comes from the context and QZCREATETIME from the manual clock
    // (3723 s is 1:02:03 after its start), both with type 99. The lowercase qzcreatetime instead
    // matches the control with that key. qzCtrlKEY gives an empty type-99 entry. "amount" matches
    // both Amount and AMOUNT, one entry each under the control's own key. "nobody" and the empty
    // name give no entry.
    source->m_arIparam() = {param("UserNumber", 1),
                            param("QZCREATETIME"),
                            param("qzcreatetime"),
                            param("qzCtrlKEY"),
                            param("amount", 2),
                            param("nobody"),
                            param("")};
    source->m_arOparam() = {param("photo")};
    page->setM_arDs({source});

    std::shared_ptr<CQueueDictionary> input;
    std::shared_ptr<CQueueDictionary> output;
    EXPECT_EQ(page->GetKeyValueFromDSID("d1", &input, &output), source);
    ASSERT_TRUE(input && output);
    EXPECT_EQ(entriesOf(*input), (vector<Entry>{{"UserNumber", "4711", 99},
                                                {"QZCREATETIME", "2024-01-01 01:02:03", 99},
                                                {"qzcreatetime", "typed", 1},
                                                {"qzCtrlKEY", "", 99},
                                                {"Amount", "5", 1},
                                                {"AMOUNT", "6", 1}}));
    vector<int> relations;
    for (const auto& pair : *input) {
        relations.push_back(std::dynamic_pointer_cast<CDataSourceIOParam>(pair)->m_relationtype());
    }
    // Each entry keeps its declaration's relation, so both amount entries carry 2.
    EXPECT_EQ(relations, (vector<int>{1, 0, 0, 0, 2, 2}));

    ASSERT_EQ(entriesOf(*output), (vector<Entry>{{"photo", "img://p.jpg", 16}}));
    const auto extra =
        std::dynamic_pointer_cast<CRichTextKv>(output->kvPairAtIndex(0))->m_qdExtendkv();
    EXPECT_EQ(extra->getValueForKey(Value("resoultion")), Value("640x480"));
    EXPECT_EQ(extra->getValueForKey(Value("filesize")), Value("2048"));
    EXPECT_EQ(extra->getValueForKey(Value("filename")), Value("p.jpg"));

    // Only the lists asked for are made.
    std::shared_ptr<CQueueDictionary> onlyOutput;
    // A null input pointer is allowed; only the output list is made.
    EXPECT_EQ(page->GetKeyValueFromDSID("d1", nullptr, &onlyOutput), source);
    EXPECT_TRUE(onlyOutput);
}

TEST_F(ParametersTest, UnknownDataSourceLeavesTheOutPointersAlone) {
    auto before = std::make_shared<CQueueDictionary>();
    auto input = before;
    auto output = before;
    // An unknown id answers null and writes through neither pointer, so both still hold the
    // earlier dictionary.
    EXPECT_FALSE(page->GetKeyValueFromDSID("nope", &input, &output));
    EXPECT_EQ(input, before);
    EXPECT_EQ(output, before);
}

// ---- Conditions and evaluators ---------------------------------------------------------------

TEST_F(FrameAttTest, ConditionsAsBooleans) {
    setTree({att(kRTCtrlEdit, "half", "0.5"), att(kRTCtrlEdit, "one", "1"),
             att(kRTCtrlEdit, "word", "yes")});
    struct Case {
        optional<string> condition;
        bool value;
    };
    const vector<Case> cases = {
        {nullopt, false},      {"", false},     {"0", false},         {"1", true},
        {"$half#", false},     {"$one#", true}, {"$half# * 4", true}, {"$one# - 1", false},
        {"$word#", false},  // not a number: the evaluation fails
        {"le:missing", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page->calculateStringValueToBoolValue(c.condition), c.value)
            << c.condition.value_or("(nil)");
    }

    auto attribute = att(kRTCtrlEdit, "x");
    attribute->setM_szVisible("$one#");
    attribute->setM_szDisable(nullopt);
    attribute->setM_szNA("$half#");
    // updateCtrlAtt evaluates the visible, disable and NA strings. A missing disable string gives
    // false, and "$half#" gives false for NA.
    page->updateCtrlAtt(*attribute);
    EXPECT_TRUE(attribute->m_bVisible());
    EXPECT_FALSE(attribute->m_bDisable());
    EXPECT_FALSE(attribute->m_bNA());

    auto inPanel = att(kRTCtrlEdit, "y");
    auto panel = panelOf({inPanel});
    // The panel's child is reached through the panel. With their default strings, both come out
    // visible and the child ends with NA set.
    page->updateCtrlAtts({panel});
    EXPECT_TRUE(panel->m_bVisible());
    EXPECT_TRUE(inPanel->m_bVisible());
    EXPECT_TRUE(inPanel->m_bNA());
}

TEST_F(FrameAttTest, EvaluatorsBindThePage) {
    page->setM_szID("F-1");
    setTree({att(kRTCtrlEdit, "n", "11")});
    CLogicExpNodeArray statements;
    // The statement form is {if}{condition}{then value}{else}{else value}; the tree is stored by
    // id so that evaluators can run it by key.
    page->InitRichTextLExp().createLogicExpressTreeArrayWithString(
        "{if}{$n# gt 10}{big}{else}{small}", statements);
    page->m_dicLexp()["size"] = std::make_shared<CLogicExpNodeArray>(statements);

    Error error;
    // n is 11 on the page, and 11 gt 10 picks "big".
    EXPECT_EQ(
        page->InitRichTextLExpWithRTCtrlKv().calculateLogicExpressionWithKeyString("size", error),
        "big");
    EXPECT_FALSE(error);
    Dictionary values;
    values.set("n", Value("3"));
    // The dictionary evaluator reads n=3 from the dictionary instead of the page, giving "small".
    EXPECT_EQ(page->InitRichTextLExpWithDictionary(values).calculateLogicExpressionWithKeyString(
                  "size", error),
              "small");
    // The combined evaluator prefers the dictionary's "3" over the control's "11"; a key found
    // nowhere is replaced by an empty string.
    EXPECT_EQ(page->InitRichTextLExpWithRTCtrlKvAndDic(values).replaceKeyValueWithKeyString("$n#"),
              "3");
    EXPECT_EQ(page->InitRichTextLExpWithDictionary(values).replaceKeyValueWithKeyString("$x#"), "");

    const auto evaluator = page->InitRichTextLExpWithRTCtrlKv();
    // The specify-key block answers the page's id for RTLEXGFIDK and an empty string for any other
    // name. The plain evaluator has no key block at all.
    EXPECT_EQ(evaluator.m_getvaluefromspecifykeyblock()("RTLEXGFIDK"), "F-1");
    EXPECT_EQ(evaluator.m_getvaluefromspecifykeyblock()("other"), "");
    EXPECT_FALSE(page->InitRichTextLExp().m_getvaluefromkeyblock());

    // An evaluator that outlives its page finds nothing.
    page.reset();
    EXPECT_EQ(evaluator.m_getvaluefromkeyblock()("n"), nullopt);
    EXPECT_FALSE(evaluator.m_getlogicexpresstreefromid()("size"));
}

// ---- Links -----------------------------------------------------------------------------------

class LinkTest : public FrameAttTest {
protected:
    // The shared application is reset so that openedURLs starts empty. The page holds k=7 and a
    // logic expression "target" that answers "short" while k is 7.
    LinkTest() {
        UIApplication::sharedApplication()->reset();
        setTree({att(kRTCtrlEdit, "k", "7")});
        CLogicExpNodeArray statements;
        page->InitRichTextLExp().createLogicExpressTreeArrayWithString(
            "{if}{$k# = 7}{short}{else}{other}", statements);
        page->m_dicLexp()["target"] = std::make_shared<CLogicExpNodeArray>(statements);
    }
    ~LinkTest() override { UIApplication::sharedApplication()->reset(); }

    struct Result {
        int answer = 0;
        int calls = 0;
        string formId;
        Dictionary parameters;
    };
    // Counts the finish-block calls and keeps the last form id and parameters, next to
    // ParseLinkString's answer.
    Result parse(const optional<string>& link) {
        Result result;
        result.answer = page->ParseLinkString(link, [&](const string& id, const Dictionary& p) {
            ++result.calls;
            result.formId = id;
            result.parameters = p;
        });
        return result;
    }
    static vector<string> opened() { return UIApplication::sharedApplication()->openedURLs(); }
};

TEST_F(LinkTest, FormLinksAreDecodedWithKeyReferences) {
    struct Case {
        string link;
        string formId;
        vector<std::pair<string, string>> parameters;
    };
    // Parameters follow "?" and are split on "^" into name=value pairs, with $key# replaced. Parts
    // with no "=" or two "=" are dropped, and a later name replaces an earlier one (x ends as 2).
    // A second "?" leaves no parameters. "left;op;right;then|else" picks a target by comparing the
    // values.
    const vector<Case> cases = {
        {"qz-affairs://ID?a=1^b=$k#", "ID", {{"a", "1"}, {"b", "7"}}},
        {"qz-uiframe://F2?x=$none#^bad^y=1=2^x=2", "F2", {{"x", "2"}}},
        {"qz-affairs://F3", "F3", {}},
        {"qz-affairs://F4?a=1?b=2", "F4", {}},
        {"$k#;=;7;qz-affairs://YES?v=$k#|qz-affairs://NO", "YES", {{"v", "7"}}},
        {"$k#;=;8;qz-affairs://YES|qz-affairs://NO", "NO", {}},
    };
    for (const auto& c : cases) {
        const auto result = parse(c.link);
        EXPECT_EQ(result.answer, 1) << c.link;
        EXPECT_EQ(result.calls, 1) << c.link;
        EXPECT_EQ(result.formId, c.formId) << c.link;
        Dictionary expected;
        for (const auto& [name, value] : c.parameters) expected.set(name, Value(value));
        EXPECT_EQ(result.parameters, expected) << c.link;
    }
    // A reference to a key without value keeps the key's name.
    EXPECT_EQ(parse("qz-affairs://F?p=$none#").parameters["p"], Value("none"));
    // Form links go to the finish block only; nothing is opened.
    EXPECT_TRUE(opened().empty());
}

TEST_F(LinkTest, WebLinksAreOpenedAndOtherTargetsGiveNoForm) {
    // Web links are opened through the application rather than passed to the finish block, and
    // they still answer 1.
    EXPECT_EQ(parse("http://example.com/a").answer, 1);
    EXPECT_EQ(parse("https://example.com/b").answer, 1);
    // A chosen web target is opened, not decoded.
    const auto chosen = parse("$k#;=;7;https://example.com/w");
    EXPECT_EQ(chosen.answer, 1);
    EXPECT_EQ(chosen.calls, 0);
    EXPECT_EQ(opened(), (vector<string>{"http://example.com/a", "https://example.com/b",
                                        "https://example.com/w"}));

    // A chosen target that is no link (a logic expression's value, an alternative's target):
    // the finish block gets no form and no parameters.
    for (const string& link : {string("le:target"), string("$k#;=;7;abc")}) {
        // "le:target" yields "short" and the alternative yields "abc". Neither is a link, so the
        // finish block runs once with an empty id and no parameters.
        const auto other = parse(link);
        EXPECT_EQ(other.answer, 1) << link;
        EXPECT_EQ(other.calls, 1) << link;
        EXPECT_EQ(other.formId, "") << link;
        EXPECT_TRUE(other.parameters.empty()) << link;
    }
}

TEST_F(LinkTest, NothingChosenAnswersZero) {
    // These answer 0 with no call: no link, an empty link, a false condition with no "|"
    // alternative (k is 7, not 1), an unknown logic expression, and plain text.
    for (const optional<string>& link :
         {optional<string>(), optional<string>(""), optional<string>("$k#;=;1;qz-affairs://X"),
          optional<string>("le:missing"), optional<string>("plain text")}) {
        const auto result = parse(link);
        EXPECT_EQ(result.answer, 0) << link.value_or("(nil)");
        EXPECT_EQ(result.calls, 0) << link.value_or("(nil)");
    }
    EXPECT_TRUE(opened().empty());
}

}  // namespace

// The fold list control: its search bar, unfolding one section at a time, the section page
// loaded with the section's values, edits written into the open section with the header's
// statistic, warnings, search, filter and scan, and section images once the list is at rest.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CCustomSearchBar.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDateTimerRT.h"
#include "CEditRT.h"
#include "CFoldListRT.h"
#include "CGContext.h"
#include "CPickerPanelViewController.h"
#include "CRequestChannelPoolShell.h"
#include "CRowObj.h"
#include "CTakePhotoRT.h"
#include "CViewBaseViewController.h"
#include "DateFormat.h"
#include "DevicePictures.h"
#include "Ean13.h"
#include "FormControlsTestSupport.h"
#include "HostScript.h"
#include "HttpPeer.h"
#include "ImageCodec.h"
#include "Keyboard.h"
#include "Snapshot.h"
#include "TempDir.h"
#include "UIDatePicker.h"
#include "UIGraphics.h"
#include "UIImagePickerController.h"
#include "UINotifications.h"
#include "UIPickerView.h"
#include "ZBarReaderViewController.h"

namespace {

using namespace formctrl;

using FoldRows = std::vector<std::vector<std::string>>;

// A result whose first line names the columns.
std::shared_ptr<CDataSourceMessageOutputObj> foldResult(const FoldRows& table) {
    auto output = CDataSourceMessageOutputObj::initWithArray();
    // Builds one row object per table line after the first; each cell pairs the first line's
    // column name with that line's value, and a line longer or shorter than the names is cut to
    // the shorter of the two. For example, stores(2) gives two rows of five cells each, and a
    // table of only the name line gives an output with no rows.
    for (size_t r = 1; r < table.size(); ++r) {
        ObjectArray<CDictionaryObj> cells;
        for (size_t c = 0; c < table[0].size() && c < table[r].size(); ++c)
            cells.push_back(CDictionaryObj::InitWithItemcode(table[0][c], table[r][c]));
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return output;
}

// Walks every control attribute of the model and returns the first one whose id matches and that
// also casts to T. An id match of another type does not stop the walk, and null comes back when
// nothing fits.
template <class T>
std::shared_ptr<T> foldAttOfId(const CRichTextFrameAtt& model, const std::string& id) {
    std::shared_ptr<T> found;
    model.EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
        // The cast is assigned inside the condition, so the walk is stopped only once a cast has
        // succeeded and `found` holds it.
        if (att->m_szID() == id && (found = std::dynamic_pointer_cast<T>(att))) goOn = false;
    });
    return found;
}

// The scanned code of store 4 (an EAN-13 the camera picture shows).
constexpr const char* kFoldListScanned = "6901234567892";

// Row i holds name "门店i", code "Ci" and amount 10+i, so section 2 shows 12. Odd rows get one kind
// and even rows the other, so six stores split three and three. Only row 4 carries the scanned
// EAN; row 0, for instance, gets "6900000010000".
FoldRows stores(size_t count) {
    FoldRows table = {{"name", "code", "amt", "kind", "ean"}};
    for (size_t i = 0; i < count; ++i)
        table.push_back({"门店" + std::to_string(i), "C" + std::to_string(i),
                         std::to_string(10 + i), i % 2 ? "超市" : "便利店",
                         i == 4 ? kFoldListScanned : "69000000" + std::to_string(10000 + i)});
    return table;
}

// The controls of a visit page: an edit, a select with the values A and B, a check group with two
// checks, and a date in yyyy-MM-dd.
const char* kFoldListVisitControls = R"(
        <e i="amt" k="amt" c="金额" vi="1"/>
        <s i="level" k="level" c="等级" vi="1"><o v="A">甲级</o><o v="B">乙级</o></s>
        <g i="goal" k="goal" c="目的" vi="1"><c c="巡店" ch="0"/><c c="补货" ch="0"/></g>
        <date i="day" k="day" c="日期" vi="1" m="1" l="yyyy-MM-dd"/>)";

// The attributes are spliced into the list's opening tag, so they must be well-formed XML
// attribute text; an empty string leaves only a space.
std::string visitFoldXml(const std::string& attributes) {
    return R"(<f><fl i="fl" vi="1" ds="d" ti="$name#" )" + attributes + "><div>" +
           kFoldListVisitControls + "</div></fl></f>";
}

// A section page with an amount and a photo of the store front.
std::string photoFoldXml() {
    return R"(<f><fl i="fl" vi="1" ds="d" ti="$name#"><div>
        <e i="amt" k="amt" c="金额" vi="1"/>
        <cp i="photo" k="photo" c="门头照片" vi="1" num="3"/>
      </div></fl></f>)";
}

// The amount is the only control here marked na="1", and the red-header test expects only a
// section whose amount was emptied to turn red.
std::string foldXml(const std::string& attributes) {
    return R"(<f><fl i="fl" vi="1" ds="d" ti="$name#" )" + attributes +
           R"(><div>
        <e i="amt" k="amt" c="金额" vi="1" na="1"/>
        <e i="code" k="code" c="编码" vi="1"/>
        <date i="day" k="day" c="日期" vi="1" m="1" l="yyyy-MM-dd"/>
      </div></fl></f>)";
}

// Builds each list under a root view controller that fills the 320 × 480 window, so that the
// panels, the reader and the camera the controls present can be found through root.
class FoldListRTTest : public FormControlsTest {
protected:
    void SetUp() override {
        // The base SetUp runs first because it creates the window that the root is attached to.
        FormControlsTest::SetUp();
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
    }
    void TearDown() override {
        // Editing is ended and the loop settled while the page and root still exist; only then are
        // the view controllers released and the window emptied, before the base resets the window
        // itself.
        if (auto* first = UIResponder::currentFirstResponder()) first->resignFirstResponder();
        settle();
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        root.reset();
        FormControlsTest::TearDown();
    }
    std::shared_ptr<CFoldListRT> build(const std::string& attributes, size_t rows,
                                       bool visit = false) {
        // The visit page is chosen only on request; otherwise the amount, code and date page is
        // used.
        return buildXml(visit ? visitFoldXml(attributes) : foldXml(attributes), rows);
    }
    std::shared_ptr<CFoldListRT> buildXml(const std::string& xml, size_t rows) {
        // ASSERT_* cannot be used in a function that returns a value, so this helper checks with
        // EXPECT_* and still returns the control, which may be null.
        auto model = parse(xml);
        fold = foldAttOfId<CFoldListRTAtt>(*model, "fl");
        EXPECT_TRUE(fold);
        // The frame model is updated with the list's own section controls before the data source
        // is set and the page is built.
        model->updateCtrlAtts(fold->m_arCtrlatt());
        // Every list starts with the generated stores as its rows, so section i shows store i
        // until a search or filter narrows the list.
        fold->setM_datasource(foldResult(stores(rows)));
        page = showModel(model);
        // showModel puts the page into the window; it is moved under root's view so that root
        // presents whatever the controls present.
        page->removeFromSuperview();
        root->view()->addSubview(page);
        auto control = ctrl<CFoldListRT>(*page, "fl");
        EXPECT_TRUE(control);
        // Reload runs only when the control exists, because the EXPECT above lets a null control
        // reach this point.
        if (control) control->Reload();
        settle();
        return control;
    }
    void settle() {
        // Moves the manual clock on by one second and runs the main loop once, so timers and
        // posted work due within that second take place.
        Clock::advance(1);
        RunLoop::main().runPending();
    }
    void tapHeader(CFoldListRT& control, int section) {
        // The ASSERTs leave only this helper on failure, and the failure message names the
        // section.
        auto header = control.headerForSection(section);
        ASSERT_TRUE(header) << section;
        ASSERT_TRUE(HeadlessHost::tapView(*header));
        settle();
    }
    std::shared_ptr<CEditRT> openEdit(CFoldListRT& control, const std::string& id) {
        // Reads the page of the open section. With no section open (-1), or with an id that is not
        // an edit, the result is null.
        const auto found = control.m_dicContent().find(control.m_curSection());
        if (found == control.m_dicContent().end()) return nullptr;
        return std::dynamic_pointer_cast<CEditRT>(found->second->RichTextCtrlOfID(id));
    }
    // Hides the base run so that the script's message can be returned; EXPECT is used for the same
    // reason as in buildXml.
    std::string run(const std::string& script) {
        const auto result = HostScript::run(script, window.get());
        EXPECT_TRUE(result.ok) << result.message << "\n" << script;
        return result.message;
    }

    std::shared_ptr<CViewBaseViewController> root;
    // The list's attribute object, through which the tests read and write the row values with
    // GetText and TextChange.
    std::shared_ptr<CFoldListRTAtt> fold;
    std::shared_ptr<CRichText> page;
};

TEST_F(FoldListRTTest, TheSearchBarFollowsTheSettings) {
    // Each case gives the list attributes, whether a search bar should exist and, if it does, the
    // style flags it should carry.
    struct Case {
        const char* attributes;
        bool bar;
        int style;
    };
    // Going by the cases: sc="0" alone gives no bar; no attributes give the search field only;
    // sc="0" with gn gives only the drop-down; cen with gn gives all three parts.
    const Case cases[] = {
        {R"(sc="0")", false, 0},
        {"", true, CCustomSearchBar::SearchField},
        {R"(sc="0" gn="kind")", true, CCustomSearchBar::DropDownButton},
        {R"(cen="$code#" gn="kind")", true,
         CCustomSearchBar::SearchField | CCustomSearchBar::DropDownButton |
             CCustomSearchBar::ScanButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto control = build(c.attributes, 3);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->m_searchbar() != nullptr, c.bar);
        // With a bar, the list starts at y 38, below it; without one, it starts at the top.
        EXPECT_EQ(control->m_foldlist()->frame().origin.y, c.bar ? 38 : 0);
        if (c.bar) {
            EXPECT_EQ(control->m_searchbar()->type(), c.style);
        }
        EXPECT_EQ(control->m_foldlist()->m_arHead().size(), 3u);
        EXPECT_EQ(control->m_curSection(), 0);
        // Each case builds a new page, so the old one is taken out to leave the next one alone in
        // root.
        page->removeFromSuperview();
    }
}

TEST_F(FoldListRTTest, OneSectionUnfoldsAtATimeWithItsOwnValues) {
    // stat="$amt#" shows each store's amount as its header's detail, so section 0 shows "10".
    auto control = build(R"(stat="$amt#")", 20);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->headerForSection(0)->textLabel()->text(), "门店0");
    EXPECT_EQ(control->headerForSection(0)->detailText(), "10");
    // The log is cleared so that only the messages caused by unfolding are looked at.
    screen->clear();
    tapHeader(*control, 0);
    EXPECT_EQ(control->m_curSection(), 0);
    // The form screen hears of the section page's controls as they are made.
    const auto heard = screen->whats("will");
    EXPECT_NE(std::find(heard.begin(), heard.end(), "will amt"), heard.end());
    EXPECT_FALSE(control->m_foldlist()->m_arHead()[0]->isFolded());
    auto amount = openEdit(*control, "amt");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->m_edit()->text(), "10");

    // Opening section 2 folds section 0 and builds a new page loaded with row 2, so the amount
    // reads 10+2 = 12.
    tapHeader(*control, 2);
    EXPECT_EQ(control->m_curSection(), 2);
    EXPECT_TRUE(control->m_foldlist()->m_arHead()[0]->isFolded());
    EXPECT_FALSE(control->m_foldlist()->m_arHead()[2]->isFolded());
    amount = openEdit(*control, "amt");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->m_edit()->text(), "12");
    EXPECT_FALSE(control->headerForSection(2)->folded());
    // The next tap drops the page of the section folded before; the one folded now stays
    // until a later tap finds it folded.
    tapHeader(*control, 2);
    // A tap on the open header folds it, which leaves no open section (-1). The same tap drops
    // section 0's page, the one folded by the previous tap.
    EXPECT_EQ(control->m_curSection(), -1);
    EXPECT_EQ(control->m_dicContent().count(0), 0u);
    tapHeader(*control, 5);
    // Only now is section 2's page dropped, because it was the section folded by the previous tap.
    EXPECT_EQ(control->m_dicContent().count(2), 0u);
    EXPECT_EQ(control->m_curSection(), 5);
}

TEST_F(FoldListRTTest, TypingUpdatesTheOpenSectionAndItsStatistic) {
    // The header's detail follows the amount typed into section 1's page.
    auto control = build(R"(stat="$amt#")", 5);
    ASSERT_TRUE(control);
    tapHeader(*control, 1);
    auto amount = openEdit(*control, "amt");
    ASSERT_TRUE(amount);
    struct Case {
        const char* typed;
        const char* shown;
    };
    // The row stores the text as typed, while the header formats it: "12.5" is shown as "12.50", a
    // whole "12" stays "12", and text that is not a number is shown as "0".
    const Case cases[] = {{"12.5", "12.50"}, {"12", "12"}, {"7.25", "7.25"}, {"abc", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The edit is emptied first so that the typed text becomes the whole value.
        amount->m_edit()->setText("");
        ASSERT_TRUE(amount->m_edit()->becomeFirstResponder());
        amount->m_edit()->insertText(c.typed);
        EXPECT_EQ(fold->GetText(1, "amt"), c.typed);
        EXPECT_EQ(control->headerForSection(1)->detailText(), c.shown);
    }
    // Other sections keep their values.
    EXPECT_EQ(fold->GetText(0, "amt"), "10");
    EXPECT_EQ(fold->GetText(2, "amt"), "12");
}

TEST_F(FoldListRTTest, EditsGoToTheOpenSectionEvenAfterASearchAndAreDroppedWhenFolded) {
    auto control = build("", 6);
    ASSERT_TRUE(control);
    tapHeader(*control, 3);
    auto code = openEdit(*control, "code");
    ASSERT_TRUE(code && code->m_edit()->becomeFirstResponder());
    // A search rebuilds the list under the open page: section 0 is now another store.
    fold->setM_bIssearch(true);
    fold->searchWithContent("门店5", false);
    control->Reload();
    code->m_edit()->insertText("X");
    fold->setM_bIssearch(false);
    // The typed "X" reaches row 3, the section that was opened, and not row 5, which the list now
    // shows at the top.
    EXPECT_EQ(fold->GetText(3, "code"), "C3X");
    EXPECT_EQ(fold->GetText(5, "code"), "C5");
    // Folded: nothing is written.
    code->m_edit()->resignFirstResponder();
    control->Reload();
    settle();
    // Opening and folding section 4 leaves no section open, so the old edit of section 3 no longer
    // belongs to an open page.
    tapHeader(*control, 4);
    tapHeader(*control, 4);
    ASSERT_EQ(control->m_curSection(), -1);
    // The edit's text is reset to the stored value, so that any write of "Y" would show up as
    // "C3XY".
    code->m_edit()->setText("C3X");
    ASSERT_TRUE(code->m_edit()->becomeFirstResponder());
    code->m_edit()->insertText("Y");
    EXPECT_EQ(fold->GetText(3, "code"), "C3X");
    EXPECT_EQ(fold->GetText(4, "code"), "C4");
}

TEST_F(FoldListRTTest, ARequiredFieldLeftEmptyMarksTheSectionRed) {
    auto control = build("", 4);
    ASSERT_TRUE(control);
    // Section 1 changed, its required amount emptied; section 2 changed and complete.
    fold->TextChange(1, "amt", "");
    fold->TextChange(1, "code", "new");
    fold->TextChange(2, "code", "other");
    // Checking the data source with type 0 is what colours the headers; it must succeed before the
    // colours are compared.
    ASSERT_TRUE(fold->UpdataDataSourceForType(0));
    settle();
    const auto red = UIColor::redColor();
    EXPECT_TRUE(control->headerForSection(1)->textLabel()->textColor()->isEqual(*red));
    EXPECT_FALSE(control->headerForSection(2)->textLabel()->textColor()->isEqual(*red));
    EXPECT_FALSE(control->headerForSection(0)->textLabel()->textColor()->isEqual(*red));
}

TEST_F(FoldListRTTest, SearchFilterAndScan) {
    // cen adds the scan button and makes scans match the code column; gn="kind" adds the filter
    // drop-down, whose first title is "全部".
    auto control = build(R"(cen="$code#" gn="kind")", 6);
    ASSERT_TRUE(control);
    const auto& bar = control->m_searchbar();
    ASSERT_TRUE(bar && bar->ddbtn());
    EXPECT_EQ(bar->ddbtn()->title(), "全部");
    // Reads the header count again on each call, because every search or filter rebuilds the list.
    const auto heads = [&] { return control->m_foldlist()->m_arHead().size(); };

    // Of six stores only "门店1" contains the text. Empty text turns the search off and all six come
    // back.
    bar->setSearchText("门店1");
    EXPECT_TRUE(fold->m_bIssearch());
    EXPECT_EQ(heads(), 1u);
    bar->setSearchText("");
    EXPECT_FALSE(fold->m_bIssearch());
    EXPECT_EQ(heads(), 6u);

    // The filter picker's rows are the filter's values; choosing one filters.
    CPickerPanelViewController panel(PickerPanelTypeList);
    // Three rows: "全部" followed by the two kinds. Each kind covers three of the six stores, so
    // picking row 2 leaves three headers.
    ASSERT_EQ(control->numberOfRowInPickerPanelViewController(panel), 3);
    EXPECT_EQ(control->pickerPanelViewControllerTitleForRow(panel, 0, 0), "全部");
    const std::string second = control->pickerPanelViewControllerTitleForRow(panel, 2, 0);
    control->pickerPanelViewControllerSelectedRowAtIndex(panel, 2);
    EXPECT_EQ(bar->ddbtn()->title(), second);
    EXPECT_EQ(heads(), 3u);
    // Clearing the text with the filter off its first entry keeps the filter alone.
    bar->setSearchText("门店");
    bar->setSearchText("");
    EXPECT_TRUE(fold->m_bIssearch());
    EXPECT_EQ(heads(), 3u);

    // A scan replaces the text, resets the filter and matches the scan column exactly.
    ZBarReaderViewController reader;
    // The scanned "C4" becomes the search text, the filter goes back to its first entry, and only
    // store 4 matches.
    control->imagePickerControllerDidFinishPickingMedia(reader, {ZBarSymbol{"EAN-13", "C4"}},
                                                        nullptr);
    EXPECT_EQ(bar->searchText(), "C4");
    EXPECT_EQ(bar->ddbtn()->title(), "全部");
    EXPECT_EQ(fold->m_gsa()->m_nDefault(), 0);
    ASSERT_EQ(heads(), 1u);
    settle();
    ASSERT_TRUE(control->headerForSection(0));
    EXPECT_EQ(control->headerForSection(0)->textLabel()->text(), "门店4");
    // "C" begins every code, and typed text would have matched on part of a name (as "门店1" did),
    // yet the scan gives no headers: scans match the whole value.
    control->imagePickerControllerDidFinishPickingMedia(reader, {ZBarSymbol{"EAN-13", "C"}},
                                                        nullptr);
    EXPECT_EQ(heads(), 0u);
    // Clearing the field puts everything back.
    EXPECT_TRUE(control->clearSearchField(*bar));
    EXPECT_FALSE(fold->m_bIssearch());
    EXPECT_EQ(heads(), 6u);
}

TEST_F(FoldListRTTest, SectionImagesAppearOnlyOnceTheListRests) {
    // The download needs the request pool running; PoolStop stops it and then releases it when the
    // test leaves, even after a failed ASSERT.
    CRequestChannelPoolShell::initRequestChannelPool();
    CRequestChannelPoolShell::startRequestRunLoop();
    struct PoolStop {
        ~PoolStop() {
            CRequestChannelPoolShell::stopRequestRunLoop();
            CRequestChannelPoolShell::releaseRequestChannelPool();
        }
    } poolStop;
    TempDir images;
    HttpPeer http;
    // A plain green 16 × 16 PNG served as the section image.
    auto ctx = CGContext::createBitmap({16, 16}, true, 1);
    ctx->setRGBFillColor(0.2, 0.6, 0.2, 1);
    ctx->fillRect({{0, 0}, {16, 16}});
    const Data png = encodePNG(*ctx->makeImage());
    // The file is held back until the finger is on the list: a header laid out during the drag
    // after the file came would show it at once, as it should.
    http.script("GET", "/big.png", HttpReply::ok(png).stallAfterBody(1));
    const std::string url = http.baseURL() + "/big.png";
    // Amounts are 10 to 13, so with 11 in the setting only sections 2 and 3, with 12 and 13, are
    // expected to show the image.
    auto model = parse(foldXml(R"(pic="$amt#;gt;11;)" + url + R"(")"));
    fold = foldAttOfId<CFoldListRTAtt>(*model, "fl");
    ASSERT_TRUE(fold);
    // The downloaded file is stored here as big.png, which the wait below looks for.
    fold->setM_szImageStorepath(images.str());
    fold->setM_datasource(foldResult(stores(4)));
    page = showModel(model);
    auto control = ctrl<CFoldListRT>(*page, "fl");
    ASSERT_TRUE(control);
    control->Reload();
    // The user keeps a finger on the list while the file arrives.
    HeadlessHost::touchDown(HeadlessHost::centerInWindow(*control->m_foldlist()));
    HeadlessHost::touchMove(CGPointMake(160, 200));
    settle();
    // Waits until the reply has stalled once, then lets it finish.
    ASSERT_TRUE(http.waitForStalls(1));
    http.releaseStalls();
    {
        ExternalWork download;
        // Runs the main loop until the file exists, giving up after the limit of 30.
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return std::filesystem::exists(images.str() + "/big.png"); }, 30));
    }
    // The file is in place before the end of the download is told; each step waits for that.
    for (int i = 0; i < 5; ++i) settle();
    // The file is there, but the finger is still down, so no header shows the image yet.
    EXPECT_FALSE(control->headerForSection(2)->detailImage());
    // Once the finger is lifted and the loop has run, only the headers of amounts 12 and 13 show
    // the image.
    HeadlessHost::touchUp();
    for (int i = 0; i < 10; ++i) settle();
    EXPECT_FALSE(control->headerForSection(0)->detailImage());
    EXPECT_FALSE(control->headerForSection(1)->detailImage());
    EXPECT_TRUE(control->headerForSection(2)->detailImage());
    EXPECT_TRUE(control->headerForSection(3)->detailImage());
}

TEST_F(FoldListRTTest, APartialRefreshRebuildsOnlyTheOpenSectionsPage) {
    auto control = build("", 5);
    ASSERT_TRUE(control);
    // Section 1 is opened and then section 3; section 1's page is folded but kept until a later
    // tap.
    tapHeader(*control, 1);
    tapHeader(*control, 3);
    const auto open = control->m_dicContent().at(3);
    const auto kept = control->m_dicContent().at(1);
    fold->TextChange(3, "code", "NEW");
    // Only the open section 3 gets a new page, which reads the changed row; section 1 keeps the
    // very same page object.
    control->reloadCurrectUnfoldContent();
    settle();
    ASSERT_EQ(control->m_dicContent().count(3), 1u);
    EXPECT_NE(control->m_dicContent().at(3), open);
    EXPECT_EQ(control->m_dicContent().at(1), kept);
    auto code = openEdit(*control, "code");
    ASSERT_TRUE(code);
    EXPECT_EQ(code->m_edit()->text(), "NEW");
    // With every section folded nothing is rebuilt.
    tapHeader(*control, 3);
    const auto before = control->m_dicContent();
    control->reloadCurrectUnfoldContent();
    EXPECT_EQ(control->m_dicContent(), before);
}

TEST_F(FoldListRTTest, TheKeyboardShortensTheListToItsTop) {
    auto control = build("", 5);
    ASSERT_TRUE(control);
    const CGRect list = control->m_foldlist()->frame();
    Notification note;
    note.name = UIKeyboardWillShowNotification;
    // A keyboard 216 high ends at y 264 in the 480-high window, so the list's bottom is moved up
    // to 264.
    note.userInfo.set(UIKeyboardFrameEndUserInfoKey,
                      keyboardFrameValue(CGRectMake(0, 264, 320, 216)));
    control->KeyBoardWillShow(216, note);
    settle();
    EXPECT_EQ(CGRectGetMaxY(control->m_foldlist()->frame()), 264);
    note.name = UIKeyboardWillHideNotification;
    note.userInfo.set(UIKeyboardFrameEndUserInfoKey,
                      keyboardFrameValue(CGRectMake(0, 480, 320, 216)));
    // Hiding the keyboard puts back the frame the list had before it showed.
    control->KeyBoardWillHide(216, note);
    settle();
    EXPECT_EQ(control->m_foldlist()->frame(), list);
}

TEST_F(FoldListRTTest, APersonUnfoldsEditsSearchesAndScans) {
    // Twenty stores, with the statistic, the filter and scanning on the code column.
    auto control = build(R"(stat="$amt#" gn="kind" cen="$code#")", 20);
    ASSERT_TRUE(control);
    run("snapshot \"fold_list_folded.png\"\n");
    tapHeader(*control, 1);
    auto amount = openEdit(*control, "amt");
    ASSERT_TRUE(amount);
    // The edit's bounds are turned into window coordinates, because host scripts tap by window
    // point.
    const CGRect r = amount->m_edit()->convertRectToView(amount->m_edit()->bounds(), window.get());
    run("tap " + std::to_string(int(CGRectGetMidX(r))) + " " +
        std::to_string(int(CGRectGetMidY(r))) + "\nwait 1\n");
    // Emptied after the tap, so that the typed "12.5" is the whole value.
    amount->m_edit()->setText("");
    run("type \"12.5\"\nwait 1\nsnapshot \"fold_list_editing.png\"\n");
    EXPECT_EQ(fold->GetText(1, "amt"), "12.5");
    EXPECT_EQ(control->headerForSection(1)->detailText(), "12.50");
    control->ResignFirstResponder();
    settle();
    // A date of the open section.
    auto day = std::dynamic_pointer_cast<CDateTimerRT>(
        control->m_dicContent().at(1)->RichTextCtrlOfID("day"));
    ASSERT_TRUE(day);
    // The date's attribute is set and the change is reported to the list by hand, which writes it
    // into row 1.
    day->m_att()->setM_szText("2024-01-05");
    control->DateTimerRTSelectChange(*day, "2024-01-05");
    EXPECT_EQ(fold->GetText(1, "day"), "2024-01-05");
    run("snapshot \"fold_list_unfolded.png\"\n");
    // Searching by typing into the search field.
    run("tap " +
        std::to_string(
            int(HeadlessHost::centerInWindow(*control->m_searchbar()->searchfield()).x)) +
        " 19\ntype \"门店1\"\nwait 1\nsnapshot \"fold_list_search.png\"\n");
    EXPECT_EQ(control->m_foldlist()->m_arHead().size(), 11u);
    control->ResignFirstResponder();
    settle();
}

TEST_F(FoldListRTTest, APersonPicksAComboTicksChecksChoosesADateAndScans) {
    // The camera shows the code of store 4.
    const auto camera = std::filesystem::temp_directory_path() /
                        ("obrin_fold_camera_" + std::to_string(::getpid()));
    std::filesystem::create_directories(camera);
    // EAN-13 has 95 modules; at 3 pixels each, with 36 pixels of quiet zone on each side, the
    // picture is 95 × 3 + 72 = 357 wide. Each '1' module becomes a black bar from y 10 to 70.
    const std::string modules = ean13Modules(kFoldListScanned);
    const double unit = 3, quiet = 12 * unit, width = double(modules.size()) * unit + 2 * quiet;
    auto ctx = CGContext::createBitmap({width, 80}, true, 1);
    ctx->setRGBFillColor(1, 1, 1, 1);
    ctx->fillRect({{0, 0}, {width, 80}});
    ctx->setRGBFillColor(0, 0, 0, 1);
    for (size_t i = 0; i < modules.size(); ++i)
        if (modules[i] == '1') ctx->fillRect({{quiet + double(i) * unit, 10}, {unit, 60}});
    const Data png = encodePNG(*ctx->makeImage());
    std::ofstream(camera / "code.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // The reader takes its pictures from this folder; it is reset and removed at the end of the
    // test.
    ZBarReaderViewController::setCameraFolder(camera.string());
    Clock::advance(10 * 3600);

    // Eight stores on the visit page, with scans matching the ean column, where only row 4 holds
    // the scanned code.
    auto control = build(R"(cen="$ean#" gn="kind")", 8, true);
    ASSERT_TRUE(control);
    tapHeader(*control, 2);
    // The page of section 2 is kept so its date control can still be found after the panels have
    // come and gone.
    const auto sectionPage = control->m_dicContent().at(2);
    // The combo's list panel, answered by its second entry.
    run("tap text \"--请选择--\"\nwait 1\nsnapshot \"fold_list_combo.png\"\n");
    CPickerPanelViewController* panel = nullptr;
    // The loop keeps the last picker panel found in the window.
    for (UIView* view : HeadlessHost::findViews(*window, [](UIView& v) {
             return dynamic_cast<CPickerPanelViewController*>(v.viewController()) != nullptr;
         }))
        panel = dynamic_cast<CPickerPanelViewController*>(view->viewController());
    ASSERT_TRUE(panel);
    // Row 2 is taken as the combo's second option, so row 2 of the data stores "B".
    panel->pickerView()->selectRow(2, 0, false);
    panel->done();
    settle();
    EXPECT_EQ(fold->GetText(2, "level"), "B");
    // Two ticks of the check group.
    run("tap text \"巡店\"\ntap text \"补货\"\nwait 1\n");
    // The two ticks are stored in tap order, joined by a comma.
    EXPECT_EQ(fold->GetText(2, "goal"), "巡店,补货");
    // The date panel.
    auto day = std::dynamic_pointer_cast<CDateTimerRT>(sectionPage->RichTextCtrlOfID("day"));
    ASSERT_TRUE(day);
    run("tap " + std::to_string(int(HeadlessHost::centerInWindow(*day->m_dropdownbtn()).x)) + " " +
        std::to_string(int(HeadlessHost::centerInWindow(*day->m_dropdownbtn()).y)) + "\nwait 1\n");
    panel = nullptr;
    // This time panels already closing, such as the combo's, are skipped, so the date panel is
    // found.
    for (UIView* view : HeadlessHost::findViews(*window, [](UIView& v) {
             auto* found = dynamic_cast<CPickerPanelViewController*>(v.viewController());
             return found && !found->isClosing();
         }))
        panel = dynamic_cast<CPickerPanelViewController*>(view->viewController());
    ASSERT_TRUE(panel);
    // Only the date part is stored, in the yyyy-MM-dd form the control is set to.
    panel->datePicker()->setDate(*parseDate("2024-01-05 10:00:00", "yyyy-MM-dd HH:mm:ss"));
    panel->done();
    settle();
    EXPECT_EQ(fold->GetText(2, "day"), "2024-01-05");
    run("snapshot \"fold_list_visit.png\"\n");
    // Other sections keep their own values.
    EXPECT_FALSE(fold->GetText(3, "level"));
    // The scan button: the reader reads the camera's code and the search matches it exactly.
    run("tap text \"扫码\"\nwait 1\n");
    // The scan button presents the reader from root; reading the camera folder finds the code of
    // store 4.
    auto reader =
        std::dynamic_pointer_cast<ZBarReaderViewController>(root->presentedViewController());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->scanCameraFolder());
    run("wait 1\nsnapshot \"fold_list_scanned.png\"\n");
    EXPECT_EQ(control->m_searchbar()->searchText(), kFoldListScanned);
    // The scan matches the ean column exactly, so store 4 alone is left.
    ASSERT_EQ(control->m_foldlist()->m_arHead().size(), 1u);
    EXPECT_EQ(control->headerForSection(0)->textLabel()->text(), "门店4");
    ZBarReaderViewController::setCameraFolder("");
    std::filesystem::remove_all(camera);
}

TEST_F(FoldListRTTest, APhotoTakenInAnUnfoldedSectionIsStoredInThatRow) {
    // The camera's one picture.
    TempDir pictures;
    // A plain 400 × 300 picture saved as JPEG at quality 0.9, the one the device's camera hands
    // back.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(400, 300), true, 1);
    UIColor::colorWithRed(0.2, 0.5, 0.7, 1)->setFill();
    UIRectFill(CGRectMake(0, 0, 400, 300));
    auto picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    const Data jpeg = encodeJPEG(*picture->cgImage(), 0.9);
    std::ofstream(pictures.str() + "/front.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    DevicePictures::setFolder(pictures.str());
    UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType::Camera,
                                                    true);

    // A photo page over four stores; opening section 1 builds its photo control.
    auto control = buildXml(photoFoldXml(), 4);
    ASSERT_TRUE(control);
    tapHeader(*control, 1);
    auto photo = std::dynamic_pointer_cast<CTakePhotoRT>(
        control->m_dicContent().at(1)->RichTextCtrlOfID("photo"));
    ASSERT_TRUE(photo);
    EXPECT_FALSE(fold->GetText(1, "photo"));
    // The person taps the photo control's take button and shoots.
    photo->takePhotoViewDidClickTakePhotoBtn(*photo->m_takePhotoView());
    settle();
    auto camera =
        std::dynamic_pointer_cast<UIImagePickerController>(root->presentedViewController());
    ASSERT_TRUE(camera);
    ASSERT_TRUE(DevicePictures::takePicture(*camera));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return photo->m_att()->photoCount() == 1; }, 30));
    settle();
    run("snapshot \"fold_list_photo.png\"\n");
    // The row of the open section holds the photo's text; the other rows hold none.
    const auto stored = fold->GetText(1, "photo");
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->empty());
    EXPECT_EQ(*stored, photo->GetText(0));
    // The value names the photo's file.
    const std::string path = *photo->m_att()->photoAtIndex(0)->m_szPath();
    EXPECT_NE(stored->find(path.substr(path.rfind('/') + 1)), std::string::npos) << *stored;
    EXPECT_FALSE(fold->GetText(0, "photo"));
    EXPECT_FALSE(fold->GetText(2, "photo"));

    // A late change of that photo after another section opened stays out of the other row.
    tapHeader(*control, 2);
    ASSERT_EQ(control->m_curSection(), 2);
    control->takePhotoRT(*photo, "late");
    EXPECT_FALSE(fold->GetText(2, "photo"));
    EXPECT_EQ(fold->GetText(1, "photo"), stored);
    DevicePictures::setFolder("");
}

}  // namespace

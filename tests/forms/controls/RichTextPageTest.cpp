// The page view: which controls a definition makes, the full-screen layout, look-ups, page
// events, URL templates, the keyboard, the barcode reader and requests.

#include <gtest/gtest.h>

#include <thread>

#include "CBarCodeRT.h"
#include "CEditRT.h"
#include "CFoldListRT.h"
#include "CLLocationManager.h"
#include "CListRT.h"
#include "CPanelRT.h"
#include "CPositioningHelper.h"
#include "CRecordRT.h"
#include "CTableGridRT.h"
#include "CViewRT.h"
#include "FormControlsTestSupport.h"
#include "Keyboard.h"
#include "NetworkReachability.h"
#include "UINotifications.h"
#include "UIViewController.h"
#include "ZBarReaderViewController.h"

namespace {

using namespace formctrl;

using RichTextPageTest = FormControlsTest;

// Each case shows a page, checks the page type, adds up the heights of the root's children other
// than the full-screen control, and checks the full-screen control's height. The page is removed
// before the next case is shown.
TEST_F(RichTextPageTest, TheFullScreenControlTakesWhatTheOtherTopLevelControlsLeave) {
    struct Case {
        const char* name;
        std::string xml;
        // The page type the definition yields: 16 here, or 17 when the page carries q="1" and has
        // a full-screen control.
        int type;
        CGFloat others;  // the height of the other top-level controls
        CGFloat grid;    // the full-screen control's height afterwards
    };
    // One visible button. In the first case its panel is 40 high in a frame of 10, which gives the
    // 50 counted as others.
    const std::string button = R"(<mb c="OK" vi="1"/>)";
    std::string fiveButtons;
    // Five buttons give panels of 210 in all. The full-screen control loses only 140, so it ends
    // at 480 - 140 = 340.
    for (int i = 0; i < 5; ++i) fiveButtons += button;
    const Case cases[] = {
        // One panel of a button (40) in its frame (10): the page keeps 10 more below.
        {"grid and buttons", R"(<f><tb i="fs" vi="1"/>)" + button + "</f>", 16, 50, 480 - 60},
        // Panels of 210 points: capped at 140.
        {"capped", R"(<f><tb i="fs" vi="1"/>)" + fiveButtons + "</f>", 16, 210, 480 - 140},
        // Only a list: it keeps its height.
        {"lone list", R"(<f><ls i="fs" vi="1"/></f>)", 16, 0, 480},
        // A query page with a full-screen control is type 17: no layout.
        {"query flags", R"(<f q="1"><tb i="fs" vi="1"/>)" + button + "</f>", 17, 50, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = show(c.xml);
        EXPECT_EQ(page->m_nType(), c.type);
        const auto root = page->rootViewCtrl();
        ASSERT_TRUE(root);
        // Only children that are not the full-screen control count. In the lone list case the list
        // is "fs" itself, so the sum is 0 and it keeps 480.
        CGFloat others = 0;
        for (const auto& child : root->arChildRTCtrls())
            if (!child->asFullScreenCtrl()) others += child->frame().size.height;
        EXPECT_EQ(others, c.others);
        auto fullScreen = ctrl(*page, "fs");
        ASSERT_TRUE(fullScreen);
        EXPECT_EQ(fullScreen->frame().size.height, c.grid);
        // The root was told of the change and the page scrolls exactly the root.
        EXPECT_TRUE(CGSizeEqualToSize(page->contentSize(), root->frame().size));
        page->removeFromSuperview();
    }
}

// "a" is hidden by "0" and "b" by an expression that does not hold, because "c" has no value 'x'.
// The panel holding only those two makes nothing, and the bluetooth element makes nothing either.
TEST_F(RichTextPageTest, HiddenQueryAndUnknownAttributesMakeNoControls) {
    // A panel whose controls are all hidden makes no panel; its neighbour stays.
    auto page = show(R"(<f>
      <panel i="empty" vi="1"><e i="a" vi="0"/><e i="b" vi="$c# = 'x'"/></panel>
      <e i="c" k="c" vi="1"/>
      <bluetooth i="bt" vi="1"/>
    </f>)");
    EXPECT_FALSE(page->RichTextCtrlOfID("empty"));
    EXPECT_FALSE(page->RichTextCtrlOfID("a"));
    EXPECT_FALSE(page->RichTextCtrlOfID("b"));
    EXPECT_FALSE(page->RichTextCtrlOfID("bt"));
    EXPECT_TRUE(page->RichTextCtrlOfID("c"));
    // No control class is given for the none type, for the bluetooth type or for an unknown number
    // such as 99. This matches "bt" making no control.
    EXPECT_FALSE(CRichText::ctrlClassForType(kRTCtrlNone));
    EXPECT_FALSE(CRichText::ctrlClassForType(kRTCtrlBluetooth));
    EXPECT_FALSE(CRichText::ctrlClassForType(99));

    // A query page makes only the query controls and the containers that hold them.
    auto query = show(R"(<f q="1">
      <e i="q1" vi="1" q="1"/>
      <e i="plain" vi="1"/>
      <panel i="p" vi="1"><e i="q2" vi="1" q="1"/><e i="plain2" vi="1"/></panel>
    </f>)");
    // The page's q="1" makes it a query page. "q1" and "q2" carry q="1", and "p" stays because it
    // holds "q2"; the controls without q are dropped.
    EXPECT_EQ(query->m_nType(), CRichText::kQueryPage);
    EXPECT_TRUE(query->RichTextCtrlOfID("q1"));
    EXPECT_TRUE(query->RichTextCtrlOfID("q2"));
    EXPECT_TRUE(query->RichTextCtrlOfID("p"));
    EXPECT_FALSE(query->RichTextCtrlOfID("plain"));
    EXPECT_FALSE(query->RichTextCtrlOfID("plain2"));
}

TEST_F(RichTextPageTest, TheOwnerHearsOfEveryControlAndDisabledControlsTakeNoTouches) {
    auto page = show(R"(<f><e i="a" vi="1"/><e i="b" vi="1" rd="1"/><e i="hidden" vi="0"/></f>)");
    // The screen records the owner's notices in the order they were sent.
    const auto notices = screen->whats();
    // Each control: "will" before its children, "created" after them.
    const std::vector<std::string> expected = {"will ",     "will ",   "will ",     "will a",
                                               "created a", "will b",  "created b", "created ",
                                               "created ",  "created "};
    // Three containers without an id wrap "a" and "b", so the list opens with three empty "will"
    // notices and closes with three empty "created" ones. The hidden control sends none.
    EXPECT_EQ(notices, expected);
    EXPECT_TRUE(ctrl(*page, "a")->isUserInteractionEnabled());
    EXPECT_FALSE(ctrl(*page, "b")->isUserInteractionEnabled());
    // rd="1" both marks the attribute as disabled and turns off touches on the control.
    EXPECT_TRUE(ctrl(*page, "b")->m_att()->m_bDisable());

    // Creating again replaces the root and keeps the values.
    ctrl(*page, "a")->SetText("kept", kRTValueLookup);
    const auto oldRoot = page->rootViewCtrl();
    // A second CreateRTCtrls builds a fresh root and takes the old one out of its superview. The
    // values are carried over to the new controls.
    page->CreateRTCtrls();
    EXPECT_NE(page->rootViewCtrl(), oldRoot);
    EXPECT_FALSE(oldRoot->superview());
    EXPECT_EQ(ctrl(*page, "a")->GetText(kRTValueLookup), "kept");
}

TEST_F(RichTextPageTest, LoadAndBackEventsGoToTheOwnerWhenDeclared) {
    auto page = show(R"(<f onload="menu:l" onback="menu:b"><e i="a" vi="1"/></f>)");
    // With onload and onback declared, both triggers answer true. The owner hears "OnLoad" and
    // "OnBack" with the part after "menu:".
    EXPECT_TRUE(page->TriggerLoadEvent());
    EXPECT_TRUE(page->TriggerBackEvent());
    EXPECT_EQ(screen->whats("On"), (std::vector<std::string>{"OnLoad l", "OnBack b"}));
    auto silent = show(R"(<f><e i="a" vi="1"/></f>)");
    // With neither attribute declared, both triggers answer false. Nothing new is expected to
    // reach the owner.
    EXPECT_FALSE(silent->TriggerLoadEvent());
    EXPECT_FALSE(silent->TriggerBackEvent());
}

TEST_F(RichTextPageTest, FindsAControlByIdInsideAPanelAndWalksInOrder) {
    auto page =
        show(R"(<f><e i="top" vi="1"/><panel i="p" vi="1"><e i="inner" vi="1"/></panel></f>)");
    auto inner = page->RichTextCtrlOfID("inner");
    ASSERT_TRUE(inner);
    // One level lies between a panel and its controls, so the panel is the grandparent of "inner",
    // not its parent.
    EXPECT_EQ(inner->parentRTCtrl()->parentRTCtrl(), page->RichTextCtrlOfID("p"));
    EXPECT_FALSE(page->RichTextCtrlOfID("nothing"));
    std::vector<std::string> ids;
    // The walk goes in document order, parents before children. Controls without an id, such as
    // the unnamed containers, are skipped by the id check, which leaves three ids.
    page->EnumRichTextCtrl([&](const std::shared_ptr<CRichTextCtrl>& c, bool&) {
        if (c->m_att()->m_szID()) ids.push_back(*c->m_att()->m_szID());
    });
    EXPECT_EQ(ids, (std::vector<std::string>{"top", "p", "inner"}));
}

TEST_F(RichTextPageTest, APanelAskingThePageForItsContentGetsNoneAndThePageStaysAsItWas) {
    auto page =
        show(R"(<f><e i="top" vi="1"/><panel i="p" vi="1"><e i="inner" vi="1"/></panel></f>)");
    auto panel = page->RichTextCtrlOfID("p");
    ASSERT_TRUE(panel);
    // Child counts and content size are recorded first, so that any change the delegate hooks make
    // would show below.
    const auto children = page->rootViewCtrl()->subviews().size();
    const auto panelChildren = panel->subviews().size();
    const CGSize size = page->contentSize();
    const CGRect frame = CGRectMake(0, 0, 300, 44);
    // The hooks are called through the delegate interface, the way a panel calls them.
    CRichTextCtrlDelegate& asked = *page;
    // The controls build their own content: the page adds none, in either case.
    EXPECT_FALSE(asked.CreatePanelCtrls(*panel, frame, panel->m_att()));
    EXPECT_FALSE(asked.CreateFoldListCellCtrls(*panel, frame, panel->m_att()));
    EXPECT_EQ(asked.FoldListRTCellHeight(*panel, frame, panel->m_att()), 0);
    asked.panelRT(*panel, true);
    asked.panelRT(*panel, false);
    EXPECT_EQ(page->rootViewCtrl()->subviews().size(), children);
    EXPECT_EQ(panel->subviews().size(), panelChildren);
    EXPECT_TRUE(CGSizeEqualToSize(page->contentSize(), size));
    EXPECT_TRUE(page->RichTextCtrlOfID("inner"));
}

TEST_F(RichTextPageTest, URLTemplatesTakeThePagesValuesAsWholePathComponents) {
    auto page = show(R"(<f>
      <e i="a" k="shop" vi="1"/><e i="b" k="file" vi="1"/><e i="c" k="empty" vi="1"/>
    </f>)");
    // Values are written with flag 0, the same way a user's edit would set them.
    const auto set = [&](const char* id, const char* value) { ctrl(*page, id)->SetText(value, 0); };
    struct Case {
        const char* shop;
        const char* file;
        const char* url;
        std::optional<std::string> expected;
    };
    // Worked examples: "$shop#" with "s1" gives "s1". An unknown key gives the key's own name.
    // From "$file#.tar.gz" only ".tar" stays after "photo". Each value is percent-encoded as one
    // whole component, so "a/b?c#d" becomes "a%2Fb%3Fc%23d" and ".." becomes "%2E%2E". Non-ASCII
    // text becomes its UTF-8 bytes, and a space becomes %20.
    const Case cases[] = {
        {"s1", "photo", "http://h.example/d/$shop#/$file#.png", "http://h.example/d/s1/photo.png"},
        {"s1", "photo", "https://h/$shop#/x.jpg", "https://h/s1/x.jpg"},
        // Without a value the bare key stands in.
        {"s1", "photo", "http://h/$nokey#/$nofile#.txt", "http://h/nokey/nofile.txt"},
        // Extra parts of the name are dropped, as written.
        {"s1", "photo", "http://h/$file#.tar.gz", "http://h/photo.tar"},
        // A last key reference without an extension is the value alone.
        {"s1", "photo", "http://h/$file#", "http://h/photo"},
        // Values cannot add components, queries, fragments or steps up.
        {"a/b?c#d", "..", "http://h/$shop#/$file#.png", "http://h/a%2Fb%3Fc%23d/%2E%2E.png"},
        {"两 个", "photo", "http://h/$shop#/a", "http://h/%E4%B8%A4%20%E4%B8%AA/a"},
        // Runs of "/" count once; the scheme keeps its double slash.
        {"s1", "photo", "http://h//x///$shop#/", "http://h/x/s1"},
        {"s1", "photo", "/local/$shop#.db", "/local/s1.db"},
        {"s1", "photo", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        set("a", c.shop);
        set("b", c.file);
        EXPECT_EQ(page->ReplaceURLTempleteString(std::string(c.url)), c.expected);
    }
    // No template in gives no result out, rather than an empty string.
    EXPECT_EQ(page->ReplaceURLTempleteString(std::nullopt), std::nullopt);
}

TEST_F(RichTextPageTest, PreparingFillsDownloadAndImageURLsAndDropsInvisibleTabs) {
    auto page = show(R"(<f>
      <e i="a" k="shop" vi="1" v="s9"/>
      <am i="dl" vi="1" v="http://h/$shop#/$shop#.zip"/>
    </f>)");
    // The download's address is filled when the page is created, from the "s9" value of "shop".
    // Both references to the key are replaced.
    auto download = ctrl(*page, "dl");
    ASSERT_TRUE(download);
    EXPECT_EQ(download->m_att()->m_szText(), "http://h/s9/s9.zip");

    // An image attribute built by hand goes through the same preparation. Templates are filled,
    // empty addresses are removed and order is kept, so three entries become two.
    auto image = std::make_shared<CImageRTAtt>();
    image->setM_nCtrltype(kRTCtrlImage);
    image->setM_arImageUrls({"http://h/$shop#.png", "", "http://h/fixed.png"});
    page->prepareToCreateCtrlWithAtt(image);
    EXPECT_EQ(image->m_arImageUrls(), (RTTextList{"http://h/s9.png", "http://h/fixed.png"}));

    // Only tabs whose visibility holds stay: a second with "0" and a third without
    // visibility text are removed.
    auto tabs = show(R"(<f>
      <tab i="t" vi="1">
        <item t="One" url="qz-affairs://6F9619FF-8B86-D011-B42D-00C04FC964FF" vi="1"/>
        <item t="Two" url="qz-affairs://6F9619FF-8B86-D011-B42D-00C04FC964FF" vi="0"/>
        <item t="Three" url="qz-affairs://6F9619FF-8B86-D011-B42D-00C04FC964FF"/>
        <item t="Four" url="qz-affairs://6F9619FF-8B86-D011-B42D-00C04FC964FF" vi="1 = 2"/>
      </tab>
    </f>)");
    // Of the four items only "One" has a visibility that holds: "0" fails, a missing one fails,
    // and "1 = 2" is false. The attribute and the tab view each hold one item.
    auto tabCtrl = ctrl<CTabRT>(*tabs, "t");
    ASSERT_TRUE(tabCtrl);
    auto tab = tabCtrl->tabAtt();
    ASSERT_EQ(tab->m_arTabitem().size(), 1u);
    EXPECT_EQ(tab->m_arTabitem()[0]->m_szTitle(), "One");
    EXPECT_EQ(tabCtrl->m_tabViewBrowser()->tabView()->itemNum(), 1u);
}

// Builds a will-show notice whose end frame is 320 by 216 with its top at the given y. A top of
// 264 puts the keyboard's bottom at 480, and a top of 480 puts it wholly below.
Notification keyboardNote(CGFloat top) {
    Notification n;
    n.name = UIKeyboardWillShowNotification;
    n.userInfo.set(UIKeyboardFrameEndUserInfoKey, keyboardFrameValue(CGRectMake(0, top, 320, 216)));
    return n;
}

TEST_F(RichTextPageTest, TheKeyboardGoesToTheFirstFullScreenControlOrInsetsThePage) {
    auto listPage = show(R"(<f><e i="e" vi="1"/><ls i="l" vi="1"/></f>)");
    auto list = ctrl<CListRT>(*listPage, "l");
    ASSERT_TRUE(list);
    const auto& table = list->m_tableView();
    ASSERT_TRUE(table);
    // The table's bottom is measured in window terms, the same terms as the keyboard's frame.
    const auto tableBottom = [&] {
        return CGRectGetMaxY(table->convertRectToView(table->bounds(), window.get()));
    };
    const CGFloat bottom = tableBottom();
    // The list takes the keyboard: its table ends at the keyboard's top, and again at its own
    // bottom when the keyboard goes.
    listPage->keyboardWillShow(216, keyboardNote(264));
    Clock::advance(1);
    RunLoop::main().runPending();
    EXPECT_NEAR(tableBottom(), 264, 0.01);
    listPage->keyboardWillHide(216, keyboardNote(480));
    Clock::advance(1);
    RunLoop::main().runPending();
    EXPECT_NEAR(tableBottom(), bottom, 0.01);
    // The page itself is not inset while the list has taken the keyboard.
    EXPECT_EQ(listPage->contentInset().bottom, 0);
    listPage->removeFromSuperview();

    std::string many;
    // Twenty edits and no full-screen control, so the page itself takes the inset and the last
    // edit lies far down the page.
    for (int i = 0; i < 20; ++i) many += "<e i=\"e" + std::to_string(i) + "\" vi=\"1\"/>";
    auto page = show("<f>" + many + "</f>");
    auto last = ctrl<CEditRT>(*page, "e19");
    ASSERT_TRUE(last);
    // Beginning to edit records the control as current. keyboardWillShow then scrolls that control
    // into view.
    page->TextFieldDidBeginEditing(*last, nullptr);
    EXPECT_EQ(page->m_currentctrl(), last);
    page->keyboardWillShow(216, keyboardNote(264));
    // The inset equals the keyboard height of 216 at once, before the animation runs.
    EXPECT_EQ(page->contentInset().bottom, 216);
    Clock::advance(1);
    RunLoop::main().runPending();
    // The edited control is scrolled into the part the keyboard leaves.
    const CGRect shown = last->convertRectToView(last->bounds(), page.get());
    // The edit's bottom must not pass the visible bottom. The 0.01 allows for rounding of the
    // floating-point values.
    EXPECT_LE(CGRectGetMaxY(shown), page->contentOffset().y + page->bounds().size.height + 0.01);
    EXPECT_GT(page->contentOffset().y, 0);
    page->keyboardWillHide(216, keyboardNote(480));
    EXPECT_EQ(page->contentInset().bottom, 0);
    EXPECT_FALSE(page->m_currentctrl());
    // Ending the editing of another control leaves the current one.
    page->TextViewDidBeginEditing(*last, nullptr);
    page->TextFieldDidEndEditing(*ctrl(*page, "e0"), nullptr);
    EXPECT_EQ(page->m_currentctrl(), last);
    page->TextViewDidEndEditing(*last, nullptr);
    EXPECT_FALSE(page->m_currentctrl());
}

TEST_F(RichTextPageTest, ResigningAsksTheEditedControlElseTheFoldList) {
    auto editPage = show(R"(<f><e i="e" vi="1"/></f>)");
    auto edit = ctrl<CEditRT>(*editPage, "e");
    ASSERT_TRUE(edit);
    // Beginning to edit makes the edit the page's current control; resigning ends it.
    ASSERT_TRUE(edit->m_edit()->becomeFirstResponder());
    EXPECT_EQ(editPage->m_currentctrl(), edit);
    editPage->ResignFirstResponder();
    EXPECT_FALSE(edit->m_edit()->isEditing());
    EXPECT_FALSE(editPage->m_currentctrl());

    // A view container asks every control below it.
    auto rows = show(R"(<f><e i="r1" vi="1"/><panel i="p" vi="1"><e i="r2" vi="1"/></panel></f>)");
    // Each row is focused in turn and the root container is asked to resign. This covers "r1" at
    // the top level and "r2" inside the panel.
    for (const char* id : {"r1", "r2"}) {
        SCOPED_TRACE(id);
        const auto row = ctrl<CEditRT>(*rows, id);
        ASSERT_TRUE(row && row->m_edit()->becomeFirstResponder());
        rows->rootViewCtrl()->ResignFirstResponder();
        EXPECT_FALSE(row->m_edit()->isEditing());
    }

    // A fold list resigns its search field.
    auto page = show(R"(<f><fl i="fl" vi="1"/></f>)");
    auto fold = ctrl<CFoldListRT>(*page, "fl");
    ASSERT_TRUE(fold && fold->m_searchbar());
    ASSERT_TRUE(fold->m_searchbar()->searchfield()->becomeFirstResponder());
    page->ResignFirstResponder();
    EXPECT_FALSE(fold->m_searchbar()->searchfield()->isFirstResponder());
    // The field is focused again so that the threaded call below has something to resign.
    ASSERT_TRUE(fold->m_searchbar()->searchfield()->becomeFirstResponder());

    // Resolving a link from another thread resigns on the main thread first.
    auto done = std::make_shared<std::atomic<int>>(-1);
    // ParseLinkString is called off the main thread with an unknown scheme, and its answer is
    // stored as 0 or 1.
    std::thread worker([page, done] {
        done->store(
            page->ParseLinkString(std::string("unknown://x"), [](const auto&, const auto&) {}));
    });
    {
        ExternalWork theWorker;
        // The main loop is run for at most 5 seconds until the worker answers. This lets any work
        // the call hands to the main thread take place here.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done->load() != -1; }, 5));
    }
    worker.join();
    // The search field is no longer focused once the worker has finished.
    EXPECT_FALSE(fold->m_searchbar()->searchfield()->isFirstResponder());
}

TEST_F(RichTextPageTest, TheBarcodeReaderIsPresentedOnTheRootScreenForTheAskingControl) {
    auto root = std::make_shared<UIViewController>();
    // The reader is presented on the window's root, so a root screen is installed before the page
    // is shown.
    window->setRootViewController(root);
    auto page = show(R"(<f><ce i="code" vi="1"/></f>)");
    auto code = ctrl<CBarCodeRT>(*page, "code");
    ASSERT_TRUE(code);
    // The click presents the reader. Its delegate, held weakly and locked here, is the control
    // that asked.
    page->BarCodeRTBarCodeClick(*code);
    auto reader =
        std::dynamic_pointer_cast<ZBarReaderViewController>(root->presentedViewController());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->readerDelegate().lock().get(), static_cast<ZBarReaderDelegate*>(code.get()));
    EXPECT_EQ(reader->supportedOrientationsMask(), 30u);
    // I25 is turned off while EAN-13 stays on.
    EXPECT_FALSE(reader->isSymbologyEnabled(ZBarSymbology::I25));
    EXPECT_TRUE(reader->isSymbologyEnabled(ZBarSymbology::EAN13));
    // The reader answers the control.
    reader->readerDelegate().lock()->imagePickerControllerDidFinishPickingMedia(
        *reader, {ZBarSymbol{"EAN-13", "6901234567892"}}, nullptr);
    EXPECT_EQ(code->GetText(kRTValueSheet), "6901234567892");
    // The reader is dismissed and the animation is let finish, so the root is free for the next
    // presentation.
    root->dismissViewControllerAnimated(false);
    Clock::advance(1);
    RunLoop::main().runPending();

    // The list, the fold list and the grid ask the same way.
    auto listPage = show(R"(<f><ls i="list" vi="1"/></f>)");
    auto list = ctrl<CListRT>(*listPage, "list");
    ASSERT_TRUE(list);
    // A list asks through the table-grid callback and gets its own reader with itself as the
    // delegate.
    listPage->TableGridRTBarCodeClick(*list);
    reader = std::dynamic_pointer_cast<ZBarReaderViewController>(root->presentedViewController());
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->readerDelegate().lock().get(), static_cast<ZBarReaderDelegate*>(list.get()));
}

TEST_F(RichTextPageTest, CancellingLetsTheVoiceRecordControlGoOfItsRecorder) {
    // The voice record control, cancelled while it records, lets go of its recorder and clock.
    auto recordPage = show(R"(<f><rc i="c" vi="1"/></f>)");
    auto record = std::dynamic_pointer_cast<CRecordRT>(recordPage->RichTextCtrlOfID("c"));
    ASSERT_TRUE(record);
    // The left button starts recording, which creates a recorder and a timer.
    record->leftButtonClicked();
    ASSERT_TRUE(record->m_avaudiorecord());
    ASSERT_TRUE(record->m_timer());
    // Cancelling the page's requests clears the recorder's delegate, stops it and drops the timer.
    recordPage->CancelRequest();
    EXPECT_FALSE(record->m_avaudiorecord()->delegate().lock());
    EXPECT_FALSE(record->m_avaudiorecord()->isRecording());
    EXPECT_FALSE(record->m_timer());
}

TEST_F(RichTextPageTest, ListsStopMeasuringTheirDistancesWhenThePageStopsLoading) {
    auto page = show(R"(<f><ls i="c" vi="1" tmp="lsitem:s"/>
      <tmp><lsitem i="s" no="1"><c tkey="storetitle" skey="name"/></lsitem></tmp></f>)");
    auto list = ctrl<CListRT>(*page, "c");
    ASSERT_TRUE(list);
    // Reloading dynamic data starts the list's data operation.
    list->ReloadDynamicData();
    ASSERT_TRUE(list->m_dataoperation());
    // Cancelling requests alone leaves the operation unfinished. Only CancelLoadDynamicData marks
    // it finished.
    page->CancelRequest();
    EXPECT_FALSE(list->m_dataoperation()->m_bOpertationFinished());
    page->CancelLoadDynamicData();
    EXPECT_TRUE(list->m_dataoperation()->m_bOpertationFinished());
}

TEST_F(RichTextPageTest, HighlightsFollowTheLogicExpression) {
    auto page = show(R"(<f>
      <le i="big">{if}{$n# gt 10}{1}{else}{0}}</le>
      <e i="n" k="n" vi="1"/>
    </f>)");
    // With "n" at 5 the expression yields 0 and nothing is highlighted. At 50 it yields 1. An id
    // with no logic expression gives false.
    ctrl(*page, "n")->SetText("5", 0);
    EXPECT_FALSE(page->TextNeedHeightLightByLE("big"));
    ctrl(*page, "n")->SetText("50", 0);
    EXPECT_TRUE(page->TextNeedHeightLightByLE("big"));
    EXPECT_FALSE(page->TextNeedHeightLightByLE("missing"));
}

// Location requests are counted against a scripted fix source. Reachability and location services
// are forced on before the positioning service opens.
class RichTextPositionTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        fixes->never();
        UserLocationService::setFixSource(fixes);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        CLLocationManager::setLocationServicesEnabled(true);
        CPositioningHelper::openService();
    }
    // TearDown closes the service, removes the fix source and lifts the reachability override
    // before the base teardown.
    void TearDown() override {
        CPositioningHelper::closeService();
        UserLocationService::setFixSource(nullptr);
        NetworkReachability::overrideAllFlags(std::nullopt);
        FormControlsTest::TearDown();
    }
    std::shared_ptr<ScriptedFixSource> fixes = std::make_shared<ScriptedFixSource>();
};

// Both positioning controls are hidden and make no control. One coordinate request still exists,
// which the test name ties to the control hidden by "0"; the control hidden by a false expression
// adds none.
TEST_F(RichTextPositionTest, AHiddenPositionWithVisibilityZeroStillLocates) {
    auto model = parse(R"(<f>
      <e i="x" k="x" vi="1"/>
      <cg i="byZero" k="p1" vi="0"/>
      <cg i="byExpression" k="p2" vi="$x# = 'show'"/>
    </f>)");
    auto page = showModel(model);
    EXPECT_FALSE(page->RichTextCtrlOfID("byZero"));
    EXPECT_FALSE(page->RichTextCtrlOfID("byExpression"));
    EXPECT_EQ(CPositioningHelper::service()->coordRequestCount(), 1u);
    // Cancelling the page's requests withdraws it.
    page->CancelRequest();
    EXPECT_EQ(CPositioningHelper::service()->coordRequestCount(), 0u);
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CAddressBookController.h"
#include "CBundleResource.h"
#include "CContactInfoController.h"
#include "CContactProtocols.h"
#include "CEntContactMessageManager2.h"
#include "COrganizationBrowserController.h"
#include "COrganizationController.h"
#include "CProtocolStream.h"
#include "CVclClass.h"
#include "ContactQueryDecode.h"
#include "ContactWire.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "MFMessageComposeViewController.h"
#include "ManagerTestSupport.h"
#include "NotificationCenter.h"
#include "RefreshHeaderLook.h"
#include "Snapshot.h"
#include "UIAlertView.h"
#include "UILabel.h"
#include "UIWebView.h"
#include "UIWindow.h"
#include "WorkspaceContactScreens.h"

namespace {

using namespace mgrtest;

constexpr int32_t kBookEnt = 12;
constexpr int16_t kBookOrg = CGetEntOrgByUser::kCommandID;
constexpr int16_t kBookPage = CGetEntContactsByCondition::kCommandID;
constexpr int16_t kBookCount = CGetEntContactsCountByCondition::kCommandID;

struct BookPerson {
    int32_t number = 0;
    std::string name;
    std::string node;
    std::string mobile = "";
    std::string landline = "";
    int32_t sex = 1;
};

using BookQuery = contacttest::ContactQuery;

BookQuery bookDecode(const GatewayRequest& request, bool paged) {
    return contacttest::decodeContactQuery(request, paged);
}

// The enterprise server's address book: the tree and the contacts of a node's subtree.
class BookDirectory {
public:
    void serve(GatewayPeer& peer) {
        peer.script(kBookOrg, [this](const GatewayRequest&) {
            std::lock_guard lock(m_mutex);
            CProtocolStream out;
            out.writeInt(static_cast<int32_t>(m_nodes.size()));
            if (m_nodes.empty()) out.writeChar(0);
            for (const auto& [code, name] : m_nodes) {
                uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
                out.writeGUID(_GUID{});
                out.writeString(name);
                out.writeString(code);
                CModelBaseObj::patchEnvelope(out, at);
            }
            return GatewayReply::ok(out.data());
        });
        peer.script(kBookCount, [this](const GatewayRequest& request) {
            CProtocolStream out;
            out.writeInt(static_cast<int32_t>(matching(bookDecode(request, false)).size()));
            return GatewayReply::ok(out.data());
        });
        peer.script(kBookPage, [this](const GatewayRequest& request) {
            const BookQuery query = bookDecode(request, true);
            const auto all = matching(query);
            const size_t first =
                query.pageindex > 0 ? static_cast<size_t>(query.pageindex - 1) * query.pagesize : 0;
            CProtocolStream out;
            std::vector<BookPerson> page;
            for (size_t i = first; i < all.size() && i < first + query.pagesize; ++i)
                page.push_back(all[i]);
            out.writeInt(static_cast<int32_t>(page.size()));
            if (page.empty()) out.writeChar(0);
            for (const auto& p : page) {
                _GUID id{};
                id.byte0 = 0xB0;
                id.byte14 = static_cast<uint8_t>(p.number >> 8);
                id.byte15 = static_cast<uint8_t>(p.number);
                writeContactWire(out, {.id = id,
                                       .number = p.number,
                                       .name = p.name,
                                       .node = p.node,
                                       .mail = p.name.empty() ? "" : "x@corp.cn",
                                       .mobile = p.mobile,
                                       .landline = p.landline,
                                       .address = "一号路",
                                       .sex = p.sex});
            }
            GatewayReply reply = GatewayReply::ok(out.data());
            if (m_holdPages.exchange(false)) reply.held();
            return reply;
        });
    }
    // Holds back the next page reply until the test releases it on the peer.
    void holdNextPage() { m_holdPages = true; }
    void setNodes(std::vector<std::pair<std::string, std::string>> nodes) {
        std::lock_guard lock(m_mutex);
        m_nodes = std::move(nodes);
    }
    void setPeople(std::vector<BookPerson> people) {
        std::lock_guard lock(m_mutex);
        m_people = std::move(people);
    }

private:
    std::vector<BookPerson> matching(const BookQuery& query) {
        std::lock_guard lock(m_mutex);
        std::vector<BookPerson> found;
        const std::string node = query.value("nodecode");
        for (const auto& p : m_people)
            if (!node.empty() && (p.node == node || p.node.rfind(node + ".", 0) == 0))
                found.push_back(p);
        return found;
    }

    std::mutex m_mutex;
    std::atomic<bool> m_holdPages{false};
    std::vector<std::pair<std::string, std::string>> m_nodes;
    std::vector<BookPerson> m_people;
};

std::vector<std::pair<std::string, std::string>> bookTree() {
    std::vector<std::pair<std::string, std::string>> nodes = {{"1.1", "总公司"}};
    const char* names[] = {"销售部", "市场部", "财务部", "人事部", "研发部",
                           "客服部", "采购部", "物流部", "法务部", "行政部"};
    for (int i = 1; i <= 10; ++i) nodes.emplace_back("1.1." + std::to_string(i), names[i - 1]);
    nodes.emplace_back("1.1.1.1", "华南区");
    nodes.emplace_back("1.1.1.2", "华北区");
    return nodes;
}

// The user (1001) works in 1.1.1: the tab shows that node. Names cover most initials, one
// name falls under "其他"; 张三 has both numbers, 李四 a landline only, 王五 neither.
std::vector<BookPerson> bookPeople() {
    std::vector<BookPerson> people = {
        {kUser, "我", "1.1.1", "13900001001"},
        {2, "张三", "1.1.1", "138 0013-8000", "020-8888 1234"},
        {3, "李四", "1.1.1", "", "020-7777"},
        {4, "王五", "1.1.1", "", ""},
        {5, "张伟", "1.1.1", "13700000005", "", 2},
        {6, "安娜", "1.1.1", "13600000006"},
        {7, "白雪", "1.1.1", "13600000007", "", 2},
        {8, "陈明", "1.1.1", "13600000008"},
        {9, "邓华", "1.1.1", "13600000009"},
        {10, "方圆", "1.1.1", "13600000010"},
        {11, "高山", "1.1.1", "13600000011"},
        {12, "何平", "1.1.1", "13600000012"},
        {13, "金鑫", "1.1.1", "13600000013"},
        {14, "孔亮", "1.1.1", "13600000014"},
        {15, "马力", "1.1.1", "13600000015"},
        {16, "牛犇", "1.1.1", "13600000016"},
        {17, "欧阳", "1.1.1", "13600000017"},
        {18, "潘安", "1.1.1", "13600000018"},
        {19, "钱多", "1.1.1", "13600000019"},
        {20, "任我", "1.1.1", "13600000020"},
        {21, "孙七", "1.1.1", "13600000021"},
        {22, "唐宁", "1.1.1", "13600000022"},
        {23, "吴九", "1.1.1", "13600000023"},
        {24, "徐来", "1.1.1", "13600000024"},
        {25, "杨帆", "1.1.1", "13600000025"},
        {26, "Ωmega", "1.1.1", "13600000026"},
        {30, "华南甲", "1.1.1.1", "13600000030"},
        {31, "华南乙", "1.1.1.1", "13600000031"},
        {32, "华北丙", "1.1.1.2", "13600000032"},
        {40, "十号甲", "1.1.10", "13600000040"},
        {41, "十号乙", "1.1.10", "13600000041"},
        {42, "二号甲", "1.1.2", "13600000042"},
    };
    return people;
}

// A container as the main frame is: it makes the screens of view ids by class name.
class BookFrame : public CViewBaseViewController {
public:
    BookFrame() : CViewBaseViewController(CGRectMake(0, 0, 320, 480)) {}
    std::string className() const override { return "BookFrame"; }

    std::vector<std::pair<int32_t, int32_t>> nexts;  // (view id, previous id)
    std::vector<int32_t> prevs;

    std::shared_ptr<CViewBaseViewController> open(int32_t id, const ParamPtr& param) {
        static const std::map<int32_t, std::string> names = {
            {370000, "CAddressBookController"},
            {420000, "CContactInfoController"},
            {430000, "COrganizationBrowserController"}};
        const CVclClass* cls = CVclClass::named(names.at(id));
        if (!cls) return nullptr;
        auto screen =
            std::dynamic_pointer_cast<CViewBaseViewController>(cls->make(view()->bounds(), param));
        if (!screen) return nullptr;
        if (param) screen->setPrevVclID(param->prevVclID());
        screen->view()->setTag(id);
        addViewController(screen);
        return screen;
    }
    void switchViewNext(int32_t id, const ParamPtr& param) override {
        nexts.emplace_back(id, param ? param->prevVclID() : 0);
        open(id, param);
    }
    void tapSwitchView(int32_t id, const ParamPtr& param) override { switchViewNext(id, param); }
    void switchViewPrev(int32_t id, const ParamPtr&) override {
        prevs.push_back(id);
        if (auto top = getTopViewController()) deallocViewController(top);
    }
};

class AddressBookScreen : public ManagerTest {
protected:
    AddressBookScreen() {
        resetHeadlessUi();
        registerContactScreens();
        context()->update([](CContextFields& f) { f.m_nEnterprisenumber = kBookEnt; });
        std::filesystem::create_directories(entFolder(kBookEnt));
        EXPECT_TRUE(CBundleResource::copyToFolder("entcontactinfo", "db", entFolder(kBookEnt)));
        directory.setNodes(bookTree());
        directory.setPeople(bookPeople());
        directory.serve(enterprise);
        UIWebView::clearLoadedURLs();
        MFMessageComposeViewController::clearSentMessages();
        MFMessageComposeViewController::setAutomaticResult(std::nullopt);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        frame = std::make_shared<BookFrame>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->addViewController(frame);
    }
    ~AddressBookScreen() override {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        NotificationCenter::defaultCenter().removeObserver(this);
        settle();
        frame->deallocAllViewController();
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        window.reset();
        frame.reset();
        root.reset();
        settleAndResetHeadlessUi();
    }

    // Lets loads, refreshes and slides finish (the peer answers in real time meanwhile).
    void settle() {
        ExternalWork peerAnswers;
        RunLoop::main().runUntil(
            [&] {
                for (const auto& screen : frame->arVclmaintain()) {
                    if (auto book = std::dynamic_pointer_cast<CAddressBookController>(screen);
                        book && book->runningLoads() > 0)
                        return false;
                    if (auto card = std::dynamic_pointer_cast<CContactInfoController>(screen);
                        card && card->isLoading())
                        return false;
                    if (auto tree =
                            std::dynamic_pointer_cast<COrganizationBrowserController>(screen);
                        tree && tree->isRefreshing())
                        return false;
                }
                return true;
            },
            600);
        pump(1);
    }

    // Moves the manual clock on in small steps, letting the main loop run what falls due.
    static void pump(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            Clock::advance(0.05);
            RunLoop::main().runPending();
        }
    }

    std::shared_ptr<CAddressBookController> openTab() {
        auto book = std::dynamic_pointer_cast<CAddressBookController>(frame->open(370000, nullptr));
        settle();
        return book;
    }
    // The tab's book, then its "查看组织架构": the organisation browser it opens (none when a
    // step fails).
    std::shared_ptr<COrganizationBrowserController> openOrganisation() {
        auto book = openTab();
        auto* words = book ? HeadlessHost::findByText(*window, "查看组织架构") : nullptr;
        if (!words || !HeadlessHost::tapView(*words)) return nullptr;
        settle();
        return std::dynamic_pointer_cast<COrganizationBrowserController>(
            frame->getTopViewController());
    }
    std::shared_ptr<CAddressBookController> openNode(const std::string& code,
                                                     const std::string& name) {
        auto org = std::make_shared<CEntOrg>();
        org->setSzNodecode(code);
        org->setSzNodename(name);
        auto param = std::make_shared<CSwitchViewParam>();
        param->setPrevVclID(430000);
        param->qdParam()->addKey(Value("1"), Value(org));
        auto book = std::dynamic_pointer_cast<CAddressBookController>(frame->open(370000, param));
        settle();
        return book;
    }

    static std::vector<std::string> namesOf(const CAddressBookController::ContactGroup& group) {
        std::vector<std::string> out;
        for (const auto& c : group) out.push_back(c ? c->szUsername().value_or("") : "<row>");
        return out;
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& alert : UIAlertView::visibleAlerts()) out.push_back(alert->message());
        return out;
    }
    static void dismissAlerts() {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        RunLoop::main().runPending();
    }
    void type(CAddressBookController& book, const std::string& text) {
        auto field = book.customTable()->searchBar()->searchfield();
        if (!field->isFirstResponder()) HeadlessHost::tapView(*field);
        ASSERT_TRUE(field->isFirstResponder());
        ASSERT_TRUE(Keyboard::type(text));
        RunLoop::main().runPending();
    }
    void clearSearch(CAddressBookController& book) {
        auto field = book.customTable()->searchBar()->searchfield();
        while (!field->text().empty()) Keyboard::deleteBackward();
        RunLoop::main().runPending();
    }
    // Taps the row's cell where a finger would (its left part, away from the phone button).
    bool tapRow(CAddressBookController& book, const NSIndexPath& path) {
        auto table = book.ctable();
        table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
        table->layoutIfNeeded();
        auto cell = table->cellForRowAtIndexPath(path);
        if (!cell) return false;
        const bool tapped = HeadlessHost::tapView(*cell, CGPointMake(80, 25));
        pump(0.5);
        return tapped;
    }
    void snapshot(const std::string& name) {
        window->layoutIfNeeded();
        EXPECT_FALSE(Snapshot::save(*window, name).empty());
    }
    // Pulls the table past the threshold with the server's answer held back (a refusal of the
    // tree when `fails`, else the next page of the book), sees the header turn while the answer
    // waits, snapshots it as `shown` (when not empty), lets the answer go and settles.
    void pullWithTheAnswerHeld(UIView& table, CRefreshHeaderView& header,
                               bool fails, const std::string& shown) {
        if (fails) {
            enterprise.clearScript();
            enterprise.script(kBookOrg, GatewayReply::error(-5, "服务器忙").held());
        } else {
            directory.holdNextPage();
        }
        refreshlook::pullPastTheThreshold(table);
        // The content springs back: the header starts the refresh, which asks the server.
        pump(0.5);
        {
            ExternalWork peerHolds;
            ASSERT_TRUE(enterprise.waitForHeld(1));
        }
        pump(0.5);
        refreshlook::expectTurning(header);
        if (!shown.empty()) snapshot(shown);
        enterprise.release();
        settle();
    }

    BookDirectory directory;
    std::shared_ptr<UIWindow> window;
    // The application's root screen, whose top child is the frame (as the main frame is).
    std::shared_ptr<CViewBaseViewController> root;
    std::shared_ptr<BookFrame> frame;
};

TEST_F(AddressBookScreen, TabShowsTheOwnNodeInLetterSectionsWithOtherLast) {
    auto book = openTab();
    ASSERT_TRUE(book);
    EXPECT_EQ(HeadlessHost::textOf(*HeadlessHost::findByText(*window, "通讯录")), "通讯录");
    EXPECT_TRUE(HeadlessHost::findByText(*window, "查看组织架构"));
    const auto& keys = book->arKey();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), "其他");
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end() - 1));
    EXPECT_EQ(keys.front(), "A");
    EXPECT_EQ(namesOf(book->arEntContacts().back()), (std::vector<std::string>{"Ωmega"}));
    // Only the own node: the contacts of 1.1.1.1, 1.1.10 and 1.1.2 are not listed.
    size_t count = 0;
    for (const auto& group : book->arEntContacts()) count += group.size();
    EXPECT_EQ(count, 26u);
    auto table = book->ctable();
    EXPECT_EQ(table->numberOfSections(), static_cast<int>(keys.size()));
    ASSERT_TRUE(table->sectionIndexView());
    EXPECT_EQ(table->sectionIndexView()->titles().size(), 27u);
    snapshot("addressbook_sections");

    // "#" goes to the last section ("其他"); "Z" to the section of Z; "I" to the first key
    // not before it.
    EXPECT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*table->sectionIndexView(), "#")));
    table->layoutIfNeeded();
    EXPECT_TRUE(table->headerViewForSection(static_cast<int>(keys.size()) - 1));
    EXPECT_EQ(table->indexPathsForVisibleRows().back().section(),
              static_cast<int>(keys.size()) - 1);
    EXPECT_TRUE(table->tapSectionIndexTitle("I"));
    const int jSection = static_cast<int>(std::find(keys.begin(), keys.end(), "J") - keys.begin());
    EXPECT_NEAR(table->contentOffset().y, table->rectForSection(jSection).origin.y, 0.5);
    snapshot("addressbook_index_i");
}

TEST_F(AddressBookScreen, SearchByCharactersAndPinyin) {
    auto book = openTab();
    ASSERT_TRUE(book);
    type(*book, "zs");
    EXPECT_TRUE(book->bIsSearch());
    EXPECT_EQ(namesOf(book->filteredListContent()), (std::vector<std::string>{"张三"}));
    auto table = book->ctable();
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_FALSE(table->headerViewForSection(0));
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 0)).front(), "张三");
    snapshot("addressbook_search_zs");

    clearSearch(*book);
    EXPECT_FALSE(book->bIsSearch());
    EXPECT_EQ(table->numberOfSections(), static_cast<int>(book->arKey().size()));
    type(*book, "张");
    EXPECT_EQ(namesOf(book->filteredListContent()), (std::vector<std::string>{"张三", "张伟"}));
    clearSearch(*book);
    type(*book, "zhangx");
    EXPECT_TRUE(book->filteredListContent().empty());
    clearSearch(*book);
    type(*book, "mega");
    EXPECT_EQ(namesOf(book->filteredListContent()), (std::vector<std::string>{"Ωmega"}));
    // While searching every index title leads to the one section of results.
    EXPECT_TRUE(table->tapSectionIndexTitle("#"));
}

TEST_F(AddressBookScreen, ActionRowOpensMovesAndCloses) {
    auto book = openTab();
    ASSERT_TRUE(book);
    auto table = book->ctable();
    const auto& keys = book->arKey();
    const int z = static_cast<int>(std::find(keys.begin(), keys.end(), "Z") - keys.begin());
    ASSERT_LT(z, static_cast<int>(keys.size()));
    ASSERT_EQ(namesOf(book->arEntContacts()[z]), (std::vector<std::string>{"张三", "张伟"}));

    ASSERT_TRUE(tapRow(*book, NSIndexPath(z, 0)));
    EXPECT_EQ(book->curExtendIndexPath(), NSIndexPath(z, 1));
    EXPECT_EQ(namesOf(book->arEntContacts()[z]),
              (std::vector<std::string>{"张三", "<row>", "张伟"}));
    EXPECT_EQ(book->contactAtIndexPath(NSIndexPath(z, 1))->szUsername(), "张三");
    table->layoutIfNeeded();
    EXPECT_TRUE(std::dynamic_pointer_cast<CContactExtendCell>(
        table->cellForRowAtIndexPath(NSIndexPath(z, 1))));
    snapshot("addressbook_action_row");

    // Tapping the action row itself changes nothing; the contact again closes it.
    ASSERT_TRUE(tapRow(*book, NSIndexPath(z, 1)));
    EXPECT_EQ(book->curExtendIndexPath(), NSIndexPath(z, 1));
    ASSERT_TRUE(tapRow(*book, NSIndexPath(z, 0)));
    EXPECT_FALSE(book->curExtendIndexPath());
    EXPECT_EQ(namesOf(book->arEntContacts()[z]), (std::vector<std::string>{"张三", "张伟"}));

    // Open under 张三, then tap 张伟 (below it in the same section): one update moves it.
    ASSERT_TRUE(tapRow(*book, NSIndexPath(z, 0)));
    const size_t updates = table->updateAnimations().size();
    ASSERT_TRUE(tapRow(*book, NSIndexPath(z, 2)));
    EXPECT_EQ(book->curExtendIndexPath(), NSIndexPath(z, 2));
    EXPECT_EQ(namesOf(book->arEntContacts()[z]),
              (std::vector<std::string>{"张三", "张伟", "<row>"}));
    // One update: the old row out and the new one in, both sliding from the top.
    ASSERT_EQ(table->updateAnimations().size(), updates + 2);
    EXPECT_EQ(table->updateAnimations()[updates], UITableViewRowAnimation::Top);
    EXPECT_EQ(table->updateAnimations()[updates + 1], UITableViewRowAnimation::Top);
    // Then a contact of the first section: the row moves across sections.
    ASSERT_TRUE(tapRow(*book, NSIndexPath(0, 0)));
    EXPECT_EQ(book->curExtendIndexPath(), NSIndexPath(0, 1));
    EXPECT_EQ(namesOf(book->arEntContacts()[z]), (std::vector<std::string>{"张三", "张伟"}));

    // Typing closes it; in the results the same rules hold.
    type(*book, "zh");
    EXPECT_FALSE(book->curExtendIndexPath());
    EXPECT_EQ(namesOf(book->filteredListContent()), (std::vector<std::string>{"张三", "张伟"}));
    ASSERT_TRUE(tapRow(*book, NSIndexPath(0, 0)));
    ASSERT_TRUE(tapRow(*book, NSIndexPath(0, 2)));
    EXPECT_EQ(namesOf(book->filteredListContent()),
              (std::vector<std::string>{"张三", "张伟", "<row>"}));
}

TEST_F(AddressBookScreen, CallsTextsAndTheCard) {
    auto book = openTab();
    ASSERT_TRUE(book);
    auto call = [&](int32_t number) { CAddressBookController::callContact(number); };
    // Both numbers: an alert with the mobile first, dialled as digits.
    call(2);
    auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(1), "13800138000");
    EXPECT_EQ(alerts[0]->buttonTitleAtIndex(2), "02088881234");
    alerts[0]->tapButtonAtIndex(2);
    pump(1);
    EXPECT_EQ(UIWebView::allLoadedURLs(), (std::vector<std::string>{"tel://02088881234"}));
    // A landline only is dialled at once; neither gives the message.
    call(3);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    EXPECT_EQ(UIWebView::allLoadedURLs().back(), "tel://0207777");
    call(4);
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"手机号码为空！"}));
    dismissAlerts();

    // The action row of 张三: text it; the composer's results give their messages.
    const auto& keys = book->arKey();
    const int z = static_cast<int>(std::find(keys.begin(), keys.end(), "Z") - keys.begin());
    ASSERT_TRUE(tapRow(*book, NSIndexPath(z, 0)));
    auto table = book->ctable();
    auto row = std::dynamic_pointer_cast<CContactExtendCell>(
        table->cellForRowAtIndexPath(NSIndexPath(z, 1)));
    ASSERT_TRUE(row);
    struct Case {
        MessageComposeResult result;
        std::vector<std::string> messages;
    };
    const Case cases[] = {{MessageComposeResult::Sent, {"短信发送成功！"}},
                          {MessageComposeResult::Failed, {"短信发送失败！"}},
                          {MessageComposeResult::Cancelled, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result));
        ASSERT_TRUE(HeadlessHost::tapView(*row->smsButton()));
        pump(1);
        auto composer = std::dynamic_pointer_cast<MFMessageComposeViewController>(
            root->presentedViewController());
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->recipients(), (std::vector<std::string>{"13800138000"}));
        // The message is written in the composer, which opens with the keyboard on it.
        EXPECT_TRUE(Keyboard::type("明天上午到店"));
        if (c.result == MessageComposeResult::Sent) snapshot("addressbook_sms");
        composer->finishWithResult(c.result);
        pump(1);
        EXPECT_EQ(alertMessages(), c.messages);
        EXPECT_FALSE(root->presentedViewController());
        dismissAlerts();
    }
    // Texting a contact without a mobile number.
    CAddressBookController::smsContact(3, {});
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"手机号码为空！"}));
    dismissAlerts();

    // The row's call button dials through the alert too.
    ASSERT_TRUE(HeadlessHost::tapView(*row->callButton()));
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    UIAlertView::visibleAlerts()[0]->tapButtonAtIndex(1);
    pump(1);
    EXPECT_EQ(UIWebView::allLoadedURLs().back(), "tel://13800138000");

    // "详细信息" opens the card of 张三, read off the main thread.
    ASSERT_TRUE(HeadlessHost::tapView(*row->detailButton()));
    settle();
    ASSERT_FALSE(frame->nexts.empty());
    EXPECT_EQ(frame->nexts.back(), (std::pair<int32_t, int32_t>{420000, 40000}));
    auto card = std::dynamic_pointer_cast<CContactInfoController>(frame->getTopViewController());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->nUsernumber(), 2);
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(card->arTableInfo(), (Rows{{"移动电话：", "138 0013-8000"},
                                         {"邮件：", "x@corp.cn"},
                                         {"固定电话：", "020-8888 1234"},
                                         {"联系地址：", "一号路"}}));
    EXPECT_TRUE(HeadlessHost::findByText(*window, "性别：男   e号：2"));
    EXPECT_TRUE(HeadlessHost::findByText(*window, "联系人详情"));
    snapshot("contact_card");
    // The card's buttons call and text.
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*card->view(), "打电话")));
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    dismissAlerts();
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*card->view(), "发短信")));
    pump(1);
    auto composer =
        std::dynamic_pointer_cast<MFMessageComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(composer);
    composer->finishWithResult(MessageComposeResult::Cancelled);
    pump(1);
    // Back leaves the card.
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*card->view(), "返回")));
    pump(1);
    EXPECT_EQ(frame->prevs.back(), 40000);

    // The card of a woman.
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("1"), Value(int64_t{5}));
    frame->open(420000, param);
    settle();
    EXPECT_TRUE(HeadlessHost::findByText(*window, "性别：女   e号：5"));
}

TEST_F(AddressBookScreen, NodeRefreshPostsTheCountDifference) {
    std::vector<int64_t> posted;
    NotificationCenter::defaultCenter().addObserver(
        this, [&](const Notification& n) { posted.push_back(n.userInfo["count"].longLongValue()); },
        CAddressBookController::kOrgContactCountNotification);
    auto book = openNode("1.1.1", "销售部");
    ASSERT_TRUE(book);
    EXPECT_TRUE(HeadlessHost::findByText(*window, "销售部"));
    EXPECT_TRUE(HeadlessHost::findByText(*window, "返回"));
    size_t count = 0;
    for (const auto& group : book->arEntContacts()) count += group.size();
    // The node and its sub-nodes, not 1.1.10.
    EXPECT_EQ(count, 29u);

    // The server adds two and removes one: +1.
    auto people = bookPeople();
    people.push_back({50, "新人", "1.1.1.2", "13600000050"});
    people.push_back({51, "又一", "1.1.1", "13600000051"});
    people.erase(std::remove_if(people.begin(), people.end(),
                                [](const BookPerson& p) { return p.number == 6; }),
                 people.end());
    directory.setPeople(people);
    book->refreshTableContent(*book->customTable());
    // A pull while that one runs is ignored.
    book->refreshTableContent(*book->customTable());
    settle();
    EXPECT_EQ(posted, (std::vector<int64_t>{1}));
    // Unchanged: nothing posted.
    book->refreshTableContent(*book->customTable());
    settle();
    EXPECT_EQ(posted, (std::vector<int64_t>{1}));
    // Three leave: -3.
    people.erase(std::remove_if(people.begin(), people.end(),
                                [](const BookPerson& p) {
                                    return (p.number >= 50 && p.number < 100) || p.number == 7;
                                }),
                 people.end());
    directory.setPeople(people);
    book->refreshTableContent(*book->customTable());
    settle();
    EXPECT_EQ(posted, (std::vector<int64_t>{1, -3}));

    // A failing server shows its text, or the time-out text when it gives none, and the list
    // stays.
    struct Failure {
        std::string serverText;
        std::string shown;
    };
    for (const Failure& f :
         {Failure{"服务器忙", "服务器忙"}, Failure{"", CAddressBookController::kTimeoutMessage}}) {
        SCOPED_TRACE(f.shown);
        enterprise.clearScript();
        enterprise.script(kBookCount, {GatewayReply::error(-5, f.serverText)});
        book->refreshTableContent(*book->customTable());
        settle();
        EXPECT_EQ(alertMessages(), (std::vector<std::string>{f.shown}));
        dismissAlerts();
        count = 0;
        for (const auto& group : book->arEntContacts()) count += group.size();
        EXPECT_EQ(count, 27u);
        EXPECT_EQ(posted, (std::vector<int64_t>{1, -3}));
    }
}

TEST_F(AddressBookScreen, TypingWhileARefreshRuns) {
    auto book = openTab();
    ASSERT_TRUE(book);
    auto people = bookPeople();
    people.push_back({53, "张文", "1.1.1", "13600000053"});
    directory.setPeople(people);
    // The pull runs off the main thread while the user types; the new list is filtered again
    // by the text shown when it arrives. Its page is held back until the typing is done. The
    // search field has the keyboard before the pull: while the refresh runs, its panel lies
    // over the list and the field.
    auto field = book->customTable()->searchBar()->searchfield();
    HeadlessHost::tapView(*field);
    ASSERT_TRUE(field->isFirstResponder());
    directory.holdNextPage();
    book->refreshTableContent(*book->customTable());
    {
        ExternalWork peerHolds;
        ASSERT_TRUE(enterprise.waitForHeld(1));
    }
    type(*book, "zw");
    EXPECT_EQ(namesOf(book->filteredListContent()), (std::vector<std::string>{"张伟"}));
    enterprise.release();
    settle();
    EXPECT_TRUE(book->bIsSearch());
    EXPECT_EQ(namesOf(book->filteredListContent()), (std::vector<std::string>{"张伟", "张文"}));
    EXPECT_EQ(book->ctable()->numberOfRowsInSection(0), 2);
}

TEST_F(AddressBookScreen, TabRefreshPostsNothing) {
    std::vector<int64_t> posted;
    NotificationCenter::defaultCenter().addObserver(
        this, [&](const Notification& n) { posted.push_back(n.userInfo["count"].longLongValue()); },
        CAddressBookController::kOrgContactCountNotification);
    auto book = openTab();
    ASSERT_TRUE(book);
    auto people = bookPeople();
    people.push_back({52, "新来", "1.1.1", "13600000052"});
    directory.setPeople(people);
    book->refreshTableContent(*book->customTable());
    settle();
    size_t count = 0;
    for (const auto& group : book->arEntContacts()) count += group.size();
    EXPECT_EQ(count, 27u);
    EXPECT_TRUE(posted.empty());
}

// While the server is asked the screen's panel lies over the book, and it goes once the answer
// is in: a first load from an empty store, a pull in the tab (the tree and every contact) and
// a pull in a node's book.
TEST_F(AddressBookScreen, ThePanelShowsWhileTheServerIsAsked) {
    struct Case {
        const char* name;
        bool node;  // the book of a node, else the tab
        bool pull;  // a pull once loaded, else the first load
    };
    for (const Case& c : {Case{"tab_first_load", false, false}, Case{"tab_pull", false, true},
                          Case{"node_pull", true, true}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<CAddressBookController> book;
        if (c.pull) {
            book = c.node ? openNode("1.1.1", "销售部") : openTab();
            ASSERT_TRUE(book);
        }
        directory.holdNextPage();
        if (c.pull)
            book->refreshTableContent(*book->customTable());
        else
            book = std::dynamic_pointer_cast<CAddressBookController>(frame->open(370000, nullptr));
        ASSERT_TRUE(book);
        {
            ExternalWork peerHolds;
            ASSERT_TRUE(enterprise.waitForHeld(1));
        }
        RunLoop::main().runPending();
        ASSERT_TRUE(book->progressViewHelper());
        // The panel fades in, and stays while the answer is awaited.
        pump(1);
        auto panel = book->progressViewHelper()->pvpanel();
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->alpha(), 1);
        EXPECT_EQ(HeadlessHost::findByClass<CProgressViewPanel>(*book->view()).size(), 1u);
        snapshot(std::string("addressbook_panel_") + c.name);
        enterprise.release();
        settle();
        EXPECT_FALSE(book->progressViewHelper()->pvpanel());
        EXPECT_TRUE(HeadlessHost::findByClass<CProgressViewPanel>(*window).empty());
        EXPECT_FALSE(book->arEntContacts().empty());
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    }
}

// Pulled past the threshold and let go, the book's header stays open and turning while the
// server is asked (its answer held back), in the tab and in a node's book, and closes with the
// answer, whatever it is. The first pull after the book opens does it too.
TEST_F(AddressBookScreen, ThePullRefreshHeaderTurnsWhileTheBookLoads) {
    refreshlook::LaunchRefreshSkin skin;
    struct Case {
        const char* name;
        bool node;   // the book of a node, else the tab
        bool fails;  // the server refuses the tree, else it sends the book
    };
    for (const Case& c :
         {Case{"tab", false, false}, Case{"node", true, false}, Case{"tab_refused", false, true}}) {
        SCOPED_TRACE(c.name);
        auto book = c.node ? openNode("1.1.1", "销售部") : openTab();
        ASSERT_TRUE(book);
        auto header = book->customTable()->refreshHeaderView();
        ASSERT_TRUE(header);
        ASSERT_TRUE(header->endRefreshingImmediately());
        size_t before = 0;
        for (const auto& group : book->arEntContacts()) before += group.size();
        auto people = bookPeople();
        people.push_back({54, "新同事", "1.1.1", "13600000054"});
        directory.setPeople(people);
        pullWithTheAnswerHeld(*book->ctable(), *header, c.fails,
                              c.fails ? "" : std::string("addressbook_refreshing_") + c.name);
        if (HasFatalFailure()) return;
        refreshlook::expectClosed(*header, *book->ctable());
        EXPECT_FALSE(book->bRefreshing());
        size_t count = 0;
        for (const auto& group : book->arEntContacts()) count += group.size();
        // The new colleague is listed; a refusal keeps the book as it was.
        EXPECT_EQ(count, c.fails ? before : c.node ? 30u : 27u);
        EXPECT_EQ(alertMessages(),
                  c.fails ? std::vector<std::string>{"服务器忙"} : std::vector<std::string>{});
        dismissAlerts();
        frame->deallocAllViewController();
        settle();
    }
}

// A flick on the book glides off at the finger's speed and slows from there, as on any list:
// on a book of a few contacts, whose end lies nearer than the flick would carry the rows, it
// brakes harder so as to come to rest at the end, rather than creep there for seconds. The
// finger moves 20 points a frame for six frames (1.2 points a millisecond).
TEST_F(AddressBookScreen, AFlickGlidesOffAtTheFingersSpeed) {
    struct Case {
        const char* name;
        size_t contacts;  // in the user's own node, the tab's book
        bool reachesTheEnd;
    };
    for (const Case& c : {Case{"a_few_contacts", 9, true}, Case{"many_contacts", 0, false}}) {
        SCOPED_TRACE(c.name);
        auto people = bookPeople();
        if (c.contacts > 0) people.resize(c.contacts);
        directory.setPeople(people);
        auto book = openTab();
        ASSERT_TRUE(book);
        // The book as the server has it now (the store may hold the last case's).
        book->refreshTableContent(*book->customTable());
        settle();
        size_t listed = 0;
        for (const auto& group : book->arEntContacts()) listed += group.size();
        ASSERT_EQ(listed, c.contacts > 0 ? c.contacts : 26u);
        auto table = book->ctable();
        table->layoutIfNeeded();
        const double end = table->contentSize().height + table->contentInset().bottom -
                           table->bounds().size.height;
        const double frameTime = 1.0 / 60;
        const double fingerStep = 20;
        const int moves = 6;
        // The flick's own glide would carry the rows about 600 points on.
        ASSERT_GT(end, fingerStep * moves + 50);
        ASSERT_EQ(end < fingerStep * moves + 600, c.reachesTheEnd) << end;
        const CGPoint from = HeadlessHost::centerInWindow(*table);
        HeadlessHost::drag(from, CGPointMake(from.x, from.y - fingerStep * moves), moves,
                           frameTime * moves);
        ASSERT_DOUBLE_EQ(table->contentOffset().y, fingerStep * moves);
        ASSERT_TRUE(table->isDecelerating());
        double last = table->contentOffset().y;
        std::vector<double> steps;
        for (int f = 0; f < 240 && table->isDecelerating(); ++f) {
            Clock::advance(frameTime);
            RunLoop::main().runPending();
            steps.push_back(table->contentOffset().y - last);
            last = table->contentOffset().y;
        }
        ASSERT_GE(steps.size(), 3u);
        // The first frame goes on nearly as far as the finger went in one: the speed it sets
        // off at is the finger's, and it has lost a little of it by the frame's end.
        EXPECT_GT(steps[0], 0.85 * fingerStep);
        EXPECT_LE(steps[0], 1.01 * fingerStep);
        for (size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i], steps[i - 1] + 1e-9) << i;
        EXPECT_FALSE(table->isDecelerating());
        if (c.reachesTheEnd) {
            EXPECT_NEAR(table->contentOffset().y, end, 1e-6);
            // At rest within a second, not seconds later.
            EXPECT_LT(steps.size() * frameTime, 1.0);
        }
        pump(0.5);
        frame->deallocAllViewController();
        settle();
    }
}

// The right button is wider than a bar button's slot: a tap anywhere on its words opens the
// tree, from their left end to their right.
TEST_F(AddressBookScreen, TheWholeTreeButtonOpensTheTree) {
    auto book = openTab();
    ASSERT_TRUE(book);
    for (const double along : {0.05, 0.2, 0.35, 0.5, 0.65, 0.8, 0.95}) {
        SCOPED_TRACE(along);
        auto* words = HeadlessHost::findByText(*window, "查看组织架构");
        ASSERT_TRUE(words);
        const CGRect bounds = words->bounds();
        const size_t before = frame->nexts.size();
        ASSERT_TRUE(HeadlessHost::tapView(
            *words, CGPointMake(bounds.size.width * along, bounds.size.height / 2)));
        settle();
        ASSERT_EQ(frame->nexts.size(), before + 1);
        EXPECT_EQ(frame->nexts.back(), (std::pair<int32_t, int32_t>{430000, 40000}));
        auto browser = std::dynamic_pointer_cast<COrganizationBrowserController>(
            frame->getTopViewController());
        ASSERT_TRUE(browser);
        browser->switchViewPrev(430000, nullptr);
        settle();
        ASSERT_EQ(frame->getTopViewController(), book);
    }
}

TEST_F(AddressBookScreen, OrganisationTreeWalksLevelByLevel) {
    auto browser = openOrganisation();
    ASSERT_TRUE(browser);
    EXPECT_EQ(frame->nexts.back(), (std::pair<int32_t, int32_t>{430000, 40000}));
    auto levels = browser->levels();
    ASSERT_EQ(levels.size(), 1u);
    auto first = levels[0];
    EXPECT_EQ(first->view()->tag(), 440000);
    EXPECT_TRUE(HeadlessHost::findByText(*first->view(), "总公司"));
    std::vector<std::string> codes;
    for (const auto& n : first->listContent()) codes.push_back(n->szNodecode());
    // Codes sort as text: 1.1.10 comes before 1.1.2.
    EXPECT_EQ(codes, (std::vector<std::string>{"1.1.1", "1.1.10", "1.1.2", "1.1.3", "1.1.4",
                                               "1.1.5", "1.1.6", "1.1.7", "1.1.8", "1.1.9"}));
    auto table = first->ctable();
    // 1.1.1 counts its subtree (29), not 1.1.10's two.
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 0)), (std::vector<std::string>{"销售部", "29"}));
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 1)), (std::vector<std::string>{"行政部", "2"}));
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 3)), (std::vector<std::string>{"财务部", "0"}));
    snapshot("organisation_level1");
    table->scrollToRowAtIndexPath(NSIndexPath(0, 9), UITableViewScrollPosition::Bottom, false);
    table->layoutIfNeeded();
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 9)), (std::vector<std::string>{"法务部", "0"}));
    table->setContentOffset({0, 0});

    // A leaf with no contacts does nothing.
    ASSERT_TRUE(table->tapRow(NSIndexPath(0, 3)));
    settle();
    EXPECT_EQ(browser->levels().size(), 1u);
    // A node with children opens the next level.
    ASSERT_TRUE(table->tapRow(NSIndexPath(0, 0)));
    settle();
    levels = browser->levels();
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[1]->view()->tag(), 440001);
    EXPECT_EQ(levels[1]->prevVclID(), 440000);
    EXPECT_TRUE(HeadlessHost::findByText(*levels[1]->view(), "销售部"));
    EXPECT_EQ(levels[1]->ctable()->textsOfRow(NSIndexPath(0, 0)),
              (std::vector<std::string>{"华南区", "2"}));
    snapshot("organisation_level2");

    // A leaf with contacts opens its address book titled with its name.
    ASSERT_TRUE(levels[1]->ctable()->tapRow(NSIndexPath(0, 0)));
    settle();
    EXPECT_EQ(frame->nexts.back(), (std::pair<int32_t, int32_t>{370000, 430000}));
    auto nodeBook =
        std::dynamic_pointer_cast<CAddressBookController>(frame->getTopViewController());
    ASSERT_TRUE(nodeBook);
    EXPECT_EQ(nodeBook->currententorg()->szNodecode(), "1.1.1.1");
    EXPECT_TRUE(HeadlessHost::findByText(*nodeBook->view(), "华南区"));
    size_t count = 0;
    for (const auto& group : nodeBook->arEntContacts()) count += group.size();
    EXPECT_EQ(count, 2u);

    // A refresh there that changes the count makes every level read its counts again.
    auto people = bookPeople();
    people.push_back({60, "南丁", "1.1.1.1", "13600000060"});
    directory.setPeople(people);
    nodeBook->refreshTableContent(*nodeBook->customTable());
    settle();
    EXPECT_EQ(levels[1]->ctable()->textsOfRow(NSIndexPath(0, 0)),
              (std::vector<std::string>{"华南区", "3"}));
    EXPECT_EQ(levels[0]->ctable()->textsOfRow(NSIndexPath(0, 0)),
              (std::vector<std::string>{"销售部", "30"}));
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*nodeBook->view(), "返回")));
    settle();
    EXPECT_EQ(frame->prevs.back(), 430000);

    // Back from the second level removes it; back from the first leaves the tree.
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*levels[1]->view(), "返回")));
    settle();
    EXPECT_EQ(browser->levels().size(), 1u);
    // Open again, then a pull resets the walk to the first level.
    ASSERT_TRUE(levels[0]->ctable()->tapRow(NSIndexPath(0, 0)));
    settle();
    ASSERT_EQ(browser->levels().size(), 2u);
    browser->levels()[1]->refreshTableContent(*browser->levels()[1]->customTable());
    settle();
    EXPECT_EQ(browser->levels().size(), 1u);
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*levels[0]->view(), "返回")));
    settle();
    EXPECT_EQ(frame->prevs.back(), 40000);
}

// A level's pull: its header stays open and turning while the tree and the contacts are
// fetched (the answer held back), and every level's header is closed once the answer is in.
// A refreshed tree starts again from the first level; a refused one keeps the walk.
TEST_F(AddressBookScreen, AnOrganisationLevelsPullRefreshHeaderTurnsWhileTheTreeLoads) {
    refreshlook::LaunchRefreshSkin skin;
    auto browser = openOrganisation();
    ASSERT_TRUE(browser);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "refused" : "sent");
        ASSERT_TRUE(browser->levels()[0]->ctable()->tapRow(NSIndexPath(0, 0)));
        settle();
        auto levels = browser->levels();
        ASSERT_EQ(levels.size(), 2u);
        auto pulled = levels[1];
        auto header = pulled->customTable()->refreshHeaderView();
        ASSERT_TRUE(header);
        pullWithTheAnswerHeld(*pulled->ctable(), *header, fails,
                              fails ? "" : "organisation_refreshing");
        if (HasFatalFailure()) return;
        levels = browser->levels();
        ASSERT_EQ(levels.size(), fails ? 2u : 1u);
        for (const auto& level : levels) {
            refreshlook::expectClosed(*level->customTable()->refreshHeaderView(), *level->ctable());
            EXPECT_FALSE(level->bRefreshing());
        }
        EXPECT_EQ(alertMessages(),
                  fails ? std::vector<std::string>{"服务器忙"} : std::vector<std::string>{});
        dismissAlerts();
        if (fails) {
            ASSERT_TRUE(
                HeadlessHost::tapView(*HeadlessHost::findByText(*levels[1]->view(), "返回")));
            settle();
        }
    }
}

// A refresh that fails keeps the walk where it was; its progress panel fades out above the
// levels, and a back tap meanwhile still returns to the parent level.
TEST_F(AddressBookScreen, OrganisationBackWhileTheRefreshPanelFades) {
    auto browser = openOrganisation();
    ASSERT_TRUE(browser);
    ASSERT_TRUE(browser->levels()[0]->ctable()->tapRow(NSIndexPath(0, 0)));
    settle();
    auto levels = browser->levels();
    ASSERT_EQ(levels.size(), 2u);

    enterprise.clearScript();
    enterprise.script(kBookOrg, {GatewayReply::error(-5, "服务器忙")});
    levels[1]->refreshTableContent(*levels[1]->customTable());
    {
        ExternalWork peerAnswers;
        RunLoop::main().runUntil([&] { return !browser->isRefreshing(); }, 600);
    }
    RunLoop::main().runPending();
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"服务器忙"}));
    dismissAlerts();
    EXPECT_EQ(browser->levels().size(), 2u);
    // The panel is still above the levels while it fades.
    const auto subviews = browser->view()->subviews();
    ASSERT_GE(subviews.size(), 3u);
    EXPECT_NE(subviews.back(), levels[1]->view());
    snapshot("organisation_back_under_fading_panel");

    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*levels[1]->view(), "返回")));
    settle();
    levels = browser->levels();
    ASSERT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0]->view()->tag(), 440000);
    EXPECT_EQ(levels[0]->view()->frame().origin.x, 0);
    EXPECT_TRUE(HeadlessHost::isShown(*levels[0]->view()));
    EXPECT_EQ(browser->view()->subviews().back(), levels[0]->view());
    snapshot("organisation_back_after_failed_refresh");
}

}  // namespace

namespace {

// A person's walk through the tab, as a host script: the index, a search, the action row,
// a call, a text, the card and two levels of the tree down to a node's address book.
TEST_F(AddressBookScreen, HostScriptWalksTheAddressBook) {
    auto book = openTab();
    ASSERT_TRUE(book);
    book->customTable()->searchBar()->searchfield()->setAccessibilityLabel("search field");
    const std::string search = R"(# the address book tab
wait for text "安娜"
tap text "#"
snapshot "script_addressbook_index.png"
tap text "A"
# the list pulled down to its top, slowly: it stops there with the search field in view
drag 150 150 to 150 194 steps 8 seconds 0.8
tap label "search field"
type "zw"
wait for text "张伟"
snapshot "script_search_zw.png"
tap text "张伟"
wait for text "打电话"
tap text "打电话"
tap text "发短信"
wait for text "新信息"
# the composer slides up; it takes typing once in place
wait 1
type "明天上午到店"
tap label "发送"
wait 1
)";
    // Everything below reads the store filled above: no step waits for the server.
    HostScriptResult result = HostScript::run(search, window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(UIWebView::allLoadedURLs(), (std::vector<std::string>{"tel://13700000005"}));
    ASSERT_EQ(MFMessageComposeViewController::sentMessages().size(), 1u);
    EXPECT_EQ(MFMessageComposeViewController::sentMessages()[0].recipients,
              (std::vector<std::string>{"13700000005"}));
    EXPECT_EQ(MFMessageComposeViewController::sentMessages()[0].body, "明天上午到店");
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"短信发送成功！"}));
    dismissAlerts();

    const std::string walk = R"(# the card, then the tree down to a node's address book
tap text "详细信息"
wait for text "联系人详情"
snapshot "script_card.png"
tap text "返回"
wait for text "查看组织架构"
tap text "查看组织架构"
wait for text "销售部"
tap text "销售部"
wait for text "华南区"
# the new level slides in from the right; it takes touches once there
wait 0.5
snapshot "script_tree_level2.png"
tap text "华南区"
wait for text "华南甲"
snapshot "script_node_book.png"
)";
    result = HostScript::run(walk, window.get(), Snapshot::directory());
    EXPECT_TRUE(result.ok) << result.line << ": " << result.message;
    auto top = std::dynamic_pointer_cast<CAddressBookController>(frame->getTopViewController());
    ASSERT_TRUE(top && top->currententorg());
    EXPECT_EQ(top->currententorg()->szNodename(), "华南区");
}

}  // namespace

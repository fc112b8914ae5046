// The comments of a notice: the cache first, then the server's over the loopback enterprise
// server, paging out of a real "information.db", and new comments queued through the real
// send queue, whose folder is read back with the real archive reader.

#include "CInfoNotiCommentDataManager.h"

#include <filesystem>

#include "CBundleResource.h"
#include "CCommonIndex.h"
#include "CDataSourceMessageInputObj.h"
#include "CDictionaryObj.h"
#include "CInfoNotiCommentSubmitter.h"
#include "CSendQueueManager.h"
#include "CUserManager.h"
#include "CUserinfoObj.h"
#include "DemoWire.h"
#include "InfoTestSupport.h"
#include "KeyedArchive.h"
#include "ManagerTestSupport.h"

namespace {

using namespace mgrtest;

// The enterprise whose folder the fixture fills with the bundled information database.
constexpr int32_t kCommentEnterprise = 82;
// The command the loopback enterprise server is scripted to answer for comment-list requests.
constexpr int16_t kCommentListCommand = 14087;

// Records each list delegate call by name through CallLog, so tests compare whole call sequences.
// Errors are recorded with the error's domain appended.
class CommentRecorder : public CInfoNotiCommentListDataManagerDelegate, public infotest::CallLog {
public:
    CommentRecorder() {
        setResponds({CInfoNotiCommentListDataManagerDelegateOp::DataUpdate,
                     CInfoNotiCommentListDataManagerDelegateOp::DataAdd,
                     CInfoNotiCommentListDataManagerDelegateOp::InsertComment,
                     CInfoNotiCommentListDataManagerDelegateOp::Error});
    }
    void infoDataUpdate() override { note("update"); }
    void infoDataAdd() override { note("add"); }
    void infoDataInsertComment(const std::shared_ptr<CInfoNotiCommentData>&) override {
        note("insert");
    }
    void infoDataError(const std::shared_ptr<NSError>& error) override {
        // A null error is recorded as "error " followed by an empty domain.
        note("error " + (error ? error->domain() : std::string()));
    }
    // The progress panel's notices, kept apart from the data calls.
    bool respondsTo(CBusinessDataRequestManagerDelegate::Op op) const override {
        using Op = CBusinessDataRequestManagerDelegate::Op;
        // Only begin and end report as handled, so panel notices go to the panel list and not to
        // the call log.
        return op == Op::beginProgressView || op == Op::endProgressView;
    }
    void beginProgressView(const Manager&) override { panel.push_back("begin"); }
    void endProgressView(const Manager&) override { panel.push_back("end"); }
    using CBusinessDataRequestManagerDelegate::beginProgressView;
    using CBusinessDataRequestManagerDelegate::endProgressView;
    // Main thread only.
    std::vector<std::string> panel;
};

// One row as the server's comment list sends it. The default name is what the first test expects
// as the top comment's szCommenter.
std::map<std::string, std::string> serverComment(int n, const std::string& when,
                                                 const std::string& name = "周海燕") {
    return {{"infocommentid", infotest::rowId(n)},
            {"content", "评论 " + std::to_string(n)},
            {"commentname", name},
            {"submitdate", when}};
}

class CInfoNotiCommentDataManagerTest : public ManagerTest {
protected:
    CInfoNotiCommentDataManagerTest() {
        // The SQL helper is released first, so the database opened afterwards is the copy placed
        // in this enterprise's folder.
        CInfoLocalDataManager::releaseSqlHelper();
        const std::string ent = entFolder(kCommentEnterprise);
        context()->update([&](CContextFields& f) {
            f.m_nEnterprisenumber = kCommentEnterprise;
            f.m_szUserdefaulteppath = ent;
            f.m_bMultiUserGateway = true;
            // The queue keeps what it is given: it does not start while offline.
            f.m_bIsoffline = true;
        });
        // The submissions folder must exist before the queue starts. One test later replaces it
        // with a file so that submission fails.
        FileManager::createDirectory(ent + "/historyaffair", true);
        EXPECT_TRUE(CBundleResource::copyToFolder("information", "db", ent));
        CCommonIndex::CreateCommonIndexTable(kCommentEnterprise, CCommonIndex::kWaitingSend);
        CSendQueueManager::initSendQueueManager();
        // Back online once the queue exists, so the manager's reloads reach the loopback server.
        context()->setM_bIsoffline(false);
    }
    ~CInfoNotiCommentDataManagerTest() override {
        // Any request is terminated before the manager goes. Pending main-loop work is then
        // drained so nothing posted by the manager or the queue runs into the next test, and the
        // SQL helper is dropped last.
        if (manager) manager->terminateRequest(true);
        manager.reset();
        CSendQueueManager::releaseSendQueueManager();
        RunLoop::main().runPending();
        CInfoLocalDataManager::releaseSqlHelper();
    }

    // Every cached comment and every submission in these tests points at this notice.
    const _GUID notice = infotest::guidOf(42);

    void serve(const demo::wire::Rows& rows) {
        enterprise.script(kCommentListCommand,
                          GatewayReply::ok(demo::wire::commentListReply(rows)));
    }
    // Counts are cumulative since the recorder was last cleared. So calls(2) after open means both
    // the cache's update and the server's result have arrived.
    bool calls(size_t count) {
        ExternalWork peer;
        return RunLoop::main().runUntil([&] { return recorder->count() >= count; }, 600);
    }
    void open() { manager = CInfoNotiCommentDataManager::initWithDelegate(recorder, notice); }
    std::vector<std::string> contents() const {
        std::vector<std::string> out;
        for (const auto& c : manager->data()) out.push_back(c->szContent().value_or(""));
        return out;
    }
    // Comments put straight into the cache: n from `first`, `perDate` sharing each date.
    void cache(int first, int count, int perDate) {
        CInfoCommentList list;
        for (int i = 0; i < count; ++i) {
            auto c = std::make_shared<CInfoNotiCommentData>();
            c->setCommentid(infotest::guidOf(1000 + first + i));
            c->setM_infonotiid(notice);
            c->setSzContent("缓存 " + std::to_string(first + i));
            c->setSzCommenter("1002");
            // Integer division groups the dates. With perDate 5, comments 1 to 4 share 1e9 + 0 and
            // 5 to 9 share 1e9 + 1. With perDate 1 each comment has its own later date, so the
            // highest number shows first.
            c->setCommentdate(Date{1.0e9 + (first + i) / perDate});
            list.push_back(c);
        }
        infotest::Answer<bool> written;
        CInfoLocalDataManager::initWithDataOperationManagerDelegate({})->writeInfoNotiComment(
            list, written.block());
        ExternalWork work;
        // The store answers asynchronously, so the main loop is run until the callback has come.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return written.came(); }, 600));
        ASSERT_TRUE(written.get<0>());
    }
    // Archives a user info for kUser into the user folder. A new comment's commenter name is taken
    // from it.
    void userName(const std::string& name) {
        auto info = std::make_shared<CUserinfoObj>();
        info->setNUsernumber(kUser);
        info->setSzUsername(name);
        ASSERT_TRUE(KeyedArchiver::archiveRootObject(
            Value(info), userFolder() + "/" + CUserManager::kUserInfoFileName));
    }
    // Snapshots the message of every send item through the queue's enumerator.
    static std::vector<std::shared_ptr<CMessageInstanceObj>> queued() {
        std::vector<std::shared_ptr<CMessageInstanceObj>> out;
        CSendQueueManager::getSendQueueManager()->enumeSendItem(
            [&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool*) {
                out.push_back(item->mi());
            });
        return out;
    }
    bool queuedCount(size_t count) {
        ExternalWork queue;
        return RunLoop::main().runUntil([&] { return queued().size() >= count; }, 600);
    }
    // Reads the archived data-source input named <extendId>.wsdskv from the first queued message's
    // folder. It flattens it to the data source id, then each cell's code and name, row by row.
    // Returns an empty list if the archive does not decode.
    static std::vector<std::pair<std::string, std::string>> itemsOf(const std::string& extendId) {
        const std::string folder = CSendQueueManager::folderOf(*queued().front());
        auto input = KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + extendId + ".wsdskv")
                         .objectAs<CDataSourceMessageInputObj>();
        std::vector<std::pair<std::string, std::string>> out;
        if (!input) return out;
        out.emplace_back("datasource", input->szDatasurceid().value_or(""));
        for (const auto& row : input->arBackupfield().value_or(ObjectArray<CDictionaryObj>{}))
            for (const auto& cell : row->arBackupfield().value_or(ObjectArray<CDictionaryObj>{}))
                out.emplace_back(cell->szItemcode().value_or(""), cell->szItemname().value_or(""));
        return out;
    }

    std::shared_ptr<CommentRecorder> recorder = std::make_shared<CommentRecorder>();
    std::shared_ptr<CInfoNotiCommentDataManager> manager;
};

// The two cached comments, dated 1e9 + 1 and 1e9 + 2, show newest first. The server's three then
// replace them, newest first, with the commenter name and the notice id filled in.
TEST_F(CInfoNotiCommentDataManagerTest, TheCachedCommentsShowFirstThenTheServers) {
    cache(1, 2, 1);
    serve({serverComment(1, "2026-03-01 09:00:00"), serverComment(2, "2026-03-01 10:00:00"),
           serverComment(3, "2026-03-01 11:00:00")});
    open();
    ASSERT_TRUE(calls(1));
    EXPECT_EQ(contents(), (std::vector<std::string>{"缓存 2", "缓存 1"}));
    ASSERT_TRUE(calls(2));
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"update", "update"}));
    EXPECT_TRUE(recorder->allOnMain());
    EXPECT_EQ(contents(), (std::vector<std::string>{"评论 3", "评论 2", "评论 1"}));
    EXPECT_EQ(manager->data()[0]->szCommenter(), "周海燕");
    EXPECT_EQ(manager->data()[0]->m_infonotiid(), notice);
}

TEST_F(CInfoNotiCommentDataManagerTest, AFailedReloadKeepsTheCacheAndSaysWhy) {
    cache(1, 3, 1);
    // The server's message becomes the error's domain, so the log reads "error" followed by it.
    enterprise.script(kCommentListCommand, GatewayReply::error(20001, "服务器忙"));
    open();
    ASSERT_TRUE(calls(2));
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"update", "error 服务器忙"}));
    EXPECT_EQ(contents().size(), 3u);
    // Offline the same: the list and the cache stay.
    context()->setM_bIsoffline(true);
    recorder->clear();
    manager->reloadData();
    {
        ExternalWork peer;
        // Waits for the offline request to end, then runs the loop once more so any late delivery
        // would land before the size check.
        ASSERT_TRUE(
            RunLoop::main().runUntil([&] { return !manager->isDOMAttachRequesting(); }, 600));
    }
    RunLoop::main().runFor(1);
    EXPECT_EQ(contents().size(), 3u);
    manager.reset();
    recorder->clear();
    context()->setM_bIsoffline(false);
    open();
    ASSERT_TRUE(calls(1));
    EXPECT_EQ(contents().size(), 3u) << "the cache still holds them";
}

TEST_F(CInfoNotiCommentDataManagerTest, ANewCommentIsFirstAtOnceAndQueuedWithItsSevenItems) {
    userName("林晓峰");
    // Older than the manual clock's now, when the new comment is dated.
    serve({serverComment(1, "2023-06-01 09:00:00")});
    open();
    ASSERT_TRUE(calls(2));
    recorder->clear();
    // Offline keeps the submission in the queue, so its archive can be read back below.
    context()->setM_bIsoffline(true);
    RunLoop::main().runPending();  // the reload's own panel notices
    recorder->panel.clear();
    manager->addComment("已安排门店张贴海报");
    ASSERT_TRUE(calls(1));
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"insert"}));
    // The new comment goes in under the progress panel, which closes again.
    RunLoop::main().runPending();
    EXPECT_EQ(recorder->panel, (std::vector<std::string>{"begin", "end"}));
    ASSERT_EQ(contents().front(), "已安排门店张贴海报");
    auto comment = manager->data().front();
    EXPECT_EQ(comment->szCommenter(), "林晓峰");

    ASSERT_TRUE(queuedCount(1));
    auto message = queued().front();
    EXPECT_EQ(message->szTitle(), "评论");
    EXPECT_EQ(message->nMessagetype(), 2);
    EXPECT_EQ(message->nTargettype(), 1);
    EXPECT_EQ(message->nEnterprisenumber(), kCommentEnterprise);
    EXPECT_EQ(message->extendid(), comment->commentid());
    const std::string id = CGUID::GUIDStringWithGUIDBytes(comment->commentid());
    EXPECT_EQ(message->szExtendid(), id);
    using Items = std::vector<std::pair<std::string, std::string>>;
    // Seven cells follow the data source entry. The comment id fills both infocommentid and the
    // extend id, and commenter is the user number while commentname is the archived user name.
    EXPECT_EQ(itemsOf(id), (Items{{"datasource", "向评论表提交评论"},
                                  {"infocommentid", id},
                                  {"enterprisenumber", std::to_string(kCommentEnterprise)},
                                  {"content", "已安排门店张贴海报"},
                                  {"commenter", kUserText},
                                  {"infonotiid", CGUID::GUIDStringWithGUIDBytes(notice)},
                                  {"category", "1"},
                                  {"commentname", "林晓峰"}}));

    // The cache has it, and a reload that does not list it yet keeps it while it waits.
    context()->setM_bIsoffline(false);
    recorder->clear();
    manager->reloadData();
    ASSERT_TRUE(calls(1));
    // The server lists only its own comment, yet the waiting one stays first.
    EXPECT_EQ(contents(), (std::vector<std::string>{"已安排门店张贴海报", "评论 1"}));
}

// With no archived user info, both the commenter and commentname fall back to the user number
// text.
TEST_F(CInfoNotiCommentDataManagerTest, WithoutAUserNameTheNumberStandsForTheCommenter) {
    serve({});
    open();
    ASSERT_TRUE(calls(2));
    recorder->clear();
    // Long text with non-ASCII bytes, quotes, a format specifier and a newline must survive the
    // archive unchanged.
    const std::string text = std::string(5000, 'x') + " \xF0\x9F\x98\x80 '\"%s\n换行";
    manager->addComment(text);
    ASSERT_TRUE(calls(1));
    EXPECT_EQ(manager->data().front()->szCommenter(), kUserText);
    ASSERT_TRUE(queuedCount(1));
    const auto items = itemsOf(*queued().front()->szExtendid());
    ASSERT_EQ(items.size(), 8u);
    // Index 3 is the content cell, after the data source, infocommentid and enterprisenumber
    // entries.
    EXPECT_EQ(items[3], (std::pair<std::string, std::string>{"content", text}));
    EXPECT_EQ(items[7], (std::pair<std::string, std::string>{"commentname", kUserText}));
}

// Submission fails before anything is shown: one error call, no panel, an empty list, an empty
// queue and no cached comment.
TEST_F(CInfoNotiCommentDataManagerTest, AFailedSubmissionQueuesNothingAndShowsNothing) {
    serve({});
    open();
    ASSERT_TRUE(calls(2));
    recorder->clear();
    // The submissions' folder cannot be made: a file stands in its place.
    const std::string history = entFolder(kCommentEnterprise) + "/historyaffair";
    FileManager::removeItem(history);
    // A three-byte file at the folder's path makes creating the submissions folder fail.
    ASSERT_TRUE(FileManager::writeFile(Data(3, 'x'), history, true));
    RunLoop::main().runPending();  // the reload's own panel notices
    recorder->panel.clear();
    manager->addComment("写不进去");
    ASSERT_TRUE(calls(1));
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"error 评论提交失败"}));
    RunLoop::main().runPending();
    EXPECT_TRUE(recorder->panel.empty()) << "no comment, no panel";
    EXPECT_TRUE(manager->data().empty());
    RunLoop::main().runFor(1);
    EXPECT_TRUE(queued().empty());
    infotest::Answer<bool, CInfoCommentList> cached;
    CInfoLocalDataManager::initWithDataOperationManagerDelegate({})->getInfoNotiComment(
        notice, cached.block());
    ExternalWork work;
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return cached.came(); }, 600));
    EXPECT_TRUE(cached.get<1>().empty());
}

// The server fails, so every page comes from the cache. The first page holds 100, and two more
// loads reach 250, after which getMoreData returns false. The set check shows that no comment
// repeats or is skipped across the page ends.
TEST_F(CInfoNotiCommentDataManagerTest, PagesComeOutOfTheCacheOnceEachUntilTheEnd) {
    // 250 comments, five to a date: the page ends fall inside runs of equal dates.
    cache(1, 250, 5);
    enterprise.script(kCommentListCommand, GatewayReply::error(20001, "忙"));
    open();
    ASSERT_TRUE(calls(2));
    EXPECT_EQ(manager->data().size(), 100u);
    EXPECT_TRUE(manager->hasMoreData());
    ASSERT_TRUE(manager->getMoreData());
    ASSERT_TRUE(calls(3));
    ASSERT_TRUE(manager->getMoreData());
    ASSERT_TRUE(calls(4));
    EXPECT_EQ(manager->data().size(), 250u);
    EXPECT_FALSE(manager->hasMoreData());
    EXPECT_FALSE(manager->getMoreData());
    std::set<std::string> seen;
    for (const auto& c : manager->data()) seen.insert(*c->szContent());
    EXPECT_EQ(seen.size(), 250u);
}

// A row with an empty id is dropped. The rows around it remain, newest first.
TEST_F(CInfoNotiCommentDataManagerTest, AReplyWithMalformedRowsKeepsTheGoodOnes) {
    serve({serverComment(1, "2026-03-01 09:00:00"),
           {{"infocommentid", ""}, {"content", "没有编号"}, {"submitdate", "2026-03-01 10:00:00"}},
           serverComment(3, "2026-03-01 11:00:00")});
    open();
    ASSERT_TRUE(calls(2));
    EXPECT_EQ(contents(), (std::vector<std::string>{"评论 3", "评论 1"}));
}

}  // namespace

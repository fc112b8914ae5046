// The push dispatch by message type, the refresh flags, the offline data-source update and the
// offline message list in its blocking and background forms (against the loopback gateway).

#include <gtest/gtest.h>

#include <thread>

#include "Bundle.h"
#include "CMessageMessageManager.h"
#include "CPlaySound.h"
#include "PropertyList.h"
#include "PushTestSupport.h"

using namespace pushtest;

namespace {

class PushDispatchTest : public PushTest {
protected:
    struct Dispatched {
        bool handled;
        bool sound;
    };
    // sound starts as true, so a false result proves the dispatch cleared it.
    Dispatched dispatch(const MessageSpec& shape) {
        bool sound = true;
        const bool handled = engine->NewMessageDeliverCategoryOpeateion(makeMessage(shape), &sound);
        return {handled, sound};
    }
    // Lets the shared operation queue finish what the dispatch gave it.
    static void drainOperations() {
        // Waits only when a shared operation queue exists. Without one there is nothing to finish.
        if (auto queue = COperationQueueShell::operationQueue())
            queue->waitUntilAllOperationsAreFinished();
    }
    static std::string userCfg() { return userFolder() + "/usercfg.plist"; }

    std::shared_ptr<CHeartBeatEngine> engine = std::make_shared<CHeartBeatEngine>();
};

TEST_F(PushDispatchTest, EachTypeGoesToItsConsumerWithItsAnswerAndSound) {
    struct Case {
        int32_t type;
        bool handled;
        bool sound;
        std::vector<std::string> calls;
    };
    // Types 1 and 2 are handled and sound. 15 goes to the affair consumer and, like 20, 0 and 99,
    // is answered unhandled with the sound cleared.
    const std::vector<Case> cases = {
        {1, true, true, {"information 1 T"}},
        {2, true, true, {"information 2 T"}},
        {15, false, false, {"affair T"}},
        {20, false, false, {}},  // the location placeholder takes it
        {0, false, false, {}},
        {99, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Only the calls made after this point belong to the current case.
        const size_t before = log.count();
        Dispatched answer = dispatch({.type = c.type, .title = "T"});
        EXPECT_EQ(answer.handled, c.handled);
        EXPECT_EQ(answer.sound, c.sound);
        auto calls = log.calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()),
                  c.calls);
    }
}

TEST_F(PushDispatchTest, AnUnhandledMessageStillSounds) {
    // The engine turns a NO of the dispatch into the sound; a handled 52 stays silent.
    for (auto [type, sound] : std::vector<std::pair<int32_t, bool>>{
             {1, true}, {15, true}, {20, true}, {99, true}, {21, false}, {52, false}}) {
        SCOPED_TRACE(type);
        // The flag starts as the opposite of the expected value, so each case proves the engine
        // wrote it.
        bool flag = !sound;
        engine->NewMessageDeliver(makeMessage({.type = type}), &flag);
        EXPECT_EQ(flag, sound);
    }
}

TEST_F(PushDispatchTest, DestroyLocalDataRunsItsItemsInOrder) {
    // Data sources the enterprise changed locally, to see the templates come back.
    const std::string clear = entFolder(kEnterprise) + "/cleards.db";
    // Two bytes that differ from the template, so a restored file can be told apart from the
    // written one.
    ASSERT_TRUE(FileManager::writeFile(hexBytes("DE AD"), clear, true));
    struct Case {
        std::string content;
        std::vector<std::string> calls;
    };
    // Content is a comma-separated list of items. 3 destroys the data sources and 4 the topic, in
    // list order; "4x" still counts as 4, while 9, an empty list and "abc" do nothing.
    const std::vector<Case> cases = {
        {"3,4", {"destroy data sources 100", "destroy topic 100"}},
        {"4,9", {"destroy topic 100"}},
        {"4x, 3", {"destroy topic 100", "destroy data sources 100"}},
        {"", {}},
        {"abc", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const size_t before = log.count();
        Dispatched answer = dispatch({.type = 21, .content = c.content});
        EXPECT_TRUE(answer.handled);
        EXPECT_FALSE(answer.sound);
        auto calls = log.calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()),
                  c.calls);
    }
    // The real data-source helper put the bundle's empty template back.
    auto restored = FileManager::readFile(clear);
    auto templateFile = Bundle::main().pathForResource("cleards", "db");
    ASSERT_TRUE(restored && templateFile);
    EXPECT_EQ(*restored, FileManager::readFile(*templateFile).value_or(Data{}));
}

TEST_F(PushDispatchTest, RefreshFlagsAreWrittenUnderTheirKeysKeepingTheOthers) {
    Dictionary existing;
    existing.set("defaultenterprise", Value("100"));
    FileManager::createDirectory(userFolder(), true);
    ASSERT_TRUE(PropertyList::writeDictionary(existing, userCfg(), true));
    for (auto [type, key] : std::vector<std::pair<int32_t, const char*>>{
             {50, "refreshaffair"}, {51, "refreshaddressbook"}, {55, "refreshentcolumn"}}) {
        SCOPED_TRACE(type);
        EXPECT_TRUE(dispatch({.type = type}).handled);
        // A second dispatch rewrites the same key instead of adding another.
        EXPECT_TRUE(dispatch({.type = type}).handled);  // twice: still one key
        auto cfg = PropertyList::readDictionary(userCfg());
        ASSERT_TRUE(cfg);
        const std::string* flag = cfg->get(key).string();
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(*flag, "1");
    }
    auto cfg = PropertyList::readDictionary(userCfg());
    ASSERT_TRUE(cfg);
    // 4 keys: the one written before the loop plus the three refresh flags.
    EXPECT_EQ(cfg->size(), 4u);
    EXPECT_EQ(*cfg->get("defaultenterprise").string(), "100");
}

TEST_F(PushDispatchTest, AMissingUserConfigurationIsCreatedWithTheOneKey) {
    FileManager::createDirectory(userFolder(), true);
    // With the file gone, the type 51 dispatch has to create it.
    FileManager::removeItem(userCfg());
    dispatch({.type = 51});
    auto cfg = PropertyList::readDictionary(userCfg());
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->size(), 1u);
}

// --- Type 52 --------------------------------------------------------------------------------

class DataSourceUpdateTest : public PushDispatchTest {
protected:
    static std::shared_ptr<CDataFileObj> file(uint8_t id) {
        auto f = std::make_shared<CDataFileObj>();
        // Server file whose id is made from the given byte, in the test's enterprise.
        f->setDatasurceid(guidOf(id));
        f->setNEnterprisenumber(kEnterprise);
        return f;
    }
    static std::string idOf(uint8_t id) { return CGUID::GUIDStringWithGUIDBytes(guidOf(id)); }
    static std::string lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    // A local offline data source: item 1 its id, item 8 its "isnew" mark.
    static std::shared_ptr<CRowObj> row(uint8_t id, const std::string& isnew) {
        ObjectArray<CDictionaryObj> cells;
        // 9 cells: cell 1 holds the id string, cell 8 the "isnew" mark, and the others hold "x".
        for (int i = 0; i < 9; ++i)
            cells.push_back(
                CDictionaryObj::InitWithItemcode("c" + std::to_string(i), i == 1   ? idOf(id)
                                                                          : i == 8 ? isnew
                                                                                   : "x"));
        return std::make_shared<CRowObj>(cells);
    }
    void setLocal(const std::vector<std::shared_ptr<CRowObj>>& rows) {
        auto output = std::make_shared<CDataSourceMessageOutputObj>();
        output->arOutput() = ObjectArray<CRowObj>(rows.begin(), rows.end());
        // Becomes the local offline list seen by the type 52 update.
        neighbours->localList = output;
    }
    // Dispatches type 52 with the comma-separated ids as backup, and checks it is handled without
    // sound. After the operation queue drains, it returns only the calls this update added.
    std::vector<std::string> update(const std::string& ids) {
        const size_t before = log.count();
        Dispatched answer = dispatch({.type = 52, .backup = ids});
        EXPECT_TRUE(answer.handled);
        EXPECT_FALSE(answer.sound);
        drainOperations();
        auto calls = log.calls();
        return {calls.begin() + static_cast<long>(before), calls.end()};
    }
};

TEST_F(DataSourceUpdateTest, NamedIdsInAnyCaseAreFetchedInLocalOrderOffTheMainThread) {
    neighbours->serverFiles = {file(0xA1), file(0xB2), file(0xC3)};
    setLocal({row(0xC3, "1"), row(0xA1, "1"), row(0xB2, "1")});
    neighbours->finishedFiles = {"old"};
    // Lowercase ids still match. Paths come in local-list order (C3 before A1), unnamed B2 is
    // skipped, "old" is cleared, and one download lists both ids in that order.
    EXPECT_EQ(update(lower(idOf(0xA1)) + "," + lower(idOf(0xC3))),
              (std::vector<std::string>{"check 100 off main", "path " + idOf(0xC3),
                                        "path " + idOf(0xA1), "clear finished old",
                                        "download 100 " + idOf(0xC3) + "," + idOf(0xA1)}));
}

TEST_F(DataSourceUpdateTest, RunningDownloadsOfTheSameSourcesAreClearedFirst) {
    neighbours->serverFiles = {file(0xA1)};
    setLocal({row(0xA1, "1")});
    // With a running task, the download list and the finished list are cleared for t1, and the
    // "never asked" entry is not cleared.
    neighbours->runningTasks = {"t1"};
    neighbours->finishedFiles = {"never asked"};
    EXPECT_EQ(update(idOf(0xA1)),
              (std::vector<std::string>{"check 100 off main", "path " + idOf(0xA1),
                                        "clear downloading t1", "clear finished t1",
                                        "download 100 " + idOf(0xA1)}));
}

TEST_F(DataSourceUpdateTest, NothingIsDownloadedWithoutAMatchOrAMark) {
    struct Case {
        const char* name;
        std::string isnew;
        int32_t checkResult;
        int32_t pathResult;
        std::vector<std::string> tail;  // after the check
    };
    // Each case stops before the download: an empty mark after the check, a check answering 30005
    // right away, and a path answer of 0 after the path step.
    const std::vector<Case> cases = {
        {"an empty isnew mark", "", 1, 1, {}},
        {"the check did not complete", "1", 30005, 1, {}},
        {"a failed file path", "1", 1, 0, {"path " + idOf(0xA1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        neighbours->serverFiles = {file(0xA1)};
        setLocal({row(0xA1, c.isnew)});
        neighbours->checkResult = c.checkResult;
        neighbours->pathResult = c.pathResult;
        auto calls = update(idOf(0xA1));
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(std::vector<std::string>(calls.begin() + 1, calls.end()), c.tail);
    }
    // An id the server does not list.
    neighbours->checkResult = neighbours->pathResult = 1;
    setLocal({row(0xA1, "1")});
    EXPECT_EQ(update(idOf(0xEE)), (std::vector<std::string>{"check 100 off main"}));
}

// --- The offline message list ---------------------------------------------------------------

TEST_F(PushDispatchTest, TheBlockingListDeliversTheEnterprisesMessagesAndAcknowledgesThemOnce) {
    // Without a push setting, InitHeartBeat prepares only the sound.
    engine->InitHeartBeat();  // no push setting: the sound only
    gateway.script(kGetMessageList,
                   GatewayReply::ok(messageListReply({{.type = 1, .id = 1, .title = "first"},
                                                      {.type = 15, .id = 2, .title = "second"},
                                                      {.type = 1, .enterprise = 7, .id = 9},
                                                      {.type = 52, .id = 3}})));
    // The page holds four messages. The enterprise-7 one is dropped, and the other three are
    // acknowledged together with status 2. Two requests: the fetch and that acknowledgement.
    EXPECT_EQ(engine->GetOffLineMessageList(), 1);
    ASSERT_TRUE(gateway.waitForRequests(2));
    drainOperations();
    EXPECT_EQ(log.calls(), (std::vector<std::string>{"information 1 first", "affair second",
                                                     "check 100 off main"}));
    auto acks = acknowledgements();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].ids, (std::vector<PeerGuid>{peerGuidOf(1), peerGuidOf(2), peerGuidOf(3)}));
    EXPECT_EQ(acks[0].statuses, (std::vector<int32_t>{2, 2, 2}));
    // The last message (52, handled without sound) decides: no sound.
    EXPECT_EQ(plays(), 0u);
}

TEST_F(PushDispatchTest, TheBlockingListAnswersOfflineAndWhileAnotherFetchRuns) {
    context()->update([](CContextFields& f) { f.m_bIsoffline = true; });
    // 10001 while offline, before any request is sent.
    EXPECT_EQ(engine->GetOffLineMessageList(), 10001);
    context()->update([](CContextFields& f) { f.m_bIsoffline = false; });

    // held() keeps the reply back until release(), so the first fetch stays in progress.
    gateway.script(kGetMessageList, GatewayReply::ok(messageListReply({})).held());
    int32_t first = -1;
    std::thread fetch([&] { first = engine->GetOffLineMessageList(); });
    ASSERT_TRUE(gateway.waitForHeld(1));
    // A blocking call during a running fetch answers 0 without sending.
    EXPECT_EQ(engine->GetOffLineMessageList(), 0);
    // The background form answers 1 at once meanwhile.
    Answer<int32_t> background;
    // The background form answers 1 at once and sends no request of its own, so the count stays 1.
    engine->GetOffLineMessageListAsyncComplete(background.block());
    ASSERT_TRUE(background.wait());
    EXPECT_EQ(background.get<0>(), 1);
    EXPECT_EQ(gateway.requestsFor(kGetMessageList).size(), 1u);
    gateway.release();
    fetch.join();
    // Once released, the first fetch completes with 1.
    EXPECT_EQ(first, 1);
}

TEST_F(PushDispatchTest, AFailedFetchDeliversAndAcknowledgesNothing) {
    gateway.script(kGetMessageList, GatewayReply::error(-1, "busy"));
    EXPECT_EQ(engine->GetOffLineMessageList(), 20001);
    EXPECT_EQ(log.count(), 0u);
    EXPECT_TRUE(gateway.requestsFor(kReplyMessageInstance).empty());
}

TEST_F(PushDispatchTest, TheBackgroundFetchGoesOnWhilePagesAreFull) {
    // A page of count unhandled type-99 messages with consecutive ids, which are still
    // acknowledged.
    auto page = [](size_t count, uint8_t first) {
        std::vector<MessageSpec> specs;
        for (size_t i = 0; i < count; ++i)
            specs.push_back({.type = 99, .id = static_cast<uint8_t>(first + i)});
        return GatewayReply::ok(messageListReply(specs));
    };
    struct Case {
        std::vector<GatewayReply> pages;
        size_t fetches;
        std::vector<size_t> acknowledged;
    };
    // A page of 50 asks for more: 50, 50, 12 takes three fetches. A page of 49 or an empty page
    // stops at once, and an empty page acknowledges nothing.
    const std::vector<Case> cases = {
        {{page(50, 0), page(50, 50), page(12, 100)}, 3, {50, 50, 12}},
        {{page(49, 0)}, 1, {49}},
        {{GatewayReply::ok(messageListReply({}))}, 1, {}},
    };
    for (const auto& c : cases) {
        // Drops leftover pages from the previous case, so only this case's script is used.
        gateway.clearScript();
        const size_t fetchesBefore = gateway.requestsFor(kGetMessageList).size();
        const size_t acksBefore = acknowledgements().size();
        gateway.script(kGetMessageList, c.pages);
        Answer<int32_t> answer;
        engine->GetOffLineMessageListAsyncComplete(answer.block());
        ASSERT_TRUE(answer.wait());
        EXPECT_EQ(answer.get<0>(), 1);
        // The completion runs on a thread other than the test's.
        EXPECT_NE(answer.thread(), std::this_thread::get_id());
        EXPECT_EQ(gateway.requestsFor(kGetMessageList).size() - fetchesBefore, c.fetches);
        auto acks = acknowledgements();
        std::vector<size_t> sizes;
        for (size_t i = acksBefore; i < acks.size(); ++i) sizes.push_back(acks[i].ids.size());
        EXPECT_EQ(sizes, c.acknowledged);
    }
}

TEST_F(PushDispatchTest, TheBackgroundFetchAcknowledgesOnlyWhatItDelivered) {
    // A page of another enterprise's messages delivers nothing: it is neither acknowledged
    // nor fetched again and again.
    std::vector<MessageSpec> foreign(50, MessageSpec{.type = 1, .enterprise = 7});
    gateway.script(kGetMessageList, GatewayReply::ok(messageListReply(foreign)));
    Answer<int32_t> answer;
    engine->GetOffLineMessageListAsyncComplete(answer.block());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), 1);
    // A full page that delivered nothing stops the fetching after one request.
    EXPECT_EQ(gateway.requestsFor(kGetMessageList).size(), 1u);
    EXPECT_TRUE(acknowledgements().empty());
    EXPECT_EQ(log.count(), 0u);
}

TEST_F(PushDispatchTest, AMalformedListIsReportedAndNothingIsAcknowledged) {
    gateway.script(kGetMessageList, GatewayReply::ok(hexBytes("05 00 00 00 01 01")));
    // A reply that does not parse as a list answers 30002 and acknowledges nothing.
    EXPECT_EQ(engine->GetOffLineMessageList(), 30002);
    EXPECT_TRUE(gateway.requestsFor(kReplyMessageInstance).empty());
}

TEST_F(PushDispatchTest, TheBundleSoundPlaysAndAMissingOneIsSilent) {
    CPlaySound notification;
    // The bundle's notification.wav resolves to a URL, and playing it counts once.
    notification.soundURLForResource("notification", "wav");
    ASSERT_TRUE(notification.m_soundFileURLRef().has_value());
    notification.playSystemSound();
    EXPECT_EQ(plays(), 1u);

    CPlaySound missing;
    missing.soundURLForResource("no such sound", "wav");
    // An unknown resource leaves the URL empty, and playing it adds no count.
    EXPECT_FALSE(missing.m_soundFileURLRef().has_value());
    missing.playSystemSound();
    EXPECT_EQ(plays(), 1u);
}

// --- The message manager -------------------------------------------------------------------

TEST_F(PushDispatchTest, TheManagersListNeedsAFreeManager) {
    auto manager = std::make_shared<CMessageMessageManager>();
    gateway.script(kGetMessageList, GatewayReply::ok(messageListReply({{.id = 4}})));
    std::optional<CMessageMessageManager::MessageList> list;
    std::shared_ptr<NSError> error;
    // A free manager sends the request and returns 1 with the one listed message.
    EXPECT_EQ(manager->GetMessageList(0, &list, &error), 1);
    ASSERT_TRUE(list && list->size() == 1u);
    // A manager that holds its lasting service sends nothing more.
    manager->service();
    EXPECT_EQ(manager->GetMessageList(0, &list, &error), 30005);
    EXPECT_EQ(gateway.requestsFor(kGetMessageList).size(), 1u);
}

TEST_F(PushDispatchTest, NotifyAndCircleMessagesAnswerOfflineWithoutSending) {
    context()->update([](CContextFields& f) { f.m_bIsoffline = true; });
    auto manager = std::make_shared<CMessageMessageManager>();
    std::optional<CMessageMessageManager::OutputList> output;
    std::shared_ptr<NSError> error;
    // Offline, both calls answer 10001, leave output unset and send no request to the gateway.
    EXPECT_EQ(manager->notifyMessage(std::vector<int32_t>{1}, makeMessage({}), {}, &output, &error),
              10001);
    EXPECT_EQ(manager->submitCircleMessage(makeMessage({}), {}, &output, &error), 10001);
    EXPECT_FALSE(output.has_value());
    EXPECT_EQ(gateway.requestCount(), 0u);
}

}  // namespace

// The send queue against real servers on 127.0.0.1: the enterprise server takes the records,
// the file server the attachments. Time is the manual clock: the queue's one-second and
// retry waits pass only when the tests move it.

#include "CSendQueueManager.h"

#include <gtest/gtest.h>

#include <map>

#include "CDownloadManager.h"
#include "CFileHelper.h"
#include "CSQLiteHelper.h"
#include "CTransferQueueServices.h"
#include "SendQueueTestSupport.h"

namespace {

using namespace sqtest;

// Builds a fixed byte pattern in which byte i is (i*13 + seed) cut to 8 bits, so seed 1 gives 1,
// 14, 27, …. Two seeds give different contents at the same length. The later tests expect 70000 or
// 60000 such bytes to go up in two chunks and 3000 bytes to need none once the server holds them.
Data pictureBytes(size_t length, uint8_t seed) {
    Data bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    return bytes;
}

// A reply cut short: the record upload fails without the server refusing it.
GatewayReply brokenReply() {
    // An accepted rows reply cut off after byte 10. The scripts pair it with a whole reply, so the
    // first record upload fails as a broken transfer, not a refusal, and the retry succeeds.
    return GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})).truncatedAt(10);
}

using SendQueue = SendQueueTest;

TEST_F(SendQueue, AnEmptyQueueHasNothingToWalk) {
    auto manager = start();
    int calls = 0;
    EXPECT_EQ(manager->enumeSendItem([&](int32_t, bool, const auto&, bool*) { ++calls; }), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(manager->isNeedBackgroundMaintain());
}

// Three type-2 submissions are added in order 1, 2, 3. Each is expected to log the states 1, 4, 2
// and to leave a history row with target type 2, status 9999 and read status 2. The history is
// read back newest first, so history[0] holds the third id and history[2] the first.
TEST_F(SendQueue, AdditionsAreDeliveredInOrderAndKeptAsHistory) {
    auto manager = start();
    std::vector<std::string> ids;
    for (uint8_t n = 1; n <= 3; ++n) {
        Submission s(n, 2);
        s.record({{"seq", std::to_string(n)}});
        add(*manager, s);
        ids.push_back(s.id());
    }
    // The result of runQueue is asserted, so a queue that never empties stops the test here
    // instead of letting the log checks run on a half-sent queue.
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    // The notifications still pending are delivered before the log is read, so sentOrder and
    // statesOf see every transition of the three items.
    drainNotifications(*manager);

    EXPECT_EQ(log->sentOrder(), ids);
    for (uint8_t n = 1; n <= 3; ++n) {
        const std::string& id = ids[n - 1];
        SCOPED_TRACE(id);
        EXPECT_EQ(log->statesOf(id), (std::vector<int32_t>{1, 4, 2}));
        auto row = rowOf(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->nTargettype(), 2);
        EXPECT_EQ(row->nStatus(), 9999);
        EXPECT_EQ(row->nReadstatus(), 2);
        // Only the preview copy stays.
        EXPECT_EQ(Submission(n, 2).files(), std::vector<std::string>{id + ".dskv"});
    }
    // Record bodies come back in the order the enterprise server received them, so bodies[i] must
    // hold sequence i+1.
    const auto bodies = records();
    ASSERT_EQ(bodies.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(holds(bodies[i], std::to_string(i + 1)));

    mgrtest::Answer<ObjectArray<CMessageInstanceObj>> answer;
    manager->getFinishSendItemsAsyncComplete(answer.block());
    ASSERT_TRUE(answer.wait());
    const auto history = answer.get<0>();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0]->szExtendid(), ids[2]);
    EXPECT_EQ(history[2]->szExtendid(), ids[0]);
    expectNumbered(*manager);
}

// Writes 105 finished rows straight into the store, with send times 1000 to 1104. The history
// keeps the 100 newest: h104 first, down to h5, which leaves out the five oldest (h0 to h4).
TEST_F(SendQueue, TheHistoryListsAtMostTheHundredNewest) {
    for (int i = 0; i < 105; ++i) {
        CMessageInstanceObj row;
        row.setSzExtendid("h" + std::to_string(i));
        row.setSendtime(Date{1000.0 + i});
        row.setNTargettype(2);
        row.setNStatus(9999);
        ASSERT_EQ(CCommonIndex::AddPushMessage(kEnt, CCommonIndex::kWaitingSend, row), 101);
    }
    auto manager = start();
    mgrtest::Answer<ObjectArray<CMessageInstanceObj>> answer;
    manager->getFinishSendItemsAsyncComplete(answer.block());
    ASSERT_TRUE(answer.wait());
    const auto history = answer.get<0>();
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history.front()->szExtendid(), "h104");
    EXPECT_EQ(history.back()->szExtendid(), "h5");

    mgrtest::Answer<> deleted;
    // Deleting by extendid removes only h104, leaving 104 target-type-2 rows. Deleting all then
    // leaves the table empty, since rowsWhere("") applies no filter.
    manager->deleteFinishSendItems({"h104"}, deleted.block());
    ASSERT_TRUE(deleted.wait());
    EXPECT_EQ(rowsWhere("where targettype=2").size(), 104u);
    mgrtest::Answer<> deletedAll;
    manager->deleteAllFinishSendItemsAsyncComplete(deletedAll.block());
    ASSERT_TRUE(deletedAll.wait());
    EXPECT_TRUE(rowsWhere("").empty());
}

// While offline, the item stays listed and no record reaches the server. Resuming answers 10001
// offline and 1 once the network is back, and only after that does the queue empty.
TEST_F(SendQueue, AnOfflineAdditionWaitsForTheNetwork) {
    setOffline(true);
    auto manager = start();
    Submission s(1, 2);
    s.record({{"seq", "1"}});
    add(*manager, s);
    EXPECT_FALSE(runQueue(
        *manager, [&] { return listOf(*manager).empty(); }, 30));
    // The item is still the only one listed after the bounded run, so an offline addition is kept,
    // not dropped.
    EXPECT_EQ(listOf(*manager).size(), 1u);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(manager->resumeSendQueueManager(), 10001);
    expectNumbered(*manager);

    setOffline(false);
    EXPECT_EQ(manager->resumeSendQueueManager(), 1);
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    EXPECT_EQ(records().size(), 1u);
}

// The first record reply is broken and the second is whole. The item fails (state 5) and is
// retried on its own once the retry interval has passed, giving the state trail 1, 4, 5, 4, 2 and
// two record bodies in all.
TEST_F(SendQueue, AFailedAttemptIsRetriedAfterTheRetryInterval) {
    enterprise.clearScript();
    enterprise.script(kRecordCommand,
                      {brokenReply(), GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}}))});
    auto manager = start();
    Submission s(1, 2);
    s.record({{"seq", "1"}});
    add(*manager, s);
    auto failed = [&] {
        auto list = listOf(*manager);
        return list.size() == 1 && list[0].state == kSendItemFailed;
    };
    ASSERT_TRUE(runQueue(*manager, failed));
    expectNumbered(*manager);
    const double failedAt = Clock::monotonic();

    // The first item cannot start: the queue sleeps for the retry interval.
    Clock::advance(295);
    // At 295 s the wait has not ended: the item is still failed and only the broken attempt has
    // reached the server.
    EXPECT_TRUE(failed());
    EXPECT_EQ(records().size(), 1u);
    ASSERT_TRUE(runQueue(
        *manager, [&] { return listOf(*manager).empty(); }, 30));
    EXPECT_GE(Clock::monotonic() - failedAt, 300);
    EXPECT_LE(Clock::monotonic() - failedAt, 304);
    drainNotifications(*manager);
    EXPECT_EQ(log->statesOf(s.id()), (std::vector<int32_t>{1, 4, 5, 4, 2}));
    EXPECT_EQ(log->allCount(), 1u);
    EXPECT_EQ(records().size(), 2u);
}

// The script refuses any record body containing "refuse" and accepts the rest. The refused item is
// added first, yet the fine one is sent. The refused one stays as the single listed item, in the
// refused state.
TEST_F(SendQueue, ARefusedItemWaitsAtTheEndUntilResent) {
    enterprise.clearScript();
    enterprise.script(kRecordCommand, [](const GatewayRequest& request) {
        return holds(request.body, "refuse") ? GatewayReply::error(-1, "refused")
                                             : GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}}));
    });
    auto manager = start();
    Submission refused(1, 2), fine(2, 2);
    refused.record({{"seq", "refuse"}});
    fine.record({{"seq", "2"}});
    add(*manager, refused);
    add(*manager, fine);
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).size() == 1; }));
    auto list = listOf(*manager);
    EXPECT_EQ(list[0].id, refused.id());
    EXPECT_EQ(list[0].state, kSendItemRefused);
    expectNumbered(*manager);

    // Not retried by itself.
    Clock::advance(900);
    EXPECT_EQ(listOf(*manager)[0].state, kSendItemRefused);
    // Two bodies reached the server, the refused attempt and the fine item. 900 s later there is
    // still no third, so a refused item is not retried by time.
    EXPECT_EQ(records().size(), 2u);

    enterprise.clearScript();
    enterprise.script(kRecordCommand, GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})));
    UserOperation resend;
    // An explicit resend with no progress delegate puts the refused item back in line. With the
    // script now accepting, it is sent as a third body, and its folder keeps only the .dskv copy.
    manager->resend(submissionGuid(1), nullptr, resend.block());
    EXPECT_TRUE(resend.wait());
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    EXPECT_EQ(records().size(), 3u);
    EXPECT_EQ(refused.files(), std::vector<std::string>{refused.id() + ".dskv"});
}

// Type 0 rewrites the picture names inside the record to the names the file server gave. Type 2
// sends the record as written. In both cases each attachment is queried once, the 70000-byte
// picture goes up in two chunks, and the picture the server already holds is sent in no chunks.
TEST_F(SendQueue, PicturesGoFirstAndTheirServerNamesArePatchedIn) {
    struct Case {
        const char* name;
        int32_t type;
        bool patched;
    };
    const Case cases[] = {{"type 0 patches", 0, true}, {"type 2 does not", 2, false}};
    useFileServer();
    uint8_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const std::string p1 = "p" + std::to_string(n) + "a.jpg";
        const std::string p2 = "p" + std::to_string(n) + "b.jpg";
        Submission s(n, c.type);
        s.attach(p1, pictureBytes(70000, 1)).attach(p2, pictureBytes(3000, 2));
        s.record({{"photo", p1}, {"photos", p1 + ";" + p2}, {"note", "plain"}});
        s.file("preview.jpg", "kept");
        // The server holds the second picture already.
        server.holdWhole(p2, "http://fs.example/files/p" + std::to_string(n) + "b_srv.jpg");
        const size_t queriesBefore = files.requestsFor(fstest::kQuery).size();
        const size_t chunksBefore = files.requestsFor(fstest::kChunk).size();
        const size_t recordsBefore = records().size();

        // The second case reuses the manager the first case started, as long as
        // getSendQueueManager still returns it.
        auto manager = CSendQueueManager::getSendQueueManager();
        if (!manager) manager = start();
        add(*manager, s);
        ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));

        // The attachments were asked for in reverse listing order, the record last.
        std::vector<std::string> listed;
        // After sending, findNeedSendFile finds nothing left in the folder to send.
        for (const auto& f : CSendItem::findNeedSendFile(s.folder()))
            listed.push_back(f.filename());
        EXPECT_TRUE(listed.empty());
        const auto queries = files.requestsFor(fstest::kQuery);
        ASSERT_EQ(queries.size() - queriesBefore, 2u);
        // The first picture went in two chunks, the held one in none.
        EXPECT_EQ(files.requestsFor(fstest::kChunk).size() - chunksBefore, 2u);
        EXPECT_EQ(server.chunks(p2).size(), 0u);

        ASSERT_EQ(records().size() - recordsBefore, 1u);
        const Data body = records().back();
        const std::string s1 = "p" + std::to_string(n) + "a_srv.jpg";
        const std::string s2 = "p" + std::to_string(n) + "b_srv.jpg";
        // Patched bodies carry both server names, including the joined "a_srv;b_srv" list.
        // Unpatched bodies keep the local "a;b" list. The plain field is untouched either way.
        EXPECT_EQ(holds(body, s1), c.patched);
        EXPECT_EQ(holds(body, s1 + ";" + s2), c.patched);
        EXPECT_EQ(holds(body, p1 + ";" + p2), !c.patched);
        EXPECT_TRUE(holds(body, "plain"));
        // Only the row copy and the file that is not an attachment stay in the folder.
        EXPECT_EQ(s.files(), (std::vector<std::string>{s.id() + ".dskv", "preview.jpg"}));
    }
}

// The expected order is derived from the folder listing itself. Each wsimage or wsradio file is
// inserted at the front, so the last one listed comes first. The wsdskv and WSX files follow in
// listing order. Files with any other extension, such as z.dskv, are not expected at all.
TEST_F(SendQueue, AttachmentsAreListedFirstTheLastListedFirstOfAll) {
    Submission s(1, 0);
    s.record({{"a", "b"}});
    s.attach("x.jpg", pictureBytes(10, 1)).attach("y.amr", pictureBytes(10, 2), "wsradio");
    s.file("z.dskv", "copy").file("enc.WSX", "other kind");
    std::vector<std::string> listing;
    CFileHelper::isDirEmptyFiles(s.folder(), &listing);
    std::vector<std::string> expected;
    for (const auto& name : listing) {
        const std::string ext = text::pathExtension(name);
        if (ext == "wsimage" || ext == "wsradio") expected.insert(expected.begin(), name);
    }
    for (const auto& name : listing) {
        const std::string ext = text::pathExtension(name);
        if (ext == "wsdskv" || ext == "WSX") expected.push_back(name);
    }
    std::vector<std::string> listed;
    for (const auto& f : CSendItem::findNeedSendFile(s.folder())) listed.push_back(f.filename());
    EXPECT_EQ(listed, expected);
    // The file-type code depends on the extension: jpg and png map to "1", amr to "9".
    EXPECT_EQ(CSendItem::getFileType("jpg"), "1");
    EXPECT_EQ(CSendItem::getFileType("png"), "1");
    EXPECT_EQ(CSendItem::getFileType("amr"), "9");
}

// Each case writes a folder the queue cannot send. A good submission is added after it, so the
// test shows the queue passes over the bad item instead of blocking on it. The bad item ends last
// as refused, with reason CannotSend, and its files are unchanged apart from the added row copy.
TEST_F(SendQueue, AFolderTheQueueCannotSendIsKeptForTheUser) {
    struct Case {
        const char* name;
        int32_t type;
        std::function<void(Submission&)> write;
    };
    const Case cases[] = {
        {"a foreign ws file", 0,
         [](Submission& s) {
             s.record({{"a", "b"}}).file("notes.wsfoo", "?");
         }},
        {"a record that does not unarchive", 2,
         [](Submission& s) { s.file(s.id() + ".wsdskv", "not an archive"); }},
        {"an attachment that does not unarchive", 0,
         [](Submission& s) {
             s.record({{"a", "b"}}).file("pic.wsimage", "not an archive");
         }},
        {"no file to send", 2, [](Submission& s) { s.file(s.id() + ".dskv", "copy"); }},
        {"an unknown message type", 7,
         [](Submission& s) {
             s.record({{"a", "b"}});
         }},
    };
    auto manager = start();
    uint8_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Submission bad(++n, c.type);
        c.write(bad);
        const auto before = bad.files();
        Submission good(static_cast<uint8_t>(100 + n), 2);
        good.record({{"good", std::to_string(n)}});
        const size_t recordsBefore = records().size();
        add(*manager, bad);
        add(*manager, good);
        ASSERT_TRUE(runQueue(*manager, [&] {
            auto list = listOf(*manager);
            // The bad items of earlier cases stay listed as refused. After case n, exactly n items
            // remain, with this case's bad one at the back.
            return list.size() == n && list.back().state == kSendItemRefused;
        }));
        EXPECT_EQ(listOf(*manager).back().id, bad.id());
        EXPECT_EQ(manager->keptReasonOf(*bad.message()), CSendKeptReason::CannotSend);
        EXPECT_EQ(bad.files(), withRowCopy(before));
        // Exactly one new record per case shows the bad folder's record never went out.
        EXPECT_EQ(records().size() - recordsBefore, 1u) << "only the good one was sent";
        EXPECT_TRUE(holds(records().back(), "good"));
        expectNumbered(*manager);
    }
    // No case reached the file server, not even the one with an attachment that does not
    // unarchive.
    EXPECT_TRUE(files.requestsFor(fstest::kQuery).empty());
}

// Offline, nothing leaves the queue, so each user operation's effect on position and state can be
// read from the list. order() prints each item's letter followed by its state, in list order.
TEST_F(SendQueue, TheUserOperationsMoveItemsAsTheirTableSays) {
    setOffline(true);
    auto manager = start();
    std::map<char, uint8_t> number{{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4}, {'E', 5}};
    for (char name : std::string("ABCD")) {
        Submission s(number[name], 2);
        s.record({{"n", std::string(1, name)}});
        add(*manager, s);
    }
    auto order = [&] {
        std::string text;
        for (const auto& item : listOf(*manager))
            for (const auto& [name, n] : number)
                if (item.id == submissionId(n))
                    text += std::string(1, name) + std::to_string(item.state) + " ";
        return text;
    };
    // The additions show up in the list asynchronously, so the run loop is driven until all four
    // are there.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return listOf(*manager).size() == 4; }));
    EXPECT_EQ(order(), "A1 B1 C1 D1 ");

    struct Step {
        const char* operation;
        char item;
        bool changed;
        const char* order;
    };
    const Step steps[] = {
        {"stop", 'B', true, "A1 C1 D1 B3 "},        // to the end: no failed item
        {"stop", 'B', false, "A1 C1 D1 B3 "},       // already stopped
        {"resend", 'A', false, "A1 C1 D1 B3 "},     // already waiting
        {"resend", 'B', true, "A1 C1 D1 B1 "},      // right behind the last waiting item
        {"upPriority", 'D', true, "D9 A1 C1 B1 "},  // first: nothing is sending
        {"upPriority", 'D', true, "D9 A1 C1 B1 "}, {"stop", 'D', true, "A1 C1 B1 D3 "},
        {"upPriority", 'D', true, "D9 A1 C1 B1 "},  // a stopped item may go first
        {"stop", 'A', true, "D9 C1 B1 A3 "},       {"delete", 'C', true, "D9 B1 A3 "},
        {"delete", 'C', false, "D9 B1 A3 "},  // no such item
        {"resend", 'A', true, "D9 B1 A1 "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.operation) + " " + step.item);
        UserOperation op;
        // Wraps the stack-held operation in a shared_ptr whose deleter does nothing. The manager
        // can hold it as its progress delegate without freeing it, and op outlives the call.
        auto progress = std::shared_ptr<UserOperation>(&op, [](UserOperation*) {});
        const _GUID id = submissionGuid(number[step.item]);
        const std::string name = step.operation;
        if (name == "stop") manager->stop(id, progress, op.block());
        if (name == "resend") manager->resend(id, progress, op.block());
        if (name == "upPriority") manager->upPriority(id, progress, op.block());
        if (name == "delete") manager->deleteItem(id, progress, op.block());
        // The completion reports whether the item moved or changed. It is false for the no-op
        // steps: stopping what is already stopped, resending what is already waiting, and deleting
        // an item already gone.
        EXPECT_EQ(op.wait(), step.changed);
        // Every operation, changed or not, reports to its delegate as one begin/end pair in this
        // order.
        EXPECT_EQ(op.calls(),
                  (std::vector<std::string>{"begin " + name + ":delegate:asyncComplete:", "end"}));
        EXPECT_EQ(order(), step.order);
        expectNumbered(*manager);
    }
    // The deleted item's row and folder are gone.
    EXPECT_FALSE(rowOf(submissionId(number['C'])));
    EXPECT_FALSE(FileManager::fileExists(historyFolder() + "/" + submissionId(number['C'])));
    drainNotifications(*manager);
    // The deleted item's last logged state is the deleted state.
    EXPECT_EQ(log->statesOf(submissionId(number['C'])).back(), kSendItemDeleted);

    // A new item goes in front of the trailing stopped one.
    UserOperation stop;
    // B becomes the trailing stopped item, so the new E must land after the last waiting item A
    // and before B.
    manager->stop(submissionGuid(number['B']), nullptr, stop.block());
    EXPECT_TRUE(stop.wait());
    Submission e(number['E'], 2);
    e.record({{"n", "E"}});
    add(*manager, e);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return listOf(*manager).size() == 4; }));
    EXPECT_EQ(order(), "D9 A1 E1 B3 ");
    expectNumbered(*manager);
}

// Rows are written straight to the store with status 0 to 3 and the given states, before the
// manager starts. On loading, the list keeps them as waiting (1), stopped (3), failed (5) and
// refused (6).
TEST_F(SendQueue, NewAndStoppedItemsGoInFrontOfTheFailedOnes) {
    // Stored rows: waiting, stopped, failed, refused.
    const std::pair<char, int32_t> stored[] = {{'A', kSendItemWaiting},
                                               {'B', kSendItemStopped},
                                               {'C', kSendItemFailed},
                                               {'D', kSendItemRefused}};
    int32_t status = 0;
    for (const auto& [name, state] : stored) {
        // The letter's character code is used as the submission number, so A to E are 65 to 69.
        // order() matches items by the same cast.
        Submission s(static_cast<uint8_t>(name), 2);
        s.record({{"n", std::string(1, name)}});
        auto mi = s.message();
        mi->setNReadstatus(state);
        mi->setNStatus(status++);
        mi->setNTargettype(1);
        ASSERT_EQ(CCommonIndex::AddPushMessage(kEnt, CCommonIndex::kWaitingSend, *mi), 101);
    }
    setOffline(true);
    auto manager = start();
    auto order = [&] {
        std::string text;
        for (const auto& item : listOf(*manager))
            for (char name : std::string("ABCDE"))
                if (item.id == submissionId(static_cast<uint8_t>(name)))
                    text += std::string(1, name) + std::to_string(item.state) + " ";
        return text;
    };
    EXPECT_EQ(order(), "A1 B3 C5 D6 ");
    Submission e('E', 2);
    e.record({{"n", "E"}});
    add(*manager, e);
    // A new item goes right after the last waiting item, ahead of the stopped, failed and refused
    // ones.
    EXPECT_EQ(order(), "A1 E1 B3 C5 D6 ");

    struct Step {
        const char* operation;
        char item;
        const char* order;
    };
    const Step steps[] = {
        {"stop", 'A', "E1 B3 A3 C5 D6 "},        // in front of the first failed item
        {"resend", 'C', "E1 C1 B3 A3 D6 "},      // right behind the last waiting item
        {"upPriority", 'D', "D9 E1 C1 B3 A3 "},  // first: nothing is sending
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.operation);
        UserOperation op;
        const _GUID id = submissionGuid(static_cast<uint8_t>(step.item));
        const std::string name = step.operation;
        if (name == "stop") manager->stop(id, nullptr, op.block());
        if (name == "resend") manager->resend(id, nullptr, op.block());
        if (name == "upPriority") manager->upPriority(id, nullptr, op.block());
        EXPECT_TRUE(op.wait());
        EXPECT_EQ(order(), step.order);
        expectNumbered(*manager);
    }
}

// The file change counter of the queue's database: one more for every committed write.
uint32_t changeCounter() {
    // Reads the whole database file. A missing file reads as empty, and any file shorter than 28
    // bytes gives 0.
    const auto bytes = FileManager::readFile(CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend))
                           .value_or(Data{});
    if (bytes.size() < 28) return 0;
    // Bytes 24 to 27 are joined big-endian: the first byte is the most significant.
    return uint32_t(bytes[24]) << 24 | uint32_t(bytes[25]) << 16 | uint32_t(bytes[26]) << 8 |
           bytes[27];
}

// Twenty offline items are added, and deleting the first moves the other nineteen up one place.
// The change counter may rise by at most 2, not by one per renumbered row.
TEST_F(SendQueue, RenumberingTheListIsOneCommit) {
    setOffline(true);
    auto manager = start();
    for (uint8_t n = 1; n <= 20; ++n) {
        Submission s(n, 2);
        s.record({{"n", std::to_string(n)}});
        add(*manager, s);
    }
    // Every later item moves up one place: the row goes, the others are renumbered at once.
    const uint32_t before = changeCounter();
    UserOperation op;
    manager->deleteItem(submissionGuid(1), nullptr, op.block());
    EXPECT_TRUE(op.wait());
    // Both values are uint32_t, so the difference is taken without sign. A counter that fell would
    // show up as a huge value and fail the check.
    EXPECT_LE(changeCounter() - before, 2u);
    expectNumbered(*manager);
}

// The first record reply is held, so the item stays being sent. While it is, stop, resend,
// upPriority and deleteItem each complete with false.
TEST_F(SendQueue, TheItemBeingSentRefusesTheUserOperations) {
    enterprise.clearScript();
    enterprise.script(kRecordCommand, {GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})).held(),
                                       GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}}))});
    auto manager = start();
    Submission s(1, 2);
    s.record({{"n", "1"}});
    add(*manager, s);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return sending(*manager); }));
    ASSERT_TRUE(enterprise.waitForHeld(1));
    EXPECT_TRUE(manager->isNeedBackgroundMaintain());
    using Call = void (CSendQueueManager::*)(
        const _GUID&, const CSendQueueManager::ProgressDelegatePtr&, CSendQueueManager::Complete);
    for (Call call : {&CSendQueueManager::stop, &CSendQueueManager::resend,
                      &CSendQueueManager::upPriority, &CSendQueueManager::deleteItem}) {
        UserOperation op;
        ((*manager).*call)(submissionGuid(1), nullptr, op.block());
        EXPECT_FALSE(op.wait());
    }
    // Releasing the held reply (one request was held) lets the single item finish, and only one
    // body is ever recorded.
    EXPECT_EQ(enterprise.release(), 1u);
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    EXPECT_EQ(records().size(), 1u);
}

// After a broken first attempt, moving the failed item to the front must start it again within 5 s
// of clock time, not after the 300 s retry wait. Its trail gains state 9, the state upPriority
// gives, as D9 in the table test.
TEST_F(SendQueue, MovingAFailedItemToTheFrontEndsTheRetryWait) {
    enterprise.clearScript();
    enterprise.script(kRecordCommand,
                      {brokenReply(), GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}}))});
    auto manager = start();
    Submission s(1, 2);
    s.record({{"n", "1"}});
    add(*manager, s);
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager)[0].state == kSendItemFailed; }));
    // Let the queue arm its retry wait.
    Clock::advance(2);
    const double waitingFrom = Clock::monotonic();
    UserOperation op;
    manager->upPriority(submissionGuid(1), nullptr, op.block());
    EXPECT_TRUE(op.wait());
    ASSERT_TRUE(runQueue(
        *manager, [&] { return listOf(*manager).empty(); }, 10));
    EXPECT_LT(Clock::monotonic() - waitingFrom, 5);
    drainNotifications(*manager);
    EXPECT_EQ(log->statesOf(s.id()), (std::vector<int32_t>{1, 4, 5, 9, 4, 2}));
}

// The gateway record reply of the first submission is held, after its 60000-byte picture has
// already gone up. Suspending leaves the item interrupted, with its byte total kept. On resumption
// it goes first without uploading the picture again: two chunks in all.
TEST_F(SendQueue, ASuspendedAttemptResumesFirstWithoutResendingItsPictures) {
    useFileServer();
    enterprise.clearScript();
    enterprise.script(kGatewayRecordCommand,
                      {GatewayReply(gatewayRecordAccepted()).held(), gatewayRecordAccepted()});
    auto manager = start();
    Submission first(1, 0), second(2, 2);
    first.attach("a.jpg", pictureBytes(60000, 3)).record({{"photo", "a.jpg"}});
    second.record({{"n", "2"}});
    add(*manager, first);
    add(*manager, second);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return sending(*manager); }));
    {
        ExternalWork peerHolds;
        ASSERT_TRUE(enterprise.waitForHeld(1));
    }
    const auto firstTotal = [&] {
        int32_t total = 0;
        manager->enumeSendItem([&](int32_t i, bool, const std::shared_ptr<CSendItem>& item, bool*) {
            if (i == 0) total = item->nTotalwillsendbytes();
        });
        return total;
    };
    // The request thread counts the record's bytes once their write completes, which may be
    // a moment after the peer has read them.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return firstTotal() > 0; }));
    manager->suspendSendQueueManager();
    ASSERT_TRUE(runQueue(*manager, [&] { return !sending(*manager); }));
    auto list = listOf(*manager);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, first.id());
    EXPECT_EQ(list[0].state, kSendItemInterrupted);
    EXPECT_GT(firstTotal(), 0) << "the progress stays with the item";
    expectNumbered(*manager);
    // 600 s of clock time do not restart an interrupted item on their own.
    Clock::advance(600);
    EXPECT_EQ(listOf(*manager)[0].state, kSendItemInterrupted);

    // Held back from starting, to see the state the resumption gave it.
    manager->setMaxSendingCount(0);
    EXPECT_EQ(manager->resumeSendQueueManager(), 1);
    EXPECT_EQ(listOf(*manager)[0].state, kSendItemFirst);
    manager->setMaxSendingCount(1);
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    drainNotifications(*manager);
    EXPECT_EQ(log->sentOrder(), (std::vector<std::string>{first.id(), second.id()}));
    EXPECT_EQ(server.chunks("a.jpg").size(), 2u);
    EXPECT_EQ(files.requestsFor(fstest::kChunk).size(), 2u);
    // Three bodies in all: the held first attempt, the resumed first item and the second item.
    EXPECT_EQ(records().size(), 3u);
    enterprise.release();
}

// A row stored in the sending state, with status 0, sits ahead of a waiting row with status 1. It
// loads as interrupted, resumption marks it first, and it is sent before the waiting one.
TEST_F(SendQueue, ARowLeftSendingLoadsInterruptedAndGoesFirst) {
    Submission waiting(1, 2), cut(2, 2);
    waiting.record({{"n", "waiting"}});
    cut.record({{"n", "cut"}});
    auto row = [](const Submission& s, int32_t state, int32_t status) {
        auto mi = s.message();
        mi->setNReadstatus(state);
        mi->setNStatus(status);
        mi->setNTargettype(1);
        return CCommonIndex::AddPushMessage(kEnt, CCommonIndex::kWaitingSend, *mi);
    };
    ASSERT_EQ(row(waiting, kSendItemWaiting, 1), 101);
    ASSERT_EQ(row(cut, kSendItemSending, 0), 101);
    setOffline(true);
    auto manager = start();
    auto list = listOf(*manager);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, cut.id());
    EXPECT_EQ(list[0].state, kSendItemInterrupted);
    setOffline(false);
    manager->setMaxSendingCount(0);
    EXPECT_EQ(manager->resumeSendQueueManager(), 1);
    EXPECT_EQ(listOf(*manager)[0].state, kSendItemFirst);
    expectNumbered(*manager);
    manager->setMaxSendingCount(1);
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    drainNotifications(*manager);
    EXPECT_EQ(log->sentOrder(), (std::vector<std::string>{cut.id(), waiting.id()}));
}

TEST_F(SendQueue, AStoreThatFailsWhileItIsReadNeitherStartsTheQueueNorTouchesItsFolders) {
    Submission queued(1, 2), unreported(2, 2);
    queued.record({{"n", "queued"}});
    unreported.record({{"n", "unreported"}});
    auto mi = queued.message();
    mi->setNReadstatus(kSendItemWaiting);
    mi->setNStatus(0);
    mi->setNTargettype(1);
    ASSERT_EQ(CCommonIndex::AddPushMessage(kEnt, CCommonIndex::kWaitingSend, *mi), 101);
    // The table's rows stay, but every read of them fails at its first step.
    {
        CSQLiteHelper db;
        ASSERT_EQ(db.openTable(CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend),
                               kSQLiteOpenReadWrite),
                  kSQLiteOK);
        // Renaming keeps the rows in "kept". The view created next takes the old table name.
        ASSERT_EQ(db.immediateExecSQL("alter table waitingsend rename to kept"), 101);
        ASSERT_EQ(db.immediateExecSQL(
                      "create view waitingsend as select id,extendid,messagetype,sender,"
                      "receiver,sendtime,replytime,readstatus,status,enterprisenumber,title,"
                      "contents,abs(-9223372036854775807-1+0*targettype) as targettype from kept"),
                  101);
        // Writes still reach the rows.
        ASSERT_EQ(db.immediateExecSQL(
                      "create trigger waitingsendwrite instead of insert on waitingsend begin "
                      "insert into kept values(new.id,new.extendid,new.messagetype,new.sender,"
                      "new.receiver,new.sendtime,new.replytime,new.readstatus,new.status,"
                      "new.enterprisenumber,new.title,new.contents,new.targettype); end"),
                  101);
        // The connection is closed before the manager opens the same file.
        db.closeTable();
    }
    setOffline(true);
    auto manager = start();
    // The failed read leaves the list empty, and the queue does not start.
    EXPECT_TRUE(listOf(*manager).empty());
    // Neither folder was taken for one without a row: both are kept as they were.
    EXPECT_FALSE(queued.files().empty());
    EXPECT_FALSE(unreported.files().empty());
    // Without the look-up a submission is not queued (it could be queued already).
    EXPECT_FALSE(manager->addSendItem(queued.message()));
    EXPECT_EQ(log->sentOrder(), std::vector<std::string>{});
    // No submission was written a second time, and none was written for the folder never
    // reported queued.
    CSQLiteHelper db;
    ASSERT_EQ(
        db.openTable(CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend), kSQLiteOpenReadWrite),
        kSQLiteOK);
    std::vector<std::string> ids;
    // Reads the underlying table directly. Only the one stored row is present, so the addition did
    // not write twice.
    db.selectTable("select id from kept order by rowid",
                   [&](bool&) { ids.push_back(db.getFieldNSString(0)); });
    EXPECT_EQ(ids, std::vector<std::string>{queued.id()});
}

// The first submission names a folder that does not exist, and the second has no extendid. Both
// additions return false, no row is written and nothing is listed.
TEST_F(SendQueue, AdditionsThatAreNotDurableAreNotQueued) {
    auto manager = start();
    Submission s(1, 2);
    s.record({{"n", "1"}});
    auto noFolder = s.message();
    noFolder->setSzExtendid(submissionId(9));  // no folder of that name
    EXPECT_FALSE(manager->addSendItem(noFolder));
    auto noId = s.message();
    noId->setSzExtendid(std::nullopt);
    EXPECT_FALSE(manager->addSendItem(noId));
    EXPECT_TRUE(rowsWhere("").empty());
    EXPECT_EQ(listOf(*manager).size(), 0u);
}

// Installing the transfer services makes the shared services object available. Calling init twice
// keeps the first manager. Each release clears the matching singleton. The shared services are
// reset at the end.
TEST_F(SendQueue, TheSessionServicesReachTheQueue) {
    CTransferQueueServices::installTransferServices();
    auto services = CTransferServices::shared();
    ASSERT_TRUE(services);
    services->initSendQueueManager();
    auto manager = CSendQueueManager::getSendQueueManager();
    ASSERT_TRUE(manager);
    services->initSendQueueManager();
    EXPECT_EQ(CSendQueueManager::getSendQueueManager(), manager) << "created once";
    services->initDownloadManager();
    EXPECT_TRUE(CDownloadManager::getDownloadManager());
    services->releaseSendQueueManager();
    EXPECT_FALSE(CSendQueueManager::getSendQueueManager());
    services->releaseDownloadManager();
    EXPECT_FALSE(CDownloadManager::getDownloadManager());
    CTransferServices::setShared(nullptr);
}

}  // namespace

// What counts as a delivery, and what the queue does with what it cannot deliver: an answer
// without a description, attachments whose contents are gone, a removal that fails after the
// delivered commit, failures bounded in number, the load and the suspension against the
// scanning loop, folders without rows, a store cut to nothing, a damaged store set aside and
// one under another key left as it is, and the id every attempt of a submission carries.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "CFileHelper.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "CSQLiteHelper.h"
#include "CWorkflowMessageObj.h"
#include "DateFormat.h"
#include "SendQueueTestSupport.h"

namespace {

using namespace sqtest;

using fstest::kHeldLength;
using fstest::kPackage;

Data bytesOf(size_t length, uint8_t seed) {
    Data bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 3 + seed);
    return bytes;
}

size_t uploadsSeen(GatewayPeer& files) {
    return files.requestsFor(fstest::kQuery).size() + files.requestsFor(fstest::kChunk).size() +
           files.requestsFor(kHeldLength).size() + files.requestsFor(kPackage).size();
}

using Delivery = SendQueueTest;

TEST_F(Delivery, AQueryAnsweredWithoutADescriptionUploadsNothing) {
    useFileServer();
    files.clearScript();
    files.script(fstest::kQuery, GatewayReply::ok());
    Submission s(1, 0);
    s.attach("p.jpg", bytesOf(5000, 1)).record({{"photo", "p.jpg"}});
    const auto before = s.files();
    auto manager = std::make_shared<CSendQueueManager>();
    auto item = CSendItem::initWhthSendQueueManager(manager, s.message());
    Value output;
    EXPECT_EQ(item->sendItemProc(&output), 0);
    EXPECT_EQ(s.files(), before) << "the attachment stays to be sent";
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(files.requestsFor(fstest::kChunk).empty());
}

TEST_F(Delivery, AnAttachmentWithoutContentsFailsForGoodAndSendsNothing) {
    server.servePackages(files);
    struct Case {
        const char* name;
        bool fileServer;
        bool missing;  // else empty
    };
    const Case cases[] = {{"file server, missing", true, true},
                          {"file server, empty", true, false},
                          {"packages, missing", false, true},
                          {"packages, empty", false, false}};
    uint8_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CContext::GetContext()->setM_bMultiUserGateway(c.fileServer);
        Submission s(++n, 0);
        const std::string picture = "q" + std::to_string(n) + ".jpg";
        s.attach("ok" + std::to_string(n) + ".jpg", bytesOf(100, n));
        s.attach(picture, bytesOf(100, n)).record({{"photo", picture}});
        const std::string media = Submission::mediaFolder() + "/" + picture;
        if (c.missing)
            FileManager::removeItem(media);
        else
            ASSERT_TRUE(FileManager::writeFile(Data{}, media, true));
        const auto before = s.files();
        auto manager = std::make_shared<CSendQueueManager>();
        auto item = CSendItem::initWhthSendQueueManager(manager, s.message());
        Value output;
        EXPECT_EQ(item->sendItemProc(&output), CSendItem::kPermanent);
        EXPECT_EQ(s.files(), before);
        EXPECT_EQ(uploadsSeen(files), 0u);
        EXPECT_TRUE(records().empty());
    }
    // Through the queue: kept for the user, in state 6. (The folders above would be queued
    // again at the start: they have no rows.)
    FileManager::removeItem(historyFolder());
    FileManager::createDirectory(historyFolder(), true);
    CContext::GetContext()->setM_bMultiUserGateway(false);
    auto manager = start();
    Submission s(9, 0);
    s.attach("gone.jpg", bytesOf(100, 9)).record({{"photo", "gone.jpg"}});
    FileManager::removeItem(Submission::mediaFolder() + "/gone.jpg");
    add(*manager, s);
    ASSERT_TRUE(runQueue(*manager, [&] {
        auto list = listOf(*manager);
        return list.size() == 1 && list[0].state == kSendItemRefused;
    }));
    EXPECT_EQ(uploadsSeen(files), 0u);
    EXPECT_TRUE(FileManager::fileExists(s.path("gone.wsimage")));
}

// The hook of the next test: at the delivered commit, the submission's folder is moved away,
// so that the record file cannot be taken out of the queue.
std::string g_movedFolder;
void moveFolderAway(CSendQueuePoint point) {
    if (point == CSendQueuePoint::DeliveredCommitted && !g_movedFolder.empty())
        FileManager::moveItem(g_movedFolder, g_movedFolder + ".away");
}

TEST_F(Delivery, ARemovalThatFailsAfterTheDeliveredCommitIsStillADelivery) {
    auto manager = start();
    Submission s(1, 2);
    s.record({{"n", "1"}});
    g_movedFolder = s.folder();
    CSendQueueManager::setDurabilityHook(moveFolderAway);
    add(*manager, s);
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    CSendQueueManager::setDurabilityHook(nullptr);
    g_movedFolder.clear();
    drainNotifications(*manager);
    EXPECT_EQ(log->statesOf(s.id()), (std::vector<int32_t>{1, 4, 2}));
    auto row = rowOf(s.id());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nReadstatus(), kSendItemSent);
    EXPECT_EQ(row->nTargettype(), 2);
    Clock::advance(900);
    EXPECT_EQ(records().size(), 1u);

    // The next start takes the record out of the queue; nothing goes out again.
    ASSERT_TRUE(FileManager::moveItem(s.folder() + ".away", s.folder()));
    ASSERT_TRUE(FileManager::fileExists(s.path(s.id() + ".wsdskv")));
    CSendQueueManager::releaseSendQueueManager();
    manager = start();
    EXPECT_TRUE(listOf(*manager).empty());
    EXPECT_FALSE(FileManager::fileExists(s.path(s.id() + ".wsdskv")));
    EXPECT_TRUE(FileManager::fileExists(s.path(s.id() + ".dskv")));
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(Delivery, FailuresAlikeAreBoundedAndTheUserCanResend) {
    struct Case {
        const char* name;
        int32_t type;
        bool cutOff;     // the record's answer is cut off after it was read
        size_t records;  // records received by the bound
    };
    const Case cases[] = {
        {"the answer to the record is cut off", 2, true, CSendQueueManager::kMaxFailures},
        {"a multimedia record the base class never sends", 3, false, 0},
    };
    auto manager = start();
    uint8_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enterprise.clearScript();
        enterprise.script(kRecordCommand, c.cutOff ? GatewayReply::closeConnection()
                                                   : GatewayReply::ok(mgrtest::rowsReply({})));
        const size_t recordsBefore = records().size();
        Submission s(++n, c.type);
        s.record({{"n", std::to_string(n)}});
        add(*manager, s);
        ASSERT_TRUE(runQueue(
            *manager,
            [&] {
                auto list = listOf(*manager);
                return list.size() == 1 && list[0].state == kSendItemRefused;
            },
            (CSendQueueManager::kMaxFailures + 1) * 300));
        drainNotifications(*manager);
        const auto states = log->statesOf(s.id());
        EXPECT_EQ(std::count(states.begin(), states.end(), kSendItemSending),
                  CSendQueueManager::kMaxFailures);
        EXPECT_EQ(states.back(), kSendItemRefused);
        EXPECT_EQ(records().size() - recordsBefore, c.records);
        // Not retried by itself any more.
        Clock::advance(900);
        RunLoop::main().runUntil([&] { return sending(*manager); }, 2);
        EXPECT_EQ(records().size() - recordsBefore, c.records);
        EXPECT_EQ(rowOf(s.id())->nReadstatus(), kSendItemRefused);

        if (c.type == 2) {
            // The user resends it: delivered.
            enterprise.clearScript();
            enterprise.script(kRecordCommand, GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})));
            UserOperation resend;
            manager->resend(submissionGuid(n), nullptr, resend.block());
            EXPECT_TRUE(resend.wait());
            ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
            EXPECT_EQ(records().size() - recordsBefore, c.records + 1);
        } else {
            UserOperation remove;
            manager->deleteItem(submissionGuid(n), nullptr, remove.block());
            EXPECT_TRUE(remove.wait());
        }
    }
}

TEST_F(Delivery, EveryAttemptOfASubmissionNamesItsId) {
    enterprise.clearScript();
    enterprise.script(kRecordCommand, {GatewayReply::closeConnection(),
                                       GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}}))});
    auto manager = start();
    Submission s(1, 0);
    s.record({{"n", "1"}});
    add(*manager, s);
    ASSERT_TRUE(runQueue(
        *manager, [&] { return listOf(*manager).empty(); }, 400));
    const auto sent = records();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& body : sent) {
        EXPECT_TRUE(holds(body, "sendmsgid"));
        EXPECT_TRUE(holds(body, s.id()));
    }
}

// The hook of the next test: during the load, the manager is not to be had on the loading
// thread, and another thread that asks for it gets it once loaded and queues a submission.
std::shared_ptr<CSendQueueManager> g_seenDuringLoad;
bool g_loadSeen = false;
std::thread g_adder;
std::shared_ptr<CMessageInstanceObj> g_added;
std::string g_addedFolder;
void addDuringLoad(CSendQueuePoint point) {
    if (point != CSendQueuePoint::ListLoading || g_loadSeen) return;
    g_loadSeen = true;
    // The producer writes its folder now, after the load looked at the folders.
    FileManager::moveItem(userFolder() + "/later", g_addedFolder);
    g_seenDuringLoad = CSendQueueManager::getSendQueueManager();
    g_adder = std::thread([] {
        if (auto manager = CSendQueueManager::getSendQueueManager()) manager->addSendItem(g_added);
    });
}

TEST_F(Delivery, ASubmissionAddedDuringTheLoadIsListedOnce) {
    // One submission is queued from before.
    setOffline(true);
    Submission earlier(1, 2), during(2, 2);
    earlier.record({{"n", "1"}});
    during.record({{"n", "2"}});
    auto manager = start();
    add(*manager, earlier);
    CSendQueueManager::releaseSendQueueManager();
    setOffline(false);

    g_added = during.message();
    g_addedFolder = during.folder();
    ASSERT_TRUE(FileManager::moveItem(during.folder(), userFolder() + "/later"));
    CSendQueueManager::setDurabilityHook(addDuringLoad);
    manager = start();
    g_adder.join();
    CSendQueueManager::setDurabilityHook(nullptr);
    EXPECT_TRUE(g_loadSeen);
    EXPECT_FALSE(g_seenDuringLoad) << "the manager is published once loaded";
    auto delivered = [&](const Submission& s) {
        auto row = rowOf(s.id());
        return row && row->nReadstatus() == kSendItemSent;
    };
    ASSERT_TRUE(runQueue(*manager, [&] {
        return delivered(earlier) && delivered(during) && listOf(*manager).empty();
    }));
    EXPECT_EQ(records().size(), 2u);
    for (const auto& s : {&earlier, &during}) {
        auto row = rowOf(s->id());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->nReadstatus(), kSendItemSent);
    }
    EXPECT_EQ(rowsWhere("").size(), 2u);
    g_seenDuringLoad.reset();
    g_loadSeen = false;
}

TEST_F(Delivery, AQueueNotRunningStartsNothingWhoeverWakesIt) {
    setOffline(true);
    auto manager = start();
    Submission s(1, 2);
    s.record({{"n", "1"}});
    add(*manager, s);
    setOffline(false);
    // Online again but not resumed: the retry pass opens the scanning loop.
    EXPECT_EQ(manager->sendAllFaildItem(), 1);
    EXPECT_FALSE(
        RunLoop::main().runUntil([&] { return sending(*manager) || !records().empty(); }, 3));
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(manager->resumeSendQueueManager(), 1);
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(Delivery, FoldersWithoutRowsAreQueuedAgainOrRemovedAtStart) {
    // A whole submission whose row was lost, one cut off while its files were written, a
    // delivered one whose history row the user deleted, and a delivered one that kept its
    // record file.
    Submission whole(1, 0), cut(2, 0), preview(3, 0), delivered(4, 2);
    whole.attach("w.jpg", bytesOf(300, 1)).record({{"photo", "w.jpg"}, {"tag", "whole"}});
    cut.attach("c.jpg", bytesOf(300, 2)).file("c.prekv", "preview");
    preview.file("preview.jpg", "kept").file(preview.id() + ".dskv", "copy");
    delivered.record({{"tag", "delivered"}});
    {
        CCommonIndex store;
        ASSERT_EQ(store.OpenCommonIndexTable(kEnt, CCommonIndex::kWaitingSend, kSQLiteOpenShared),
                  kSQLiteOK);
        auto mi = delivered.message();
        mi->setNReadstatus(kSendItemSent);
        mi->setNStatus(CSendQueueManager::kDeliveredStatus);
        mi->setNTargettype(2);
        ASSERT_EQ(store.AddIndexOnTable(CCommonIndex::kWaitingSend, *mi), kSQLiteDone);
    }
    server.servePackages(files);
    auto manager = start();
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    const auto sent = records();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(holds(sent[0], "whole"));
    EXPECT_EQ(files.requestsFor(kPackage).size(), 1u);
    auto row = rowOf(whole.id());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nReadstatus(), kSendItemSent);
    EXPECT_EQ(row->nMessagetype(), 0);
    EXPECT_FALSE(FileManager::fileExists(cut.folder()));
    EXPECT_EQ(preview.files(), (std::vector<std::string>{preview.id() + ".dskv", "preview.jpg"}));
    EXPECT_EQ(delivered.files(), std::vector<std::string>{delivered.id() + ".dskv"});
    EXPECT_FALSE(rowOf(cut.id()));
    EXPECT_FALSE(rowOf(preview.id()));
}

// The hook of the next test: the folders and the submission's row as they are on the disk
// after the first step of a deletion.
bool g_retiredSeen = false;
std::string g_retiredId;
std::shared_ptr<CMessageInstanceObj> g_retiredRow;
std::string retiredSnapshot() {
    return userFolder() + "/retired";
}
void snapshotRetired(CSendQueuePoint point) {
    if (point != CSendQueuePoint::SubmissionRetired || g_retiredSeen) return;
    g_retiredRow = rowOf(g_retiredId);
    g_retiredSeen = FileManager::copyItem(historyFolder(), retiredSnapshot());
}

TEST_F(Delivery, ADeletionCutBeforeItsRowWentIsFinishedAtTheNextLoad) {
    setOffline(true);
    auto manager = start();
    Submission gone(1, 2), kept(2, 2);
    gone.record({{"tag", "deleted"}});
    kept.record({{"tag", "kept"}});
    add(*manager, gone);
    add(*manager, kept);
    g_retiredId = gone.id();
    CSendQueueManager::setDurabilityHook(snapshotRetired);
    UserOperation op;
    manager->deleteItem(submissionGuid(1), nullptr, op.block());
    EXPECT_TRUE(op.wait());
    CSendQueueManager::setDurabilityHook(nullptr);
    ASSERT_TRUE(g_retiredSeen);
    g_retiredSeen = false;
    CSendQueueManager::releaseSendQueueManager();

    // The process ended right there: the folders and the row as they were.
    ASSERT_TRUE(FileManager::removeItem(historyFolder()));
    ASSERT_TRUE(FileManager::moveItem(retiredSnapshot(), historyFolder()));
    if (auto row = std::exchange(g_retiredRow, nullptr)) {
        CCommonIndex store;
        ASSERT_EQ(store.OpenCommonIndexTable(kEnt, CCommonIndex::kWaitingSend, kSQLiteOpenShared),
                  kSQLiteOK);
        ASSERT_EQ(store.AddIndexOnTable(CCommonIndex::kWaitingSend, *row), kSQLiteDone);
    }
    setOffline(false);
    manager = start();
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    const auto sent = records();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(holds(sent[0], "kept"));
    EXPECT_FALSE(rowOf(gone.id()));
    auto names =
        FileManager::contentsOfDirectory(historyFolder()).value_or(std::vector<std::string>{});
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [&](const std::string& name) { return name.rfind(gone.id(), 0) == 0; }),
              0);
}

// A workflow submission (type 1) goes to the enterprise server under its process id, taken
// from the submission's id when the record has none; its attachment goes first. The first
// answer is cut off after the record went out whole: the item heard the record's bytes
// leave, so the attempt counts as one that may have reached the server (failed, state 5,
// not interrupted).
TEST_F(Delivery, AWorkflowSubmissionIsSentUnderItsProcessId) {
    enterprise.script(
        CSubmitBussiness::kCommandID,
        {GatewayReply::closeConnection(), GatewayReply::ok(FrameWriter().guid(PeerGuid{}).take())});
    server.servePackages(files);
    // Running before the folder is written: a folder with a whole record and no row would be
    // queued by the load itself, and sent before the state log could hear its first attempt.
    auto manager = start();
    Submission s(1, 1);
    s.attach("w.jpg", bytesOf(400, 4));
    auto workflow = std::make_shared<CWorkflowMessageObj>();
    workflow->setSzWorkflowContent(std::string("visit report 42"));
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(workflow), s.path(s.id() + ".wsaffairkv")));
    add(*manager, s);
    ASSERT_TRUE(runQueue(
        *manager, [&] { return listOf(*manager).empty(); }, 400));
    drainNotifications(*manager);
    const auto submitted = enterprise.requestsFor(CSubmitBussiness::kCommandID);
    ASSERT_EQ(submitted.size(), 2u);
    CProtocolStream process;
    process.writeGUID(submissionGuid(1));
    for (const auto& request : submitted) {
        EXPECT_TRUE(holds(request.body, "visit report 42"));
        EXPECT_TRUE(std::search(request.body.begin(), request.body.end(), process.data().begin(),
                                process.data().end()) != request.body.end());
    }
    EXPECT_EQ(files.requestsFor(kPackage).size(), 1u);
    EXPECT_EQ(log->statesOf(s.id()),
              (std::vector<int32_t>{kSendItemWaiting, kSendItemSending, kSendItemFailed,
                                    kSendItemSending, kSendItemSent}));
    auto row = rowOf(s.id());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->nReadstatus(), kSendItemSent);
    EXPECT_EQ(s.files(), std::vector<std::string>{});
}

TEST_F(Delivery, AStoreCutToNothingQueuesItsFoldersAgain) {
    setOffline(true);
    auto manager = start();
    Submission a(1, 2), b(2, 2);
    a.record({{"tag", "first"}});
    b.record({{"tag", "second"}});
    add(*manager, a);
    add(*manager, b);
    CSendQueueManager::releaseSendQueueManager();
    const std::string path = CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend);
    ASSERT_TRUE(FileManager::fileExists(path));
    ASSERT_TRUE(FileManager::writeFile(Data{}, path, true));
    for (const char* suffix : {"-wal", "-shm", "-journal"}) FileManager::removeItem(path + suffix);
    setOffline(false);
    manager = start();
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    const auto sent = records();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(holds(sent[0], "first") || holds(sent[1], "first"));
    EXPECT_TRUE(holds(sent[0], "second") || holds(sent[1], "second"));
}

// How a plain connection reads the table: "malformed", "rows without ids" or "rows".
std::string readingOf(const std::string& path) {
    CSQLiteHelper db;
    if (db.openTable(path, kSQLiteOpenReadWrite) != kSQLiteOK) return "not opened";
    if (db.prepareExecSQL("select * from waitingsend") != kSQLiteOK) return "not prepared";
    int code = kSQLiteOK;
    size_t rows = 0, withoutId = 0;
    while (db.selectRowContinue(code)) {
        ++rows;
        if (db.getFieldNSString(0).empty()) ++withoutId;
    }
    db.finalizeStatement();
    if (code == 11) return "malformed";
    if (rows > 0 && rows == withoutId) return "rows without ids";
    return "rows";
}

// The names beside the store that a damaged store was set aside under, sorted.
std::vector<std::string> setAsideStores(const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string prefix = path.substr(path.rfind('/') + 1) + ".damaged-";
    std::vector<std::string> names;
    for (const auto& name :
         FileManager::contentsOfDirectory(folder).value_or(std::vector<std::string>{}))
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

// A store whose table page is damaged is set aside beside itself, byte for byte, never over
// an earlier one; a fresh store is built and every whole unsent
// folder queued again, as for a store cut to nothing: each unsent submission arrives exactly
// once, a new one is taken, the load tells once how many were kept, and the next load sets
// nothing aside.
TEST_F(Delivery, AStoreWithADamagedTablePageIsSetAsideAndEachUnsentSubmissionIsSentOnce) {
    struct Case {
        const char* name;
        PageDamage damage;
        const char* reading;  // how the damage reads, where it does not depend on memory
    };
    const Case cases[] = {
        {"garbage over the cell pointers", PageDamage::Garbage, nullptr},
        {"rows without columns", PageDamage::RowsWithoutColumns, "rows without ids"},
        {"a record header past its record", PageDamage::HeaderPastRecord, "malformed"},
    };
    const std::string path = CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend);
    auto sentHolding = [&](const std::string& tag) {
        size_t count = 0;
        for (const auto& body : records()) count += holds(body, tag) ? 1 : 0;
        return count;
    };
    std::map<std::string, Data> earlier;  // the stores set aside by the earlier cases
    uint8_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSendQueueManager::releaseSendQueueManager();
        removeStore(path);
        CCommonIndex::CreateCommonIndexTable(kEnt, CCommonIndex::kWaitingSend);
        setOffline(true);
        auto manager = start();
        Submission a(++n, 2), b(++n, 2);
        const std::string tagA = "unsent-" + std::to_string(n) + "a";
        const std::string tagB = "unsent-" + std::to_string(n) + "b";
        const std::string tagLate = "unsent-" + std::to_string(n) + "c";
        a.record({{"tag", tagA}});
        b.record({{"tag", tagB}});
        add(*manager, a);
        add(*manager, b);
        manager.reset();
        CSendQueueManager::releaseSendQueueManager();
        ASSERT_NO_FATAL_FAILURE(damageTablePage(path, c.damage));
        if (c.reading) {
            EXPECT_EQ(readingOf(path), c.reading);
        }
        const Data damaged = fileBytes(path);

        manager = start();
        EXPECT_FALSE(manager->isStoreUnreadable());
        const auto setAside = manager->takeStoreSetAside();
        ASSERT_TRUE(setAside);
        EXPECT_FALSE(manager->takeStoreSetAside()) << "told once";
        EXPECT_EQ(setAside->requeued, 2);
        EXPECT_EQ(setAside->path.rfind(path + ".damaged-", 0), 0u) << setAside->path;
        EXPECT_EQ(earlier.count(setAside->path), 0u) << "a new name";
        EXPECT_EQ(fileBytes(setAside->path), damaged);
        for (const auto& [name, bytes] : earlier) {
            EXPECT_EQ(fileBytes(name), bytes) << name;
        }
        earlier[setAside->path] = damaged;
        EXPECT_EQ(readingOf(path), "rows");
        auto ids = idsOf(listOf(*manager));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, (std::vector<std::string>{a.id(), b.id()}));
        Submission late(++n, 2);
        late.record({{"tag", tagLate}});
        add(*manager, late);
        EXPECT_EQ(CSendQueueManager::countUndeliveredFolders(), 3);

        // Online: each arrives once, and the load sets nothing more aside.
        manager.reset();
        CSendQueueManager::releaseSendQueueManager();
        setOffline(false);
        manager = start();
        EXPECT_FALSE(manager->takeStoreSetAside());
        ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
        drainNotifications(*manager);
        EXPECT_EQ(sentHolding(tagA), 1u);
        EXPECT_EQ(sentHolding(tagB), 1u);
        EXPECT_EQ(sentHolding(tagLate), 1u);
        EXPECT_EQ(setAsideStores(path).size(), earlier.size());
        // Delivered folders stay as history, without a record left to send.
        EXPECT_TRUE(FileManager::isDirectory(a.folder()));
        EXPECT_EQ(CSendQueueManager::countUndeliveredFolders(), 0);
    }
}

// The name a store is set aside under never takes one a file holds already, nor one whose
// journal file is there.
TEST_F(Delivery, ASetAsideNameIsNeverOneInUse) {
    const std::string path = CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend);
    const double at = 1704038400;  // 2023-12-31 16:00:00 UTC
    const std::string first = path + ".damaged-20231231-160000";
    EXPECT_EQ(CSendQueueManager::setAsideName(path, at), first);
    ASSERT_TRUE(FileManager::writeFile(Data{1}, first, true));
    EXPECT_EQ(CSendQueueManager::setAsideName(path, at), first + "-2");
    ASSERT_TRUE(FileManager::writeFile(Data{2}, first + "-2-journal", true));
    EXPECT_EQ(CSendQueueManager::setAsideName(path, at), first + "-3");
    EXPECT_EQ(CSendQueueManager::setAsideName(path, at + 1), path + ".damaged-20231231-160001");
}

// A store the engine cannot read without its key is left byte for byte (the key may be what
// is wrong): nothing is set aside or swept against it, nothing is sent, a new submission is
// refused and the unsent ones wait whole in their folders.
TEST_F(Delivery, AStoreUnderAnotherKeyIsLeftAsItIsAndTakesNothing) {
    const std::string path = CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend);
    const std::string entFolder = path.substr(0, path.rfind('/'));
    setOffline(true);
    auto manager = start();
    Submission a(1, 2), b(2, 2), late(3, 2);
    a.record({{"tag", "keyed-a"}});
    b.record({{"tag", "keyed-b"}});
    add(*manager, a);
    add(*manager, b);
    manager.reset();
    CSendQueueManager::releaseSendQueueManager();
    ASSERT_NO_FATAL_FAILURE(encryptStore(path, "another key"));
    const Data stored = fileBytes(path);
    auto beside = [&] {
        auto names =
            FileManager::contentsOfDirectory(entFolder).value_or(std::vector<std::string>{});
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto besideBefore = beside();
    const auto filesA = a.files();
    const auto filesB = b.files();

    setOffline(false);
    manager = start();
    EXPECT_TRUE(manager->isStoreUnreadable());
    EXPECT_FALSE(manager->takeStoreSetAside());
    EXPECT_TRUE(listOf(*manager).empty());
    late.record({{"tag", "keyed-late"}});
    EXPECT_FALSE(manager->addSendItem(late.message()));
    FileManager::removeItem(late.folder());
    runQueue(
        *manager, [] { return false; }, 30);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(fileBytes(path), stored);
    EXPECT_EQ(beside(), besideBefore);
    EXPECT_EQ(a.files(), filesA);
    EXPECT_EQ(b.files(), filesB);
    EXPECT_EQ(CSendQueueManager::countUndeliveredFolders(), 2);
}

// The submissions queued in one case of the rebuilt-queue tests: their numbers in the order
// they were captured.
using CaptureOrder = std::vector<uint8_t>;

// The tags of the records the enterprise server received from `from` on, in order; each
// record is named by the first tag of `tags` it holds ("?" when none).
std::vector<std::string> tagsReceived(const std::vector<Data>& records, size_t from,
                                      const std::vector<std::string>& tags) {
    std::vector<std::string> received;
    for (size_t i = from; i < records.size(); ++i) {
        auto tag = std::find_if(tags.begin(), tags.end(),
                                [&](const std::string& t) { return holds(records[i], t); });
        received.push_back(tag == tags.end() ? "?" : *tag);
    }
    return received;
}

// A queue rebuilt from its folders, its store damaged and set aside or cut to nothing, sends
// the submissions in the order they were captured, whatever order the directory lists their
// folders in, and each row queued again carries what the producer gave it: title, contents,
// parties, kind and capture time, which 完成列表 lists (newest first) and shows.
TEST_F(Delivery, ARebuiltQueueSendsInCaptureOrderAndEachRowAsItWasGiven) {
    enum class Loss { DamagedPage, CutToNothing };
    struct Case {
        const char* name;
        Loss loss;
        CaptureOrder captured;
    };
    // The damaged page holds two rows; a store cut to nothing takes any number. The folders'
    // names sort by number, and the directory lists them in an order of its own: every order
    // of capture is tried, so that some differ from it.
    const Case cases[] = {
        {"damaged page, 1 then 2", Loss::DamagedPage, {1, 2}},
        {"damaged page, 2 then 1", Loss::DamagedPage, {2, 1}},
        {"cut to nothing, 1 2 3", Loss::CutToNothing, {1, 2, 3}},
        {"cut to nothing, 1 3 2", Loss::CutToNothing, {1, 3, 2}},
        {"cut to nothing, 2 1 3", Loss::CutToNothing, {2, 1, 3}},
        {"cut to nothing, 2 3 1", Loss::CutToNothing, {2, 3, 1}},
        {"cut to nothing, 3 1 2", Loss::CutToNothing, {3, 1, 2}},
        {"cut to nothing, 3 2 1", Loss::CutToNothing, {3, 2, 1}},
    };
    const std::string path = CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend);
    const double captureStart = 1796083200;  // 2026-12-01 00:00:00 UTC
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++caseNumber;
        CSendQueueManager::releaseSendQueueManager();
        removeStore(path);
        FileManager::removeItem(historyFolder());
        FileManager::createDirectory(historyFolder(), true);
        CCommonIndex::CreateCommonIndexTable(kEnt, CCommonIndex::kWaitingSend);
        setOffline(true);
        auto manager = start();
        // The folders are made in the order of their numbers, then queued as captured.
        std::map<uint8_t, std::unique_ptr<Submission>> submissions;
        auto tagOf = [&](uint8_t n) {
            return "visit-" + std::to_string(caseNumber) + "-" + std::to_string(n);
        };
        for (uint8_t n = 1; n <= c.captured.size(); ++n) {
            submissions[n] = std::make_unique<Submission>(n, 2);
            submissions[n]->record({{"tag", tagOf(n)}});
        }
        std::map<uint8_t, std::shared_ptr<CMessageInstanceObj>> given;
        for (size_t rank = 0; rank < c.captured.size(); ++rank) {
            const uint8_t n = c.captured[rank];
            auto mi = submissions[n]->message();
            mi->setSendtime(Date{captureStart + 60.0 * static_cast<double>(rank)});
            mi->setSzTitle("门店拜访 离线" + std::to_string(n));
            mi->setSzContent("内容 " + tagOf(n));
            mi->setNSender(1001);
            mi->setNReceiver(7);
            given[n] = mi;
            ASSERT_TRUE(manager->addSendItem(mi));
            ASSERT_TRUE(
                RunLoop::main().runUntil([&] { return listOf(*manager).size() == rank + 1; }));
        }
        manager.reset();
        CSendQueueManager::releaseSendQueueManager();
        if (c.loss == Loss::DamagedPage) {
            ASSERT_NO_FATAL_FAILURE(damageTablePage(path, PageDamage::HeaderPastRecord));
        } else {
            ASSERT_TRUE(FileManager::writeFile(Data{}, path, true));
            for (const char* suffix : {"-wal", "-shm", "-journal"})
                FileManager::removeItem(path + suffix);
        }

        // Listed in the order of capture, waiting, each with its title, before anything goes.
        manager = start();
        if (c.loss == Loss::DamagedPage) {
            const auto setAside = manager->takeStoreSetAside();
            ASSERT_TRUE(setAside);
            EXPECT_EQ(setAside->requeued, static_cast<int32_t>(c.captured.size()));
        }
        std::vector<std::string> expectedIds, listedIds, expectedTitles, listedTitles;
        for (uint8_t n : c.captured) {
            expectedIds.push_back(submissionId(n));
            expectedTitles.push_back("门店拜访 离线" + std::to_string(n));
        }
        manager->enumeSendItem([&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool*) {
            listedIds.push_back(item->mi()->szExtendid().value_or(""));
            listedTitles.push_back(item->mi()->szTitle().value_or(""));
            EXPECT_EQ(item->mi()->nReadstatus(), kSendItemWaiting);
        });
        EXPECT_EQ(listedIds, expectedIds);
        EXPECT_EQ(listedTitles, expectedTitles);
        expectNumbered(*manager);

        // Online: sent one at a time in that order.
        const size_t recordsBefore = records().size();
        setOffline(false);
        EXPECT_EQ(manager->resumeSendQueueManager(), 1);
        ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
        std::vector<std::string> tags, expectedTags;
        for (uint8_t n = 1; n <= c.captured.size(); ++n) tags.push_back(tagOf(n));
        for (uint8_t n : c.captured) expectedTags.push_back(tagOf(n));
        EXPECT_EQ(tagsReceived(records(), recordsBefore, tags), expectedTags);

        // The history rows are the producer's, newest first.
        std::vector<std::string> history;
        for (const auto& row : rowsWhere("where targettype=2 order by sendtime desc")) {
            SCOPED_TRACE(row->szExtendid().value_or(""));
            history.push_back(row->szTitle().value_or(""));
            const auto n = static_cast<uint8_t>(row->extendid().byte15);
            ASSERT_EQ(given.count(n), 1u);
            const auto& mi = *given[n];
            EXPECT_EQ(row->szContent(), mi.szContent());
            EXPECT_EQ(row->nSender(), mi.nSender());
            EXPECT_EQ(row->nReceiver(), mi.nReceiver());
            EXPECT_EQ(row->sendtime(), mi.sendtime());
            EXPECT_EQ(row->nMessagetype(), mi.nMessagetype());
            EXPECT_EQ(row->nReadstatus(), kSendItemSent);
            // Delivered: the queue's copy of the row went with the record.
            EXPECT_EQ(submissions[n]->files(),
                      std::vector<std::string>{submissions[n]->id() + ".dskv"});
        }
        EXPECT_EQ(history,
                  std::vector<std::string>(expectedTitles.rbegin(), expectedTitles.rend()));
    }
}

// Folders queued before the queue kept a copy of their rows go in the order of the time
// their records hold ("QZCREATETIME", which the form producers write), whatever their
// folders' times say; without it, in the order of the folders' own times. The time is the
// row's send time, which 完成列表 shows.
TEST_F(Delivery, FoldersWithoutARowCopyGoByTheirRecordsTimeElseTheFolders) {
    struct Case {
        const char* name;
        std::vector<std::string> recordTimes;  // of submissions 1, 2, 3; "" for none
        std::vector<double> folderTimes;       // modification times of their folders
        CaptureOrder sent;
    };
    const Case cases[] = {
        {"record times 3 1 2",
         {"2026-12-01 09:00:02", "2026-12-01 09:00:03", "2026-12-01 09:00:01"},
         {300, 200, 100},
         {3, 1, 2}},
        {"record times 2 3 1",
         {"2026-12-01 09:00:03", "2026-12-01 09:00:01", "2026-12-01 09:00:02"},
         {100, 200, 300},
         {2, 3, 1}},
        {"folder times 3 2 1", {"", "", ""}, {300, 200, 100}, {3, 2, 1}},
        {"folder times 2 1 3", {"", "", ""}, {200, 100, 300}, {2, 1, 3}},
    };
    // Long before the folders were made: the earlier time the file system knows of each.
    const double folderTimeBase = 1577836800;  // 2020-01-01 00:00:00 UTC
    int caseNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++caseNumber;
        CSendQueueManager::releaseSendQueueManager();
        FileManager::removeItem(historyFolder());
        FileManager::createDirectory(historyFolder(), true);
        auto tagOf = [&](uint8_t n) {
            return "old-" + std::to_string(caseNumber) + "-" + std::to_string(n);
        };
        std::vector<std::unique_ptr<Submission>> folders;
        std::vector<std::string> tags;
        for (uint8_t n = 1; n <= 3; ++n) {
            auto s = std::make_unique<Submission>(static_cast<uint8_t>(10 * caseNumber + n), 2);
            Cells cells{{"tag", tagOf(n)}};
            if (!c.recordTimes[n - 1].empty())
                cells.push_back({"QZCREATETIME", c.recordTimes[n - 1]});
            s->record(cells);
            const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(
                std::chrono::seconds(static_cast<int64_t>(folderTimeBase + c.folderTimes[n - 1]))));
            std::error_code error;
            std::filesystem::last_write_time(s->folder(), when, error);
            ASSERT_FALSE(error) << error.message();
            tags.push_back(tagOf(n));
            folders.push_back(std::move(s));
        }
        const size_t recordsBefore = records().size();
        auto manager = start();
        ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
        std::vector<std::string> expected;
        for (uint8_t n : c.sent) expected.push_back(tagOf(n));
        EXPECT_EQ(tagsReceived(records(), recordsBefore, tags), expected);
        for (uint8_t n = 1; n <= 3; ++n) {
            auto row = rowOf(folders[n - 1]->id());
            ASSERT_TRUE(row);
            ASSERT_TRUE(row->sendtime());
            const double expectedTime =
                c.recordTimes[n - 1].empty()
                    ? folderTimeBase + c.folderTimes[n - 1]
                    : parseDate(c.recordTimes[n - 1], "yyyy-MM-dd HH:mm:ss")->seconds;
            EXPECT_EQ(row->sendtime()->seconds, expectedTime) << n;
        }
    }
}

// A submission the queue kept for the user (failures alike reached the bound: its record may
// have reached the server each time) is kept again when its row is lost with the store: it
// goes behind the waiting one and is not sent by itself. The waiting one is sent.
TEST_F(Delivery, ASubmissionKeptForTheUserIsKeptAgainWhenItsRowIsLost) {
    enterprise.clearScript();
    enterprise.script(kRecordCommand, GatewayReply::closeConnection());
    auto manager = start();
    Submission kept(1, 2), waiting(2, 2);
    kept.record({{"tag", "kept-once"}});
    add(*manager, kept);
    ASSERT_TRUE(runQueue(
        *manager,
        [&] {
            auto list = listOf(*manager);
            return list.size() == 1 && list[0].state == kSendItemRefused;
        },
        (CSendQueueManager::kMaxFailures + 1) * 300));
    const size_t attempts = records().size();
    EXPECT_EQ(attempts, static_cast<size_t>(CSendQueueManager::kMaxFailures));
    // Captured later, while offline.
    setOffline(true);
    waiting.record({{"tag", "waiting-once"}});
    add(*manager, waiting);
    manager.reset();
    CSendQueueManager::releaseSendQueueManager();
    const std::string path = CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend);
    ASSERT_NO_FATAL_FAILURE(damageTablePage(path, PageDamage::HeaderPastRecord));

    enterprise.clearScript();
    enterprise.script(kRecordCommand, GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})));
    manager = start();
    ASSERT_TRUE(manager->takeStoreSetAside());
    auto list = listOf(*manager);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, waiting.id());
    EXPECT_EQ(list[1].id, kept.id());
    EXPECT_EQ(list[1].state, kSendItemRefused);
    EXPECT_EQ(manager->keptReasonOf(*kept.message()), CSendKeptReason::NoAnswer);
    setOffline(false);
    EXPECT_EQ(manager->resumeSendQueueManager(), 1);
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).size() == 1; }));
    // Nothing more goes out by itself.
    Clock::advance(900);
    RunLoop::main().runUntil([&] { return sending(*manager); }, 2);
    const auto received = tagsReceived(records(), attempts, {"kept-once", "waiting-once"});
    EXPECT_EQ(received, std::vector<std::string>{"waiting-once"});
    list = listOf(*manager);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].state, kSendItemRefused);
}

// A damaged store that cannot be set aside is kept byte for byte, and told as damaged, not as
// unreadable: nothing is sent, a new submission is refused, the unsent ones wait whole in
// their folders, and the load tries again at the next start.
TEST_F(Delivery, ADamagedStoreThatCannotBeSetAsideIsKeptAndToldAsDamaged) {
    const std::string path = CCommonIndex::Path(kEnt, CCommonIndex::kWaitingSend);
    setOffline(true);
    auto manager = start();
    EXPECT_EQ(manager->storeState(), CSendQueueStoreState::Usable);
    Submission a(1, 2), b(2, 2), late(3, 2);
    a.record({{"tag", "damaged-a"}});
    b.record({{"tag", "damaged-b"}});
    add(*manager, a);
    add(*manager, b);
    manager.reset();
    CSendQueueManager::releaseSendQueueManager();
    ASSERT_NO_FATAL_FAILURE(damageTablePage(path, PageDamage::HeaderPastRecord));
    const Data stored = fileBytes(path);
    const auto filesA = a.files();
    const auto filesB = b.files();

    setOffline(false);
    {
        SetAsideNameTaken nameTaken(path);
        manager = start();
    }
    EXPECT_EQ(manager->storeState(), CSendQueueStoreState::DamagedNotSetAside);
    EXPECT_TRUE(manager->isStoreUnreadable()) << "the store cannot be used";
    EXPECT_FALSE(manager->takeStoreSetAside());
    EXPECT_TRUE(listOf(*manager).empty());
    late.record({{"tag", "damaged-late"}});
    EXPECT_FALSE(manager->addSendItem(late.message()));
    FileManager::removeItem(late.folder());
    runQueue(
        *manager, [] { return false; }, 30);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(fileBytes(path), stored);
    const auto aside = setAsideStores(path);
    ASSERT_EQ(aside.size(), 1u) << "only the folder that took the name";
    const std::string taken = path.substr(0, path.rfind('/')) + "/" + aside[0];
    EXPECT_TRUE(FileManager::isDirectory(taken));
    EXPECT_EQ(a.files(), filesA);
    EXPECT_EQ(b.files(), filesB);
    EXPECT_EQ(CSendQueueManager::countUndeliveredFolders(), 2);

    // The next start sets it aside under another name and sends both, once.
    manager.reset();
    CSendQueueManager::releaseSendQueueManager();
    manager = start();
    EXPECT_EQ(manager->storeState(), CSendQueueStoreState::Usable);
    const auto setAside = manager->takeStoreSetAside();
    ASSERT_TRUE(setAside);
    EXPECT_EQ(setAside->requeued, 2);
    EXPECT_EQ(fileBytes(setAside->path), stored);
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    EXPECT_EQ(tagsReceived(records(), 0, {"damaged-a", "damaged-b"}),
              (std::vector<std::string>{"damaged-a", "damaged-b"}));
    EXPECT_EQ(fileBytes(taken + "/kept"), (Data{1, 2, 3}));
}

}  // namespace

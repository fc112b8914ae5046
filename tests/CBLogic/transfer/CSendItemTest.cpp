// One attempt of a send item: the multimedia dictionary, the package way, the progress its
// delegates hear, and termination, against the loopback servers.

#include "CSendItem.h"

#include <gtest/gtest.h>

#include "CDataObj.h"
#include "CModelBaseObj.h"
#include "PropertyList.h"
#include "SendQueueTestSupport.h"

namespace {

using namespace sqtest;

// Byte i is (i*5+seed) taken mod 256, so different seeds give different contents. For example,
// seed 4 gives 4, 9, 14 and so on, wrapping after 255. The package test compares the server's copy
// against this pattern.
Data bytesOf(size_t length, uint8_t seed) {
    Data bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 5 + seed);
    return bytes;
}

std::string serverAddress(const std::string& name) {
    return "http://fs.example/files/" + text::stringByDeletingPathExtension(name) + "_srv." +
           text::pathExtension(name);
}

// A multimedia submission's sender: it reads the dictionary the attempt wrote.
class MultimediaItem : public CSendItem {
public:
    using CSendItem::CSendItem;
    // The attempt calls this with the path of the multimedia dictionary it wrote. It only parses
    // that file into seen and returns 1 as success, so nothing goes to a gateway and the test can
    // inspect the dictionary.
    int32_t sendItemOtherDataFormatCategoryOpeateion(const std::string&, const std::string&,
                                                     const std::string& multiMediaCache,
                                                     std::shared_ptr<CManagerService>*,
                                                     Value*) override {
        seen = PropertyList::readDictionary(multiMediaCache);
        return 1;
    }
    // Stays empty unless the hook ran; the multimedia test asserts it did.
    std::optional<Dictionary> seen;
};

// An item that records how its record would go out.
class RecordingItem : public CSendItem {
public:
    using CSendItem::CSendItem;
    // Keeps only the encryption flag of each record the attempt would send, and reports success.
    int32_t sendDataSourceMessageInputObj(const std::shared_ptr<CDataSourceMessageInputObj>&,
                                          bool enc, Value*, std::shared_ptr<NSError>*) override {
        encrypted.push_back(enc);
        return 1;
    }
    std::vector<bool> encrypted;
};

using SendItem = SendQueueTest;

// One manager, two passes with submission ids 1 and 2 so their folders differ. Each pass expects
// exactly one record send, encrypted only when a marker named after kDataSource plus ".enc" is
// present.
TEST_F(SendItem, TheMarkerFileOfTheDataSourceEncryptsTheRecord) {
    auto manager = std::make_shared<CSendQueueManager>();
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        Submission s(marked ? 2 : 1, 2);
        s.record({{"n", "1"}});
        // A marker of another data source says nothing.
        s.file("00000000-0000-0000-0000-000000000000.enc", "enc");
        // Only the marked pass adds the marker that belongs to this data source.
        if (marked) s.file(std::string(kDataSource) + ".enc", "enc");
        auto item = std::make_shared<RecordingItem>(manager, s.message());
        Value output;
        EXPECT_EQ(item->sendItemProc(&output), 1);
        EXPECT_EQ(item->encrypted, std::vector<bool>{marked});
    }
}

// The seeded dictionary already holds an address for a.jpg. The attempt is expected to keep that
// address and upload only b.jpg and c.amr. c.amr belongs under "wsradio" because it was attached
// with that category.
TEST_F(SendItem, AMultimediaSubmissionWritesEachAddressOnce) {
    useFileServer();
    Submission s(1, 3);
    s.attach("a.jpg", bytesOf(100, 1)).attach("b.jpg", bytesOf(200, 2));
    s.attach("c.amr", bytesOf(300, 3), "wsradio").record({{"text", "hello"}});
    Dictionary images;
    images.set("a.jpg", Value("http://fs.example/earlier"));
    Dictionary all;
    all.set("wsimage", Value(images));
    // Written before the item exists, so the attempt starts from this ".wsmultimedia" file instead
    // of an empty dictionary.
    ASSERT_TRUE(PropertyList::writeDictionary(all, s.path(s.id() + ".wsmultimedia"), true));
    auto manager = std::make_shared<CSendQueueManager>();
    auto item = std::make_shared<MultimediaItem>(manager, s.message());

    Value output;
    EXPECT_EQ(item->sendItemProc(&output), 1);
    ASSERT_TRUE(item->seen);
    const Dictionary* seenImages = item->seen->find("wsimage")->dictionary();
    const Dictionary* seenVoices = item->seen->find("wsradio")->dictionary();
    ASSERT_TRUE(seenImages && seenVoices);
    EXPECT_EQ(seenImages->get("a.jpg").stringValue(), "http://fs.example/earlier");
    EXPECT_EQ(seenImages->get("b.jpg").stringValue(), serverAddress("b.jpg"));
    EXPECT_EQ(seenVoices->get("c.amr").stringValue(), serverAddress("c.amr"));
    // Two entries show a.jpg was not added a second time beside b.jpg.
    EXPECT_EQ(seenImages->size(), 2u);
    // The dictionary goes with the record; the preview copy stays.
    EXPECT_EQ(s.files(), std::vector<std::string>{s.id() + ".dskv"});
    EXPECT_TRUE(records().empty()) << "the base class sends no multimedia record";
}

// An item that keeps the record it would send.
class CapturingItem : public CSendItem {
public:
    using CSendItem::CSendItem;
    // Holds the last record passed in, so the test can read the cell names that would have gone
    // out.
    int32_t sendDataSourceMessageInputObj(const std::shared_ptr<CDataSourceMessageInputObj>& record,
                                          bool, Value*, std::shared_ptr<NSError>*) override {
        sent = record;
        return 1;
    }
    std::shared_ptr<CDataSourceMessageInputObj> sent;
};

// The multi-user gateway flag chooses the way: set, the file server's query and chunks, the
// record patched with the server's name; clear, the package way, the record unchanged.
TEST_F(SendItem, TheMultiUserGatewayFlagChoosesTheUploadWay) {
    // Expected growth of each file-server request kind during one case, and whether the photo cell
    // gets the server's name.
    struct Case {
        bool flag;
        size_t queries, chunks, lengths, packages;
        bool patched;
    };
    const Case cases[] = {
        {true, 1, 2, 0, 0, true},
        {false, 0, 0, 1, 2, false},
    };
    // Registers the package handler, so the case with the flag clear has somewhere to send.
    server.servePackages(files);
    auto manager = std::make_shared<CSendQueueManager>();
    uint8_t n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        // The flag lives in the shared context and is set afresh for each case, so the cases run
        // in table order.
        CContext::GetContext()->setM_bMultiUserGateway(c.flag);
        // Counts are taken before the attempt, and expectations check differences, because
        // requests from the earlier case stay in the server's log.
        const size_t queries = files.requestsFor(fstest::kQuery).size();
        const size_t chunks = files.requestsFor(fstest::kChunk).size();
        const size_t lengths = files.requestsFor(fstest::kHeldLength).size();
        const size_t packages = files.requestsFor(fstest::kPackage).size();
        Submission s(n, 0);
        const std::string stem = "p" + std::to_string(n++);
        s.attach(stem + ".jpg", bytesOf(60000, 4)).record({{"photo", stem + ".jpg"}});
        auto item = std::make_shared<CapturingItem>(manager, s.message());
        Value output;
        EXPECT_EQ(item->sendItemProc(&output), 1);
        EXPECT_EQ(files.requestsFor(fstest::kQuery).size() - queries, c.queries);
        EXPECT_EQ(files.requestsFor(fstest::kChunk).size() - chunks, c.chunks);
        EXPECT_EQ(files.requestsFor(fstest::kHeldLength).size() - lengths, c.lengths);
        EXPECT_EQ(files.requestsFor(fstest::kPackage).size() - packages, c.packages);
        ASSERT_TRUE(item->sent);
        // The photo cells sit in the backup field of the record's first backup field. A missing
        // list becomes empty, so the size assertion fails instead of dereferencing nothing.
        const auto cells = (*item->sent->arBackupfield())[0]->arBackupfield().value_or(
            ObjectArray<CDictionaryObj>{});
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0]->szItemname(), c.patched ? stem + "_srv.jpg" : stem + ".jpg");
        if (!c.flag) {
            // The package way must deliver the exact 60000 attached bytes.
            EXPECT_EQ(server.packaged(stem + ".jpg"), bytesOf(60000, 4));
        }
        EXPECT_EQ(s.files(), std::vector<std::string>{s.id() + ".dskv"});
    }
}

// An item whose record call answers as the gateway answered.
class AnsweredItem : public CSendItem {
public:
    // Every record call returns the fixed result and error given here, which simulates one gateway
    // answer.
    AnsweredItem(std::shared_ptr<CSendQueueManager> manager,
                 std::shared_ptr<CMessageInstanceObj> mi, int32_t result,
                 std::shared_ptr<NSError> error)
        : CSendItem(std::move(manager), std::move(mi)),
          m_result(result),
          m_error(std::move(error)) {}
    int32_t sendDataSourceMessageInputObj(const std::shared_ptr<CDataSourceMessageInputObj>&, bool,
                                          Value*, std::shared_ptr<NSError>* error) override {
        // The error is written only when the caller supplied somewhere to put it.
        if (error) *error = m_error;
        return m_result;
    }

private:
    int32_t m_result;
    std::shared_ptr<NSError> m_error;
};

// A write failure is retried as one that left nothing at the server, unless the gateway
// says the request could not be built at all (too large for the wire): the same record
// would fail the same way for ever, so the attempt fails for good and the record stays.
TEST_F(SendItem, ARequestTheGatewayCannotBuildFailsForGood) {
    // attempt is the expected return of sendItemProc, and kind is the failure classification the
    // item should report afterwards.
    struct Case {
        const char* name;
        std::shared_ptr<NSError> error;
        int32_t attempt;
        CSendFailure kind;
    };
    // The same write-failed code gives retry 0 with NothingSent when there is no error. With the
    // not-built error it gives kPermanent with Other.
    const Case cases[] = {
        {"the socket refused the write", nullptr, 0, CSendFailure::NothingSent},
        {"the request could not be built", CGWService::requestNotBuiltError(),
         CSendItem::kPermanent, CSendFailure::Other},
    };
    auto manager = std::make_shared<CSendQueueManager>();
    uint8_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Submission s(++n, 2);
        s.record({{"n", "1"}});
        auto item = std::make_shared<AnsweredItem>(manager, s.message(),
                                                   GatewayResultCode::kWriteFailed, c.error);
        Value output;
        EXPECT_EQ(item->sendItemProc(&output), c.attempt);
        EXPECT_EQ(item->failureKind(), c.kind);
        // In both cases the record files ".dskv" and ".wsdskv" stay in the submission folder.
        EXPECT_EQ(s.files(), (std::vector<std::string>{s.id() + ".dskv", s.id() + ".wsdskv"}));
    }
}

// What an item's screen hears.
class ProgressLog : public CSendItemDelegate {
public:
    void sendItemTotalWillSendBytes(CSendItem&, uint32_t bytes) override {
        // The mutex lets snapshot copy the list while callbacks may still be appending.
        std::lock_guard lock(m_mutex);
        events.push_back("total " + std::to_string(bytes));
    }
    void sendItemHadSendedBytes(CSendItem&, uint32_t bytes) override {
        std::lock_guard lock(m_mutex);
        events.push_back("had " + std::to_string(bytes));
    }
    void sendItemUpdateSendingFile(CSendItem&, const std::optional<std::string>& text) override {
        std::lock_guard lock(m_mutex);
        events.push_back("text " + text.value_or("-"));
    }
    void sendItemWillSendFileNumsAtIndex(CSendItem&, int32_t index, int32_t total,
                                         const std::optional<std::string>& name) override {
        std::lock_guard lock(m_mutex);
        // For example, index 1 of 2 with a name becomes "file 1/2 named".
        events.push_back("file " + std::to_string(index) + "/" + std::to_string(total) +
                         (name ? " named" : ""));
    }
    // Returns a copy, so assertions read it without holding the lock.
    std::vector<std::string> snapshot() const {
        std::lock_guard lock(m_mutex);
        return events;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> events;
};

// The byte counts told between two "file" events, in order.
std::vector<long> countsOf(const std::vector<std::string>& events, size_t file,
                           const std::string& kind) {
    // A count belongs to file index `file` once that many plus one "file" events have been seen,
    // up to the next "file" event. For example, file 1 collects events after the second "file"
    // line. "had 512" with kind "had" yields 512.
    std::vector<long> counts;
    size_t files = 0;
    for (const auto& e : events) {
        if (e.rfind("file ", 0) == 0) ++files;
        if (files == file + 1 && e.rfind(kind + " ", 0) == 0)
            counts.push_back(std::stol(e.substr(kind.size() + 1)));
    }
    return counts;
}

TEST_F(SendItem, ChunkProgressAddsUpAndRecordProgressReplaces) {
    useFileServer();
    auto manager = start();
    Submission s(1, 0);
    s.attach("p.jpg", bytesOf(70000, 5)).record({{"photo", "p.jpg"}});
    auto progress = std::make_shared<ProgressLog>();
    ASSERT_TRUE(manager->addSendItem(s.message(), progress));
    // Notifications are drained inside the predicate so delegate callbacks arrive while the queue
    // runs. The loop stops once this id's last logged state is kSendItemSent.
    ASSERT_TRUE(runQueue(*manager, [&] {
        drainNotifications(*manager);
        const auto states = log->statesOf(s.id());
        return !states.empty() && states.back() == kSendItemSent;
    }));
    // One more drain so callbacks queued after the final state also reach the snapshot.
    drainNotifications(*manager);
    const auto events = progress->snapshot();

    std::vector<std::string> files;
    for (const auto& e : events)
        if (e.rfind("file ", 0) == 0 || e.rfind("text ", 0) == 0) files.push_back(e);
    // Two files are announced: the picture at index 0 and the record at index 1. Each is followed
    // by the same status text.
    EXPECT_EQ(files,
              (std::vector<std::string>{"file 0/2", "text 正在发送", "file 1/2", "text 正在发送"}));
    // The picture: each report adds the slice to the bytes sent so far.
    const auto picture = countsOf(events, 0, "had");
    ASSERT_GE(picture.size(), 3u);
    // Cumulative reports start at 0, never decrease, and end at no less than the 70000 attached
    // bytes.
    EXPECT_EQ(picture.front(), 0);
    EXPECT_TRUE(std::is_sorted(picture.begin(), picture.end()));
    EXPECT_GE(picture.back(), 70000);
    const auto totals = countsOf(events, 0, "total");
    // At least one total announced for the picture equals its full size.
    EXPECT_NE(std::find(totals.begin(), totals.end(), 70000), totals.end())
        << "the bytes the server lacks are announced";
    // The record: each report is the count of one write, never a running sum.
    const auto record = countsOf(events, 1, "had");
    const auto recordTotal = countsOf(events, 1, "total");
    ASSERT_GE(record.size(), 2u);
    ASSERT_FALSE(recordTotal.empty());
    // Each record report is checked against the last record total announced.
    for (long count : record) EXPECT_LE(count, recordTotal.back());
}

TEST_F(SendItem, ATerminatedAttemptRemovesTheSubmission) {
    enterprise.clearScript();
    // The record reply is held, so the attempt stays inside its record call long enough to be
    // terminated mid-send.
    enterprise.script(kRecordCommand, GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})).held());
    auto manager = start();
    Submission s(1, 2), other(2, 2);
    s.record({{"n", "1"}});
    other.record({{"n", "2"}});
    add(*manager, s);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return sending(*manager); }));
    {
        ExternalWork peerHolds;
        // Waits until the gateway holds one request, proving the attempt is blocked on it.
        ASSERT_TRUE(enterprise.waitForHeld(1));
    }
    // Only the item being sent can be terminated.
    manager->terminalSendingItemWithSendItemID(other.id());
    manager->terminalSendingItemWithSendItemID(s.id());
    ASSERT_TRUE(runQueue(*manager, [&] { return listOf(*manager).empty(); }));
    drainNotifications(*manager);
    EXPECT_EQ(log->statesOf(s.id()), (std::vector<int32_t>{1, 4, 10}));
    // Termination removes the submission's row as well as its folder.
    EXPECT_FALSE(rowOf(s.id()));
    EXPECT_FALSE(FileManager::fileExists(s.folder()));
    // Releases the held reply so the server is not left blocked after the test.
    enterprise.release();
}

}  // namespace

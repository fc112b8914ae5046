// The accessory watcher and the accessory session against the fake accessories of the
// platform: buffered writes the accessory takes in parts, reads through a bounded buffer,
// unsupported protocols, disconnects, ending streams and calls from other threads.

#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "CAccessory.h"
#include "CAccessoryStream.h"
#include "Clock.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "RunLoop.h"

namespace {

// Records each watcher callback as "start", or as the event followed by the accessory's connection
// id, together with whether it ran on the main thread.
class AccessoryTestWatcherDelegate : public CAccessoryDelegate {
public:
    AccessoryTestWatcherDelegate() {
        // Declares the three operations this delegate answers.
        setResponds({CAccessoryDelegateOp::DidStart, CAccessoryDelegateOp::DidConnect,
                     CAccessoryDelegateOp::DidDisconnect});
    }
    void AccessoryDidStart(CAccessory&) override { record("start", nullptr); }
    void AccessoryDidConnect(CAccessory&, const std::shared_ptr<EAAccessory>& a) override {
        record("connect", a);
    }
    void AccessoryDidDisconnect(CAccessory&, const std::shared_ptr<EAAccessory>& a) override {
        record("disconnect", a);
    }
    void record(const std::string& what, const std::shared_ptr<EAAccessory>& a) {
        // The start event has no accessory, so only the word is recorded.
        heard.push_back(what + (a ? " " + std::to_string(a->connectionID()) : ""));
        onMain.push_back(isMainThread());
    }
    std::vector<std::string> heard;
    std::vector<bool> onMain;
};

// Records the open results, the byte count each write event reports and the size of each received
// chunk, with the thread each callback came on.
class AccessoryTestStreamDelegate : public CAccessoryStreamDelegate {
public:
    AccessoryTestStreamDelegate() {
        setResponds({CAccessoryStreamDelegateOp::DidSessionOpen,
                     CAccessoryStreamDelegateOp::DidWriteData,
                     CAccessoryStreamDelegateOp::DidReciveData});
    }
    void AccessoryStreamDidSessionOpen(CAccessoryStream&, bool result) override {
        opens.push_back(result);
        onMain.push_back(isMainThread());
    }
    void AccessoryStreamDidWriteData(CAccessoryStream&, long result) override {
        writes.push_back(result);
        onMain.push_back(isMainThread());
    }
    void AccessoryStreamDidReciveData(CAccessoryStream&, const Data& data) override {
        received.push_back(data.size());
        onMain.push_back(isMainThread());
    }
    std::vector<bool> opens;
    std::vector<long> writes;
    std::vector<size_t> received;
    std::vector<bool> onMain;
};

class AccessoryTest : public ::testing::Test {
protected:
    void SetUp() override { EAAccessoryManager::sharedAccessoryManager()->reset(); }
    // Pumps first, so calls still queued for the main thread run before the shared manager is
    // reset.
    void TearDown() override {
        pump();
        EAAccessoryManager::sharedAccessoryManager()->reset();
    }
    // Several turns, because one turn can queue more work. In the partial-write test, each space
    // event sends at most 4 bytes, so 10 bytes take three events.
    static void pump(int turns = 20) {
        for (int i = 0; i < turns; ++i) RunLoop::main().runPending();
    }
    // An accessory offering only "com.example.print"; the id becomes its connection id in the
    // watcher's records.
    std::shared_ptr<EAAccessory> printer(unsigned id = 7) {
        return std::make_shared<EAAccessory>(id, "printer",
                                             std::vector<std::string>{"com.example.print"});
    }
    // delegate and d are the same object: the shared pointer is handed to the stream, and the
    // reference checks that exactly one open succeeded.
    std::shared_ptr<CAccessoryStream> openStream(const std::shared_ptr<EAAccessory>& accessory,
                                                 AccessoryTestStreamDelegate& delegate,
                                                 std::shared_ptr<AccessoryTestStreamDelegate> d) {
        auto stream = CAccessoryStream::initWithEAAccessory(accessory, "com.example.print");
        stream->setM_delegate(d);
        stream->OpenSession();
        pump();
        EXPECT_EQ(delegate.opens, std::vector<bool>{true});
        return stream;
    }

    ManualClockScope clock;
};

TEST_F(AccessoryTest, TheWatcherFollowsConnectsAndDisconnectsEvenOfUnlistedAccessories) {
    auto manager = EAAccessoryManager::sharedAccessoryManager();
    auto early = printer(3);
    manager->connectAccessory(early);
    auto delegate = std::make_shared<AccessoryTestWatcherDelegate>();
    auto watcher = CAccessory::initWithDelegate(delegate);
    // Before Start the list is empty. Accessory 3 was connected before then, so it is listed at
    // start but never heard as a connect.
    EXPECT_FALSE(watcher->m_arAccessorylist());
    watcher->Start();
    ASSERT_TRUE(watcher->m_arAccessorylist());
    EXPECT_EQ(watcher->m_arAccessorylist()->size(), 1u);
    auto late = printer(9);
    manager->connectAccessory(late);
    EXPECT_EQ(watcher->m_arAccessorylist()->size(), 2u);
    // A disconnect of an accessory the list does not hold changes nothing but is told.
    auto stranger = printer(42);
    // Accessory 42 was never connected or listed, yet its disconnect is still told to the
    // delegate.
    NotificationCenter::defaultCenter().postNotificationName(
        EAAccessoryDidDisconnectNotification, {}, Dictionary{{EAAccessoryKey, Value(stranger)}});
    EXPECT_EQ(watcher->m_arAccessorylist()->size(), 2u);
    manager->disconnectAccessory(early);
    ASSERT_EQ(watcher->m_arAccessorylist()->size(), 1u);
    EXPECT_EQ(watcher->m_arAccessorylist()->front(), late);
    EXPECT_EQ(delegate->heard,
              (std::vector<std::string>{"start", "connect 9", "disconnect 42", "disconnect 3"}));
    // Stop empties the list and stops the callbacks, so the disconnect of 9 adds nothing and the
    // count stays at 4.
    watcher->Stop();
    EXPECT_FALSE(watcher->m_arAccessorylist());
    manager->disconnectAccessory(late);
    EXPECT_EQ(delegate->heard.size(), 4u);
    // Started again, then released: the release stops it.
    watcher->Start();
    watcher.reset();
    manager->connectAccessory(printer(11));
    // The fifth event is the second "start". Releasing the watcher stops it, so the connect of 11
    // is not heard.
    EXPECT_EQ(delegate->heard.size(), 5u);
}

TEST_F(AccessoryTest, APartlyAcceptedWriteKeepsTheRestInOrderForTheNextSpaceEvent) {
    auto accessory = printer();
    EAAccessoryManager::sharedAccessoryManager()->connectAccessory(accessory);
    // With an output capacity of 0 the accessory takes nothing, so the whole write stays in the
    // stream's buffer.
    accessory->setOutputCapacity(0);
    auto delegate = std::make_shared<AccessoryTestStreamDelegate>();
    auto stream = openStream(accessory, *delegate, delegate);
    Data bytes(10);
    std::iota(bytes.begin(), bytes.end(), 1);
    // No room: everything stays buffered and nothing was written.
    stream->WriteData(bytes);
    EXPECT_TRUE(accessory->receivedFromApp().empty());
    // The write event reports 0 bytes sent.
    EXPECT_EQ(delegate->writes.back(), 0);
    // Four bytes a space event: the rest waits, in order, for the next events.
    accessory->setOutputCapacity(4);
    // One turn gives one space event, which sends the first four bytes in order.
    RunLoop::main().runPending();
    EXPECT_EQ(accessory->receivedFromApp(), (Data{1, 2, 3, 4}));
    EXPECT_EQ(delegate->writes.back(), 4);
    pump();
    EXPECT_EQ(accessory->receivedFromApp(), bytes);
    // Each event reports its last write; one with nothing left to send reports 0.
    std::vector<long> sent;
    for (long w : delegate->writes)
        if (w != 0) sent.push_back(w);
    // The 10 bytes went out as 4 + 4 + 2; events with nothing left to send reported 0 and are left
    // out here.
    EXPECT_EQ(sent, (std::vector<long>{4, 4, 2}));
    // A later write goes out at once while there is room.
    stream->WriteData(Data{99});
    pump();
    EXPECT_EQ(accessory->receivedFromApp().back(), 99);
}

TEST_F(AccessoryTest, ReadsGoThroughABoundedBufferAndLoseNothing) {
    auto accessory = printer();
    EAAccessoryManager::sharedAccessoryManager()->connectAccessory(accessory);
    auto delegate = std::make_shared<AccessoryTestStreamDelegate>();
    auto stream = openStream(accessory, *delegate, delegate);
    // The stream buffers at most 256 bytes. The rest of the 1000 waits with the accessory until
    // reading makes room.
    stream->setReceiveLimit(256);
    Data sent(1000);
    // i*7 wrapped to a byte keeps neighbouring values distinct, so bytes that come out reordered
    // or duplicated would show in the comparison.
    for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 7);
    accessory->deliverToApp(sent);
    pump();
    EXPECT_EQ(stream->ReadBytesAvailable(), 256u);
    // More than is buffered: nothing, and the buffer stays.
    EXPECT_FALSE(stream->ReadData(257));
    EXPECT_EQ(stream->ReadBytesAvailable(), 256u);
    Data got;
    while (got.size() < sent.size()) {
        // Reads at most 200 bytes at a time, and pumps after each read so the stream refills from
        // the accessory. The empty-part check stops the loop from spinning without progress.
        auto part = stream->ReadData(std::min<size_t>(200, stream->ReadBytesAvailable()));
        ASSERT_TRUE(part);
        ASSERT_FALSE(part->empty()) << got.size();
        got.insert(got.end(), part->begin(), part->end());
        pump();
    }
    EXPECT_EQ(got, sent);
    EXPECT_EQ(stream->ReadBytesAvailable(), 0u);
    // A zero-byte read on an empty buffer still gives a value, an empty one.
    EXPECT_TRUE(stream->ReadData(0));
}

TEST_F(AccessoryTest, AnUnsupportedProtocolReportsNoAndLeavesNoStreams) {
    auto accessory = printer();
    EAAccessoryManager::sharedAccessoryManager()->connectAccessory(accessory);
    auto delegate = std::make_shared<AccessoryTestStreamDelegate>();
    auto stream = CAccessoryStream::initWithEAAccessory(accessory, "com.example.scan");
    stream->setM_delegate(delegate);
    // The accessory does not offer this protocol, so the open fails at once, before any pump.
    stream->OpenSession();
    EXPECT_EQ(delegate->opens, std::vector<bool>{false});
    EXPECT_FALSE(stream->m_session());
    // With no session, writes reach nothing and reads give nothing.
    stream->WriteData(Data{1, 2});
    EXPECT_TRUE(accessory->receivedFromApp().empty());
    EXPECT_FALSE(stream->ReadData(1));
}

TEST_F(AccessoryTest, ADisconnectOrAnEndedStreamClosesTheSession) {
    auto manager = EAAccessoryManager::sharedAccessoryManager();
    auto accessory = printer();
    manager->connectAccessory(accessory);
    auto delegate = std::make_shared<AccessoryTestStreamDelegate>();
    auto stream = openStream(accessory, *delegate, delegate);
    accessory->deliverToApp(Data{5, 6, 7});
    pump();
    EXPECT_EQ(stream->ReadBytesAvailable(), 3u);
    // The disconnect closes the session, discards the three buffered bytes and clears the
    // accessory's delegate.
    manager->disconnectAccessory(accessory);
    pump();
    EXPECT_FALSE(stream->m_session());
    EXPECT_EQ(stream->ReadBytesAvailable(), 0u);
    EXPECT_FALSE(accessory->delegate().lock());

    // A session whose stream ends closes itself and reports the session gone.
    auto second = printer(8);
    manager->connectAccessory(second);
    auto delegate2 = std::make_shared<AccessoryTestStreamDelegate>();
    auto stream2 = openStream(second, *delegate2, delegate2);
    // With the accessory's delegate cleared, only the end of the stream closes this session.
    second->setDelegate({});  // only the stream's end tells it now
    manager->disconnectAccessory(second);
    pump();
    EXPECT_FALSE(stream2->m_session());
    // The stream's end reports the session as gone with a second open result of false.
    EXPECT_EQ(delegate2->opens, (std::vector<bool>{true, false}));
}

TEST_F(AccessoryTest, CallsFromAnotherThreadRunOnTheMainThread) {
    auto manager = EAAccessoryManager::sharedAccessoryManager();
    auto accessory = printer();
    manager->connectAccessory(accessory);
    auto watcherDelegate = std::make_shared<AccessoryTestWatcherDelegate>();
    auto watcher = CAccessory::initWithDelegate(watcherDelegate);
    auto delegate = std::make_shared<AccessoryTestStreamDelegate>();
    auto stream = CAccessoryStream::initWithEAAccessory(accessory, "com.example.print");
    stream->setM_delegate(delegate);
    // Start, open and write are called from this thread, but their results and callbacks land on
    // the main loop; the read here finds nothing buffered.
    std::thread other([&] {
        watcher->Start();
        stream->OpenSession();
        stream->WriteData(Data{1, 2, 3});
        EXPECT_FALSE(stream->ReadData(1));
    });
    other.join();
    // The pump is what runs the work queued from the other thread.
    pump();
    EXPECT_EQ(watcherDelegate->heard, std::vector<std::string>{"start"});
    EXPECT_EQ(delegate->opens, std::vector<bool>{true});
    EXPECT_EQ(accessory->receivedFromApp(), (Data{1, 2, 3}));
    for (bool main : watcherDelegate->onMain) EXPECT_TRUE(main);
    for (bool main : delegate->onMain) EXPECT_TRUE(main);
    accessory->deliverToApp(Data{4, 5});
    pump();
    Data read;
    // Once the pump has buffered the two delivered bytes, a read from another thread returns them.
    std::thread reader([&] {
        auto part = stream->ReadData(2);
        if (part) read = *part;
    });
    reader.join();
    EXPECT_EQ(read, (Data{4, 5}));
    // A close from another thread also takes effect once the main loop has run.
    std::thread closer([&] { stream->CloseSession(); });
    closer.join();
    pump();
    EXPECT_FALSE(stream->m_session());
}

}  // namespace

// The information centre's requests: their fields on the enterprise server, a stopped
// manager's answer, and the notice detail kept in the user's information folder.

#include "CInformationMessageManager.h"

#include <gtest/gtest.h>

#include "KeyedArchive.h"
#include "ManagerTestSupport.h"

using namespace mgrtest;

namespace {

// Command numbers used both to script the enterprise peer and to find the requests sent for each
// command.
constexpr int16_t kGetInfoNotiList = 14084;
constexpr int16_t kGetInfoNoticationDetail = 14085;
constexpr int16_t kGetInfoNotiCommentCount = 14086;
// Written into the context and expected back in the request bodies.
constexpr int32_t kEnterprise = 100;

using DetailAnswer = Answer<bool, std::string, std::shared_ptr<CInfoNotiDetailObj>>;

// A notice id with every byte set to 0xAB. The raw bytes are compared with request bodies, and the
// _GUID form is passed to the manager.
PeerGuid noticeBytes() {
    PeerGuid id;
    id.fill(0xAB);
    return id;
}
_GUID noticeId() {
    PeerGuid bytes = noticeBytes();
    return guidFromBytes(bytes.data());
}

// Body: the notice guid, the content text, then an absent object, all wrapped in the reply
// envelope. The content becomes the answered detail's szContent.
Data detailReply(const std::string& content) {
    FrameWriter body;
    body.guid(noticeBytes()).string(content);
    missingObject(body);
    FrameWriter out;
    return envelope(out, body.take()).take();
}

class CInformationMessageManagerTest : public ManagerTest {
protected:
    // The enterprise folder is set so noticeFolder resolves to a place inside the documents. The
    // last test overrides it with unusable values.
    CInformationMessageManagerTest() {
        context()->update([](CContextFields& f) {
            f.m_nEnterprisenumber = kEnterprise;
            f.m_szUserdefaulteppath = entFolder(kEnterprise);
        });
    }

    // Depends on the context's enterprise folder. It is "" when that folder cannot hold notices.
    std::string folder() const { return CInformationMessageManager::noticeFolder(noticeId()); }
    // The stored file is named by the notice's GUID string inside its folder.
    std::string file() const { return folder() + "/" + CGUID::GUIDStringWithGUIDBytes(noticeId()); }
    std::string storedContent() const {
        auto stored =
            KeyedUnarchiver::unarchiveObjectWithFile(file()).objectAs<CInfoNotiDetailObj>();
        return stored ? stored->szContent().value_or("") : "<none>";
    }
    // Calls the manager and waits for its answer. EXPECT rather than ASSERT is used because the
    // helper returns a value.
    DetailAnswer cached(bool refresh) {
        DetailAnswer answer;
        manager->getInfoNoticationDetailWithInfoID(noticeId(), refresh, answer.block());
        EXPECT_TRUE(answer.wait());
        return answer;
    }

    std::shared_ptr<CInformationMessageManager> manager =
        std::make_shared<CInformationMessageManager>();
};

TEST_F(CInformationMessageManagerTest, RequestsCarryTheSessionEnterpriseUserAndNotice) {
    // The reply body is a single i32, 7, which the block receives as the count with code 1.
    enterprise.script(kGetInfoNotiCommentCount, GatewayReply::ok(FrameWriter().i32(7).take()));
    Answer<int32_t, int32_t, std::shared_ptr<NSError>> answer;
    manager->GetInfoNotiCommentCountAsyncComplete(noticeId(), answer.block());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), 1);
    EXPECT_EQ(answer.get<1>(), 7);
    // The block runs on a thread other than the test's.
    EXPECT_NE(answer.thread(), std::this_thread::get_id());
    auto requests = enterprise.requestsFor(kGetInfoNotiCommentCount);
    ASSERT_EQ(requests.size(), 1u);
    // Fields are read in sent order: session guid, user, enterprise, then notice guid.
    FrameReader body = requests[0].bodyReader();
    EXPECT_EQ(body.guid(), sessionBytes());
    EXPECT_EQ(body.i32(), kUser);
    EXPECT_EQ(body.i32(), kEnterprise);
    EXPECT_EQ(body.guid(), noticeBytes());
    EXPECT_TRUE(gateway.requests().empty());
}

// The directory of a node: the session, the enterprise and the node code go to the enterprise
// server; a reply without a list answers 1 with no list, a refusal 20001 with its message.
TEST_F(CInformationMessageManagerTest, TheDirectoryOfANodeIsAskedOfTheEnterpriseServer) {
    constexpr int16_t kGetInfoDirectory = 13927;
    const struct {
        GatewayReply reply;
        int32_t code;
        const char* message;
    } cases[] = {
        {GatewayReply::ok([] {
             FrameWriter none;
             return missingList(none).take();
         }()),
         1, ""},
        {GatewayReply::error(-7, "没有目录"), 20001, "没有目录"},
    };
    for (const auto& c : cases) {
        enterprise.script(kGetInfoDirectory, c.reply);
        int32_t code = -1;
        bool listed = true;
        std::string message;
        // The results are checked straight after this returns, so the block has already been
        // called by then.
        manager->GetInfoDirectory(std::string("1.2"), [&](int32_t result, auto list, auto error) {
            code = result;
            listed = list.has_value();
            message = error ? error->domain() : "";
        });
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(listed);
        EXPECT_EQ(message, c.message);
    }
    const auto requests = enterprise.requestsFor(kGetInfoDirectory);
    ASSERT_EQ(requests.size(), 2u);
    // Only the first request is decoded; it carries the session, the enterprise and the node code.
    FrameReader body = requests[0].bodyReader();
    EXPECT_EQ(body.guid(), sessionBytes());
    EXPECT_EQ(body.i32(), kEnterprise);
    EXPECT_EQ(body.string(), "1.2");
    EXPECT_TRUE(gateway.requests().empty());
}

TEST_F(CInformationMessageManagerTest, AManagerStoppedDuringTheRequestAnswers30005AndNothing) {
    FrameWriter empty;
    // held() keeps the reply back until release, and waitForHeld(1) makes sure the request reached
    // the server before the manager is stopped.
    enterprise.script(kGetInfoNotiList, GatewayReply::ok(missingList(empty).take()).held());
    Answer<int32_t, std::optional<ObjectArray<CInfoNotiObj>>, std::shared_ptr<NSError>> answer;
    manager->GetInfoNotiListAsyncComplete(answer.block());
    ASSERT_TRUE(enterprise.waitForHeld(1));
    // Stopping between the send and the reply makes the block answer 30005 with no list and no
    // error, exactly once.
    manager->stopRequest();
    enterprise.release();
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), 30005);
    EXPECT_FALSE(answer.get<1>().has_value());
    EXPECT_EQ(answer.get<2>(), nullptr);
    EXPECT_EQ(answer.calls(), 1);
}

TEST_F(CInformationMessageManagerTest, AFetchedDetailIsStoredInAFolderMadeForIt) {
    ASSERT_FALSE(FileManager::fileExists(folder()));
    enterprise.script(kGetInfoNoticationDetail, GatewayReply::ok(detailReply("first")));
    // Nothing is stored yet, so even without refresh the detail is requested and then written.
    DetailAnswer answer = cached(false);
    EXPECT_TRUE(answer.get<0>());
    EXPECT_EQ(answer.get<1>(), folder());
    ASSERT_NE(answer.get<2>(), nullptr);
    EXPECT_EQ(answer.get<2>()->szContent(), "first");
    EXPECT_EQ(storedContent(), "first");
}

TEST_F(CInformationMessageManagerTest, AStoredDetailIsReadWithoutARequestUnlessRefreshed) {
    enterprise.script(kGetInfoNoticationDetail, GatewayReply::ok(detailReply("first")));
    cached(false);
    ASSERT_EQ(enterprise.requestsFor(kGetInfoNoticationDetail).size(), 1u);

    // The second read is served from the stored file, so the request count stays at 1.
    DetailAnswer stored = cached(false);
    EXPECT_TRUE(stored.get<0>());
    ASSERT_NE(stored.get<2>(), nullptr);
    EXPECT_EQ(stored.get<2>()->szContent(), "first");
    EXPECT_EQ(enterprise.requestsFor(kGetInfoNoticationDetail).size(), 1u);

    // A refresh the server refuses: NO, and the stored detail stays.
    enterprise.script(kGetInfoNoticationDetail, GatewayReply::error(5, "no such notice"));
    DetailAnswer refused = cached(true);
    EXPECT_FALSE(refused.get<0>());
    EXPECT_EQ(refused.get<2>(), nullptr);
    EXPECT_EQ(storedContent(), "first");

    // A successful refresh overwrites the stored file with the new content.
    enterprise.script(kGetInfoNoticationDetail, GatewayReply::ok(detailReply("second")));
    DetailAnswer refreshed = cached(true);
    EXPECT_TRUE(refreshed.get<0>());
    EXPECT_EQ(storedContent(), "second");
}

// The information requests do not test the offline flag: the request goes out and the block
// gets what the exchange answered.
TEST_F(CInformationMessageManagerTest, OfflineRequestsAreSentAndAnswerTheExchangesCode) {
    context()->update([](CContextFields& f) { f.m_bIsoffline = true; });
    struct Case {
        GatewayReply reply;
        int32_t code;
        int32_t count;
    };
    const Case cases[] = {
        {GatewayReply::ok(FrameWriter().i32(7).take()), 1, 7},
        {GatewayReply::error(5, "no such notice"), 20001, 0},
    };
    for (const Case& c : cases) {
        enterprise.script(kGetInfoNotiCommentCount, c.reply);
        const size_t before = enterprise.requestsFor(kGetInfoNotiCommentCount).size();
        int32_t code = -1;
        int32_t count = -1;
        int calls = 0;
        // The result is checked right after this returns, and calls shows the block ran exactly
        // once per case.
        manager->GetInfoNotiCommentCount(noticeId(), [&](int32_t result, int32_t reply, auto) {
            code = result;
            count = reply;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(code, c.code) << c.code;
        // The count is checked only on success, since nothing is asserted about it for a refusal.
        if (c.code == 1) {
            EXPECT_EQ(count, c.count);
        }
        // Each case still sends exactly one request even though the context is offline.
        EXPECT_EQ(enterprise.requestsFor(kGetInfoNotiCommentCount).size(), before + 1);
    }

    // The cached detail is fetched and kept the same way.
    enterprise.script(kGetInfoNoticationDetail, GatewayReply::ok(detailReply("offline")));
    DetailAnswer answer = cached(true);
    EXPECT_TRUE(answer.get<0>());
    EXPECT_EQ(storedContent(), "offline");
}

// A context without an enterprise folder inside the documents has nowhere to keep a notice: the
// block says NO with no folder, nothing is sent, and nothing is written anywhere.
TEST_F(CInformationMessageManagerTest, WithoutAnEnterpriseFolderADetailIsNeitherFetchedNorKept) {
    // A path that climbs out of the documents folder.
    const std::string outside = documents() + "/../elsewhere";
    for (const std::string& enterpriseFolder :
         {std::string(), std::string("relative/ent"), std::string("/"), outside, documents()}) {
        context()->update([&](CContextFields& f) { f.m_szUserdefaulteppath = enterpriseFolder; });
        EXPECT_EQ(CInformationMessageManager::noticeFolder(noticeId()), "") << enterpriseFolder;
        enterprise.script(kGetInfoNoticationDetail, GatewayReply::ok(detailReply("lost")));
        // refresh is true, so only the missing folder keeps the request from being sent.
        DetailAnswer answer = cached(true);
        EXPECT_FALSE(answer.get<0>()) << enterpriseFolder;
        EXPECT_EQ(answer.get<1>(), "") << enterpriseFolder;
        EXPECT_EQ(answer.get<2>(), nullptr) << enterpriseFolder;
    }
    // No detail request went out in any of the five cases.
    EXPECT_EQ(enterprise.requestsFor(kGetInfoNoticationDetail).size(), 0u);
    // No folder was created at the root, at the outside path or in the documents.
    EXPECT_FALSE(FileManager::fileExists("/infodir"));
    EXPECT_FALSE(FileManager::fileExists(outside));
    EXPECT_FALSE(FileManager::fileExists(documents() + "/infodir"));
}

}  // namespace

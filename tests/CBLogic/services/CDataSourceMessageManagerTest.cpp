/*
 * Drives CDataSourceMessageManager against a scripted enterprise gateway peer and an HTTP peer,
 * and checks both the answers handed to the callbacks and the bytes of the requests the peers
 * recorded. Before each test the fixture sets the enterprise number and scripts one successful
 * data-source reply; tests that need a held or different reply clear that script and set their
 * own. sentOf and itemsOf walk a recorded request body field by field, so they must read in
 * exactly the order the request was encoded. Each Reply is filled by its block and waited on from
 * the test thread, and calls() then shows how often the callback ran. A last test checks that
 * CGISMessageManager sends nothing once the shared context is released.
 */
#include "CDataSourceMessageManager.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CBusinessProtocols.h"
#include "CGISMessageManager.h"
#include "HttpPeer.h"
#include "ManagerTestSupport.h"

namespace {

using namespace mgrtest;
using GR = GatewayResultCode;

// Set into the context by the fixture and expected back as the enterprise field of every sent
// request.
constexpr int32_t kEnt = 55;
constexpr int16_t kGetDataSource = CGetDataSource::kCommandID;

using Reply = Answer<int32_t, std::shared_ptr<CDataSourceMessageOutputObj>, CGWService::ErrorPtr>;

// What a data-source request carried.
struct Sent {
    int32_t enterprise = 0;
    PeerGuid form{};
    std::string name;
    // The input object's first item list; a name query puts the user number here and an upload
    // leaves it empty.
    std::vector<std::pair<std::string, std::string>> input;
    // The second item list of the same input object; an upload carries its rows here.
    std::vector<std::pair<std::string, std::string>> backup;
};

// Items of an ObjectArray of CDictionaryObj: code and name of each.
std::vector<std::pair<std::string, std::string>> itemsOf(FrameReader& in) {
    std::vector<std::pair<std::string, std::string>> items;
    const int32_t count = in.i32();
    // An empty list is encoded as its count followed by one extra byte, which is consumed so the
    // reader stays aligned for the fields after the list.
    if (count <= 0) {
        in.u8();
        return items;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Each element starts with a presence byte of 1, then an int32 this reader skips, then a
        // length-prefixed body holding the dictionary object.
        EXPECT_EQ(in.u8(), 1);
        in.i32();
        const Data body = in.raw(static_cast<size_t>(in.i32()));
        FrameReader item(body);
        // The body opens with an int32 the tests ignore.
        item.i32();
        // The code gets its own variable because two reads inside one emplace_back call would have
        // no guaranteed order, and code and name could swap.
        std::string code = item.string();
        items.emplace_back(code, item.string());
    }
    return items;
}

// Skips the leading GUID, reads the enterprise number and the form GUID, then opens the
// length-prefixed input object and reads its name and first item list.
Sent sentOf(const GatewayRequest& request) {
    Sent sent;
    FrameReader in = request.bodyReader();
    in.guid();
    sent.enterprise = in.i32();
    sent.form = in.guid();
    EXPECT_EQ(in.u8(), 1) << "the input is present";
    in.i32();
    const Data body = in.raw(static_cast<size_t>(in.i32()));
    FrameReader input(body);
    sent.name = input.string();
    sent.input = itemsOf(input);
    // These fields between the two item lists are read and dropped only to reach the backup list;
    // none of them is checked.
    input.i32();
    input.string();
    input.i32();
    input.u8();
    input.u8();
    input.i32();
    sent.backup = itemsOf(input);
    return sent;
}

class CDataSourceMessageManagerTest : public ManagerTest {
protected:
    CDataSourceMessageManagerTest() {
        context()->setM_nEnterprisenumber(kEnt);
        // Every request made in a test gets this one-row reply unless the test rescripts the
        // command.
        enterprise.script(kGetDataSource, GatewayReply::ok(rowsReply({{"city", "Suzhou"}})));
    }
    std::shared_ptr<CDataSourceMessageManager> manager =
        std::make_shared<CDataSourceMessageManager>();
};

TEST_F(CDataSourceMessageManagerTest, AQueryByNameAddsTheUserNumberToACopyOfTheParameters) {
    Reply none;
    manager->simpleGetDataSourceWithDSName("customers", std::nullopt, none.block());
    ASSERT_TRUE(none.wait());
    EXPECT_EQ(none.get<0>(), GR::kSuccess);
    ASSERT_TRUE(none.get<1>());
    EXPECT_EQ((*(*none.get<1>()->arOutput())[0]->arRow())[0]->szItemname(), "Suzhou");
    EXPECT_FALSE(none.get<2>());
    EXPECT_NE(none.thread(), std::this_thread::get_id()) << "off the main thread";

    ObjectArray<CDictionaryObj> params{CDictionaryObj::InitWithItemcode("area", "east"),
                                       CDictionaryObj::InitWithItemcode("year", "2024")};
    // Held as a const optional so the size check below shows the manager appended to a copy, not
    // to the caller's list.
    const std::optional<ObjectArray<CDictionaryObj>> list = params;
    Reply two;
    manager->simpleGetDataSourceWithDSName("sales", list, two.block());
    ASSERT_TRUE(two.wait());
    EXPECT_EQ(two.get<0>(), GR::kSuccess);
    EXPECT_EQ(list->size(), 2u) << "the caller's list is not changed";

    // Requests are kept in the order sent, so index 0 is the "customers" query without a list and
    // index 1 is "sales".
    const auto requests = enterprise.requestsFor(kGetDataSource);
    ASSERT_EQ(requests.size(), 2u);
    const Sent first = sentOf(requests[0]);
    EXPECT_EQ(first.enterprise, kEnt);
    EXPECT_EQ(first.form, PeerGuid{});
    EXPECT_EQ(first.name, "customers");
    using Items = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(first.input, (Items{{"usernumber", kUserText}}));
    const Sent second = sentOf(requests[1]);
    EXPECT_EQ(second.name, "sales");
    // The user number is appended after the caller's items, never before them.
    EXPECT_EQ(second.input, (Items{{"area", "east"}, {"year", "2024"}, {"usernumber", kUserText}}));
    // Each callback ran once; a second delivery to either would push the sum above 2.
    EXPECT_EQ(none.calls() + two.calls(), 2);
}

TEST_F(CDataSourceMessageManagerTest, AnUploadSendsTheRowsAsBackupFields) {
    Reply upload;
    // An upload goes out under the same command as a query, so the request is looked up by
    // kGetDataSource.
    manager->simpleUploadDataSourceWithDSName(
        "visits", ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("shop", "12")},
        upload.block());
    ASSERT_TRUE(upload.wait());
    EXPECT_EQ(upload.get<0>(), GR::kSuccess);
    const auto requests = enterprise.requestsFor(kGetDataSource);
    ASSERT_EQ(requests.size(), 1u);
    const Sent sent = sentOf(requests[0]);
    EXPECT_EQ(sent.name, "visits");
    EXPECT_TRUE(sent.input.empty()) << "no user number in an upload";
    EXPECT_EQ(sent.backup, (std::vector<std::pair<std::string, std::string>>{{"shop", "12"}}));
    EXPECT_EQ(sent.form, PeerGuid{});
}

TEST_F(CDataSourceMessageManagerTest, OfflineOrStoppedAnswersOnceWithoutOutput) {
    // With the context marked offline, both a query and an upload answer kOffline without sending
    // a request.
    context()->setM_bIsoffline(true);
    Reply offline;
    manager->simpleGetDataSourceWithDSName("customers", std::nullopt, offline.block());
    ASSERT_TRUE(offline.wait());
    EXPECT_EQ(offline.get<0>(), GR::kOffline);
    EXPECT_FALSE(offline.get<1>());
    Reply offlineUpload;
    manager->simpleUploadDataSourceWithDSName("visits", std::nullopt, offlineUpload.block());
    ASSERT_TRUE(offlineUpload.wait());
    EXPECT_EQ(offlineUpload.get<0>(), GR::kOffline);
    // Draining the main run loop first lets any late second delivery arrive before the call counts
    // are compared.
    RunLoop::main().runPending();
    EXPECT_EQ(offline.calls() + offlineUpload.calls(), 2);
    EXPECT_EQ(enterprise.requestCount(), 0u);
    context()->setM_bIsoffline(false);

    // Stopped during the exchange: 30005 and the reply dropped.
    enterprise.clearScript();
    // held() keeps the reply at the peer until release(), so the termination below lands while the
    // exchange is still open.
    enterprise.script(kGetDataSource, GatewayReply::ok(rowsReply({{"a", "b"}})).held());
    Reply stopped;
    manager->simpleGetDataSourceWithDSName("customers", std::nullopt, stopped.block());
    // Waiting until the peer holds one request ensures it was actually sent before the manager is
    // stopped.
    ASSERT_TRUE(enterprise.waitForHeld(1));
    manager->terminateRequestAsyncComplete();
    ASSERT_TRUE(stopped.wait());
    EXPECT_EQ(stopped.get<0>(), GR::kNotCompleted);
    EXPECT_FALSE(stopped.get<1>());
    EXPECT_FALSE(stopped.get<2>());
    // Released only after the stopped answer came; the late reply must not reach the callback
    // again, which the count at the end checks.
    enterprise.release();

    // A stopped manager answers at once and sends nothing.
    Reply refused;
    manager->simpleGetDataSourceWithDSName("customers", std::nullopt, refused.block());
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.get<0>(), GR::kNotCompleted);
    // Still the single request from before the stop: the refused call sent nothing.
    EXPECT_EQ(enterprise.requestsFor(kGetDataSource).size(), 1u);
    RunLoop::main().runPending();
    EXPECT_EQ(stopped.calls() + refused.calls(), 2);
}

using RestReply = Answer<int32_t, Value, CGWService::ErrorPtr>;

TEST_F(CDataSourceMessageManagerTest, TheRestQueryIsAGetOfTheUriWithoutBody) {
    HttpPeer site;
    // The manager joins the URI to this base, so "api/ds/customers" becomes the path
    // "/rest/api/ds/customers" scripted below.
    context()->setHTTPaddress(site.baseURL() + "/rest");
    site.script("GET", "/rest/api/ds/customers",
                HttpReply::ok("{\"error_code\":0,\"error_msg\":\"\","
                              "\"response_params\":{\"rows\":2}}"));
    RestReply answer;
    manager->simpleGetDataSourceByREST("api/ds/customers", answer.block());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), GR::kSuccess);
    // Only the response_params object is handed back, not the whole envelope.
    EXPECT_EQ(answer.get<1>(), Value(Dictionary{{"rows", 2}}));
    EXPECT_FALSE(answer.get<2>());
    ASSERT_EQ(site.requestCount(), 1u);
    EXPECT_EQ(site.request(0).method, "GET");
    EXPECT_TRUE(site.request(0).bodyText().empty());

    // The server's refusal comes through with its error.
    site.script("GET", "/rest/api/ds/visits",
                HttpReply::ok("{\"error_code\":7,\"error_msg\":\"no such source\"}"));
    // A non-zero error_code inside an otherwise successful HTTP reply turns into kServerError with
    // an error object.
    RestReply refused;
    manager->simpleGetDataSourceByREST("api/ds/visits", refused.block());
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.get<0>(), GR::kServerError);
    ASSERT_TRUE(refused.get<2>());

    // Offline: 10001 once, nothing sent; a stopped manager: 30005, nothing sent.
    context()->setM_bIsoffline(true);
    RestReply offline;
    manager->simpleGetDataSourceByREST("api/ds/customers", offline.block());
    ASSERT_TRUE(offline.wait());
    EXPECT_EQ(offline.get<0>(), GR::kOffline);
    context()->setM_bIsoffline(false);
    // The termination runs off the main thread: a request made before it ended could still
    // be accepted and sent.
    Answer<bool> terminated;
    manager->terminateRequestAsyncComplete(terminated.block());
    ASSERT_TRUE(terminated.wait());
    RestReply stopped;
    manager->simpleGetDataSourceByREST("api/ds/customers", stopped.block());
    ASSERT_TRUE(stopped.wait());
    EXPECT_EQ(stopped.get<0>(), GR::kNotCompleted);
    // Two requests: the customers and visits queries; neither the offline nor the stopped call
    // reached the site.
    EXPECT_EQ(site.requestCount(), 2u);
    RunLoop::main().runPending();
    EXPECT_EQ(offline.calls() + stopped.calls(), 2);
}

TEST(CGISMessageManager, WithoutAContextNothingIsSent) {
    CContext::releaseContext();
    // The sentinel 7 shows the call never wrote the flag.
    int32_t flag = 7;
    CGWService::ErrorPtr error;
    EXPECT_EQ(std::make_shared<CGISMessageManager>()->SendUserGISBetachWith({}, &flag, &error), 0);
    EXPECT_EQ(flag, 7);
}

}  // namespace

// The business, data-source, topic and position commands against the loopback gateway peer
// over real TCP: one row per command, each run for a success, a server error with and
// without a body, and a malformed reply.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CBusinessProtocols.h"
#include "CommandTableTestSupport.h"

using namespace commandtabletest;
using commandtable::asValue;
using commandtable::envelope;
using commandtable::missingList;

namespace {

// Session argument A0 ..., form id B0 ..., enterprise 5, user 42.
const _GUID kSession = guidFrom(0xA0);
// The expected request bytes spell these arguments as peerGuid(0xA0) and peerGuid(0xB0), so an
// argument written in the wrong place shows up as a byte mismatch in the exchange.
const _GUID kForm = guidFrom(0xB0);

// A CDictionaryObj item with code and name and nothing else.
Data item(const char* code, const char* name) {
    // A leading zero, the code and the name, a zero and two empty strings, then a missing list,
    // all in one envelope; the data-source input below must serialize
    // CDictionaryObj::InitWithItemcode("city", "Wuhan") to exactly these bytes.
    return envelope(
        cat({FrameWriter().i32(0).string(code).string(name).i32(0).string("").string("").take(),
             missingList()}));
}

// A form as the server sends it: id 70 ..., its name, then fields left at zero bytes.
Data formReply(const char* name) {
    // The 200 zero bytes stand in for every later field, so the reader has to stop exactly at the
    // end of one form; the form list row relies on this by putting two of these replies back to
    // back.
    return envelope(FrameWriter().guid(peerGuid(0x70)).string(name).raw(Data(200, 0)).take());
}

// The Avro-row item of the data-source operation.
Data rowsItem() {
    // The same bytes serve as the operation's request item and as its reply: key "schema", value
    // "{}", stream {1, 2} and extend "ds". These match the CDataObj built for the operation rows
    // and what expectRows checks.
    return envelope(
        cat({FrameWriter().string("schema").string("{}").data({1, 2}).string("ds").take(),
             missingList()}));
}

using BusinessTableTest = CommandTableTest;

}  // namespace

TEST_F(BusinessTableTest, CatalogueCommands) {
    // The output starts as one default node rather than empty, so a reply that is read replaces it
    // visibly and a reply that is not read leaves it. The row's last argument repeats this
    // starting value.
    const std::optional<ObjectArray<CDirectoryObj>> staleNodes =
        ObjectArray<CDirectoryObj>{std::make_shared<CDirectoryObj>()};
    Row directory = row(
        "business directory",
        exchange(13387, FrameWriter().guid(peerGuid(0xA0)).i32(5).string("01").take(),
                 cat({FrameWriter().i32(1).take(), envelope(FrameWriter()
                                                                .guid(PeerGuid{})
                                                                .string("Visits")
                                                                .string("0101")
                                                                .raw(Data(40, 0))
                                                                .take())})),
        Transport::Bound, Endpoint::EnterpriseServer,
        [staleNodes](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            // The capture is const, so this copy is what the service may overwrite. Every reply
            // case of the row starts again from the same single stale node.
            auto nodes = staleNodes;
            int32_t result = service.GetBizDirectoryArrayByNode(kSession, 5, "01", &nodes, error);
            // The output is taken whatever the result code, so the value compared is what the
            // service actually left in place, whether it changed it or not.
            output = asValue(nodes);
            return result;
        },
        asValue(staleNodes));
    // The ASSERTs end the lambda early, so the [0] index below is reached only when exactly one
    // node was decoded.
    directory.expectRead = [](const Value& output, ReplyCase) {
        auto nodes = protocolreply::objects<CDirectoryObj>(output);
        ASSERT_TRUE(nodes);
        ASSERT_EQ(nodes->size(), 1u);
        EXPECT_EQ((*nodes)[0]->szNodename(), "Visits");
        EXPECT_EQ((*nodes)[0]->szNodecode(), "0101");
    };
    run(directory);

    // A non-empty stale form, for the same purpose as staleNodes: a decoded reply must replace it.
    auto staleForm = std::make_shared<CWorkflowObj>();
    Row form = row(
        "one form: the form id before the session",
        exchange(13881, FrameWriter().guid(peerGuid(0xB0)).guid(peerGuid(0xA0)).i32(5).take(),
                 formReply("Store visit")),
        Transport::Bound, Endpoint::EnterpriseServer,
        [staleForm](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            std::shared_ptr<CWorkflowObj> workflow = staleForm;
            // The call passes the session first, but the expected request puts the form id 0xB0
            // before the session 0xA0 and enterprise 5.
            int32_t result = service.GetBusiness(kSession, 5, kForm, &workflow, error);
            output = asValue(workflow);
            return result;
        },
        Value(staleForm));
    form.expectRead = [](const Value& output, ReplyCase) {
        auto workflow = output.objectAs<CWorkflowObj>();
        ASSERT_TRUE(workflow);
        EXPECT_EQ(workflow->workflowid(), guidFrom(0x70));
        EXPECT_EQ(workflow->szWorkflowname(), "Store visit");
    };
    run(form);

    // The call order is session, enterprise, status 1, node code "01". On the wire, status and
    // node code come first, then the session and 5. The reply is a count of 2 followed by two
    // forms.
    Row forms = row(
        "form list: status and node code before the session",
        exchange(13882, FrameWriter().i32(1).string("01").guid(peerGuid(0xA0)).i32(5).take(),
                 cat({FrameWriter().i32(2).take(), formReply("Store visit"), formReply("Order")})),
        Transport::Bound, Endpoint::EnterpriseServer,
        [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            // The list starts as nullopt, which is why this row's last argument is an empty Value.
            std::optional<ObjectArray<CWorkflowObj>> list;
            int32_t result = service.GetBusinessList(kSession, 5, 1, "01", &list, error);
            output = asValue(list);
            return result;
        },
        Value());
    forms.expectRead = [](const Value& output, ReplyCase) {
        auto list = protocolreply::objects<CWorkflowObj>(output);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->size(), 2u);
        // Index 1 checks that the second form was read after the first form's 200 padding bytes,
        // rather than the first one being read twice.
        EXPECT_EQ((*list)[1]->szWorkflowname(), "Order");
    };
    run(forms);

    // The message is serialized with writeObj up front, so the expected request is the session,
    // enterprise 5, and then the object's own bytes unchanged.
    auto message = std::make_shared<CWorkflowMessageObj>();
    message->setSzWorkflowName("Store visit");
    CProtocolStream messageBytes;
    CWorkflowMessageObj::writeObj(messageBytes, message);
    // The peer answers with an id (0x90), but the lambda clears the output and returns only the
    // service's result code, so the id is never surfaced here.
    Row submission = row(
        "form submission: only the result code tells the outcome",
        exchange(13895,
                 cat({FrameWriter().guid(peerGuid(0xA0)).i32(5).take(), Data(messageBytes.data())}),
                 FrameWriter().guid(peerGuid(0x90)).take()),
        Transport::Bound, Endpoint::EnterpriseServer,
        [message](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            output = Value();
            return service.SubmitBussiness(kSession, 5, message, error);
        },
        Value());
    run(submission);
}

TEST_F(BusinessTableTest, DataSourceCommands) {
    auto input = std::make_shared<CDataSourceMessageInputObj>();
    input->setSzDatasurceid("stores");
    input->setArInput(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("city", "Wuhan")});
    // After "stores", the count 1 and the one item come the input's unset fields: a zero, an empty
    // string, a missing list, a missing object and another missing list, in that order.
    Data inputEnvelope =
        envelope(cat({FrameWriter().string("stores").i32(1).take(), item("city", "Wuhan"),
                      FrameWriter().i32(0).string("").take(), missingList(),
                      commandtable::missingObject(), missingList()}));
    // An empty string and a count of 1, then one row envelope: a zero, an empty string, a count of
    // 1 and the cell "name"/"Shop 1".
    Data result = envelope(cat(
        {FrameWriter().string("").i32(1).take(),
         envelope(cat({FrameWriter().i32(0).string("").i32(1).take(), item("name", "Shop 1")}))}));
    auto staleResult = std::make_shared<CDataSourceMessageOutputObj>();
    // The expected request bytes are the same for enc 0 and 3, so this loop shows that enc does
    // not reach the wire.
    for (int32_t enc : {0, 3}) {
        Row query = row(
            enc == 0 ? "data-source query" : "data-source query: enc changes nothing",
            exchange(13886,
                     cat({FrameWriter().guid(peerGuid(0xA0)).i32(5).guid(peerGuid(0xB0)).take(),
                          inputEnvelope}),
                     result),
            Transport::ByCommandId, Endpoint::EnterpriseServer,
            [input, staleResult, enc](CGWService& service, Value& output,
                                      CGWService::ErrorPtr* error) {
                std::shared_ptr<CDataSourceMessageOutputObj> rows = staleResult;
                int32_t code = service.GetDataSource(kSession, 5, kForm, input, enc, &rows, error);
                output = asValue(rows);
                return code;
            },
            Value(staleResult));
        query.expectRead = [](const Value& output, ReplyCase) {
            auto rows = output.objectAs<CDataSourceMessageOutputObj>();
            ASSERT_TRUE(rows);
            ASSERT_TRUE(rows->arOutput());
            ASSERT_EQ(rows->arOutput()->size(), 1u);
            // The first row's first cell. Reaching it proves the row envelope nested inside the
            // result envelope was decoded.
            EXPECT_EQ((*(*rows->arOutput())[0]->arRow())[0]->szItemname(), "Shop 1");
        };
        run(query);
    }

    // GetDataSourceDefine gets nullopt for the id list, and the request carries two missing lists
    // after the session and enterprise.
    Row definitions = row(
        "data-source definitions: no id list, no parameters",
        exchange(
            13982,
            cat({FrameWriter().guid(peerGuid(0xA0)).i32(5).take(), missingList(), missingList()}),
            cat({FrameWriter().i32(1).take(), envelope(FrameWriter()
                                                           .guid(peerGuid(0x60))
                                                           .i32(1)
                                                           .string("Stores")
                                                           .raw(Data(200, 0))
                                                           .take())})),
        Transport::Bound, Endpoint::EnterpriseServer,
        [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            std::optional<ObjectArray<CDatasourceObj>> sources;
            int32_t code = service.GetDataSourceDefine(kSession, 5, std::nullopt, &sources, error);
            output = asValue(sources);
            return code;
        },
        Value());
    definitions.expectRead = [](const Value& output, ReplyCase) {
        auto sources = protocolreply::objects<CDatasourceObj>(output);
        ASSERT_TRUE(sources);
        ASSERT_EQ(sources->size(), 1u);
        EXPECT_EQ((*sources)[0]->datasourceid(), guidFrom(0x60));
        EXPECT_EQ((*sources)[0]->szDatasourcename(), "Stores");
    };
    run(definitions);

    // Built to match rowsItem() field for field, so the request body the service writes equals
    // operationRequest.
    auto rows = CDataObj::initWithItemkey("schema", "{}");
    rows->setItemstream(Data{1, 2});
    rows->setItemextend("ds");
    auto staleRows = std::make_shared<CDataObj>();
    auto expectRows = [](const Value& output, ReplyCase) {
        auto reply = output.objectAs<CDataObj>();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->itemstream(), Data({1, 2}));
        EXPECT_EQ(reply->itemextend(), "ds");
    };
    // The body carries the header session, not a session argument.
    const Data operationRequest =
        cat({FrameWriter().guid(peerGuid(kHeaderSessionFirst)).i32(5).take(), rowsItem()});
    // optDataSource takes no session argument. Its body starts with the header session
    // (kHeaderSessionFirst) and not with kSession.
    Row operation = row(
        "data-source operation with Avro rows", exchange(14081, operationRequest, rowsItem()),
        Transport::ByCommandId, Endpoint::EnterpriseServer,
        [rows, staleRows](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            std::shared_ptr<CDataObj> reply = staleRows;
            int32_t code = service.optDataSource(5, rows, &reply, error);
            output = asValue(reply);
            return code;
        },
        Value(staleRows));
    operation.expectRead = expectRows;
    run(operation);

    // Same command and the same expected bytes as the row above. OptDataSource receives kSession,
    // but the body still carries the header session.
    Row boundOperation = row(
        "data-source operation on a bound service: the session argument is not used",
        exchange(14081, operationRequest, rowsItem()), Transport::Bound, Endpoint::EnterpriseServer,
        [rows, staleRows](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            std::shared_ptr<CDataObj> reply = staleRows;
            int32_t code = service.OptDataSource(kSession, 5, rows, &reply, error);
            output = asValue(reply);
            return code;
        },
        Value(staleRows));
    boundOperation.expectRead = expectRows;
    run(boundOperation);
}

TEST_F(BusinessTableTest, VersionChecksAndPositions) {
    // The call passes session, user 42, enterprise 5, then 2, 1 and 9. The wire starts with
    // enterprise 5, then the session and 42.
    Row topic = row(
        "topic version: enterprise, session, user, client type, sense, build",
        exchange(13967,
                 cat({FrameWriter().i32(5).guid(peerGuid(0xA0)).i32(42).i32(2).i32(1).i32(9).take(),
                      missingList()}),
                 FrameWriter().string("20240101").take()),
        Transport::Bound, Endpoint::EnterpriseServer,
        [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            // Starts as "caller's" so the row can tell that the reply's string replaced it.
            std::optional<std::string> text = "caller's";
            int32_t code = service.CheckTopicVersion(kSession, 42, 5, 2, 1, 9, &text, error);
            output = asValue(text);
            return code;
        },
        Value("caller's"));
    topic.expectRead = [](const Value& output, ReplyCase) { EXPECT_EQ(output, Value("20240101")); };
    run(topic);

    Row workflows = row(
        "form versions",
        exchange(13968,
                 cat({FrameWriter()
                          .i32(5)
                          .guid(peerGuid(0xA0))
                          .i32(42)
                          .i32(1)
                          .guid(peerGuid(0xC0))
                          .take(),
                      missingList()}),
                 FrameWriter().i32(2).guid(peerGuid(0x30)).guid(peerGuid(0x40)).take()),
        Transport::Bound, Endpoint::EnterpriseServer,
        [](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            std::optional<std::vector<std::shared_ptr<CGUID>>> changed;
            // One id, 0xC0, is sent. The reply is a count of 2 and two ids, which are read back in
            // order.
            int32_t code = service.CCheckWorkflow(
                kSession, 42, 5,
                std::vector<std::shared_ptr<CGUID>>{std::make_shared<CGUID>(guidFrom(0xC0))},
                &changed, error);
            output = asValue(changed);
            return code;
        },
        Value());
    workflows.expectRead = [](const Value& output, ReplyCase) {
        auto ids = protocolreply::objects<CGUID>(output);
        ASSERT_TRUE(ids);
        ASSERT_EQ(ids->size(), 2u);
        EXPECT_EQ((*ids)[0]->guid(), guidFrom(0x30));
        EXPECT_EQ((*ids)[1]->guid(), guidFrom(0x40));
    };
    run(workflows);

    // The fields are sent in setter order, except recordtime: Date{1.5} goes on the wire as the
    // i64 1500.
    auto sample = std::make_shared<CGISDataObj>();
    sample->setNLongitude(114300000);
    sample->setNLatitude(30600000);
    sample->setNSource(2);
    sample->setRecordtime(Date{1.5});
    sample->setNUsernumber(42);
    sample->setNEnterprisenumber(5);
    Row positions = row(
        "position batch: 0 before the exchange, the byte's value when it arrived",
        exchange(13963,
                 cat({FrameWriter().i32(5).guid(peerGuid(0xA0)).i32(42).i32(1).take(),
                      envelope(cat({FrameWriter()
                                        .i32(114300000)
                                        .i32(30600000)
                                        .i32(2)
                                        .i64(1500)
                                        .i32(42)
                                        .i32(5)
                                        .take(),
                                    missingList()})),
                      missingList()}),
                 Data{0x02}),
        Transport::Bound, Endpoint::EnterpriseServer,
        [sample](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            // The starting value is 77. The row's name says the flag is 0 before the exchange,
            // which is why valueWhenNone below is 0 rather than 77.
            int32_t flag = 77;
            int32_t code = service.SendUserGISBetach(
                kSession, 42, 5, ObjectArray<CGISDataObj>{sample}, &flag, error);
            output = Value(flag);
            return code;
        },
        Value(77));
    // The value expected when no reply byte was read: 0, not the caller's 77.
    positions.valueWhenNone = Value(0);
    // The single reply byte 0x02 comes back as the flag value 2.
    positions.expectRead = [](const Value& output, ReplyCase) { EXPECT_EQ(output, Value(2)); };
    run(positions);
}

// A data-source reply whose body is in another layout (version byte not 0) cannot be
// decoded: the call fails with 30002 and the caller keeps what it had, instead of taking
// the reply for an answer without rows.
TEST_F(BusinessTableTest, EncodedDataSourceReplyFailsWithoutOutput) {
    // Body: an empty string, a zero, then one byte 1. Marked with version 1, it is scripted for
    // 13886 in place of the row's own exchange, which is why that exchange is left with empty
    // data.
    Data body = envelope(cat({FrameWriter().string("").i32(0).u8(1).take()}));
    enterprise.script(13886, GatewayReply::ok(body).withVersion(1));
    auto staleResult = std::make_shared<CDataSourceMessageOutputObj>();
    Row query = row(
        "encoded data-source reply", exchange(13886, Data(), Data()), Transport::ByCommandId,
        Endpoint::EnterpriseServer,
        [staleResult](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
            std::shared_ptr<CDataSourceMessageOutputObj> rows = staleResult;
            // No input is sent (nullptr). Only the reply's handling is under test here.
            int32_t code = service.GetDataSource(kSession, 5, kForm, nullptr, 0, &rows, error);
            output = asValue(rows);
            return code;
        },
        Value(staleResult));
    resetSession();
    // This uses execute directly, not run, so the one scripted reply is exercised once and its
    // outcome is checked by hand.
    commandtable::Outcome outcome = execute(query, enterprise);
    EXPECT_EQ(outcome.result, 30002);
    // The stale object is still the output, so the undecodable reply was not turned into an empty
    // result.
    EXPECT_EQ(outcome.output, Value(staleResult));
    EXPECT_FALSE(outcome.error);
}

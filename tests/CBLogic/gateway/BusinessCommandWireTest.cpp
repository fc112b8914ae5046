// The business, data-source, topic and position commands on the wire, without a network:
// the bytes each request writes, and what each reader takes from reply bytes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CBusinessProtocols.h"
#include "CommandWireTesting.h"
#include "TestSupport.h"

namespace {

using namespace wiretest;

// The header session (10 11 ... 1F), a session argument (A0 ...), a form id (B0 ...).
const _GUID kHeaderSession = guidFrom(0x10);
const _GUID kSession = guidFrom(0xA0);
const _GUID kForm = guidFrom(0xB0);

// The hex of count zero bytes. It is used for null or empty GUIDs (16) and for the padding after a
// record's known fields (40, 120, 200).
std::string zeros(size_t count) {
    return toHex(Data(count, 0));
}

// One data-source result row with one cell.
HexBody rowEnvelope(std::string_view code, std::string_view value) {
    // A result row: a zero, an empty string, a count of 1, then the enveloped cell. The outer
    // envelope wraps the whole row.
    return HexBody().envelope(HexBody().i32(0).str("").i32(1).envelope(itemBody(code, value)));
}

class BusinessCommandWireTest : public ::testing::Test {
protected:
    // Every request header, and COptDataSource's body, takes this session. TearDown restores the
    // empty GUID so later tests do not inherit it.
    void SetUp() override { CProtocolBase::setProtocolSessionID(kHeaderSession); }
    void TearDown() override { CProtocolBase::setProtocolSessionID(CGUID::emptyGUID()); }
};

}  // namespace

// Each request is built through make inside the loop, after SetUp has set the header session. Its
// full written hex must equal the header for its command id, a space, and the body.
TEST_F(BusinessCommandWireTest, RequestBytes) {
    auto input = std::make_shared<CDataSourceMessageInputObj>();
    input->setSzDatasurceid("ds");
    input->setArInput(ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("c", "d")});
    // Built separately so the row below can compare the whole request against the input's own
    // envelope, inserted raw.
    HexBody inputEnvelope;
    inputEnvelope.envelope(HexBody()
                               .str("ds")
                               .i32(1)
                               .envelope(itemBody("c", "d"))
                               .i32(0)
                               .str("")
                               .missingList()
                               .missingObject()
                               .missingList());

    auto sample = std::make_shared<CGISDataObj>();
    sample->setNLongitude(116000000);
    sample->setNLatitude(39000000);
    sample->setNSource(1);
    sample->setRecordtime(Date{1.5});
    sample->setNUsernumber(3);
    sample->setNEnterprisenumber(5);
    HexBody sampleEnvelope;
    sampleEnvelope.envelope(
        HexBody().i32(116000000).i32(39000000).i32(1).date(1500).i32(3).i32(5).missingList());

    // A fresh shared CGUID whose bytes start at the given first byte.
    auto id = [](uint8_t first) { return std::make_shared<CGUID>(guidFrom(first)); };
    using GUIDs = std::vector<std::shared_ptr<CGUID>>;

    // make is a factory, so the request is only built inside the loop, with the header session
    // already in place.
    struct Row {
        const char* name;
        std::function<std::unique_ptr<CProtocolBase>()> make;
        int16_t commandId;
        HexBody body;
    };
    const std::vector<Row> rows = {
        {"directory: session, enterprise, node code",
         [] { return std::make_unique<CGetDirectoryArrayByNodeProtocol>(kSession, 5, "n"); }, 13387,
         HexBody().guid(0xA0).i32(5).str("n")},
        {"directory built with the plain init",
         [] { return std::make_unique<CGetDirectoryArrayByNodeProtocol>(); }, 13387,
         HexBody().raw(zeros(16)).i32(0).str("")},
        {"form: the form id before the session",
         [] { return std::make_unique<CGetBusiness>(kSession, 5, kForm); }, 13881,
         HexBody().guid(0xB0).guid(0xA0).i32(5)},
        {"form list: status and node code before the session",
         [] { return std::make_unique<CGetBusinessList>(kSession, 5, 2, "n"); }, 13882,
         HexBody().i32(2).str("n").guid(0xA0).i32(5)},
        {"data-source query without an input",
         [] { return std::make_unique<CGetDataSource>(kSession, 5, kForm, nullptr); }, 13886,
         HexBody().guid(0xA0).i32(5).guid(0xB0).missingObject()},
        {"data-source query with an input",
         [input] { return std::make_unique<CGetDataSource>(kSession, 5, kForm, input); }, 13886,
         HexBody().guid(0xA0).i32(5).guid(0xB0).raw(inputEnvelope.hex())},
        {"definitions without an id list: two missing lists",
         [] { return std::make_unique<CGetDataSourceDefine>(kSession, 5, std::nullopt); }, 13982,
         HexBody().guid(0xA0).i32(5).raw("00 00 00 00 00 00 00 00 00 00")},
        {"definitions with an empty id list",
         [] { return std::make_unique<CGetDataSourceDefine>(kSession, 5, GUIDs{}); }, 13982,
         HexBody().guid(0xA0).i32(5).emptyList().missingList()},
        {"definitions with two ids, one of them null",
         [id] {
             // The null entry is still counted (2) and is written as 16 zero bytes after 0xC0.
             return std::make_unique<CGetDataSourceDefine>(kSession, 5, GUIDs{id(0xC0), nullptr});
         },
         13982, HexBody().guid(0xA0).i32(5).i32(2).guid(0xC0).raw(zeros(16)).missingList()},
        {"submission without a message",
         [] { return std::make_unique<CSubmitBussiness>(kSession, 5, nullptr); }, 13895,
         HexBody().guid(0xA0).i32(5).missingObject()},
        {"data-source operation: the header session in the body",
         [] { return std::make_unique<COptDataSource>(5, nullptr); }, 14081,
         HexBody().guid(0x10).i32(5).missingObject()},
        {"data-source operation: a session argument is not used",
         [] {
             // A session argument is given, but the body begins with the header session 0x10. The
             // item is written as "k", "v", empty data, an empty string and a missing list.
             return std::make_unique<COptDataSource>(kSession, 5,
                                                     CDataObj::initWithItemkey("k", "v"));
         },
         14081,
         HexBody().guid(0x10).i32(5).envelope(
             HexBody().str("k").str("v").data({}).str("").missingList())},
        {"topic version: enterprise first, then session, user, type, sense, build",
         [] { return std::make_unique<CCheckTopicVersion>(kSession, 3, 5, 2, 1, 9); }, 13967,
         HexBody().i32(5).guid(0xA0).i32(3).i32(2).i32(1).i32(9).missingList()},
        {"form versions with an empty id list",
         [] { return std::make_unique<CCheckWorkflow>(kSession, 3, 5, GUIDs{}); }, 13968,
         HexBody().i32(5).guid(0xA0).i32(3).raw("00 00 00 00 01").missingList()},
        {"form versions without an id list: also the empty form",
         [] { return std::make_unique<CCheckWorkflow>(kSession, 3, 5, std::nullopt); }, 13968,
         HexBody().i32(5).guid(0xA0).i32(3).raw("00 00 00 00 01").missingList()},
        {"form versions with two ids, one of them null",
         [id] {
             // The same null handling as the definitions row: a count of 2, then 0xC0 and 16 zero
             // bytes.
             return std::make_unique<CCheckWorkflow>(kSession, 3, 5, GUIDs{id(0xC0), nullptr});
         },
         13968, HexBody().i32(5).guid(0xA0).i32(3).i32(2).guid(0xC0).raw(zeros(16)).missingList()},
        {"position batch without samples",
         [] { return std::make_unique<CSendUserGISBatchProtocol>(kSession, 3, 5, std::nullopt); },
         13963, HexBody().i32(5).guid(0xA0).i32(3).missingList().missingList()},
        {"position batch with one sample (1.5 s is 1500 ms)",
         [sample] {
             // One sample: count 1, then its envelope, in which Date{1.5} is written as 1500.
             return std::make_unique<CSendUserGISBatchProtocol>(kSession, 3, 5,
                                                                ObjectArray<CGISDataObj>{sample});
         },
         13963, HexBody().i32(5).guid(0xA0).i32(3).i32(1).raw(sampleEnvelope.hex()).missingList()},
    };
    for (const Row& row : rows) {
        // Labels any failure in this iteration with the row's name.
        SCOPED_TRACE(row.name);
        auto request = row.make();
        EXPECT_EQ(request->commandID(), row.commandId);
        // The trailing space in the expected string separates the header's hex from the body's
        // hex.
        EXPECT_EQ(writtenHex(*request),
                  requestHeader(row.commandId, kHeaderSession).hex() + " " + row.body.hex());
    }
}

// Each block reads a reply with error code 0, an empty message and a body, and checks the value
// the reader puts into output.
TEST_F(BusinessCommandWireTest, ListAndObjectReplies) {
    {
        HexBody list;
        // Two directory nodes, each made of a 16-byte zero id, a name, a code and 40 zero bytes.
        // The reader must skip exactly those 40 bytes to find the second node.
        list.i32(2)
            .envelope(HexBody().raw(zeros(16)).str("Visits").str("01").raw(zeros(40)))
            .envelope(HexBody().raw(zeros(16)).str("Orders").str("02").raw(zeros(40)));
        CGetDirectoryArrayByNodeProtocol request(kSession, 5, "");
        Value output;
        readReply(request, replyBytes(13387, 0, "", list), output);
        auto nodes = protocolreply::objects<CDirectoryObj>(output);
        ASSERT_TRUE(nodes);
        ASSERT_EQ(nodes->size(), 2u);
        EXPECT_EQ((*nodes)[0]->szNodename(), "Visits");
        EXPECT_EQ((*nodes)[1]->szNodecode(), "02");
    }
    // A form: its id, its name, then fields left at zero bytes.
    const HexBody form = HexBody().guid(0x70).str("Visit").raw(zeros(200));
    {
        CGetBusiness request(kSession, 5, kForm);
        Value output;
        readReply(request, replyBytes(13881, 0, "", HexBody().envelope(form)), output);
        auto workflow = output.objectAs<CWorkflowObj>();
        ASSERT_TRUE(workflow);
        EXPECT_EQ(workflow->workflowid(), guidFrom(0x70));
        EXPECT_EQ(workflow->szWorkflowname(), "Visit");
    }
    {
        CGetBusinessList request(kSession, 5, 0, "");
        Value output;
        readReply(request, replyBytes(13882, 0, "", HexBody().i32(1).envelope(form)), output);
        auto forms = protocolreply::objects<CWorkflowObj>(output);
        ASSERT_TRUE(forms);
        ASSERT_EQ(forms->size(), 1u);
        EXPECT_EQ((*forms)[0]->szWorkflowname(), "Visit");
    }
    {
        HexBody definitions;
        definitions.i32(1).envelope(HexBody().guid(0x60).i32(1).str("Stores").raw(zeros(200)));
        CGetDataSourceDefine request(kSession, 5, std::nullopt);
        Value output;
        readReply(request, replyBytes(13982, 0, "", definitions), output);
        auto sources = protocolreply::objects<CDatasourceObj>(output);
        ASSERT_TRUE(sources);
        ASSERT_EQ(sources->size(), 1u);
        EXPECT_EQ((*sources)[0]->datasourceid(), guidFrom(0x60));
        EXPECT_EQ((*sources)[0]->szDatasourcename(), "Stores");
    }
    {
        CSubmitBussiness request(kSession, 5, nullptr);
        Value output;
        // The reader does return the submitted id 0x90, even though the gateway service drops it
        // and reports only a result code.
        readReply(request, replyBytes(13895, 0, "", HexBody().guid(0x90)), output);
        auto id = output.objectAs<CGUID>();
        ASSERT_TRUE(id);
        EXPECT_EQ(id->guid(), guidFrom(0x90));
    }
    {
        COptDataSource request(5, nullptr);
        Value output;
        readReply(
            request,
            replyBytes(14081, 0, "",
                       HexBody().envelope(
                           HexBody().str("schema").str("{}").data({1, 2}).str("ds").missingList())),
            output);
        auto reply = output.objectAs<CDataObj>();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->itemkey(), "schema");
        EXPECT_EQ(reply->itemstream(), Data({1, 2}));
        EXPECT_EQ(reply->itemextend(), "ds");
    }
    {
        CCheckTopicVersion request(kSession, 3, 5, 2, 1, 9);
        Value output;
        readReply(request, replyBytes(13967, 0, "", HexBody().str("20240101")), output);
        EXPECT_EQ(output, Value("20240101"));
    }
    {
        CCheckWorkflow request(kSession, 3, 5, std::nullopt);
        Value output;
        readReply(request, replyBytes(13968, 0, "", HexBody().i32(2).guid(0x30).guid(0x40)),
                  output);
        auto ids = protocolreply::objects<CGUID>(output);
        ASSERT_TRUE(ids);
        ASSERT_EQ(ids->size(), 2u);
        EXPECT_EQ((*ids)[0]->guid(), guidFrom(0x30));
        EXPECT_EQ((*ids)[1]->guid(), guidFrom(0x40));

        // Reset to a marker value so the empty-list reply can be seen to leave the output alone.
        output = Value("caller's");
        readReply(request, replyBytes(13968, 0, "", HexBody().emptyList()), output);
        EXPECT_EQ(output, Value("caller's")) << "a count of 0 leaves the caller's value";
    }
    {
        CSendUserGISBatchProtocol request(kSession, 3, 5, std::nullopt);
        Value output;
        // The single byte 0x02, written with i8, reads back as the value 2.
        readReply(request, replyBytes(13963, 0, "", HexBody().i8(0x02)), output);
        EXPECT_EQ(output, Value(2));
    }
}

TEST_F(BusinessCommandWireTest, DataSourceReplyIsReadOnlyInItsPlainLayout) {
    const HexBody result =
        HexBody().envelope(HexBody().str("").i32(1).raw(rowEnvelope("name", "Shop 1").hex()));
    {
        CGetDataSource request(kSession, 5, kForm, nullptr);
        Value output;
        readReply(request, replyBytes(13886, 0, "", result), output);
        auto reply = output.objectAs<CDataSourceMessageOutputObj>();
        ASSERT_TRUE(reply);
        ASSERT_TRUE(reply->arOutput());
        ASSERT_EQ(reply->arOutput()->size(), 1u);
        const auto& cells = (*reply->arOutput())[0]->arRow();
        ASSERT_TRUE(cells);
        EXPECT_EQ((*cells)[0]->szItemname(), "Shop 1");
    }
    {
        // Another version's body cannot be decoded: refused, and no output instead of an
        // answer without rows.
        CGetDataSource request(kSession, 5, kForm, nullptr);
        Value output("caller's");
        // The same body under version 1 throws RangeError. The output keeps the caller's value,
        // and the request still records the header's version.
        EXPECT_THROW(readReply(request, replyBytes(13886, 0, "", result, 1), output), RangeError);
        EXPECT_EQ(output, Value("caller's"));
        EXPECT_EQ(request.btVersion(), 1);
    }
    {
        // A header alone has nothing to decode, whatever its version.
        CGetDataSource request(kSession, 5, kForm, nullptr);
        Value output("caller's");
        // Version 3 with no body at all does not throw. The output stays as the caller set it.
        readReply(request, replyBytes(13886, 0, "", HexBody(), 3), output);
        EXPECT_EQ(output, Value("caller's"));
    }
}

TEST_F(BusinessCommandWireTest, ErrorRepliesAndHeaderOnlyReplies) {
    // An error reply with a body fills the output; one without leaves the caller's value.
    CCheckTopicVersion request(kSession, 3, 5, 2, 1, 9);
    Value output;
    // Error code 12 with the body "0": the body is still decoded into output, and the error code
    // is kept on the request.
    readReply(request, replyBytes(13967, 12, "no topic", HexBody().str("0")), output);
    EXPECT_EQ(output, Value("0"));
    EXPECT_EQ(request.nErrorcode(), 12);

    output = Value("caller's");
    // The same error with no body leaves the caller's value, and the message "no topic" is kept on
    // the request.
    readReply(request, replyBytes(13967, 12, "no topic"), output);
    EXPECT_EQ(output, Value("caller's"));
    EXPECT_EQ(request.szErrormsg(), "no topic");
}

// Every cut of a reply after its header is refused with RangeError (the gateway service
// answers 30002) and leaves the output as the caller set it.
TEST_F(BusinessCommandWireTest, TruncatedRepliesAreRefusedWithoutOutput) {
    // make is used here too, so each cut can get a request that has not read anything yet. The
    // body is the full, well-formed reply that gets cut.
    struct Row {
        const char* name;
        std::function<std::unique_ptr<CProtocolBase>()> make;
        HexBody body;
    };
    // The same form layout as in ListAndObjectReplies, so cuts can fall inside the 200 padding
    // bytes.
    const HexBody form = HexBody().guid(0x70).str("Visit").raw(zeros(200));
    const std::vector<Row> rows = {
        {"directory", [] { return std::make_unique<CGetDirectoryArrayByNodeProtocol>(); },
         HexBody().i32(1).envelope(HexBody().raw(zeros(16)).str("V").str("1"))},
        {"form", [] { return std::make_unique<CGetBusiness>(kSession, 5, kForm); },
         HexBody().envelope(form)},
        {"form list", [] { return std::make_unique<CGetBusinessList>(kSession, 5, 0, ""); },
         HexBody().i32(1).envelope(form)},
        {"data-source query",
         [] { return std::make_unique<CGetDataSource>(kSession, 5, kForm, nullptr); },
         HexBody().envelope(HexBody().str("").i32(1).raw(rowEnvelope("name", "Shop 1").hex()))},
        {"definitions",
         [] { return std::make_unique<CGetDataSourceDefine>(kSession, 5, std::nullopt); },
         HexBody().i32(1).envelope(HexBody().guid(0x60).raw(zeros(120)))},
        {"submission", [] { return std::make_unique<CSubmitBussiness>(kSession, 5, nullptr); },
         HexBody().guid(0x90)},
        {"data-source operation", [] { return std::make_unique<COptDataSource>(5, nullptr); },
         HexBody().envelope(HexBody().str("k").str("v").data({1}).str("").missingList())},
        {"topic version",
         [] { return std::make_unique<CCheckTopicVersion>(kSession, 3, 5, 2, 1, 9); },
         HexBody().str("20240101")},
        {"form versions",
         [] { return std::make_unique<CCheckWorkflow>(kSession, 3, 5, std::nullopt); },
         HexBody().i32(2).guid(0x30).guid(0x40)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from the output "caller's" and expects it to survive every cut, under
        // the header session set in SetUp.
        expectReplyCutsRefused(row.make, row.body.bytes(), Value("caller's"), kHeaderSession);
    }
}

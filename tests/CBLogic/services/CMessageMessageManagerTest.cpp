// The message manager against the loopback gateway: what a status report, a notify message and
// a circle message put on the wire, and what their replies give back.

#include <gtest/gtest.h>

#include "CAVROExchange.h"
#include "CDataObj.h"
#include "CMessageInstanceObj.h"
#include "CMessageMessageManager.h"
#include "CMessageProtocols.h"
#include "ManagerTestSupport.h"

using namespace mgrtest;

namespace {

// Rows to send: each row one cell "C1" with the text.
std::shared_ptr<CDataSourceMessageInputObj> rowsInput(const std::vector<std::string>& texts) {
    auto input = std::make_shared<CDataSourceMessageInputObj>();
    ObjectArray<CDictionaryObj> rows;
    for (const auto& text : texts) {
        auto row = CDictionaryObj::InitWithItemcode("row", std::nullopt);
        row->setArBackupfield(
            ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("C1", text)});
        rows.push_back(row);
    }
    input->setArBackupfield(rows);
    return input;
}

// The cells "C1" of the rows an Avro payload holds.
std::vector<std::string> cellsOf(const std::shared_ptr<CDataObj>& payload) {
    std::vector<std::string> cells;
    auto rows = CAVROExchange().parseOptDSOutput(payload);
    if (!rows || !rows->arOutput()) return cells;
    for (const auto& row : *rows->arOutput())
        cells.push_back((*row->arRow())[0]->szItemname().value_or(""));
    return cells;
}

// The payloads a notify or circle request carried, read back from its body.
std::optional<ObjectArray<CDataObj>> sentPayloads(const GatewayRequest& request, bool receivers) {
    CProtocolStream body(request.body);
    body.readGUID();
    if (receivers) {
        const int32_t count = body.readListCount();
        for (int32_t i = 0; i < count; ++i) body.readInt();
    }
    std::shared_ptr<CMessageInstanceObj> message;
    CMessageInstanceObj::readObj(body, message);
    std::optional<ObjectArray<CDataObj>> payloads;
    CModelBaseObj::readObjs<CDataObj>(body, payloads);
    return payloads;
}

// A reply list of Avro payloads, one per row text.
Data payloadReply(const std::vector<std::string>& texts) {
    ObjectArray<CDataObj> payloads;
    for (const auto& text : texts)
        payloads.push_back(CAVROExchange().parseOptDSInput(rowsInput({text})));
    CProtocolStream out;
    CDataObj::writeObjs(out, payloads);
    return out.data();
}

class MessageManagerTest : public ManagerTest {
protected:
    std::shared_ptr<CMessageMessageManager> manager = std::make_shared<CMessageMessageManager>();
};

TEST_F(MessageManagerTest, AStatusReportCarriesEveryIdWithItsStatusInOneRequest) {
    gateway.script(CReplyMessageInstance::kCommandID, GatewayReply::ok(Data{1}));
    std::vector<std::shared_ptr<CGUID>> ids;
    for (uint8_t b : {1, 2, 3}) {
        _GUID id{};
        id.byte0 = b;
        ids.push_back(std::make_shared<CGUID>(id));
    }
    std::shared_ptr<NSError> error;
    EXPECT_EQ(manager->ReplyMessageInstance(ids, {2, 5, 2}, &error), 1);
    const auto requests = gateway.requestsFor(CReplyMessageInstance::kCommandID);
    ASSERT_EQ(requests.size(), 1u);
    FrameReader body = requests[0].bodyReader();
    EXPECT_EQ(body.guid(), sessionBytes());
    EXPECT_EQ(body.i32(), kUser);
    ASSERT_EQ(body.i32(), 3);
    for (int i = 0; i < 3; ++i) body.guid();
    ASSERT_EQ(body.i32(), 3);
    EXPECT_EQ(body.i32(), 2);
    EXPECT_EQ(body.i32(), 5);
    EXPECT_EQ(body.i32(), 2);
}

// Notify and circle messages: each input goes as its own Avro payload, in order, and each
// payload of the reply comes back as rows, in order; a server error gives no output.
TEST_F(MessageManagerTest, RowMessagesTravelAsAvroPayloadsBothWays) {
    struct Case {
        const char* name;
        int16_t command;
        bool receivers;
    };
    const Case cases[] = {{"notify", CNotifyMessageProtocol::kCommandID, true},
                          {"circle", CSubmitCircleMessageProtocol::kCommandID, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto send = [&](std::optional<CMessageMessageManager::OutputList>* output,
                        std::shared_ptr<NSError>* error) {
            const CMessageMessageManager::InputList inputs{rowsInput({"a", "b"}), rowsInput({"c"})};
            auto message = std::make_shared<CMessageInstanceObj>();
            return c.receivers ? manager->notifyMessage(std::vector<int32_t>{7, 8}, message, inputs,
                                                        output, error)
                               : manager->submitCircleMessage(message, inputs, output, error);
        };
        gateway.clearScript();
        gateway.script(c.command, GatewayReply::ok(payloadReply({"x", "y"})));
        std::optional<CMessageMessageManager::OutputList> output;
        std::shared_ptr<NSError> error;
        ASSERT_EQ(send(&output, &error), 1);

        const auto requests = gateway.requestsFor(c.command);
        ASSERT_EQ(requests.size(), 1u);
        auto payloads = sentPayloads(requests[0], c.receivers);
        ASSERT_TRUE(payloads);
        ASSERT_EQ(payloads->size(), 2u);
        EXPECT_EQ(cellsOf((*payloads)[0]), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(cellsOf((*payloads)[1]), (std::vector<std::string>{"c"}));

        ASSERT_TRUE(output);
        ASSERT_EQ(output->size(), 2u);
        EXPECT_EQ((*(*output)[0]->arOutput())[0]->arRow()->at(0)->szItemname(), "x");
        EXPECT_EQ((*(*output)[1]->arOutput())[0]->arRow()->at(0)->szItemname(), "y");

        // A server error: 20001 with the server's text, and no output.
        gateway.clearScript();
        gateway.script(c.command, GatewayReply::error(-7, "refused"));
        std::optional<CMessageMessageManager::OutputList> none;
        std::shared_ptr<NSError> refused;
        EXPECT_EQ(send(&none, &refused), 20001);
        EXPECT_FALSE(none);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->domain(), "refused");
    }
}

}  // namespace

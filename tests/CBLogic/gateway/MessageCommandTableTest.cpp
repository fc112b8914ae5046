// The message, contact and information commands against the loopback gateway peer over
// real TCP: one row per sender, each run for a success, a server error with and without a
// body, and a malformed reply.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "CContactObj.h"
#include "CDirectoryObj.h"
#include "CInfoFileObj.h"
#include "CInfoNotiCommentObj.h"
#include "CInfoNotiDetailObj.h"
#include "CInfoNotiObj.h"
#include "CMessageInstanceObj.h"
#include "MessageFileTableTesting.h"

using namespace cmdtable;

namespace {

// Built once on first use; every test in this file looks up its rows in this shared vector.
const std::vector<cmdrows::CommandRow>& wires() {
    static const std::vector<cmdrows::CommandRow> rows = cmdrows::messageContactInformationRows();
    return rows;
}

using MessageTableTest = MessageFileTableTest;

}  // namespace

TEST_F(MessageTableTest, MessageCommands) {
    // Each stale list is both the starting output and the expected value, so a reply without a
    // list has to leave it in place.
    auto staleMessages = staleList<CMessageInstanceObj>();
    // The row's body expects the header session byte, not the 0xEE passed to the sender.
    run(tableRow(wireRow(wires(), 13731), Transport::Bound, Endpoint::Gateway,
                 listCall(staleMessages,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              // The session argument does not travel.
                              return s.GetMessageList(guidFrom(0xEE), kUser, out, error);
                          }),
                 asValue(staleMessages)));

    // The integer rows start from kCallerNumber. With no second value, the caller's number must
    // survive a reply that carries none.
    run(tableRow(wireRow(wires(), 13943), Transport::Bound, Endpoint::Gateway,
                 integerCall(kCallerNumber,
                             [](CGWService& s, int32_t* out, ErrorPtr* error) {
                                 // Two GUIDs and the statuses 2 and 5 match the row's request,
                                 // whose body lists them in this order.
                                 return s.ReplyMessageInstance(
                                     kSession, kUser,
                                     std::vector<std::shared_ptr<CGUID>>{
                                         std::make_shared<CGUID>(guidFrom(0x30)),
                                         std::make_shared<CGUID>(guidFrom(0x40))},
                                     std::vector<int32_t>{2, 5}, out, error);
                             }),
                 Value(kCallerNumber)));

    // One stale CDataObj list serves both the circle row and the notify row, since both answer
    // with a list of data rows.
    auto staleRows = staleList<CDataObj>();
    // These two rows use the ByCommandId transport, unlike the Bound rows around them.
    run(tableRow(wireRow(wires(), 14089), Transport::ByCommandId, Endpoint::Gateway,
                 listCall(staleRows,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              return s.submitCircleMessage(cmdrows::message(0x50, "A"),
                                                           cmdrows::bizTypeParas(), out, error);
                          }),
                 asValue(staleRows)));
    run(tableRow(wireRow(wires(), 14090), Transport::ByCommandId, Endpoint::Gateway,
                 listCall(staleRows,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              // The IDs 100 and 200 become a count of 2 followed by two integers
                              // in the row body. The absent parameters become the missing list.
                              return s.notifyMessage(std::vector<int32_t>{100, 200},
                                                     cmdrows::message(0x50, "A"), std::nullopt, out,
                                                     error);
                          }),
                 asValue(staleRows)));
}

TEST_F(MessageTableTest, ContactCommands) {
    // staleContacts is shared by the contact download and by both passes of the condition query.
    auto staleContacts = staleList<CContactObj>();
    run(tableRow(wireRow(wires(), 11902), Transport::Bound, Endpoint::Gateway,
                 listCall(staleContacts,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              return s.SynchronizeDownload(kSession, kUser, "Sales", true, out,
                                                           error);
                          }),
                 asValue(staleContacts)));

    // Each pass runs one of the two sender variants against the same three rows.
    for (bool twin : {false, true}) {
        SCOPED_TRACE(twin ? "twin sender" : "sender");
        run(tableRow(wireRow(wires(), 13957), Transport::Bound, Endpoint::EnterpriseServer,
                     listCall(staleContacts,
                              [twin](CGWService& s, auto* out, ErrorPtr* error) {
                                  // When twin is true the sender without a suffix is called, and
                                  // when it is false the one ending in 2. The trace names tell the
                                  // two passes apart.
                                  return twin ? s.GetEntContactsByCondition(
                                                    kSession, kUser, kEnterprise,
                                                    cmdrows::nameCondition(), 2, 50, out, error)
                                              : s.GetEntContactsByCondition2(
                                                    kSession, kUser, kEnterprise,
                                                    cmdrows::nameCondition(), 2, 50, out, error);
                              }),
                     asValue(staleContacts)));

        // A count reply that is only a header leaves the caller's count.
        run(tableRow(wireRow(wires(), 13958), Transport::Bound, Endpoint::EnterpriseServer,
                     integerCall(kCallerNumber,
                                 [twin](CGWService& s, int32_t* out, ErrorPtr* error) {
                                     // The condition is absent, so the row's body ends with the
                                     // missing list.
                                     return twin ? s.GetEntContactsCountByCondition(
                                                       kSession, kUser, kEnterprise, std::nullopt,
                                                       out, error)
                                                 : s.GetEntContactsCountByCondition2(
                                                       kSession, kUser, kEnterprise, std::nullopt,
                                                       out, error);
                                 }),
                     Value(kCallerNumber)));

        // A new stale node list is made for each pass.
        auto staleNodes = staleList<CDirectoryObj>();
        run(tableRow(
            wireRow(wires(), 13956), Transport::Bound, Endpoint::EnterpriseServer,
            listCall(staleNodes,
                     [twin](CGWService& s, auto* out, ErrorPtr* error) {
                         return twin ? s.GetEntOrgByUser2(kSession, kUser, kEnterprise, out, error)
                                     : s.GetEntOrgByUser(kSession, kUser, kEnterprise, out, error);
                     }),
            asValue(staleNodes)));
    }
}

TEST_F(MessageTableTest, InformationCommands) {
    // Every information row uses the EnterpriseServer endpoint over the Bound transport.
    auto staleNodes = staleList<CDirectoryObj>();
    run(tableRow(wireRow(wires(), 13927), Transport::Bound, Endpoint::EnterpriseServer,
                 listCall(staleNodes,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              // The node code "001" is what the row's body expects after the
                              // enterprise.
                              return s.GetInfoDirectoryArrayByNode(kSession, kEnterprise, "001",
                                                                   out, error);
                          }),
                 asValue(staleNodes)));

    auto staleFiles = staleList<CInfoFileObj>();
    run(tableRow(wireRow(wires(), 14083), Transport::Bound, Endpoint::EnterpriseServer,
                 listCall(staleFiles,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              return s.GetInfoFileList(kSession, kEnterprise, kUser, out, error);
                          }),
                 asValue(staleFiles)));

    auto staleNotices = staleList<CInfoNotiObj>();
    run(tableRow(wireRow(wires(), 14084), Transport::Bound, Endpoint::EnterpriseServer,
                 listCall(staleNotices,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              return s.GetInfoNotiList(kSession, kEnterprise, kUser, out, error);
                          }),
                 asValue(staleNotices)));

    // The detail row yields a single object, so the stale object itself is the expected output.
    auto staleDetail = std::make_shared<CInfoNotiDetailObj>();
    run(tableRow(wireRow(wires(), 14085), Transport::Bound, Endpoint::EnterpriseServer,
                 objectCall(staleDetail,
                            [](CGWService& s, auto* out, ErrorPtr* error) {
                                return s.GetInfoNoticationDetail(kSession, kEnterprise, kUser,
                                                                 guidFrom(0x70), out, error);
                            }),
                 Value(staleDetail)));

    // The comment count is 0 when none arrived, whatever the caller held.
    run(tableRow(wireRow(wires(), 14086), Transport::Bound, Endpoint::EnterpriseServer,
                 integerCall(kCallerNumber,
                             [](CGWService& s, int32_t* out, ErrorPtr* error) {
                                 // The second value, 0, is what the row expects for the count when
                                 // no count arrives.
                                 return s.GetInfoNotiCommentCount(kSession, kEnterprise, kUser,
                                                                  guidFrom(0x70), out, error);
                             }),
                 Value(kCallerNumber), Value(0)));

    auto staleComments = staleList<CInfoNotiCommentObj>();
    run(tableRow(wireRow(wires(), 14087), Transport::Bound, Endpoint::EnterpriseServer,
                 listCall(staleComments,
                          [](CGWService& s, auto* out, ErrorPtr* error) {
                              // Date{1.5} is written as 1500, which matches the row's body.
                              return s.GetInfoNotiComment(kSession, kEnterprise, kUser,
                                                          guidFrom(0x70), Date{1.5}, out, error);
                          }),
                 asValue(staleComments)));
}

// Senders take null out arguments: the reply is read and dropped.
TEST_F(MessageTableTest, NullOutArguments) {
    // Only these two commands are scripted. Each call with a null output still receives a full
    // reply, which it reads and then drops.
    enterprise.script(14083, GatewayReply::ok(wireRow(wires(), 14083).replyBody));
    enterprise.script(14086, GatewayReply::ok(wireRow(wires(), 14086).replyBody));
    // Two services, each with its own socket channel to the enterprise peer, one for each call.
    auto files = CGWService::initWithSocketChannel(enterprise.host(), enterprise.port());
    auto count = CGWService::initWithSocketChannel(enterprise.host(), enterprise.port());
    auto result = onWorker([&](Value*, ErrorPtr*) {
        // Multiplying the first answer by 10 keeps the two answers apart in one number: 1 and 1
        // give 11.
        return files->GetInfoFileList(kSession, kEnterprise, kUser, nullptr, nullptr) * 10 +
               count->GetInfoNotiCommentCount(kSession, kEnterprise, kUser, guidFrom(0x70), nullptr,
                                              nullptr);
    });
    // Both requests reached the peer, even though neither output could be written.
    EXPECT_EQ(result.result, 11);
    EXPECT_EQ(enterprise.requestCount(), 2u);
}

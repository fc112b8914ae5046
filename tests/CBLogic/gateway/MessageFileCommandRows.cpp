/*
 * Builds the shared command rows for the message, contact, information, file and certificate
 * requests, along with the offline check that runs them. Each row holds a name, the command ID, a
 * factory that makes a fresh request, the golden body hex written after the request header, the
 * reply body bytes, and a check on the decoded output. The request tests pass a whole row list to
 * checkRowsOffline, while the table tests pick rows by command ID from the same lists to drive the
 * loopback peers. Bodies are compared against a fixed header session, which HeaderSessionScope
 * sets for the duration of a check.
 */
#include "MessageFileCommandRows.h"

#include "CCertificateProtocols.h"
#include "CContactProtocols.h"
#include "CFileProtocols.h"
#include "CFileServerProtocols.h"
#include "CInformationProtocols.h"
#include "CMessageProtocols.h"

namespace cmdrows {

using wiretest::envelopeHex;
using wiretest::hexOf;
using wiretest::itemBody;

namespace {

// Writes the objects with CModelBaseObj::writeObjs into a stream and returns the hex. This is the
// same list encoding the replies and the parameter lists use.
template <typename T>
std::string listHex(const ObjectArray<T>& items) {
    return hexOf([&](CProtocolStream& s) { CModelBaseObj::writeObjs<T>(s, items); });
}

// A list of one object whose envelope body is `body`.
HexBody listOfOne(const HexBody& body) {
    // The count 1 is followed directly by the envelope, with no extra byte, which is the form
    // every non-empty list takes here.
    HexBody list;
    list.i32(1).envelope(body);
    return list;
}

// Turns hex text, such as the output of listHex or envelopeHex, into the reply bytes a row stores.
Data bytesOf(const std::string& hex) {
    return hexBytes(hex);
}

// Every contact shares the GUID 0x55 and the number 1001, so the row checks can tell contacts
// apart only by name.
std::shared_ptr<CContactObj> contact(const char* name) {
    auto object = std::make_shared<CContactObj>();
    object->setContactid(guidFrom(0x55));
    object->setNContactnumber(1001);
    object->setSzUsername(name);
    return object;
}

// A directory node as the server sends it: a GUID that is skipped, the name, the code.
HexBody directoryNode(const char* name, const char* code) {
    HexBody body;
    body.guid(0).str(name).str(code);
    return body;
}

HexBody certificateBody() {
    HexBody body;
    // The checks read back only the GUID 0xC0, the cache time and the text "11111"; the other
    // fields just have to parse. The cache time of 5 comes back as 300, which is 5 × 60.
    body.guid(0xC0)
        .i32(kUser)
        .i32(kEnterprise)
        .data({0x01, 0x02})
        .data({})
        .i32(1)
        .i32(2)
        .i32(0)
        .i32(5)  // cache time in minutes
        .date(0)
        .date(0)
        .i32(kUser)
        .date(0)
        .i32(1)
        .missingList()
        .str("11111")
        .str("");
    return body;
}

}  // namespace

// Fourteen rows, one for each message, contact or information command, all built from the shared
// constants so that the table tests send the same bytes.
std::vector<CommandRow> messageContactInformationRows() {
    std::vector<CommandRow> rows;

    // This request takes only the user, so its body starts with the header session byte rather
    // than kSessionByte.
    rows.push_back(
        {"message list", CMessageManagerProtocol::kCommandID,
         [] { return std::make_shared<CMessageManagerProtocol>(kUser); },
         HexBody().guid(kHeaderSessionByte).i32(kUser).hex(),
         bytesOf(listHex(ObjectArray<CMessageInstanceObj>{message(0x50, "A"), message(0x60, "B")})),
         [](const Value& out) {
             // The first element is checked by title and the second by GUID, which covers both the
             // list order and the decoding of each field.
             auto list = objectsOf<CMessageInstanceObj>(out);
             ASSERT_EQ(list.size(), 2u);
             EXPECT_EQ(list[0]->szTitle(), "A");
             EXPECT_EQ(list[1]->messageid(), guidFrom(0x60));
         }});

    // The body holds a count of 2 and both GUIDs, then a second count of 2 and the statuses 2 and
    // 5. The reply is the single byte 02, which the check expects back as the value 2.
    rows.push_back(
        {"message status", CReplyMessageInstance::kCommandID,
         [] {
             return std::make_shared<CReplyMessageInstance>(
                 kSession, kUser,
                 std::vector<std::shared_ptr<CGUID>>{std::make_shared<CGUID>(guidFrom(0x30)),
                                                     std::make_shared<CGUID>(guidFrom(0x40))},
                 std::vector<int32_t>{2, 5});
         },
         HexBody()
             .guid(kSessionByte)
             .i32(kUser)
             .raw("02 00 00 00")
             .guid(0x30)
             .guid(0x40)
             .raw("02 00 00 00 02 00 00 00 05 00 00 00")
             .hex(),
         hexBytes("02"), [](const Value& out) { EXPECT_EQ(out, Value(2)); }});

    // The body is the header session, then the message envelope, then the parameter list in the
    // form listHex writes it.
    rows.push_back({"circle message", CSubmitCircleMessageProtocol::kCommandID,
                    [] {
                        return std::make_shared<CSubmitCircleMessageProtocol>(message(0x50, "A"),
                                                                              bizTypeParas());
                    },
                    HexBody().guid(kHeaderSessionByte).hex() + " " +
                        envelopeHex(message(0x50, "A")) + " " + listHex(bizTypeParas()),
                    bytesOf(listHex(ObjectArray<CDataObj>{CDataObj::initWithItemkey("row", "1")})),
                    [](const Value& out) {
                        auto list = objectsOf<CDataObj>(out);
                        ASSERT_EQ(list.size(), 1u);
                        EXPECT_EQ(list[0]->itemkey(), "row");
                    }});

    // The absent third argument is written as the five-byte missing list at the end of the body.
    rows.push_back({"notify message", CNotifyMessageProtocol::kCommandID,
                    [] {
                        return std::make_shared<CNotifyMessageProtocol>(
                            std::vector<int32_t>{100, 200}, message(0x50, "A"), std::nullopt);
                    },
                    HexBody().guid(kHeaderSessionByte).i32(2).i32(100).i32(200).hex() + " " +
                        envelopeHex(message(0x50, "A")) + " 00 00 00 00 00",
                    bytesOf(listHex(ObjectArray<CDataObj>{CDataObj::initWithItemkey("row", "2")})),
                    [](const Value& out) {
                        auto list = objectsOf<CDataObj>(out);
                        ASSERT_EQ(list.size(), 1u);
                        EXPECT_EQ(list[0]->itemvalue(), "2");
                    }});

    // The true flag is written as the single byte i8(1), after the group name and the user.
    rows.push_back({"contact download", CSynchronizeDownloadProtocol::kCommandID,
                    [] {
                        return std::make_shared<CSynchronizeDownloadProtocol>(kSession, kUser,
                                                                              "Sales", true);
                    },
                    HexBody().guid(kSessionByte).str("Sales").i32(kUser).i8(1).hex(),
                    bytesOf(listHex(ObjectArray<CContactObj>{contact("Ann"), contact("Bo")})),
                    [](const Value& out) {
                        auto list = objectsOf<CContactObj>(out);
                        ASSERT_EQ(list.size(), 2u);
                        EXPECT_EQ(list[1]->szUsername(), "Bo");
                        EXPECT_EQ(list[0]->nContactnumber(), 1001);
                    }});

    // In this body the enterprise comes before the session, unlike the message rows. The condition
    // list has a count of 1 and is followed by the paging numbers 2 and 50.
    rows.push_back({"contacts by condition", CGetEntContactsByCondition::kCommandID,
                    [] {
                        return std::make_shared<CGetEntContactsByCondition>(
                            kSession, kUser, kEnterprise, nameCondition(), 2, 50);
                    },
                    HexBody()
                        .i32(kEnterprise)
                        .guid(kSessionByte)
                        .i32(kUser)
                        .i32(1)
                        .envelope(itemBody("name", "Ann"))
                        .i32(2)
                        .i32(50)
                        .hex(),
                    bytesOf(listHex(ObjectArray<CContactObj>{contact("Ann")})),
                    [](const Value& out) {
                        auto list = objectsOf<CContactObj>(out);
                        ASSERT_EQ(list.size(), 1u);
                        EXPECT_EQ(list[0]->szUsername(), "Ann");
                    }});

    // The reply is a bare integer, 42, with no list around it.
    rows.push_back({"contact count", CGetEntContactsCountByCondition::kCommandID,
                    [] {
                        return std::make_shared<CGetEntContactsCountByCondition>(
                            kSession, kUser, kEnterprise, std::nullopt);
                    },
                    HexBody().i32(kEnterprise).guid(kSessionByte).i32(kUser).missingList().hex(),
                    HexBody().i32(42).bytes(),
                    [](const Value& out) { EXPECT_EQ(out, Value(42)); }});

    // The reply node's leading GUID is skipped, so the check reads only the name and the code.
    rows.push_back({"organisation of the user", CGetEntOrgByUser::kCommandID,
                    [] { return std::make_shared<CGetEntOrgByUser>(kSession, kUser, kEnterprise); },
                    HexBody().i32(kEnterprise).guid(kSessionByte).i32(kUser).hex(),
                    listOfOne(directoryNode("Sales", "001")).bytes(),
                    [](const Value& out) {
                        auto list = objectsOf<CDirectoryObj>(out);
                        ASSERT_EQ(list.size(), 1u);
                        EXPECT_EQ(list[0]->szNodename(), "Sales");
                        EXPECT_EQ(list[0]->szNodecode(), "001");
                    }});

    // The request sends the node code "001", and the reply node comes back with the code "001002".
    rows.push_back(
        {"information directory", CGetDirectoryArrayByNode::kCommandID,
         [] { return std::make_shared<CGetDirectoryArrayByNode>(kSession, kEnterprise, "001"); },
         HexBody().guid(kSessionByte).i32(kEnterprise).str("001").hex(),
         listOfOne(directoryNode("News", "001002")).bytes(),
         [](const Value& out) {
             auto list = objectsOf<CDirectoryObj>(out);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0]->szNodecode(), "001002");
         }});

    // The file item ends with a date and a missing object, and the check reads the title and the
    // URL.
    rows.push_back(
        {"information files", CGetInfoFileListProtocol::kCommandID,
         [] { return std::make_shared<CGetInfoFileListProtocol>(kSession, kEnterprise, kUser); },
         HexBody().guid(kSessionByte).i32(kUser).i32(kEnterprise).hex(),
         listOfOne(HexBody()
                       .guid(0x60)
                       .str("N")
                       .str("Price list")
                       .str("http://h/f.pdf")
                       .str("ab12")
                       .str("me")
                       .date(1500000)
                       .missingObject())
             .bytes(),
         [](const Value& out) {
             auto list = objectsOf<CInfoFileObj>(out);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0]->szTitle(), "Price list");
             EXPECT_EQ(list[0]->szUrl(), "http://h/f.pdf");
         }});

    // The notice item has the same layout as the information file, ending with a date and a
    // missing object, and is checked by title and GUID.
    rows.push_back(
        {"notices", CGetInfoNotiListProtocol::kCommandID,
         [] { return std::make_shared<CGetInfoNotiListProtocol>(kSession, kEnterprise, kUser); },
         HexBody().guid(kSessionByte).i32(kUser).i32(kEnterprise).hex(),
         listOfOne(HexBody()
                       .guid(0x70)
                       .str("N")
                       .str("Holiday")
                       .str("Closed")
                       .str("HR")
                       .date(0)
                       .missingObject())
             .bytes(),
         [](const Value& out) {
             auto list = objectsOf<CInfoNotiObj>(out);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0]->szTitle(), "Holiday");
             EXPECT_EQ(list[0]->infonotiid(), guidFrom(0x70));
         }});

    // The detail reply is a single envelope rather than a list, so the check takes the object with
    // objectAs.
    rows.push_back(
        {"notice detail", CGetInfoNoticationDetailProtocol::kCommandID,
         [] {
             return std::make_shared<CGetInfoNoticationDetailProtocol>(kSession, kEnterprise, kUser,
                                                                       guidFrom(0x70));
         },
         HexBody().guid(kSessionByte).i32(kUser).i32(kEnterprise).guid(0x70).hex(),
         HexBody().envelope(HexBody().guid(0x70).str("<p>x</p>").missingObject()).bytes(),
         [](const Value& out) {
             auto detail = out.objectAs<CInfoNotiDetailObj>();
             ASSERT_NE(detail, nullptr);
             EXPECT_EQ(detail->szContent(), "<p>x</p>");
         }});

    // The reply is a bare integer, 3, read back as the count.
    rows.push_back({"notice comment count", CGetInfoNotiCommentCountProtocol::kCommandID,
                    [] {
                        return std::make_shared<CGetInfoNotiCommentCountProtocol>(
                            kSession, kEnterprise, kUser, guidFrom(0x70));
                    },
                    HexBody().guid(kSessionByte).i32(kUser).i32(kEnterprise).guid(0x70).hex(),
                    HexBody().i32(3).bytes(), [](const Value& out) { EXPECT_EQ(out, Value(3)); }});

    rows.push_back(
        {"notice comments", CGetInfoNotiCommentProtocol::kCommandID,
         [] {
             return std::make_shared<CGetInfoNotiCommentProtocol>(kSession, kEnterprise, kUser,
                                                                  guidFrom(0x70), Date{1.5});
         },
         // A date of 1.5 s after 1970 travels as 1500 milliseconds.
         HexBody().guid(kSessionByte).i32(kUser).i32(kEnterprise).guid(0x70).i64(1500).hex(),
         listOfOne(HexBody().guid(0x80).str("ok").str("Li").date(2000).missingObject()).bytes(),
         [](const Value& out) {
             auto list = objectsOf<CInfoNotiCommentObj>(out);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0]->szCommenter(), "Li");
             EXPECT_EQ(list[0]->commentdate(), Date{2.0});
         }});

    return rows;
}

// Ten rows for the file, file-server and certificate commands. They include the single sign-on
// pair, which is checked offline even though the service never sends it.
std::vector<CommandRow> fileCertificateRows() {
    std::vector<CommandRow> rows;

    rows.push_back({"upload length", CGetUploadFileLength::kCommandID,
                    [] {
                        // The condition list is written as its count of 1 followed by the one-item
                        // envelope.
                        return std::make_shared<CGetUploadFileLength>(kEnterprise, guidFrom(0x20),
                                                                      "a.jpg", 3, nameCondition());
                    },
                    // No session in the body.
                    HexBody()
                        .i32(kEnterprise)
                        .guid(0x20)
                        .str("a.jpg")
                        .i32(3)
                        .i32(1)
                        .envelope(itemBody("name", "Ann"))
                        .hex(),
                    HexBody().i32(1024).bytes(),
                    [](const Value& out) { EXPECT_EQ(out, Value(1024)); }});

    // The package body is one envelope holding the integers and data bytes of filePackage(),
    // ending with a missing list. The reply is the bare integer 1.
    rows.push_back(
        {"file package", CUploadFilePackage::kCommandID,
         [] { return std::make_shared<CUploadFilePackage>(filePackage()); },
         HexBody()
             .envelope(
                 HexBody().i32(10).i32(4).i32(2).i32(3).raw("03 00 00 00 0A 0B 0C").missingList())
             .hex(),
         HexBody().i32(1).bytes(), [](const Value& out) { EXPECT_EQ(out, Value(1)); }});

    // The type 4 and the absent parameters follow the user. The reply is one dictionary item, read
    // back as its code and name.
    rows.push_back(
        {"file paths by type", CGetFilePathByType::kCommandID,
         [] {
             return std::make_shared<CGetFilePathByType>(kSession, kEnterprise, kUser, 4,
                                                         std::nullopt);
         },
         HexBody().i32(kEnterprise).guid(kSessionByte).i32(kUser).i32(4).missingList().hex(),
         listOfOne(itemBody("path", "/files/a")).bytes(),
         [](const Value& out) {
             auto list = objectsOf<CDictionaryObj>(out);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0]->szItemcode(), "path");
             EXPECT_EQ(list[0]->szItemname(), "/files/a");
         }});

    rows.push_back(
        {"data files", CGetDataFiles::kCommandID,
         [] { return std::make_shared<CGetDataFiles>(kEnterprise, kUser, nameCondition()); },
         // The body's session is protocolSessionID.
         HexBody()
             .i32(kEnterprise)
             .guid(kHeaderSessionByte)
             .i32(kUser)
             .i32(1)
             .envelope(itemBody("name", "Ann"))
             .hex(),
         listOfOne(HexBody()
                       .guid(0x90)
                       .str("stores.db")
                       .i32(kEnterprise)
                       .guid(0xB0)
                       .i32(1)
                       .date(0)
                       .i32(0)
                       .str("01")
                       .missingList())
             .bytes(),
         [](const Value& out) {
             // nImportant is read back as the text "01", because the reply writes that field as
             // text.
             auto list = objectsOf<CDataFileObj>(out);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0]->szFilename(), "stores.db");
             EXPECT_EQ(list[0]->nImportant(), "01");
         }});

    // The file envelope follows the session and enterprise, and the absent parameters end the body
    // as the missing list.
    rows.push_back({"file length for single sign-on", CGetFsFilesLengthSSOProtocol::kCommandID,
                    [] {
                        return std::make_shared<CGetFsFilesLengthSSOProtocol>(kSession, kEnterprise,
                                                                              fsFile(nullptr));
                    },
                    HexBody().guid(kSessionByte).i32(kEnterprise).hex() + " " +
                        envelopeHex(fsFile(nullptr)) + " 00 00 00 00 00",
                    HexBody().i32(5).bytes(), [](const Value& out) { EXPECT_EQ(out, Value(5)); }});

    // The chunk envelope is written before the file envelope, the reverse of the order the
    // constructor takes them.
    rows.push_back({"file download for single sign-on", CDownloadFsFilesSSOProtocol::kCommandID,
                    [] {
                        return std::make_shared<CDownloadFsFilesSSOProtocol>(
                            kSession, kEnterprise, fsFile(nullptr), fsChunk());
                    },
                    HexBody().guid(kSessionByte).i32(kEnterprise).hex() + " " +
                        envelopeHex(fsChunk()) + " " + envelopeHex(fsFile(nullptr)) +
                        " 00 00 00 00 00",
                    bytesOf(envelopeHex(fsChunk())),
                    [](const Value& out) {
                        // The reply is the chunk itself, so the check reads back its range and its
                        // data.
                        auto chunk = out.objectAs<CFschunksObj>();
                        ASSERT_NE(chunk, nullptr);
                        EXPECT_EQ(chunk->szChunkrange(), "1024-2047");
                        EXPECT_EQ(chunk->data(), (Data{0xDE, 0xAD}));
                    }});

    // The body's session is the header session. The reply is one file envelope, decoded into a
    // single CFsfilesObj.
    rows.push_back({"file-server query", CQueryFSFilesProtocol::kCommandID,
                    [] {
                        return std::make_shared<CQueryFSFilesProtocol>(kEnterprise, fsFile(nullptr),
                                                                       bizTypeParas());
                    },
                    HexBody().guid(kHeaderSessionByte).i32(kEnterprise).hex() + " " +
                        envelopeHex(fsFile(nullptr)) + " " + listHex(bizTypeParas()),
                    bytesOf(envelopeHex(fsFile("http://fs/F1"))),
                    [](const Value& out) {
                        auto file = out.objectAs<CFsfilesObj>();
                        ASSERT_NE(file, nullptr);
                        EXPECT_EQ(file->szUrl(), "http://fs/F1");
                        EXPECT_EQ(file->nChunktotal(), 2);
                    }});

    // The chunk upload also answers with a file object, which is checked by its file ID.
    rows.push_back({"file-server chunk", CUploadFSChunksProtocol::kCommandID,
                    [] {
                        return std::make_shared<CUploadFSChunksProtocol>(kEnterprise, fsChunk(),
                                                                         bizTypeParas());
                    },
                    HexBody().guid(kHeaderSessionByte).i32(kEnterprise).hex() + " " +
                        envelopeHex(fsChunk()) + " " + listHex(bizTypeParas()),
                    bytesOf(envelopeHex(fsFile("http://fs/F1"))),
                    [](const Value& out) {
                        auto file = out.objectAs<CFsfilesObj>();
                        ASSERT_NE(file, nullptr);
                        EXPECT_EQ(file->szFileid(), "F1");
                    }});

    // The body places the enterprise before the user, the reverse of the order the constructor
    // takes them.
    rows.push_back(
        {"certificates", CGetCertificates::kCommandID,
         [] { return std::make_shared<CGetCertificates>(kSession, kUser, kEnterprise); },
         // The parameter list is always the missing list.
         HexBody().guid(kSessionByte).i32(kEnterprise).i32(kUser).raw("00 00 00 00 00").hex(),
         listOfOne(certificateBody()).bytes(),
         [](const Value& out) {
             auto list = objectsOf<CCertificateObj>(out);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0]->id(), guidFrom(0xC0));
             EXPECT_EQ(list[0]->nCachetime(), 300);
         }});

    // Same order as the certificates row, with the condition list in place of the missing list.
    // Both rows share the reply body.
    rows.push_back({"certificate validity", CGetCertificateTime::kCommandID,
                    [] {
                        return std::make_shared<CGetCertificateTime>(kSession, kUser, kEnterprise,
                                                                     nameCondition());
                    },
                    HexBody()
                        .guid(kSessionByte)
                        .i32(kEnterprise)
                        .i32(kUser)
                        .i32(1)
                        .envelope(itemBody("name", "Ann"))
                        .hex(),
                    listOfOne(certificateBody()).bytes(),
                    [](const Value& out) {
                        auto list = objectsOf<CCertificateObj>(out);
                        ASSERT_EQ(list.size(), 1u);
                        EXPECT_EQ(list[0]->szEncrytrans(), "11111");
                    }});

    return rows;
}

}  // namespace cmdrows

namespace cmdrows {

// Runs every row through five checks against the fixed header session: the written bytes, a good
// reply, an error reply with only a header, an error reply with a body, and replies cut short.
void checkRowsOffline(const std::vector<CommandRow>& rows) {
    HeaderSessionScope session;
    const Value callerValue("set by the caller");
    for (const CommandRow& row : rows) {
        SCOPED_TRACE(row.name);

        // A fresh request is made for each stage, so no stage sees the output or error state
        // another one left behind.
        auto request = row.makeRequest();
        EXPECT_EQ(request->commandID(), row.commandId);
        EXPECT_EQ(writtenHex(*request),
                  requestHeader(row.commandId, kHeaderSession).hex() + " " + row.requestBodyHex);

        // The good reply starts from callerValue, so checkOutput passes only if decoding actually
        // replaced it.
        Value output = readInto(*row.makeRequest(), replyBytes(row.commandId, 0, "", row.replyBody),
                                callerValue);
        row.checkOutput(output);

        auto headerOnly = row.makeRequest();
        // A reply that is only a header, with code -1, must leave callerValue in place while
        // recording the code and message on the request.
        EXPECT_EQ(readInto(*headerOnly, replyBytes(row.commandId, -1, "busy"), callerValue),
                  callerValue);
        EXPECT_EQ(headerOnly->nErrorcode(), -1);
        EXPECT_EQ(headerOnly->szErrormsg(), "busy");

        auto errorWithBody = row.makeRequest();
        // With code 20 and a full body, the body is still decoded: checkOutput runs on a result
        // that started empty.
        row.checkOutput(readInto(*errorWithBody,
                                 replyBytes(row.commandId, 20, "partly", row.replyBody), Value()));
        EXPECT_EQ(errorWithBody->nErrorcode(), 20);

        // Replies cut short are checked last, using the same reply body, caller value and header
        // session.
        wiretest::expectReplyCutsRefused(row.makeRequest, row.replyBody, callerValue,
                                         kHeaderSession);
    }
}

}  // namespace cmdrows

/*
 * Tests the message-instance object through every path it takes: the wire body both ways, the
 * fields its reader derives from the extend id and from a "paras" back-up item, the splitting of
 * the parameter text into pairs, the dictionary form, the keyed archive and the date comparison.
 * fullMessage builds an object with every settable field filled, and kFullMessage is its expected
 * envelope, so writing and reading are each checked against the same bytes. Several tests then
 * edit single bytes or leave fields unset to pin down what the reader drops, defaults or ignores.
 */
#include "CMessageInstanceObj.h"

#include <gtest/gtest.h>

#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

// Pairs are separated by "~;~" and key from value by "~|~"; here the third pair has an extra piece
// and "lonely" has no separator at all.
constexpr const char* kParas = "nodecode~|~N1~;~k~|~v~|~extra~;~lonely";

// The reply time and the security level are left unset, which is why both are zero in
// kFullMessage.
std::shared_ptr<CMessageInstanceObj> fullMessage() {
    auto m = std::make_shared<CMessageInstanceObj>();
    m->setMessageid(guidFrom(0x00));
    m->setSzTitle("T");
    m->setSzContent("C");
    m->setNSender(7);
    m->setNReceiver(8);
    m->setSendtime(Date{1372987800});
    m->setNReadstatus(1);
    m->setNStatus(2);
    m->setNImportant(3);
    m->setNMessagetype(20);
    m->setParentmessageid(guidFrom(0x10));
    m->setNTargettype(4);
    m->setExtendid(guidFrom(0x20));
    m->setNEnterprisenumber(5);
    m->setArBackupfields(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("paras", kParas)});
    return m;
}

// The body of fullMessage(), field by field.
const std::string kFullMessage =
    std::string("01 01 00 00 00 C5 00 00 00 ") +
    "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "  // messageid
    "01 00 00 00 54 "                                   // "T"
    "01 00 00 00 43 "                                   // "C"
    "07 00 00 00 08 00 00 00 "                          // sender, receiver
    "C0 39 73 AC 3F 01 00 00 "                          // send time, ms
    "00 00 00 00 00 00 00 00 "                          // reply time unset
    "01 00 00 00 02 00 00 00 03 00 00 00 "              // read status, status, importance
    "00 00 00 00 "                                      // security level
    "14 00 00 00 "                                      // message type 20
    "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "  // parent
    "04 00 00 00 "                                      // target type
    "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F "  // extend id
    "05 00 00 00 "                                      // enterprise
    "01 00 00 00 "                                      // one back-up item: ("paras", kParas)
    "01 01 00 00 00 4A 00 00 00 00 00 00 00 05 00 00 00 70 61 72 61 73 "
    "26 00 00 00 6E 6F 64 65 63 6F 64 65 7E 7C 7E 4E 31 7E 3B 7E 6B 7E "
    "7C 7E 76 7E 7C 7E 65 78 74 72 61 7E 3B 7E 6C 6F 6E 65 6C 79 00 00 "
    "00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00";

}  // namespace

TEST(CMessageInstanceObjTest, WireBodyBothWays) {
    // Write, read and write again: the reader must keep every field the writer emits, byte for
    // byte.
    EXPECT_EQ(envelopeHex(fullMessage()), kFullMessage);
    auto m = readEnvelope<CMessageInstanceObj>(kFullMessage);
    ASSERT_TRUE(m);
    EXPECT_EQ(envelopeHex(m), kFullMessage);
    EXPECT_EQ(m->messageid(), guidFrom(0));
    EXPECT_EQ(m->szTitle(), "T");
    EXPECT_EQ(m->nSender(), 7);
    EXPECT_EQ(m->nReceiver(), 8);
    EXPECT_EQ(m->sendtime(), Date{1372987800});
    EXPECT_EQ(m->replytime(), Date{0});
    EXPECT_EQ(m->nReadstatus(), 1);
    EXPECT_EQ(m->nStatus(), 2);
    EXPECT_EQ(m->nImportant(), 3);
    EXPECT_EQ(m->nMessagetype(), 20);
    EXPECT_EQ(m->parentmessageid(), guidFrom(0x10));
    EXPECT_EQ(m->nTargettype(), 4);
    EXPECT_EQ(m->extendid(), guidFrom(0x20));
    EXPECT_EQ(m->nEnterprisenumber(), 5);
}

TEST(CMessageInstanceObjTest, TheSecurityLevelAndMillisecondsAreNotKept) {
    Data bytes = hexBytes(kFullMessage);
    // 9 envelope + 16 id + 5 + 5 texts + 8 sender and receiver = 43, the low byte of the send
    // time; C0 becomes FF, adding 0x3F.
    bytes[9 + 16 + 5 + 5 + 8] = 0xFF;            // 63 ms more on the send time
    // 43 + 16 for the send and reply times + 12 for read status, status and importance = 71, the
    // first byte of the security level.
    bytes[9 + 16 + 5 + 5 + 8 + 16 + 12] = 0x09;  // security level 9
    CProtocolStream stream(bytes);
    std::shared_ptr<CMessageInstanceObj> m;
    CMessageInstanceObj::readObj(stream, m);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->sendtime(), Date{1372987800});
    // Re-encoding gives the golden body again, so the reader truncated the milliseconds and
    // dropped the security level instead of storing them.
    EXPECT_EQ(envelopeHex(m), kFullMessage);
}

TEST(CMessageInstanceObjTest, TheReaderDerivesExtendIdParamsAndNodeCode) {
    auto m = readEnvelope<CMessageInstanceObj>(kFullMessage);
    ASSERT_TRUE(m);
    // The derived text reverses the first three groups of the extend id (20 21 22 23 becomes
    // 23222120) and is upper-case.
    EXPECT_EQ(m->szExtendid(), "23222120-2524-2726-2829-2A2B2C2D2E2F");
    EXPECT_EQ(m->szParam(), kParas);
    EXPECT_EQ(m->szNodeCode(), "N1");
    // Three pieces: the first two count; one piece: ignored.
    EXPECT_EQ(m->SplitParam(), (Dictionary{{"nodecode", Value("N1")}, {"k", Value("v")}}));

    // The all-zero extend id, and no back-up fields: no parameter text, no node code.
    auto bare = std::make_shared<CMessageInstanceObj>();
    // An empty message is encoded and read back, so every derived field is computed from zero or
    // absent input.
    auto read = readEnvelope<CMessageInstanceObj>(envelopeHex(bare));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->szExtendid(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(read->szParam());
    EXPECT_FALSE(read->szNodeCode());
    EXPECT_FALSE(read->SplitParam());

    // Several "paras" items: the last wins; a parameter text without "nodecode".
    auto two = std::make_shared<CMessageInstanceObj>();
    // The "Paras" item differs only in case and is not matched; of the two "paras" items the later
    // one gives the parameter text.
    two->setArBackupfields(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("paras", "nodecode~|~first"),
                                    CDictionaryObj::InitWithItemcode("Paras", "nodecode~|~case"),
                                    CDictionaryObj::InitWithItemcode("paras", "a~|~b")});
    read = readEnvelope<CMessageInstanceObj>(envelopeHex(two));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->szParam(), "a~|~b");
    EXPECT_FALSE(read->szNodeCode());
}

TEST(CMessageInstanceObjTest, SplitParam) {
    struct Case {
        const char* text;
        Dictionary expected;
    };
    // Cases in order: empty text gives an empty dictionary; a repeated key keeps the later value;
    // a three-piece pair keeps its first two pieces while a one-piece entry is skipped, and an
    // empty key is kept; an empty value is kept as "".
    const Case cases[] = {
        {"", Dictionary{}},
        {"a~|~1", Dictionary{{"a", Value("1")}}},
        {"a~|~1~;~a~|~2", Dictionary{{"a", Value("2")}}},
        {"a~|~1~|~x~;~plain~;~~|~empty key",
         Dictionary{{"a", Value("1")}, {"", Value("empty key")}}},
        {"a~|~~;~b~|~2", Dictionary{{"a", Value("")}, {"b", Value("2")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CMessageInstanceObj m;
        m.setSzParam(c.text);
        EXPECT_EQ(m.SplitParam(), c.expected);
    }
}

TEST(CMessageInstanceObjTest, ListsAndMalformedBodies) {
    // The middle entry is a missing envelope: the count says 3 but only 2 objects come back, and
    // the stream is still read to its end.
    CProtocolStream stream =
        streamOf("03 00 00 00 " + kFullMessage + " 00 00 00 00 00 " + kFullMessage);
    std::optional<ObjectArray<CMessageInstanceObj>> list;
    CMessageInstanceObj::readObjs(stream, list);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_TRUE(stream.isEndPosition());

    Data valid = hexBytes(kFullMessage);
    expectCleanFailures(valid, readOneObj<CMessageInstanceObj>);
    // A body that ends before the back-up list: reading runs out of bytes.
    CProtocolStream shortBody =
        streamOf("01 01 00 00 00 10 00 00 00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    // Running short surfaces as a thrown RangeError, not as a null object.
    EXPECT_THROW(readOneObj<CMessageInstanceObj>(shortBody), RangeError);
}

TEST(CMessageInstanceObjTest, DictionaryForm) {
    // The dictionary form carries the security level and the plural "backupfields", both of which
    // the keyed archive below lacks.
    Dictionary d = CMessageInstanceObj::protocolObjToDictionary(fullMessage());
    EXPECT_EQ(d.keys(),
              (std::vector<std::string>{
                  "messageid", "title", "content", "sender", "receiver", "sendtime", "replytime",
                  "readstatus", "status", "important", "security", "messagetype", "parentmessageid",
                  "targettype", "extendid", "enterprisenumber", "backupfields"}));
    // GUID text here is lower-case, unlike the upper-case derived extend id.
    EXPECT_EQ(d["messageid"], Value("03020100-0504-0706-0809-0a0b0c0d0e0f"));
    EXPECT_EQ(d["sendtime"], Value("2013-07-05 09:30:00"));
    EXPECT_EQ(d["sender"], Value(7));
    EXPECT_EQ(d["messagetype"], Value(20));
    EXPECT_EQ(d["extendid"], Value("23222120-2524-2726-2829-2a2b2c2d2e2f"));
    EXPECT_EQ(d["backupfields"].array()->size(), 1u);

    Dictionary bare =
        CMessageInstanceObj::protocolObjToDictionary(std::make_shared<CMessageInstanceObj>());
    EXPECT_EQ(bare["title"], Value(""));
    EXPECT_EQ(bare["content"], Value(""));
    // An unset date is rendered from zero and shows 08:00, so the dictionary form formats dates
    // eight hours ahead of UTC.
    EXPECT_EQ(bare["sendtime"], Value("1970-01-01 08:00:00"));
    EXPECT_EQ(bare["replytime"], Value("1970-01-01 08:00:00"));
    EXPECT_EQ(bare["security"], Value(0));
    // Unset texts and lists become "" and an empty array rather than being left out.
    EXPECT_EQ(bare["backupfields"], Value(Array{}));
    EXPECT_EQ(bare["messageid"], Value("00000000-0000-0000-0000-000000000000"));
}

TEST(CMessageInstanceObjTest, KeyedArchive) {
    auto m = readEnvelope<CMessageInstanceObj>(kFullMessage);
    ASSERT_TRUE(m && m->szParam());
    // The archive keys omit the security level and name the back-up list "backupfield".
    Data archive = KeyedArchiver::archivedData(Value(m));
    EXPECT_EQ(archivedKeys(archive, "CMessageInstanceObj"),
              (std::vector<std::string>{"messageid", "title", "content", "sender", "receiver",
                                        "sendtime", "replytime", "readstatus", "important",
                                        "messagetype", "parentmessageid", "targettype", "extendid",
                                        "enterprisenumber", "status", "backupfield"}));
    // GUIDs are 16-byte blocks inside the object, integers plain numbers.
    EXPECT_EQ(archivedField(archive, "CMessageInstanceObj", "extendid", false),
              Value(hexBytes("20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F")));
    EXPECT_EQ(archivedField(archive, "CMessageInstanceObj", "messagetype", false), Value(20));

    auto back = KeyedUnarchiver::unarchiveObjectWithData(archive).objectAs<CMessageInstanceObj>();
    ASSERT_TRUE(back);
    // The archive keeps every wire field, so the restored object encodes to the same golden body.
    EXPECT_EQ(envelopeHex(back), kFullMessage);
    // The derived fields are not archived.
    EXPECT_FALSE(back->szExtendid());
    EXPECT_FALSE(back->szParam());
    EXPECT_FALSE(back->szNodeCode());

    // Unset dates stay unset; a GUID block of another length reads as the empty GUID.
    auto bare = archiveRoundTrip(std::make_shared<CMessageInstanceObj>());
    ASSERT_TRUE(bare);
    // Unlike the wire reader, which turns a zero date into the epoch, the archive leaves an unset
    // date unset.
    EXPECT_FALSE(bare->sendtime());
    EXPECT_FALSE(bare->szTitle());
}

TEST(CMessageInstanceObjTest, DateTimeCompareAndDescription) {
    CMessageInstanceObj older, newer, unset;
    older.setSendtime(Date{100});
    newer.setSendtime(Date{200});
    // The result is 1 when the argument is the newer message, so the ordering puts newer messages
    // first.
    EXPECT_EQ(older.DateTimeCompare(newer), 1);
    EXPECT_EQ(newer.DateTimeCompare(older), -1);
    EXPECT_EQ(newer.DateTimeCompare(newer), 0);
    // An unset send time compares as older than any set one.
    EXPECT_EQ(unset.DateTimeCompare(older), 1);

    older.setSzContent("hello");
    older.setSzParam("a~|~b");
    std::string text = older.description();
    // The description starts with the class tag and ends with the content and the parameter text,
    // each after ",\n".
    EXPECT_EQ(text.substr(text.find(",\n")), ",\nhello,\na~|~b");
    EXPECT_EQ(text.rfind("<CMessageInstanceObj: ", 0), 0u);
}

TEST(CMessageInstanceObjTest, AnIndependentReaderShowsTheKeys) {
    TempDir dir;
    // The archived back-up item is a nested CDictionaryObj, so plistlib lists its keys as a second
    // class.
    auto keys = plistlibKeys(Value(fullMessage()), dir.str());
    if (!keys) GTEST_SKIP() << "python3 with plistlib is not available";
    EXPECT_EQ(*keys,
              "CMessageInstanceObj: messageid title content sender receiver sendtime replytime "
              "readstatus important messagetype parentmessageid targettype extendid "
              "enterprisenumber status backupfield\n"
              "CDictionaryObj: itemcode itemname extendcode backupfield\n");
}

// The user, enterprise and account objects: users, registrations, login replies,
// enterprises, contacts, servers, version replies and certificates.

#include <gtest/gtest.h>

#include "CCertificateObj.h"
#include "CContactObj.h"
#include "CEnterpriseObj.h"
#include "CEnterpriseServerObj.h"
#include "CRegisterObj.h"
#include "CUpdateSoftwareObj.h"
#include "CUserRegisterObj.h"
#include "CUserinfoObj.h"
#include "Clock.h"
#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

// The server's user record, positions 1 to 32, with junk in the positions the client
// passes over.
HexBody userRecord() {
    // Values sit in the order the reply reader expects. Positions the test never checks, such as
    // 4, 5 and 7, hold junk so that a reader storing them into kept fields would show.
    HexBody body;
    body.guid(0xA0)           // 1
        .i32(1234)            // 2 user number
        .str("张三")          // 3 name
        .i32(99)              // 4
        .str("skip")          // 5
        .i32(1)               // 6 sex
        .date(5000)           // 7
        .str("msn-id")        // 8
        .str("qq-id")         // 9
        .i32(86)              // 10
        .i32(44)              // 11
        .i32(20)              // 12
        .str("address")       // 13
        .str("510000")        // 14
        .str("a@b.c")         // 15
        .str("13800000000")   // 16
        .str("020-1")         // 17
        .str("company")       // 18
        .str("motto")         // 19
        .str("http://logo")   // 20
        .str("i1")            // 21
        .str("i2")            // 22
        .i32(7)               // 23 recommended by
        .date(1373000000000)  // 24 registered
        .str("manager")       // 25
        .str("works at")      // 26
        .str("remark")        // 27
        .i32(0)
        .i32(0)
        .i32(0)
        .i32(0)  // 28-31
        .i32(1)
        .envelope(itemBody("k", "v"));  // 32
    return body;
}

// Holds the same values as userRecord's kept positions, so the request written from it and the
// reply read from userRecord are checked against the same literals. registertime is given in
// seconds here.
std::shared_ptr<CUserinfoObj> someUser() {
    auto user = std::make_shared<CUserinfoObj>();
    user->setNUsernumber(1234);
    user->setSzUsername("张三");
    user->setNSex(1);
    user->setSzQQ("qq-id");
    user->setSzMSN("msn-id");
    user->setSzAddress("address");
    user->setSzPostcode("510000");
    user->setSzMail("a@b.c");
    user->setSzMobile("13800000000");
    user->setSzLandline("020-1");
    user->setSzCompany("company");
    user->setSzPersonality("motto");
    user->setSzLogourl("http://logo");
    user->setSzInterestcode("i1");
    user->setSzOrderinterestcode("i2");
    user->setNRecommendusernumber(7);
    user->setRegistertime(Date{1373000000});
    user->setSzPosition("manager");
    user->setSzWorkingcompany("works at");
    user->setSzRemark("remark");
    return user;
}

// The names, contacts and position of the enterprise, alike in its reply and request layouts.
HexBody enterpriseNames() {
    return HexBody()
        .str("Full Name Co.")
        .str("FNC")
        .str("tel")
        .str("fax")
        .str("mail")
        .str("contact")
        .str("113.2,23.1");
}

// The enterprise reply: positions the client passes over hold junk.
HexBody enterpriseReply() {
    // Positions the client passes over carry nonzero or non-empty junk (5, the GUID, 1, 2, 3,
    // "skip"), which the request layout in the test replaces with zeros and empty texts. The body
    // ends with the missing list.
    HexBody body;
    body.i32(10001)
        .i32(5)
        .guid(0x30)
        .raw(enterpriseNames().hex())
        .i32(1)
        .i32(2)
        .i32(3)
        .str("skip")
        .str("addr")
        .str("post")
        .str("skip")
        .i32(4)
        .str("intro")
        .str("mobile")
        .i32(6)
        .str("")
        .str("")
        .date(0)
        .str("")
        .str("")
        .i32(0)
        .i32(0)
        .str("")
        .missingList();
    return body;
}

// Carries the fields the enterprise reply reader keeps, plus a one-item back-up list that
// enterpriseReply's body does not carry.
std::shared_ptr<CEnterpriseObj> someEnterprise() {
    auto enterprise = std::make_shared<CEnterpriseObj>();
    enterprise->setNEnterprisenumber(10001);
    enterprise->setSzFullname("Full Name Co.");
    enterprise->setSzShortname("FNC");
    enterprise->setSzTelephone("tel");
    enterprise->setSzFax("fax");
    enterprise->setSzEmail("mail");
    enterprise->setSzContactusername("contact");
    enterprise->setSzGpslocation("113.2,23.1");
    enterprise->setSzAddress("addr");
    enterprise->setSzPostcode("post");
    enterprise->setNEnterprisescope(4);
    enterprise->setSzIntroduction("intro");
    enterprise->setSzMobile("mobile");
    enterprise->setNIndustry(6);
    enterprise->setArBackfileds(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("k", "v")});
    return enterprise;
}

// Checks the date-time at `offset` of `bytes` lies within [before, after] (whole seconds
// around the calls) and zeroes it, so that the rest compares to golden bytes.
void takeNow(Data& bytes, size_t offset, double before, double after) {
    // Stops the test instead of reading past the buffer when the eight bytes would not fit.
    ASSERT_LE(offset + 8, bytes.size());
    int64_t ms = 0;
    // Reads the eight bytes little-endian: the loop starts at the highest byte and shifts each
    // lower one in, so bytes 01 00 00 00 00 00 00 00 give 1 ms.
    for (int i = 7; i >= 0; --i) ms = (ms << 8) | bytes[offset + static_cast<size_t>(i)];
    // One second of slack on each side covers a writer that stores whole seconds. For example,
    // before = 100.7 s accepts anything from 99700 ms up.
    EXPECT_GE(ms, static_cast<int64_t>(before * 1000) - 1000);
    EXPECT_LE(ms, static_cast<int64_t>(after * 1000) + 1000);
    // Zeroing lets the expected bytes use date(0) at this offset while every other byte is still
    // compared exactly.
    for (int i = 0; i < 8; ++i) bytes[offset + static_cast<size_t>(i)] = 0;
}

}  // namespace

TEST(CUserinfoObjTest, ReplyLayoutSkipsWhatTheClientDoesNotKeep) {
    auto user = readEnvelope<CUserinfoObj>(userRecord().enveloped());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->nUsernumber(), 1234);
    EXPECT_EQ(user->szUsername(), "张三");
    EXPECT_EQ(user->nSex(), 1);
    // The reply puts MSN at 8 and QQ at 9, while the request layout writes QQ before MSN, so the
    // two layouts cannot share one field order.
    EXPECT_EQ(user->szMSN(), "msn-id") << "position 8";
    EXPECT_EQ(user->szQQ(), "qq-id") << "position 9";
    EXPECT_EQ(user->szAddress(), "address");
    EXPECT_EQ(user->szPostcode(), "510000");
    EXPECT_EQ(user->szMail(), "a@b.c");
    EXPECT_EQ(user->szMobile(), "13800000000");
    EXPECT_EQ(user->szLandline(), "020-1");
    EXPECT_EQ(user->szCompany(), "company");
    EXPECT_EQ(user->szPersonality(), "motto");
    EXPECT_EQ(user->szLogourl(), "http://logo");
    EXPECT_EQ(user->szInterestcode(), "i1");
    EXPECT_EQ(user->szOrderinterestcode(), "i2");
    EXPECT_EQ(user->nRecommendusernumber(), 7);
    // The wire date counts milliseconds and the object holds seconds: 1373000000000 ms reads back
    // as 1373000000 s.
    EXPECT_EQ(user->registertime(), (Date{1373000000}));
    EXPECT_EQ(user->szPosition(), "manager");
    EXPECT_EQ(user->szWorkingcompany(), "works at");
    EXPECT_EQ(user->szRemark(), "remark");
}

TEST(CUserinfoObjTest, RequestLayoutIsItsOwn) {
    HexBody request;
    request.i32(1234)
        .str("张三")
        .i32(1)
        .str("qq-id")
        .str("msn-id")
        .str("address")
        .str("510000")
        .str("a@b.c")
        .str("13800000000")
        .str("020-1")
        .str("company")
        .str("motto")
        .str("http://logo")
        .str("i1")
        .str("i2")
        .i32(7)
        .date(1373000000000)
        .str("manager")
        .str("works at")
        .str("remark");
    // The request starts straight with the user number: no GUID and none of the reply's skipped
    // positions, so it is shorter than userRecord's body.
    EXPECT_EQ(envelopeHex(someUser()), request.enveloped());

    // The reply reader cannot read it back: it first passes over a 16-byte GUID that the
    // request does not have, so it takes a text length from the middle of the fields, one far
    // past the end of the body.
    CProtocolStream stream(hexBytes(request.enveloped()));
    std::shared_ptr<CUserinfoObj> back;
    // A failed read throws and leaves the out-pointer null rather than holding a half-filled
    // object.
    EXPECT_THROW(CUserinfoObj::readObj(stream, back), RangeError);
    EXPECT_FALSE(back);

    // The list writer writes each element with the request layout.
    std::string list = hexOf([](CProtocolStream& s) {
        // The null element still counts toward the list count of 2 and is written as the missing
        // envelope after the one full request.
        CUserinfoObj::writeObjs(s, ObjectArray<CUserinfoObj>{someUser(), nullptr});
    });
    EXPECT_EQ(list, HexBody().i32(2).hex() + " " + request.enveloped() + " 00 00 00 00 00");
}

TEST(CUserinfoObjTest, KeyedArchiveKeepsTheContactFields) {
    Data archive;
    auto back = archiveRoundTrip(someUser(), &archive);
    ASSERT_TRUE(back);
    // Only ten contact fields are archived, in this key order and with the key spellings shown,
    // including "lanline".
    EXPECT_EQ(rootKeys(archive),
              (std::vector<std::string>{"usernumber", "username", "sex", "qq", "msn", "address",
                                        "postcode", "mail", "mobile", "lanline"}));
    EXPECT_EQ(back->nUsernumber(), 1234);
    EXPECT_EQ(back->szUsername(), "张三");
    EXPECT_EQ(back->nSex(), 1);
    EXPECT_EQ(back->szQQ(), "qq-id");
    EXPECT_EQ(back->szMSN(), "msn-id");
    EXPECT_EQ(back->szLandline(), "020-1");
    EXPECT_FALSE(back->szCompany()) << "not archived";
    EXPECT_FALSE(back->registertime()) << "not archived";
    // Archiving the restored object reproduces the first archive byte for byte, so this keyed
    // encoding is deterministic.
    EXPECT_EQ(KeyedArchiver::archivedData(Value(back)), archive);
}

TEST(CUserRegisterObjTest, DefaultsAndRequestLayout) {
    CUserRegisterObj fresh;
    // A fresh record reads empty strings, not absent ones, for its texts and 0 for its numbers;
    // only the back-up list starts absent.
    EXPECT_EQ(fresh.userName(), "");
    EXPECT_EQ(fresh.mobile(), "");
    EXPECT_EQ(fresh.idCardNo(), "");
    EXPECT_EQ(fresh.postcode(), "");
    EXPECT_EQ(fresh.companey(), "");
    EXPECT_EQ(fresh.position(), "");
    EXPECT_EQ(fresh.remark(), "");
    EXPECT_EQ(fresh.gender(), 0);
    EXPECT_EQ(fresh.cityId(), 0);
    EXPECT_FALSE(fresh.backupFields());

    auto record = std::make_shared<CUserRegisterObj>();
    record->setUserName("name");
    record->setMobile("138");
    record->setIdCardNo("id");
    record->setGender(2);
    record->setCountryId(86);
    record->setProvinceId(44);
    record->setCityId(20);
    record->setPostcode("510000");
    record->setCompaney("co");
    record->setPosition("pos");
    record->setRemark("rem");
    record->setBackupFields(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("k", "v")});

    // Clock readings taken around the write bound the two timestamps that the writer fills with
    // the current time.
    const double before = Clock::now();
    CProtocolStream stream;
    CUserRegisterObj::writeObj(stream, record);
    const double after = Clock::now();
    Data bytes = stream.data();

    // Envelope head (9 bytes), a fresh random GUID (16), then the fixed layout with two
    // date-times of now.
    ASSERT_GT(bytes.size(), 25u);
    // The GUID changes with every write, so it is only checked to be nonzero and is then copied
    // from the output into the expected bytes.
    EXPECT_NE(toHex(bytes.data() + 9, 16), toHex(Data(16, 0))) << "a random GUID";
    HexBody head, middle, tail;
    // The writer's order differs from the reader's: user name and ID card number come first,
    // gender follows, and the mobile number sits far later in the middle block.
    head.i32(0).str("name").i32(0).str("id").i32(2);
    middle.str("")
        .str("")
        .i32(86)
        .i32(44)
        .i32(20)
        .str("")
        .str("510000")
        .str("")
        .str("138")
        .str("")
        .str("co");
    middle.str("").str("").str("").str("").i32(0);
    tail.str("pos").str("").str("rem").i32(0).i32(0).i32(0).i32(0).i32(1).envelope(
        itemBody("k", "v"));
    // Offsets count from the start of the output: 9 envelope bytes plus 16 GUID bytes give 25
    // before head. The second date follows the first date's 8 bytes and the middle block.
    const size_t firstDate = 25 + head.bytes().size();
    const size_t secondDate = firstDate + 8 + middle.bytes().size();
    takeNow(bytes, firstDate, before, after);
    takeNow(bytes, secondDate, before, after);
    HexBody expected;
    expected.raw(toHex(bytes.data() + 9, 16))
        .raw(head.hex())
        .date(0)
        .raw(middle.hex())
        .date(0)
        .raw(tail.hex());
    // Compares the whole output once both dates are zeroed and the random GUID is copied in.
    EXPECT_EQ(toHex(bytes), expected.enveloped());
}

TEST(CUserRegisterObjTest, ShortReader) {
    HexBody body;
    // The reader's layout is compact: three texts, four numbers and four texts, with no GUID,
    // dates or back-up list, unlike the writer's.
    body.str("n").str("m").str("i").i32(1).i32(2).i32(3).i32(4).str("p").str("c").str("o").str("r");
    auto record = readEnvelope<CUserRegisterObj>(body.enveloped());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->userName(), "n");
    EXPECT_EQ(record->mobile(), "m");
    EXPECT_EQ(record->idCardNo(), "i");
    EXPECT_EQ(record->gender(), 1);
    EXPECT_EQ(record->countryId(), 2);
    EXPECT_EQ(record->provinceId(), 3);
    EXPECT_EQ(record->cityId(), 4);
    EXPECT_EQ(record->postcode(), "p");
    EXPECT_EQ(record->companey(), "c");
    EXPECT_EQ(record->position(), "o");
    EXPECT_EQ(record->remark(), "r");
}

TEST(CRegisterObjTest, LoginReplyAndDictionary) {
    HexBody body;
    // The login reply carries mobile, user number, password and session GUID, in that order.
    body.str("13800000000").i32(55).str("secret").guid(0x70);
    auto reply = readEnvelope<CRegisterObj>(body.enveloped());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->mobile(), "13800000000");
    EXPECT_EQ(reply->userNumber(), 55);
    EXPECT_EQ(reply->password(), "secret");
    EXPECT_EQ(reply->session(), guidFrom(0x70));
    EXPECT_EQ(reply->enterprierNumber(), 0) << "not on the wire";

    // In the dictionary form the mobile comes from "accountno" and the session is parsed from GUID
    // text. "enterprisenumber", given as the text "10001", is converted to the number 10001, while
    // "usernumber" is given as a number.
    auto fromDictionary = CRegisterObj::dictionaryObjToProtocolObj(Dictionary{
        {"accountno", Value("admin")},
        {"password", Value("pw")},
        {"sessionid", Value("73727170-7574-7776-7879-7a7b7c7d7e7f")},
        {"usernumber", Value(55)},
        {"enterprisenumber", Value("10001")},
    });
    EXPECT_EQ(fromDictionary->mobile(), "admin");
    EXPECT_EQ(fromDictionary->password(), "pw");
    EXPECT_EQ(fromDictionary->session(), guidFrom(0x70));
    EXPECT_EQ(fromDictionary->userNumber(), 55);
    EXPECT_EQ(fromDictionary->enterprierNumber(), 10001);

    // With no "accountno" the mobile stays absent, and session text that does not parse gives no
    // error.
    auto empty = CRegisterObj::dictionaryObjToProtocolObj(Dictionary{{"sessionid", Value("x")}});
    EXPECT_FALSE(empty->mobile());
    EXPECT_EQ(empty->session(), _GUID{}) << "text that is no GUID gives the empty GUID";
}

TEST(CEnterpriseObjTest, ReplyAndRequestLayouts) {
    auto enterprise = readEnvelope<CEnterpriseObj>(enterpriseReply().enveloped());
    ASSERT_TRUE(enterprise);
    EXPECT_EQ(enterprise->nEnterprisenumber(), 10001);
    EXPECT_EQ(enterprise->szFullname(), "Full Name Co.");
    EXPECT_EQ(enterprise->szGpslocation(), "113.2,23.1");
    EXPECT_EQ(enterprise->szAddress(), "addr");
    EXPECT_EQ(enterprise->szPostcode(), "post");
    EXPECT_EQ(enterprise->nEnterprisescope(), 4);
    EXPECT_EQ(enterprise->szIntroduction(), "intro");
    EXPECT_EQ(enterprise->szMobile(), "mobile");
    EXPECT_EQ(enterprise->nIndustry(), 6);
    EXPECT_FALSE(enterprise->arBackfileds()) << "passed over with the rest of the body";

    // The request layout: zeros and empty texts where the reply has fields of its own, and
    // the current time at position 24.
    HexBody head, tail;
    // Request head: the second number and the GUID become zeros, and the three numbers and the
    // skipped texts become 0 and "". Kept fields keep their values.
    head.i32(10001)
        .i32(0)
        .raw(toHex(Data(16, 0)))
        .raw(enterpriseNames().hex())
        .i32(0)
        .i32(0)
        .i32(0)
        .str("")
        .str("addr")
        .str("post")
        .str("")
        .i32(4)
        .str("intro")
        .str("mobile")
        .i32(6)
        .str("")
        .str("");
    // After the date come empty texts and zero numbers, then a list count of 1 and the one back-up
    // item that the reply body lacked.
    tail.str("").str("").i32(0).i32(0).str("").i32(1).envelope(itemBody("k", "v"));
    const double before = Clock::now();
    CProtocolStream stream;
    CEnterpriseObj::writeObj(stream, someEnterprise());
    const double after = Clock::now();
    Data bytes = stream.data();
    // The date lies right after the 9-byte envelope head and the head block.
    takeNow(bytes, 9 + head.bytes().size(), before, after);
    EXPECT_EQ(toHex(bytes), HexBody().raw(head.hex()).date(0).raw(tail.hex()).enveloped());

    // Written and read back, the fields the reply layout carries survive.
    stream.setPosition(0);
    std::shared_ptr<CEnterpriseObj> back;
    CEnterpriseObj::readObj(stream, back);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->szShortname(), "FNC");
    EXPECT_EQ(back->nIndustry(), 6);
}

TEST(CEnterpriseObjTest, KeyedArchive) {
    Data archive;
    // Unlike the user archive, this one keeps the back-up list, restored as CDictionaryObj items.
    auto back = archiveRoundTrip(someEnterprise(), &archive);
    ASSERT_TRUE(back);
    EXPECT_EQ(rootKeys(archive),
              (std::vector<std::string>{"enterprise", "fullname", "shortname", "telephone", "fax",
                                        "email", "contactusername", "gpslocation", "address",
                                        "postcode", "enterprisescope", "introduction", "mobile",
                                        "industry", "backfileds"}));
    EXPECT_EQ(back->nEnterprisenumber(), 10001);
    EXPECT_EQ(back->szContactusername(), "contact");
    EXPECT_EQ(back->nEnterprisescope(), 4);
    ASSERT_TRUE(back->arBackfileds());
    EXPECT_EQ((*back->arBackfileds())[0]->szItemname(), "v");
    // Re-archiving the restored enterprise gives the same bytes.
    EXPECT_EQ(KeyedArchiver::archivedData(Value(back)), archive);
}

TEST(CContactObjTest, WireBothWays) {
    auto contact = std::make_shared<CContactObj>();
    contact->setContactid(guidFrom(0x80));
    contact->setNContactnumber(1234);
    contact->setSzUsername("张三");
    contact->setNContacttype(1);
    contact->setNRelationtype(2);
    contact->setSzTeamname("team");
    contact->setNSyncstatus(3);
    contact->setSzUpdatetime("2013-07-05 10:00:00");
    contact->setSzNodecode("N1");
    contact->setUserinfo(someUser());

    // Written: the user in its request layout, a missing enterprise.
    HexBody head;
    // Contact fields come first in both directions; only the nested layouts differ.
    head.guid(0x80)
        .i32(1234)
        .str("张三")
        .i32(1)
        .i32(2)
        .str("team")
        .i32(3)
        .str("2013-07-05 10:00:00")
        .str("N1");
    std::string written = envelopeHex(contact);
    const std::string userRequest =
        hexOf([](CProtocolStream& s) { CUserinfoObj::writeObj(s, someUser()); });
    // The unset enterprise is written as the missing-object marker after the user.
    EXPECT_EQ(written, HexBody().raw(head.hex()).raw(userRequest).missingObject().enveloped());

    // Read: the nested objects in their reply layouts.
    HexBody reply;
    // The reply nests the user and the enterprise in their reply layouts, each in its own
    // envelope.
    reply.raw(head.hex()).envelope(userRecord()).envelope(enterpriseReply());
    auto back = readEnvelope<CContactObj>(reply.enveloped());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->contactid(), guidFrom(0x80));
    EXPECT_EQ(back->szUsername(), "张三");
    EXPECT_EQ(back->nSyncstatus(), 3);
    EXPECT_EQ(back->szNodecode(), "N1");
    ASSERT_TRUE(back->userinfo());
    EXPECT_EQ(back->userinfo()->szQQ(), "qq-id");
    ASSERT_TRUE(back->enterprise());
    EXPECT_EQ(back->enterprise()->nIndustry(), 6);

    // Lists both ways; the missing entry is written as the missing envelope, dropped on
    // reading. (Without the nested user: its request layout does not read as a reply.)
    contact->setUserinfo(nullptr);
    CProtocolStream stream;
    // The null entry is written, then dropped on reading, so one contact comes back and re-encodes
    // to the same bytes.
    CContactObj::writeObjs(stream, ObjectArray<CContactObj>{contact, nullptr});
    stream.setPosition(0);
    std::optional<ObjectArray<CContactObj>> list;
    CContactObj::readObjs(stream, list);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(envelopeHex((*list)[0]), envelopeHex(contact));
}

TEST(CContactObjTest, ArchiveRestoresTheNestedObjects) {
    auto contact = std::make_shared<CContactObj>();
    contact->setContactid(guidFrom(0x80));
    contact->setNContactnumber(1234);
    contact->setSzUsername("张三");
    contact->setSzUpdatetime("2013-07-05 10:00:00");
    contact->setUserinfo(someUser());
    contact->setEnterprise(someEnterprise());
    Data archive;
    auto back = archiveRoundTrip(contact, &archive);
    ASSERT_TRUE(back);
    // All eleven keys appear, even for fields this test never set (contacttype, teamname,
    // nodecode), and the update time is keyed "updatatime".
    EXPECT_EQ(rootKeys(archive),
              (std::vector<std::string>{"contactid", "contactnumber", "usernumber", "contacttype",
                                        "relationtype", "teamname", "syncstatus", "updatatime",
                                        "nodecode", "userinfo", "enterprise"}));
    EXPECT_EQ(back->contactid(), guidFrom(0x80));
    EXPECT_EQ(back->szUsername(), "张三") << "the name travels under \"usernumber\"";
    EXPECT_EQ(back->szUpdatetime(), "2013-07-05 10:00:00");
    ASSERT_TRUE(back->userinfo());
    EXPECT_EQ(back->userinfo()->szMSN(), "msn-id");
    ASSERT_TRUE(back->enterprise());
    EXPECT_EQ(back->enterprise()->szFullname(), "Full Name Co.");
    // Nested user and enterprise included, re-archiving gives identical bytes.
    EXPECT_EQ(KeyedArchiver::archivedData(Value(back)), archive);
}

TEST(CContactObjTest, ArchiveReadsInPlistlib) {
    // The test depends on the host: without python3 and plistlib it is skipped instead of failing.
    if (!havePlistlib()) GTEST_SKIP() << "python3 with plistlib is not installed";
    auto contact = std::make_shared<CContactObj>();
    contact->setUserinfo(someUser());
    contact->setEnterprise(someEnterprise());
    TempDir dir;
    auto out = plistlibKeys(Value(contact), dir.str());
    ASSERT_TRUE(out);
    // The expected text has one line per archived class. The enterprise's back-up item adds the
    // CDictionaryObj line with its four keys.
    EXPECT_EQ(*out,
              "CContactObj: contactid contactnumber usernumber contacttype relationtype teamname "
              "syncstatus updatatime nodecode userinfo enterprise\n"
              "CUserinfoObj: usernumber username sex qq msn address postcode mail mobile lanline\n"
              "CEnterpriseObj: enterprise fullname shortname telephone fax email contactusername "
              "gpslocation address postcode enterprisescope introduction mobile industry "
              "backfileds\n"
              "CDictionaryObj: itemcode itemname extendcode backupfield\n");
}

TEST(CEnterpriseServerObjTest, WireAndPushDomain) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> items;
        std::optional<std::string> domain;
    } cases[] = {
        {"the first \"xmppdomain\" wins",
         {{"other", "x"}, {"xmppdomain", "push.one"}, {"xmppdomain", "push.two"}},
         "push.one"},
        {"no such item", {{"XMPPDOMAIN", "upper"}, {"xmppdomain2", "longer"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HexBody body;
        // Body: address, port, enterprise number, server type, then a list count and that many
        // item envelopes.
        body.str("10.0.0.1").i32(9000).i32(10001).i32(3).i32(static_cast<int32_t>(c.items.size()));
        for (const auto& [code, name] : c.items) body.envelope(itemBody(code, name));
        auto server = readEnvelope<CEnterpriseServerObj>(body.enveloped());
        ASSERT_TRUE(server);
        EXPECT_EQ(server->szIpaddress(), "10.0.0.1");
        EXPECT_EQ(server->nPort(), 9000);
        EXPECT_EQ(server->nEnterprisenumber(), 10001);
        EXPECT_EQ(server->nServertype(), 3);
        // The domain comes from an exact, case-sensitive code match: "XMPPDOMAIN" and
        // "xmppdomain2" do not count, and the first of two matches wins.
        EXPECT_EQ(server->szXMPPDomain(), c.domain);
        // Written back: the same bytes (the domain is no field of its own).
        EXPECT_EQ(envelopeHex(server), body.enveloped());
    }
    HexBody noList;
    noList.str("h").i32(1).i32(2).i32(3).missingList();
    // A missing item list still reads; it only gives no domain.
    auto bare = readEnvelope<CEnterpriseServerObj>(noList.enveloped());
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->szXMPPDomain());
}

TEST(CUpdateSoftwareObjTest, ReplyKeepsTheEnforceByte) {
    HexBody body;
    body.guid(0x90)
        .i32(2)
        .str("iPhone")
        .i32(31)
        .str("3.1")
        .str("http://u")
        .i8(2)
        .date(1373000000000)
        .i32(100)
        .i32(1)
        .missingList();
    auto update = readEnvelope<CUpdateSoftwareObj>(body.enveloped());
    ASSERT_TRUE(update);
    EXPECT_EQ(update->updatesoftwareid(), guidFrom(0x90));
    EXPECT_EQ(update->nClienttypeno(), 2);
    EXPECT_EQ(update->szClienttypename(), "iPhone");
    EXPECT_EQ(update->nVersionno(), 31);
    EXPECT_EQ(update->szVersionmane(), "3.1");
    EXPECT_EQ(update->szUpdateurl(), "http://u");
    EXPECT_EQ(update->bEnforceupdate(), 2) << "stored as received";
    // 1373000000000 ms on the wire reads as 1373000000 s.
    EXPECT_EQ(update->lastupdatetime(), (Date{1373000000}));
    EXPECT_EQ(update->nBuildno(), 100);
    EXPECT_EQ(update->nVersionstatus(), 1);
    EXPECT_FALSE(update->arBackupfield());
}

TEST(CUpdateSoftwareObjTest, FromDictionary) {
    // Every key given; "2013-07-05 18:00:00" in UTC+8 is 10:00 UTC.
    auto full = CUpdateSoftwareObj::dictionaryObjToProtocolObj(Dictionary{
        {"updatesoftwareid", Value("93929190-9594-9796-9899-9a9b9c9d9e9f")},
        {"clienttypeno", Value(2)},
        {"clienttypename", Value("iPhone")},
        {"versionno", Value(31)},
        {"versionname", Value("3.1")},
        {"updateurl", Value("http://u")},
        {"enforceupdate", Value(true)},
        {"lastupdatetime", Value("2013-07-05 18:00:00")},
        {"buildno", Value(100)},
        {"versionstatus", Value(1)},
        {"backupfields",
         Value(Array{Value(Dictionary{{"Itemcode", Value("k")}, {"Itemname", Value("v")}})})},
        {"remark", Value(Array{Value(Dictionary{{"tipmsg", Value("faster")}}),
                               Value(Dictionary{{"tipmsg", Value("safer")}})})},
    });
    EXPECT_EQ(full->updatesoftwareid(), guidFrom(0x90));
    EXPECT_EQ(full->nClienttypeno(), 2);
    EXPECT_EQ(full->szVersionmane(), "3.1");
    // The boolean true becomes 1.
    EXPECT_EQ(full->bEnforceupdate(), 1);
    EXPECT_EQ(full->lastupdatetime(), (Date{1373018400}));
    EXPECT_EQ(full->nVersionstatus(), 1);
    ASSERT_TRUE(full->arBackupfield());
    // Two items: the one from "backupfields", then an added "remark" item whose own back-up list
    // holds one "tipmsg" item per remark dictionary, in order.
    ASSERT_EQ(full->arBackupfield()->size(), 2u);
    EXPECT_EQ((*full->arBackupfield())[0]->szItemcode(), "k");
    const auto& remark = (*full->arBackupfield())[1];
    EXPECT_EQ(remark->szItemcode(), "remark");
    ASSERT_TRUE(remark->arBackupfield());
    ASSERT_EQ(remark->arBackupfield()->size(), 2u);
    EXPECT_EQ((*remark->arBackupfield())[0]->szItemcode(), "tipmsg");
    EXPECT_EQ((*remark->arBackupfield())[0]->szItemname(), "faster");
    EXPECT_EQ((*remark->arBackupfield())[1]->szItemname(), "safer");

    // Nothing given: empty values, an empty back-up list plus a "remark" item without tips.
    auto bare = CUpdateSoftwareObj::dictionaryObjToProtocolObj(Dictionary{});
    EXPECT_EQ(bare->updatesoftwareid(), _GUID{});
    EXPECT_EQ(bare->nVersionno(), 0);
    EXPECT_FALSE(bare->szUpdateurl());
    EXPECT_FALSE(bare->lastupdatetime());
    ASSERT_TRUE(bare->arBackupfield());
    ASSERT_EQ(bare->arBackupfield()->size(), 1u);
    EXPECT_EQ((*bare->arBackupfield())[0]->szItemcode(), "remark");
    // Even with no "remark" key, a "remark" item is appended with a present but empty tip list.
    ASSERT_TRUE((*bare->arBackupfield())[0]->arBackupfield());
    EXPECT_TRUE((*bare->arBackupfield())[0]->arBackupfield()->empty());

    // Null objects leave their fields untouched; a null "remark" adds no item.
    auto nulls = CUpdateSoftwareObj::dictionaryObjToProtocolObj(Dictionary{
        {"versionno", Value()},
        {"backupfields", Value()},
        {"remark", Value()},
    });
    EXPECT_EQ(nulls->nVersionno(), 0);
    // A null "backupfields" together with a null "remark" leaves the back-up list absent, not
    // empty.
    EXPECT_FALSE(nulls->arBackupfield());

    // Elements of "remark" that are not dictionaries are passed over.
    auto odd = CUpdateSoftwareObj::dictionaryObjToProtocolObj(Dictionary{
        {"remark", Value(Array{Value("text"), Value(Dictionary{{"tipmsg", Value("t")}})})},
    });
    ASSERT_TRUE(odd->arBackupfield());
    // The plain text element is skipped, so only the one dictionary becomes a tip.
    EXPECT_EQ((*odd->arBackupfield())[0]->arBackupfield()->size(), 1u);
}

TEST(CCertificateObjTest, TransportSettingsAndCacheTime) {
    // encrytrans is read as a number whose last five digits give DES (units), RSA (tens), sign
    // (hundreds) and hash (thousands); all higher digits go to compress. For example, 123456 gives
    // compress 12, hash 3, sign 4, RSA 5, DES 6. A negative number makes every part negative,
    // leading blanks and trailing text are passed over, and non-numbers give zeros. The cache time
    // is minutes times 60: 5 gives 300, -1 gives -60, and a product beyond int32 saturates at its
    // maximum.
    struct Case {
        const char* name;
        std::string encrytrans;
        int32_t cacheMinutes;
        int32_t compress, hash, sign, rsa, des;
        int32_t cacheSeconds;
    } cases[] = {
        {"digits one to five", "12345", 5, 1, 2, 3, 4, 5, 300},
        {"empty text", "", 0, 0, 0, 0, 0, 0, 0},
        {"not a number", "abc", 1, 0, 0, 0, 0, 0, 60},
        {"higher digits stay in compress", "123456", 2, 12, 3, 4, 5, 6, 120},
        {"negative", "-12345", -1, -1, -2, -3, -4, -5, -60},
        {"leading blanks and trailing text", "  00101x", 0, 0, 0, 1, 0, 1, 0},
        {"a cache time beyond the int32 seconds saturates", "1", 0x7FFFFFFF, 0, 0, 0, 0, 1,
         0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HexBody body;
        // Body: GUID, user and enterprise numbers, content and key data, three numbers, cache
        // minutes, start and end dates, a number, the issue date, another number, a missing list,
        // then encrytrans and encrystory.
        body.guid(0xB0)
            .i32(1234)
            .i32(10001)
            .data(Data{1, 2, 3})
            .data(Data{})
            .i32(1)
            .i32(2)
            .i32(3)
            .i32(c.cacheMinutes)
            .date(1000000)
            .date(2000000)
            .i32(7)
            .date(3000000)
            .i32(4)
            .missingList()
            .str(c.encrytrans)
            .str("story");
        auto certificate = readEnvelope<CCertificateObj>(body.enveloped());
        ASSERT_TRUE(certificate);
        EXPECT_EQ(certificate->nTrans_compress(), c.compress);
        EXPECT_EQ(certificate->nTrans_hash(), c.hash);
        EXPECT_EQ(certificate->nTrans_sign(), c.sign);
        EXPECT_EQ(certificate->nTrans_RSA(), c.rsa);
        EXPECT_EQ(certificate->nTrans_DES(), c.des);
        EXPECT_EQ(certificate->nCachetime(), c.cacheSeconds);
        EXPECT_EQ(certificate->content(), (Data{1, 2, 3}));
        // Empty key data reads as absent, not as an empty Data.
        EXPECT_FALSE(certificate->encrykey());
        // Dates are in milliseconds on the wire: 1000000 ms gives 1000 s, and the third date,
        // 3000000 ms, is the issue date.
        EXPECT_EQ(certificate->startdate(), (Date{1000}));
        EXPECT_EQ(certificate->issuedate(), (Date{3000}));
        EXPECT_EQ(certificate->szEncrystory(), "story");
    }
}

TEST(CCertificateObjTest, KeyedArchive) {
    HexBody body;
    body.guid(0xB0)
        .i32(1234)
        .i32(10001)
        .data(Data{1, 2, 3})
        .data(Data{9})
        .i32(1)
        .i32(2)
        .i32(3)
        .i32(5)
        .date(1000000)
        .date(2000000)
        .i32(7)
        .date(3000000)
        .i32(4)
        .missingList()
        .str("12345")
        .str("story");
    auto certificate = readEnvelope<CCertificateObj>(body.enveloped());
    ASSERT_TRUE(certificate);
    Data archive;
    auto back = archiveRoundTrip(certificate, &archive);
    ASSERT_TRUE(back);
    // Twelve keys; the user and enterprise numbers are not among them.
    EXPECT_EQ(rootKeys(archive),
              (std::vector<std::string>{"id", "content", "encrykey", "encryalgorithm",
                                        "certialgorithm", "cachetime", "issuedate", "startdate",
                                        "enddate", "certitype", "encrytrans", "encrystory"}));
    EXPECT_EQ(back->id(), guidFrom(0xB0));
    EXPECT_EQ(back->nCachetime(), 300) << "the stored, multiplied value";
    EXPECT_EQ(back->encrykey(), (Data{9}));
    EXPECT_EQ(back->enddate(), (Date{2000}));
    EXPECT_EQ(back->nTrans_RSA(), 4) << "split again after reading the archive";
    EXPECT_EQ(back->nUsernumber(), 0) << "not archived";
    EXPECT_EQ(KeyedArchiver::archivedData(Value(back)), archive);
}

TEST(CUserEnterpriseObjTest, MalformedBodiesAreRefused) {
    const Data user = hexBytes(userRecord().enveloped());
    expectTruncationsRefused<CUserinfoObj>(user);
    expectGarbageSurvived<CUserinfoObj>(user);
    const Data enterprise = hexBytes(enterpriseReply().enveloped());
    expectTruncationsRefused<CEnterpriseObj>(enterprise);
    expectGarbageSurvived<CEnterpriseObj>(enterprise);

    // The contact body nests complete user and enterprise replies, so cuts and truncations also
    // fall inside the nested records and must fail the outer read.
    HexBody contact;
    contact.guid(0x80).i32(1).str("n").i32(1).i32(2).str("t").i32(3).str("u").str("N");
    contact.envelope(userRecord()).envelope(enterpriseReply());
    expectTruncationsRefused<CContactObj>(hexBytes(contact.enveloped()));
    expectBodyCutsRefused<CContactObj>(contact.hex());
    expectGarbageSurvived<CContactObj>(hexBytes(contact.enveloped()));

    HexBody server;
    server.str("h").i32(1).i32(2).i32(3).i32(1).envelope(itemBody("xmppdomain", "d"));
    expectBodyCutsRefused<CEnterpriseServerObj>(server.hex());
    expectGarbageSurvived<CEnterpriseServerObj>(hexBytes(server.enveloped()));

    HexBody login;
    login.str("m").i32(1).str("p").guid(0x70);
    expectBodyCutsRefused<CRegisterObj>(login.hex());
    expectGarbageSurvived<CRegisterObj>(hexBytes(login.enveloped()));

    HexBody update;
    update.guid(0x90).i32(2).str("i").i32(31).str("3").str("u").i8(1).date(0).i32(1).i32(1);
    update.missingList();
    expectBodyCutsRefused<CUpdateSoftwareObj>(update.hex());
    expectGarbageSurvived<CUpdateSoftwareObj>(hexBytes(update.enveloped()));

    HexBody certificate;
    certificate.guid(0xB0).i32(1).i32(2).data(Data{1}).data(Data{2}).i32(1).i32(2).i32(3).i32(4);
    certificate.date(0).date(0).i32(5).date(0).i32(6).missingList().str("1").str("s");
    expectBodyCutsRefused<CCertificateObj>(certificate.hex());
    expectGarbageSurvived<CCertificateObj>(hexBytes(certificate.enveloped()));

    // A data length of 2 GiB inside a short certificate body.
    HexBody huge;
    // After the GUID and two numbers, the content length claims 0x7FFFFFFF bytes while only two
    // follow.
    huge.guid(0xB0).i32(1).i32(2).i32(0x7FFFFFFF).raw("01 02");
    CProtocolStream stream(hexBytes(huge.enveloped()));
    std::shared_ptr<CCertificateObj> out;
    // The reader must throw and leave out unset.
    EXPECT_THROW(CCertificateObj::readObj(stream, out), RangeError);
}

TEST(CCertificateObjTest, ArchiveReadsInPlistlib) {
    if (!havePlistlib()) GTEST_SKIP() << "python3 with plistlib is not installed";
    // Only content and encrytrans are set, yet the expected output lists all twelve keys, so unset
    // fields are archived too.
    auto certificate = std::make_shared<CCertificateObj>();
    certificate->setContent(Data{1, 2});
    certificate->setSzEncrytrans("12345");
    TempDir dir;
    auto out = plistlibKeys(Value(certificate), dir.str());
    ASSERT_TRUE(out);
    EXPECT_EQ(*out,
              "CCertificateObj: id content encrykey encryalgorithm certialgorithm cachetime "
              "issuedate startdate enddate certitype encrytrans encrystory\n");
}

/*
 * Checks that the info-file, notice, notice-detail, notice-comment and account objects read golden
 * wire bodies, written out field by field in hex below. Every object sits in an envelope whose
 * nine-byte header ends with the body length, and five zero bytes stand for a missing object. A
 * list reader takes a four-byte count and then that many envelopes, so the list tests also check
 * where the stream stops. Each golden body is also passed to expectCleanFailures. The detail test
 * additionally round-trips the object through a keyed archive and, when python3 is present, has
 * plistlib read the archive.
 */
#include <gtest/gtest.h>

#include "CAccountObj.h"
#include "CInfoFileObj.h"
#include "CInfoNotiCommentObj.h"
#include "CInfoNotiDetailObj.h"
#include "CInfoNotiObj.h"
#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

// Golden bodies, field by field.
const std::string kInfoFile =
    "01 01 00 00 00 4C 00 00 00 "                             // envelope, 76-byte body
    "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "        // id
    "01 00 00 00 4E "                                         // node code
    "06 00 00 00 E6 89 8B E5 86 8C "                          // title
    "0E 00 00 00 68 74 74 70 3A 2F 2F 68 2F 66 2E 70 64 66 "  // URL
    "04 00 00 00 61 62 31 32 "                                // MD5 text
    "02 00 00 00 6D 65 "                                      // creator
    "C0 39 73 AC 3F 01 00 00 "                                // create date
    "00 00 00 00 00";                                         // back-up: missing
// The 86-byte length covers 49 bytes of known fields (16 id, four 5-byte texts, 8 date), the
// back-up envelope of 9 + 25 bytes and the three trailing bytes. A reader that stopped after the
// known fields instead of skipping to the body end would start the next record on those trailing
// bytes.
const std::string kInfoFileNewer =
    "01 01 00 00 00 56 00 00 00 "                       // envelope, 86-byte body
    "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "  // id
    "01 00 00 00 4E "                                   // node code
    "01 00 00 00 54 "                                   // title
    "00 00 00 00 01 "                                   // URL
    "00 00 00 00 01 "                                   // MD5 text
    "00 00 00 00 01 "                                   // creator
    "00 00 00 00 00 00 00 00 "                          // create date
    "01 01 00 00 00 19 00 00 00 01 00 00 00 6B 01 00 00 00 76 00 00 00 00 30 "  // back-up: k = v
    "00 00 00 00 01 00 00 00 00 00 "
    "EE EE EE";  // fields of a newer server
// 78 = 16 id + four 5-byte texts + 8 date + a 34-byte back-up envelope.
const std::string kInfoNoti =
    "01 01 00 00 00 4E 00 00 00 "                       // envelope, 78-byte body
    "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F "  // id
    "01 00 00 00 4E "                                   // node code
    "01 00 00 00 54 "                                   // title
    "01 00 00 00 53 "                                   // summary
    "01 00 00 00 41 "                                   // author
    "C0 39 73 AC 3F 01 00 00 "                          // create date
    "01 01 00 00 00 19 00 00 00 01 00 00 00 6B 01 00 00 00 76 00 00 00 00 30 "  // back-up: k = v
    "00 00 00 00 01 00 00 00 00 00";
const std::string kInfoNotiDetail =
    "01 01 00 00 00 43 00 00 00 "                          // envelope, 67-byte body
    "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F "     // id
    "0D 00 00 00 3C 70 3E E6 AD A3 E6 96 87 3C 2F 70 3E "  // content
    "01 01 00 00 00 19 00 00 00 01 00 00 00 6B 01 00 00 00 76 00 00 00 00 30 "  // back-up: k = v
    "00 00 00 00 01 00 00 00 00 00";
const std::string kInfoNotiComment =
    "01 01 00 00 00 2A 00 00 00 "                       // envelope, 42-byte body
    "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F "  // id
    "02 00 00 00 6F 6B "                                // content
    "03 00 00 00 E6 9D 8E "                             // commenter
    "C0 39 73 AC 3F 01 00 00 "                          // comment date
    "00 00 00 00 00";                                   // back-up: missing
const std::string kAccount =
    "01 01 00 00 00 7E 00 00 00 "                    // envelope, 126-byte body
    "E9 03 00 00 "                                   // user number
    "0B 00 00 00 31 33 38 30 30 30 30 30 30 30 30 "  // mobile
    "02 00 00 00 70 77 "                             // password
    "0C 00 00 00 "                                   // points
    "01 00 00 00 01 01 00 00 00 21 00 00 00 00 00 00 00 01 00 00 00 61 01 00 "  // back-up: a = 1
    "00 00 31 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 "
    "03 00 00 00 61 63 63 "                             // account number
    "00 00 00 00 00 00 00 00 "                          // last login: 0
    "00 00 00 00 00 00 00 00 "                          // last logout: 0
    "58 00 00 00 "                                      // enterprise
    "50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F "  // session id
    "02 00 00 00 "                                      // user status
    "01 00 00 00";                                      // super manager

}  // namespace

// The third record repeats the first, so a misaligned skip over the newer record's extra bytes
// would show up as a wrong title at index 2.
TEST(CInfoFileObjTest, ReadsRecordsAndTheirBackupItem) {
    // A record whose back-up item is the missing envelope, then one from a newer server with
    // a back-up item and extra bytes: each record starts where the previous body ended.
    CProtocolStream stream =
        streamOf("03 00 00 00 " + kInfoFile + " " + kInfoFileNewer + " " + kInfoFile);
    std::optional<ObjectArray<CInfoFileObj>> files;
    CInfoFileObj::readObjs(stream, files);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 3u);
    // The stream must end exactly after the last body: the three records consume every byte and
    // none is left unread.
    EXPECT_TRUE(stream.isEndPosition());

    const auto& first = files->at(0);
    EXPECT_EQ(first->infofileid(), guidFrom(0));
    EXPECT_EQ(first->szNodecode(), "N");
    EXPECT_EQ(first->szTitle(), "手册");
    EXPECT_EQ(first->szUrl(), "http://h/f.pdf");
    EXPECT_EQ(first->szFilemd5(), "ab12");
    EXPECT_EQ(first->szCreateor(), "me");
    EXPECT_EQ(first->createdate(), Date{1372987800});
    // A five-zero-byte back-up envelope yields no back-up object rather than an empty one.
    EXPECT_FALSE(first->backup());

    const auto& newer = files->at(1);
    EXPECT_EQ(newer->infofileid(), guidFrom(0x10));
    EXPECT_EQ(newer->szUrl(), "");
    // An all-zero create date reads as the epoch, not as an unset date.
    EXPECT_EQ(newer->createdate(), Date{0});
    ASSERT_TRUE(newer->backup());
    EXPECT_EQ(newer->backup()->itemkey(), "k");
    EXPECT_EQ(newer->backup()->itemvalue(), "v");
    EXPECT_EQ(files->at(2)->szTitle(), "手册");

    expectCleanFailures<CInfoFileObj>(kInfoFile);
    expectCleanFailures<CInfoFileObj>(kInfoFileNewer);
}

TEST(CInfoNotiObjTest, ReadsANotice) {
    auto notice = readEnvelope<CInfoNotiObj>(kInfoNoti);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->infonotiid(), guidFrom(0x20));
    EXPECT_EQ(notice->szNodecode(), "N");
    EXPECT_EQ(notice->szTitle(), "T");
    EXPECT_EQ(notice->szSummy(), "S");
    EXPECT_EQ(notice->szCreateor(), "A");
    EXPECT_EQ(notice->createdate(), Date{1372987800});
    ASSERT_TRUE(notice->backup());
    EXPECT_EQ(notice->backup()->itemkey(), "k");

    // Count 2, but the first entry is a missing envelope, so the list holds only the one real
    // notice: missing entries are dropped, not kept as null.
    CProtocolStream stream = streamOf("02 00 00 00 00 00 00 00 00 " + kInfoNoti);
    std::optional<ObjectArray<CInfoNotiObj>> list;
    CInfoNotiObj::readObjs(stream, list);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 1u);
    expectCleanFailures<CInfoNotiObj>(kInfoNoti);
}

TEST(CInfoNotiDetailObjTest, ReadsAndArchivesADetail) {
    auto detail = readEnvelope<CInfoNotiDetailObj>(kInfoNotiDetail);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->infonotiid(), guidFrom(0x30));
    EXPECT_EQ(detail->szContent(), "<p>正文</p>");
    ASSERT_TRUE(detail->backup());
    expectCleanFailures<CInfoNotiDetailObj>(kInfoNotiDetail);

    // Only the id and the content are archived, so the back-up item read from the wire is lost on
    // the way back.
    Data archive = KeyedArchiver::archivedData(Value(detail));
    EXPECT_EQ(archivedKeys(archive, "CInfoNotiDetailObj"),
              (std::vector<std::string>{"kInfoNotiId", "kInfoNotiContent"}));
    // The id is stored as its upper-case text.
    EXPECT_EQ(archivedField(archive, "CInfoNotiDetailObj", "kInfoNotiId", true),
              Value("33323130-3534-3736-3839-3A3B3C3D3E3F"));
    auto back = KeyedUnarchiver::unarchiveObjectWithData(archive).objectAs<CInfoNotiDetailObj>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->infonotiid(), guidFrom(0x30));
    EXPECT_EQ(back->szContent(), "<p>正文</p>");
    EXPECT_FALSE(back->backup());

    TempDir dir;
    auto keys = plistlibKeys(Value(detail), dir.str());
    // The plistlib cross-check runs only when plistLibKeys returns a result; otherwise the test is
    // skipped rather than failed.
    if (!keys) GTEST_SKIP() << "python3 with plistlib is not available";
    EXPECT_EQ(*keys, "CInfoNotiDetailObj: kInfoNotiId kInfoNotiContent\n");
}

TEST(CInfoNotiCommentObjTest, ReadsComments) {
    // Two identical comments are read to show that the second starts exactly where the first body
    // ended.
    CProtocolStream stream = streamOf("02 00 00 00 " + kInfoNotiComment + " " + kInfoNotiComment);
    std::optional<ObjectArray<CInfoNotiCommentObj>> list;
    CInfoNotiCommentObj::readObjs(stream, list);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    const auto& comment = list->at(1);
    EXPECT_EQ(comment->commentid(), guidFrom(0x40));
    EXPECT_EQ(comment->szContent(), "ok");
    EXPECT_EQ(comment->szCommenter(), "李");
    EXPECT_EQ(comment->commentdate(), Date{1372987800});
    EXPECT_FALSE(comment->backup());
    expectCleanFailures<CInfoNotiCommentObj>(kInfoNotiComment);
}

// Unlike the others, the account's back-up is a counted list (one item here) rather than a single
// envelope.
TEST(CAccountObjTest, ReadsTheRegistrationReply) {
    auto account = readEnvelope<CAccountObj>(kAccount);
    ASSERT_TRUE(account);
    // Integers are little-endian: E9 03 00 00 is 0x03E9, that is 1001.
    EXPECT_EQ(account->userNumber(), 1001);
    EXPECT_EQ(account->mobile(), "13800000000");
    EXPECT_EQ(account->password(), "pw");
    EXPECT_EQ(account->points(), 12);
    ASSERT_TRUE(account->backupFields());
    EXPECT_EQ(account->backupFields()->at(0)->szItemcode(), "a");
    EXPECT_EQ(account->accountNo(), "acc");
    // Dates of 0 are 1970-01-01 00:00:00 UTC.
    EXPECT_EQ(account->lastLoginTime(), Date{0});
    EXPECT_EQ(account->lastLogoutTime(), Date{0});
    EXPECT_EQ(account->enterprisenumber(), 88);
    // The session id comes before the status and the flag on the wire.
    EXPECT_EQ(account->sessionid(), guidFrom(0x50));
    EXPECT_EQ(account->userstatus(), 2);
    EXPECT_EQ(account->isSupperManager(), 1);
    expectCleanFailures<CAccountObj>(kAccount);

    // A missing envelope given to the single-object reader leaves the result null instead of
    // building an empty account.
    CProtocolStream missing = streamOf("00 00 00 00 00");
    std::shared_ptr<CAccountObj> none;
    CAccountObj::readObj(missing, none);
    EXPECT_FALSE(none);
}

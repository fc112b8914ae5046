/*
 * Checks the wire and keyed-archive forms of the workflow form, message, package, step and
 * directory objects against hand-written golden hex bodies. Each golden string is an envelope head
 * followed by a body: readEnvelope parses it, envelopeHex writes an object back, and several tests
 * also pass the golden bytes to expectCleanFailures. The message and step bodies round-trip byte
 * for byte. The form and directory objects read one layout and write another, so their output is
 * compared to separate request constants rather than to their input. The formReply and items
 * helpers build reply bodies for the table-driven cases, and the archive tests check key order and
 * which fields survive unarchiving.
 */
#include <gtest/gtest.h>

#include "CDirectoryObj.h"
#include "CWorkflowMessageObj.h"
#include "CWorkflowObj.h"
#include "CWorkflowPackageObj.h"
#include "CWorkflowStepObj.h"
#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

// Golden bodies, field by field.
const std::string kWorkflowReply =
    "01 01 00 00 00 0D 01 00 00 "                       // envelope, 269-byte body
    "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "  // workflowid
    "05 00 00 00 56 69 73 69 74 "                       // name "Visit"
    "11 00 00 00 "                                      // skipped int32
    "02 00 00 00 73 34 "                                // skipped string
    "01 00 00 00 4B "                                   // key "K"
    "22 00 00 00 33 00 00 00 "                          // skipped int32 x2
    "C0 39 73 AC 3F 01 00 00 "                          // create time
    "01 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 "  // skipped date-times
    "44 00 00 00 "                                      // skipped int32
    "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "  // skipped GUID
    "05 00 00 00 "                                      // enterprise 5
    "03 00 00 00 73 31 34 "                             // skipped string
    "01 00 00 00 4E "                                   // node code "N"
    "02 00 00 00 01 01 00 00 00 25 00 00 00 00 00 00 00 05 00 00 00 61 2E 72 "  // files: a.rtx = R,
                                                                                // b.xmp = X
    "74 78 01 00 00 00 52 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 "
    "00 00 01 01 00 00 00 25 00 00 00 00 00 00 00 05 00 00 00 62 2E 78 6D 70 "
    "01 00 00 00 58 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 "
    "03 00 00 00 73 31 37 00 00 00 00 01 "                                      // skipped strings
    "01 00 00 00 01 01 00 00 00 26 00 00 00 00 00 00 00 06 00 00 00 68 69 64 "  // back-up: hidden =
                                                                                // 1
    "64 65 6E 01 00 00 00 31 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 "
    "00 00 00 "
    "EE EE";  // a field of a newer server
// Expected output when the form read from kWorkflowReply is written with bCompare set. Only the
// named fields remain, with none of the reply's skipped ones. The files list holds four entries in
// the fixed order rtx, qzf, xmp1, xmp2, although the reply carried only two files. No back-up list
// is written, and the compare flag is the last byte.
const std::string kWorkflowRequest =
    "01 01 00 00 00 E4 00 00 00 "                       // envelope, 228-byte body
    "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "  // workflowid
    "05 00 00 00 56 69 73 69 74 "                       // name
    "01 00 00 00 4B "                                   // key
    "C0 39 73 AC 3F 01 00 00 "                          // create time
    "05 00 00 00 "                                      // enterprise
    "01 00 00 00 4E "                                   // node code
    "04 00 00 00 01 01 00 00 00 25 00 00 00 00 00 00 00 05 00 00 00 61 2E 72 "  // four files: rtx,
                                                                                // qzf, xmp1, xmp2
    "74 78 01 00 00 00 52 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 "
    "00 00 01 01 00 00 00 21 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 "
    "01 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 01 01 00 00 "
    "00 25 00 00 00 00 00 00 00 05 00 00 00 62 2E 78 6D 70 01 00 00 00 58 00 "
    "00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 01 01 00 00 00 21 "
    "00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 00 00 "
    "00 01 00 00 00 00 01 00 00 00 00 00 "
    "01";  // compare flag
// One layout serves both reading and writing, so this string is both the input and the expected
// output. The comments mark a zero count followed by 00 as a missing list and a zero length
// followed by 01 as a present empty string, and the asserts on arFileContents and
// szPreviewCurrentStepid check both cases.
const std::string kWorkflowMessage =
    "01 01 00 00 00 E0 00 00 00 "                       // envelope, 224-byte body
    "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "  // process id
    "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "  // workflow id
    "01 00 00 00 53 "                                   // step name
    "01 00 00 00 02 00 00 00 "                          // executor, step state
    "01 00 00 00 50 "                                   // previous executor name
    "03 00 00 00 04 00 00 00 05 00 00 00 "              // previous executor, executor, status
    "20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F "  // form id
    "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F "  // data-source id
    "C0 39 73 AC 3F 01 00 00 "                          // time
    "01 00 00 00 43 "                                   // content
    "01 00 00 00 01 01 00 00 00 21 00 00 00 00 00 00 00 01 00 00 00 41 01 00 "  // key values: A = 1
    "00 00 31 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 "
    "00 00 00 00 00 "     // file contents: missing
    "02 00 00 00 73 31 "  // step id
    "00 00 00 00 01 "     // previous step id: empty
    "01 00 00 00 57 "     // form name
    "06 00 00 00 "        // send type
    "01 00 00 00 01 01 00 00 00 21 00 00 00 00 00 00 00 01 00 00 00 62 01 00 "  // back-up: b = 2
    "00 00 32 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00";
// The embedded form is the whole kWorkflowReply envelope, including its trailing newer-server
// bytes. It is followed by a missing back-up list and the work id. This lets the package test show
// that nested forms are read in the reply layout.
const std::string kPackageReply =
    "01 01 00 00 00 43 01 00 00 "                       // envelope, 323-byte body
    "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F "  // package id
    "07 00 00 00 "                                      // enterprise
    "01 00 00 00 01 01 00 00 00 0D 01 00 00 00 01 02 03 04 05 06 07 08 09 0A "  // one form, reply
                                                                                // layout
    "0B 0C 0D 0E 0F 05 00 00 00 56 69 73 69 74 11 00 00 00 02 00 00 00 73 34 "
    "01 00 00 00 4B 22 00 00 00 33 00 00 00 C0 39 73 AC 3F 01 00 00 01 00 00 "
    "00 00 00 00 00 02 00 00 00 00 00 00 00 44 00 00 00 FF FF FF FF FF FF FF "
    "FF FF FF FF FF FF FF FF FF 05 00 00 00 03 00 00 00 73 31 34 01 00 00 00 "
    "4E 02 00 00 00 01 01 00 00 00 25 00 00 00 00 00 00 00 05 00 00 00 61 2E "
    "72 74 78 01 00 00 00 52 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 "
    "00 00 00 01 01 00 00 00 25 00 00 00 00 00 00 00 05 00 00 00 62 2E 78 6D "
    "70 01 00 00 00 58 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 "
    "00 03 00 00 00 73 31 37 00 00 00 00 01 01 00 00 00 01 01 00 00 00 26 00 "
    "00 00 00 00 00 00 06 00 00 00 68 69 64 64 65 6E 01 00 00 00 31 00 00 00 "
    "00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 EE EE "
    "00 00 00 00 00 "                                   // back-up: missing
    "50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F";  // work id
// The same package after writing. The form is now in the request layout, and its closing compare
// byte is 00 because bCompare is false after a reply is read. The package fields around the form
// keep their positions.
const std::string kPackageRequest =
    "01 01 00 00 00 1A 01 00 00 "                       // envelope, 282-byte body
    "40 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F "  // package id
    "07 00 00 00 "                                      // enterprise
    "01 00 00 00 01 01 00 00 00 E4 00 00 00 00 01 02 03 04 05 06 07 08 09 0A "  // one form, request
                                                                                // layout
    "0B 0C 0D 0E 0F 05 00 00 00 56 69 73 69 74 01 00 00 00 4B C0 39 73 AC 3F "
    "01 00 00 05 00 00 00 01 00 00 00 4E 04 00 00 00 01 01 00 00 00 25 00 00 "
    "00 00 00 00 00 05 00 00 00 61 2E 72 74 78 01 00 00 00 52 00 00 00 00 00 "
    "00 00 00 01 00 00 00 00 01 00 00 00 00 00 01 01 00 00 00 21 00 00 00 00 "
    "00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 00 00 00 01 00 00 "
    "00 00 01 00 00 00 00 00 01 01 00 00 00 25 00 00 00 00 00 00 00 05 00 00 "
    "00 62 2E 78 6D 70 01 00 00 00 58 00 00 00 00 00 00 00 00 01 00 00 00 00 "
    "01 00 00 00 00 00 01 01 00 00 00 21 00 00 00 00 00 00 00 00 00 00 00 01 "
    "00 00 00 00 01 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 "
    "00 "
    "00 00 00 00 00 "                                   // back-up: missing
    "50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F";  // work id
// The step layout round-trips, so these bytes are both input and expected output. The embedded
// form is missing here, and the step test adds one separately to check the nested layout. The
// create, submit and update times are distinct values so that a swapped field would fail the
// asserts.
const std::string kWorkflowStep =
    "01 01 00 00 00 91 00 00 00 "                       // envelope, 145-byte body
    "60 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F "  // id
    "01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 "  // seq, submitter, handler, enterprise
    "01 00 00 00 44 "                                   // description
    "09 00 00 00 "                                      // creator
    "C0 39 73 AC 3F 01 00 00 "                          // create time
    "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F "  // workflow id
    "00 00 00 00 00 "                                   // the form: missing
    "01 00 00 00 01 01 00 00 00 19 00 00 00 01 00 00 00 6B 01 00 00 00 76 00 "  // back-up: k = v
    "00 00 00 30 00 00 00 00 01 00 00 00 00 00 "
    "01 00 00 00 70 "                                   // submit parameter
    "A8 3D 73 AC 3F 01 00 00 "                          // submit time
    "70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F "  // work id
    "90 41 73 AC 3F 01 00 00";                          // update time
// What CDirectoryObj writes for a fresh object with only code, name and back-up set; every other
// position holds the default the writer uses. The request layout puts code before name, while
// kDirectoryReply puts name before code.
const std::string kDirectoryRequest =
    "01 01 00 00 00 88 00 00 00 "                                   // envelope, 136-byte body
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "              // zero GUID
    "01 00 00 00 43 "                                               // code
    "01 00 00 00 4E "                                               // name
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "  // five int32 0
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "              // zero GUID
    "00 00 00 00 01 "                                               // empty string
    "30 "                                                           // int8 48
    "00 00 00 00 00 00 00 00 "                                      // int32 0 x2
    "00 00 00 00 01 "                                               // empty string
    "00 00 00 00 "                                                  // int32 0
    "00 00 00 00 01 "                                               // empty string
    "01 00 00 00 01 01 00 00 00 21 00 00 00 00 00 00 00 01 00 00 00 78 01 00 "  // back-up: x = y
    "00 00 79 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00";
// The reply reader takes the name and code and passes over the rest of the body. The list test
// still expects the stream to end exactly after two of these bodies, so the whole body must be
// consumed, trailing bytes included.
const std::string kDirectoryReply =
    "01 01 00 00 00 50 00 00 00 "                       // envelope, 80-byte body
    "80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F "  // skipped GUID
    "06 00 00 00 E9 83 A8 E9 97 A8 "                    // name
    "03 00 00 00 30 30 31 "                             // code
    "01 00 00 00 01 01 00 00 00 21 00 00 00 00 00 00 00 01 00 00 00 78 01 00 "  // passed over: the
                                                                                // back-up list and
                                                                                // more
    "00 00 79 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 EE";

// Builds a dictionary list from code/name pairs, in the given order. A null pointer becomes
// nullopt rather than an empty string, so cases can make an item with no code at all. The order
// matters to the "first match wins" and "later replaces earlier" cases.
ObjectArray<CDictionaryObj> items(
    std::initializer_list<std::pair<const char*, const char*>> pairs) {
    auto text = [](const char* t) { return t ? std::optional<std::string>(t) : std::nullopt; };
    ObjectArray<CDictionaryObj> list;
    for (const auto& [code, name] : pairs)
        list.push_back(CDictionaryObj::InitWithItemcode(text(code), text(name)));
    return list;
}

// A form reply in the reply layout with the given files and back-up fields (the skipped
// positions filled with zeros and empty strings).
std::string formReply(const std::optional<ObjectArray<CDictionaryObj>>& files,
                      const std::optional<ObjectArray<CDictionaryObj>>& backup) {
    CProtocolStream out;
    // writeEnvelopeHead returns where the length field sits. patchEnvelope fills that field only
    // after the body is written, so every body write must happen between the two calls.
    uint32_t lengthAt = CModelBaseObj::writeEnvelopeHead(out);
    {
        // The field order mirrors kWorkflowReply, and the skipped reply positions get zeros and
        // empty strings, so the reader accepts the body as a reply.
        out.writeGUID(guidFrom(0));
        out.writeString("F");
        out.writeInt(0);
        out.writeString("");
        out.writeString("K");
        out.writeInt(0);
        out.writeInt(0);
        out.writeDateTime(Date{0});
        out.writeDateTime(Date{0});
        out.writeDateTime(Date{0});
        out.writeInt(0);
        out.writeGUID(_GUID{});
        out.writeInt(1);
        out.writeString("");
        out.writeString("N");
        // A nullopt files argument is written as a missing list, which the hidden-flag cases rely
        // on so that only the back-up list varies.
        CDictionaryObj::writeObjs(out, files);
        out.writeString("");
        out.writeString("");
        // Nothing follows the back-up list, unlike the golden reply's trailing bytes, so these
        // bodies exercise the reader without extra fields.
        CDictionaryObj::writeObjs(out, backup);
    }
    CModelBaseObj::patchEnvelope(out, lengthAt);
    return toHex(out.data());
}

}  // namespace

TEST(CWorkflowObjTest, ReplyLayout) {
    auto form = readEnvelope<CWorkflowObj>(kWorkflowReply);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->workflowid(), guidFrom(0));
    EXPECT_EQ(form->szWorkflowname(), "Visit");
    EXPECT_EQ(form->szKey(), "K");
    EXPECT_EQ(form->dtCreatetime(), Date{1372987800});
    EXPECT_EQ(form->nEnterprisenumber(), 5);
    EXPECT_EQ(form->szNodecode(), "N");
    EXPECT_EQ(form->szRtx(), "a.rtx");
    EXPECT_EQ(form->szRtxt(), "R");
    EXPECT_EQ(form->szXmp1(), "b.xmp");
    EXPECT_EQ(form->szXmp1t(), "X");
    // No file ending in qzf was present, and the single xmp went to xmp1, so qzf and xmp2 stay
    // absent rather than empty.
    EXPECT_FALSE(form->szQzf());
    EXPECT_FALSE(form->szXmp2());
    EXPECT_TRUE(form->bHidden());
    // The compare flag is written only in the request layout, so a form read from a reply always
    // reports false.
    EXPECT_FALSE(form->bCompare());

    // The helper that builds replies for the cases below writes the same layout.
    auto built = readEnvelope<CWorkflowObj>(
        formReply(items({{"a.rtx", "R"}, {"b.xmp", "X"}}), items({{"hidden", "1"}})));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->szRtx(), "a.rtx");
    EXPECT_TRUE(built->bHidden());

    // After the field checks pass, the same golden reply is handed to expectCleanFailures.
    expectCleanFailures<CWorkflowObj>(kWorkflowReply);
}

TEST(CWorkflowObjTest, RequestLayout) {
    auto form = readEnvelope<CWorkflowObj>(kWorkflowReply);
    ASSERT_TRUE(form);
    // Setting the flag is required for the output to match, because kWorkflowRequest ends with a
    // compare byte of 01.
    form->setBCompare(true);
    EXPECT_EQ(envelopeHex(form), kWorkflowRequest);
    // The request layout is another format: the reply reader does not take it back.
    CProtocolStream stream = streamOf(kWorkflowRequest);
    std::shared_ptr<CWorkflowObj> back;
    // Only the exception type is checked; back is never inspected.
    EXPECT_THROW(CWorkflowObj::readObj(stream, back), RangeError);
}

TEST(CWorkflowObjTest, SortsTheFilesByEnding) {
    // Each case lists its files and the eight expected slots in the order shown in the comment.
    // The checks run on the form's getters after the reply is read.
    struct Case {
        const char* name;
        ObjectArray<CDictionaryObj> files;
        std::vector<std::optional<std::string>>
            expected;  // rtx, rtxt, qzf, qzft, xmp1, xmp1t, xmp2, xmp2t
    };
    using S = std::optional<std::string>;
    // Shorthand for an absent slot, which keeps the expected rows aligned.
    const S no;
    const Case cases[] = {
        {"rtx, qzf and three xmp: the third xmp replaces the second",
         items({{"f.rtx", "r"}, {"f.qzf", "q"}, {"1.xmp", "x1"}, {"2.xmp", "x2"}, {"3.xmp", "x3"}}),
         {S("f.rtx"), S("r"), S("f.qzf"), S("q"), S("1.xmp"), S("x1"), S("3.xmp"), S("x3")}},
        {"upper-case RTX is ignored",
         items({{"f.RTX", "r"}, {"g.Qzf", "q"}}),
         {no, no, no, no, no, no, no, no}},
        {"a later rtx replaces an earlier one",
         items({{"a.rtx", "1"}, {"b.rtx", "2"}}),
         {S("b.rtx"), S("2"), no, no, no, no, no, no}},
        {"codes shorter than the ending match nothing",
         items({{"tx", "r"}, {"x", "q"}, {"", "e"}}),
         {no, no, no, no, no, no, no, no}},
        {"an ending without a dot still matches",
         items({{"rtx", "r"}}),
         {S("rtx"), S("r"), no, no, no, no, no, no}},
        {"other endings and items without a code are ignored",
         items({{"f.xml", "x"}, {nullptr, "n"}}),
         {no, no, no, no, no, no, no, no}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The back-up list is left missing, so only the files list decides the result.
        auto form = readEnvelope<CWorkflowObj>(formReply(c.files, std::nullopt));
        ASSERT_TRUE(form);
        // The vector of eight optionals lets one EXPECT_EQ report every slot at once.
        std::vector<S> got{form->szRtx(),  form->szRtxt(),  form->szQzf(),  form->szQzft(),
                           form->szXmp1(), form->szXmp1t(), form->szXmp2(), form->szXmp2t()};
        EXPECT_EQ(got, c.expected);
    }
}

TEST(CWorkflowObjTest, TheHiddenFlag) {
    struct Case {
        const char* name;
        std::optional<ObjectArray<CDictionaryObj>> backup;
        bool hidden;
    };
    // The key must be exactly "hidden", and the first matching item decides. "0" gives false,
    // while "1", "007" and " yes" give true. A missing list, or one without that exact key, gives
    // false.
    const Case cases[] = {
        {"1", items({{"hidden", "1"}}), true},
        {"0", items({{"hidden", "0"}}), false},
        {"absent", std::nullopt, false},
        {"another item only", items({{"Hidden", "1"}}), false},
        {"the first match wins", items({{"hidden", "0"}, {"hidden", "1"}}), false},
        {"a boolean text", items({{"x", "0"}, {"hidden", " yes"}}), true},
        {"leading zeros", items({{"hidden", "007"}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The files list is left missing here, so only the back-up list varies between cases.
        auto form = readEnvelope<CWorkflowObj>(formReply(std::nullopt, c.backup));
        ASSERT_TRUE(form);
        EXPECT_EQ(form->bHidden(), c.hidden);
    }
}

TEST(CWorkflowObjTest, KeyedArchive) {
    auto form = readEnvelope<CWorkflowObj>(kWorkflowReply);
    ASSERT_TRUE(form);
    // Giving qzf and qzft values makes the archive carry non-absent values for those keys, and the
    // unarchived form must return them.
    form->setSzQzf("f.qzf");
    form->setSzQzft("q");
    form->setBCompare(true);
    Data archive = KeyedArchiver::archivedData(Value(form));
    // The key list has fifteen entries and no compare key, so the compare flag never reaches the
    // archive.
    EXPECT_EQ(archivedKeys(archive, "CWorkflowObj"),
              (std::vector<std::string>{"workflowid", "workflowname", "key", "createtime",
                                        "enterprisenumber", "nodecode", "rtx", "rtxt", "qzf",
                                        "qzft", "xmp1", "xmp1t", "xmp2", "xmp2t", "hidden"}));
    // hidden is archived as a boolean derived from the back-up list, and enterprisenumber as the
    // integer 5.
    EXPECT_EQ(archivedField(archive, "CWorkflowObj", "hidden", false), Value(true));
    EXPECT_EQ(archivedField(archive, "CWorkflowObj", "enterprisenumber", false), Value(5));

    auto back = KeyedUnarchiver::unarchiveObjectWithData(archive).objectAs<CWorkflowObj>();
    ASSERT_TRUE(back);
    // The flag set before archiving is lost because it has no key.
    EXPECT_FALSE(back->bCompare());
    back->setBCompare(true);
    // Once the flag is set again, the wire output matches the original. This shows that every
    // written field survives the archive round trip.
    EXPECT_EQ(envelopeHex(back), envelopeHex(form));
    EXPECT_TRUE(back->bHidden());
    EXPECT_EQ(back->szQzft(), "q");
    EXPECT_EQ(back->dtCreatetime(), Date{1372987800});
}

TEST(CWorkflowMessageObjTest, WireBodyBothWays) {
    auto message = readEnvelope<CWorkflowMessageObj>(kWorkflowMessage);
    ASSERT_TRUE(message);
    EXPECT_EQ(envelopeHex(message), kWorkflowMessage);
    EXPECT_EQ(message->workflowProcessid(), guidFrom(0));
    EXPECT_EQ(message->workflowid(), guidFrom(0x10));
    EXPECT_EQ(message->szCurrentStepName(), "S");
    EXPECT_EQ(message->nCurrentExecutor(), 1);
    EXPECT_EQ(message->nCurrentStepState(), 2);
    EXPECT_EQ(message->szPreviewExecuteName(), "P");
    EXPECT_EQ(message->nPreviewExecutorid(), 3);
    EXPECT_EQ(message->nEcutorid(), 4);
    EXPECT_EQ(message->nStatus(), 5);
    EXPECT_EQ(message->formid(), guidFrom(0x20));
    EXPECT_EQ(message->dataSourceid(), guidFrom(0x30));
    EXPECT_EQ(message->currentTime(), Date{1372987800});
    EXPECT_EQ(message->szWorkflowContent(), "C");
    EXPECT_EQ(message->arKeyValue()->at(0)->szItemname(), "1");
    EXPECT_FALSE(message->arFileContents());
    EXPECT_EQ(message->szCurrentStepid(), "s1");
    EXPECT_EQ(message->szPreviewCurrentStepid(), "");
    EXPECT_EQ(message->szWorkflowName(), "W");
    EXPECT_EQ(message->nSendType(), 6);
    EXPECT_EQ(message->arBackupfields()->at(0)->szItemcode(), "b");

    // A list on the wire is a 4-byte count, here 2, followed by each element's envelope back to
    // back. Writing the list read from this stream must give the same bytes.
    CProtocolStream stream = streamOf("02 00 00 00 " + kWorkflowMessage + " " + kWorkflowMessage);
    std::optional<ObjectArray<CWorkflowMessageObj>> list;
    CWorkflowMessageObj::readObjs(stream, list);
    ASSERT_TRUE(list);
    CProtocolStream written;
    CWorkflowMessageObj::writeObjs(written, list);
    EXPECT_EQ(toHex(written.data()), "02 00 00 00 " + kWorkflowMessage + " " + kWorkflowMessage);

    expectCleanFailures<CWorkflowMessageObj>(kWorkflowMessage);
}

TEST(CWorkflowMessageObjTest, KeyedArchive) {
    auto message = readEnvelope<CWorkflowMessageObj>(kWorkflowMessage);
    ASSERT_TRUE(message);
    Data archive = KeyedArchiver::archivedData(Value(message));
    // The nineteen keys have no entry for the back-up fields, so that list is dropped by the
    // archive.
    EXPECT_EQ(
        archivedKeys(archive, "CWorkflowMessageObj"),
        (std::vector<std::string>{
            "workflowprocessid", "workflowid", "currentstepname", "currentexecutor",
            "currentstepstate", "previewexecutename", "previewexecutorid", "ecutorid", "status",
            "formid", "datasourceid", "currenttime", "workflowcontent", "keyvalue", "filecontents",
            "currentstepid", "previewcurrentstepid", "workflowname", "sendtype"}));
    auto back = KeyedUnarchiver::unarchiveObjectWithData(archive).objectAs<CWorkflowMessageObj>();
    ASSERT_TRUE(back);
    // Everything but the back-up fields comes back.
    EXPECT_FALSE(back->arBackupfields());
    // Copying the dropped list back from the original is enough to restore the exact golden bytes,
    // so every other field came through the archive unchanged.
    back->setArBackupfields(message->arBackupfields());
    EXPECT_EQ(envelopeHex(back), kWorkflowMessage);
}

TEST(CWorkflowPackageObjTest, FormsAreReadAsRepliesAndWrittenAsRequests) {
    // The nested form is read in the reply layout, so the form getters reflect kWorkflowReply.
    auto package = readEnvelope<CWorkflowPackageObj>(kPackageReply);
    ASSERT_TRUE(package);
    EXPECT_EQ(package->packageid(), guidFrom(0x40));
    EXPECT_EQ(package->nEnterprisenumber(), 7);
    ASSERT_TRUE(package->arWorkflowsobj());
    EXPECT_EQ(package->arWorkflowsobj()->at(0)->szRtx(), "a.rtx");
    EXPECT_FALSE(package->arBackupfield());
    EXPECT_EQ(package->workid(), guidFrom(0x50));
    // The output differs from the input: the form is rewritten in the request layout, and the
    // package fields around it keep their positions.
    EXPECT_EQ(envelopeHex(package), kPackageRequest);
    expectCleanFailures<CWorkflowPackageObj>(kPackageReply);
}

TEST(CWorkflowStepObjTest, WireBodyBothWays) {
    auto step = readEnvelope<CWorkflowStepObj>(kWorkflowStep);
    ASSERT_TRUE(step);
    EXPECT_EQ(envelopeHex(step), kWorkflowStep);
    EXPECT_EQ(step->id(), guidFrom(0x60));
    EXPECT_EQ(step->nSeq(), 1);
    EXPECT_EQ(step->nSubmiter(), 2);
    EXPECT_EQ(step->nHandler(), 3);
    EXPECT_EQ(step->nEnterprisenumber(), 4);
    EXPECT_EQ(step->szDescription(), "D");
    EXPECT_EQ(step->nCreator(), 9);
    EXPECT_EQ(step->createtime(), Date{1372987800});
    // The five-byte missing marker leaves the embedded form absent.
    EXPECT_FALSE(step->workflow());
    ASSERT_TRUE(step->arBackupfileds());
    // The back-up items here carry an item value, read through itemvalue rather than the name
    // getter used elsewhere.
    EXPECT_EQ(step->arBackupfileds()->at(0)->itemvalue(), "v");
    EXPECT_EQ(step->szSubmitparameter(), "p");
    EXPECT_EQ(step->submittime(), Date{1372987801});
    EXPECT_EQ(step->workid(), guidFrom(0x70));
    EXPECT_EQ(step->updatetime(), Date{1372987802});
    expectCleanFailures<CWorkflowStepObj>(kWorkflowStep);

    // With a form inside: read in the reply layout, written in the request layout.
    auto withForm = readEnvelope<CWorkflowStepObj>(envelopeHex(step));
    withForm->setWorkflow(readEnvelope<CWorkflowObj>(kWorkflowReply));
    std::string hex = envelopeHex(withForm);
    // The form came from a reply, so its bCompare is false. The expected embedding is therefore
    // kWorkflowRequest with its final compare byte replaced by 00. Searching for the whole
    // envelope checks that the form is nested with its own envelope head.
    std::string request = kWorkflowRequest.substr(0, kWorkflowRequest.size() - 2) + "00";
    EXPECT_NE(hex.find(request), std::string::npos);
}

TEST(CDirectoryObjTest, LayoutsExchangeNameAndCode) {
    // A fresh object with only code, name and back-up set. The request constant shows the defaults
    // the writer uses for every other field.
    auto node = std::make_shared<CDirectoryObj>();
    node->setSzNodecode("C");
    node->setSzNodename("N");
    node->setArBackupfield(items({{"x", "y"}}));
    EXPECT_EQ(envelopeHex(node), kDirectoryRequest);

    // Read back with the reply reader, name and code change places.
    auto back = readEnvelope<CDirectoryObj>(kDirectoryRequest);
    ASSERT_TRUE(back);
    // The request writes code first and the reply reader takes the first string as the name, so
    // the two values swap.
    EXPECT_EQ(back->szNodename(), "C");
    EXPECT_EQ(back->szNodecode(), "N");
    // The request bytes do contain a back-up list, but the reply reader does not fill
    // arBackupfield from them.
    EXPECT_FALSE(back->arBackupfield());

    auto reply = readEnvelope<CDirectoryObj>(kDirectoryReply);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->szNodename(), "部门");
    EXPECT_EQ(reply->szNodecode(), "001");
    // As with the request, the back-up bytes in the reply are passed over and the field stays
    // missing.
    EXPECT_FALSE(reply->arBackupfield());

    CProtocolStream stream = streamOf("02 00 00 00 " + kDirectoryReply + " " + kDirectoryReply);
    std::optional<ObjectArray<CDirectoryObj>> list;
    CDirectoryObj::readObjs(stream, list);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
    // Reaching the end shows each reply body was consumed fully, the trailing bytes included, so
    // the second element started in the right place.
    EXPECT_TRUE(stream.isEndPosition());
    CProtocolStream written;
    CDirectoryObj::writeObjs(written, ObjectArray<CDirectoryObj>{node});
    // The count prefix 1 comes before the single element's envelope, which is written in the
    // request layout.
    EXPECT_EQ(toHex(written.data()), "01 00 00 00 " + kDirectoryRequest);

    expectCleanFailures<CDirectoryObj>(kDirectoryReply);
}

TEST(CDirectoryObjTest, KeyedArchive) {
    auto node = readEnvelope<CDirectoryObj>(kDirectoryReply);
    node->setArBackupfield(items({{"x", "y"}}));
    Data archive = KeyedArchiver::archivedData(Value(node));
    // Only code and name are archived, so the back-up list set just before is gone after
    // unarchiving.
    EXPECT_EQ(archivedKeys(archive, "CDirectoryObj"),
              (std::vector<std::string>{"nodecode", "nodename"}));
    auto back = KeyedUnarchiver::unarchiveObjectWithData(archive).objectAs<CDirectoryObj>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->szNodename(), "部门");
    EXPECT_EQ(back->szNodecode(), "001");
    EXPECT_FALSE(back->arBackupfield());
}

TEST(CWorkflowObjTest, AnIndependentReaderShowsTheKeys) {
    TempDir dir;
    auto form = readEnvelope<CWorkflowObj>(kWorkflowReply);
    auto message = readEnvelope<CWorkflowMessageObj>(kWorkflowMessage);
    auto node = readEnvelope<CDirectoryObj>(kDirectoryReply);
    // plistlibKeys writes the archive into the temporary directory and lists each class's keys
    // with Python's plistlib. It returns nothing when that reader cannot run, and the test is then
    // skipped. CDictionaryObj appears in the expected output through the dictionary items in the
    // message's archived key-value list.
    auto keys = plistlibKeys(Value(Array{Value(form), Value(message), Value(node)}), dir.str());
    if (!keys) GTEST_SKIP() << "python3 with plistlib is not available";
    EXPECT_EQ(*keys,
              "CWorkflowObj: workflowid workflowname key createtime enterprisenumber nodecode rtx "
              "rtxt qzf qzft xmp1 xmp1t xmp2 xmp2t hidden\n"
              "CWorkflowMessageObj: workflowprocessid workflowid currentstepname currentexecutor "
              "currentstepstate previewexecutename previewexecutorid ecutorid status formid "
              "datasourceid currenttime workflowcontent keyvalue filecontents currentstepid "
              "previewcurrentstepid workflowname sendtype\n"
              "CDictionaryObj: itemcode itemname extendcode backupfield\n"
              "CDirectoryObj: nodecode nodename\n");
}

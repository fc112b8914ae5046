/*
 * Tests the item object's wire form, its readers, its dictionary and archive forms and its text
 * description. Each WireCase builds an object, writes it with envelopeHex and reads the expected
 * hex back with readEnvelope, so one table checks both directions. The reading tests drive readObj
 * and readObjs directly on a CProtocolStream. They cover skipped fields, list markers, malformed
 * lengths and the nesting limit in modelfields, whose depth counter must be back at rest after a
 * refusal. The back-up list is the one recursive field, so every nesting and list rule here passes
 * through it.
 */
#include "CDictionaryObj.h"

#include <gtest/gtest.h>

#include "ModelFields.h"
#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

// Sets every field the wire keeps: code, name, extension and a one-item back-up list. The nested
// item has no list of its own.
std::shared_ptr<CDictionaryObj> itemWithBackup() {
    auto item = CDictionaryObj::InitWithItemcode("a", "b");
    item->setSzExtendcode("x");
    item->setArBackupfield(ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("k", "v")});
    return item;
}

// (k, v) nested: int32 0, "k", "v", int32 0, "", extension unset (written ""), missing list.
constexpr const char* kNestedKV =
    "01 01 00 00 00 21 00 00 00 "
    "00 00 00 00 01 00 00 00 6B 01 00 00 00 76 00 00 00 00 00 00 00 00 01 "
    "00 00 00 00 01 00 00 00 00 00";

// make is a plain function pointer, which the captureless lambdas in the table convert to.
struct WireCase {
    const char* name;
    std::shared_ptr<CDictionaryObj> (*make)();
    std::string hex;
    // What the object read from `hex` writes, where it differs: an empty list reads as an
    // unset one.
    std::string rewritten = {};
};

// Returns fresh objects on each call. Element 0, the fullest case, is reused as the valid input
// for the prefix checks in MalformedBodiesAreRefused.
std::vector<WireCase> wireCases() {
    return {
        {"code, name, extension and one back-up field", itemWithBackup,
         std::string("01 01 00 00 00 4A 00 00 00 "
                     "00 00 00 00 01 00 00 00 61 01 00 00 00 62 00 00 00 00 00 00 00 00 01 "
                     "01 00 00 00 78 01 00 00 00 ") +
             kNestedKV},
        {"nothing set: empty texts and the missing list",
         [] { return std::make_shared<CDictionaryObj>(); },
         "01 01 00 00 00 21 00 00 00 "
         "00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00 00 00 00 01 "
         "00 00 00 00 01 00 00 00 00 00"},
        {"an empty back-up list differs from a missing one",
         [] {
             // A present but empty list is written with the empty marker yet reads back as unset.
             // That is why this case's rewritten hex differs from its hex only in the last byte.
             auto item = CDictionaryObj::InitWithItemcode("a", "");
             item->setArBackupfield(ObjectArray<CDictionaryObj>{});
             return item;
         },
         "01 01 00 00 00 21 00 00 00 "
         "00 00 00 00 01 00 00 00 61 00 00 00 00 01 00 00 00 00 00 00 00 00 01 "
         "00 00 00 00 01 00 00 00 00 01",
         "01 01 00 00 00 21 00 00 00 "
         "00 00 00 00 01 00 00 00 61 00 00 00 00 01 00 00 00 00 00 00 00 00 01 "
         "00 00 00 00 01 00 00 00 00 00"},
        {"UTF-8 texts", [] { return CDictionaryObj::InitWithItemcode("门店", "é"); },
         "01 01 00 00 00 27 00 00 00 "
         "00 00 00 00 06 00 00 00 E9 97 A8 E5 BA 97 02 00 00 00 C3 A9 00 00 00 00 "
         "00 00 00 00 01 00 00 00 00 01 00 00 00 00 00"},
        {"the missing object", [] { return std::shared_ptr<CDictionaryObj>(); }, "00 00 00 00 00"},
    };
}

}  // namespace

TEST(CDictionaryObjTest, WireBodiesBothWays) {
    for (const auto& c : wireCases()) {
        SCOPED_TRACE(c.name);
        // The object must write exactly the table's bytes.
        EXPECT_EQ(envelopeHex(c.make()), c.hex);
        auto back = readEnvelope<CDictionaryObj>(c.hex);
        // Where rewritten is empty, the object read back must reproduce the input bytes unchanged.
        EXPECT_EQ(envelopeHex(back), c.rewritten.empty() ? c.hex : c.rewritten);
    }
}

TEST(CDictionaryObjTest, ReadsEveryFieldBack) {
    // Writes itemWithBackup and reads those bytes back, so each getter below checks one field of
    // the round trip, nested fields included.
    auto item = readEnvelope<CDictionaryObj>(envelopeHex(itemWithBackup()));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->szItemcode(), "a");
    EXPECT_EQ(item->szItemname(), "b");
    EXPECT_EQ(item->szExtendcode(), "x");
    ASSERT_TRUE(item->arBackupfield());
    ASSERT_EQ(item->arBackupfield()->size(), 1u);
    EXPECT_EQ(item->arBackupfield()->at(0)->szItemcode(), "k");
    EXPECT_EQ(item->arBackupfield()->at(0)->szItemname(), "v");
    // The nested item had no list set, so it reads back unset rather than empty.
    EXPECT_FALSE(item->arBackupfield()->at(0)->arBackupfield());
}

TEST(CDictionaryObjTest, PassesOverTheFieldsItDoesNotKeep) {
    // The server fills the skipped int32s with 7 and 9 and the skipped string with "zz", and
    // appends a field the client does not know; the next item follows the envelope.
    std::string hex =
        "01 01 00 00 00 26 00 00 00 "
        "07 00 00 00 01 00 00 00 61 01 00 00 00 62 09 00 00 00 02 00 00 00 7A 7A "
        "01 00 00 00 78 00 00 00 00 00 EE EE EE EE " +
        envelopeHex(CDictionaryObj::InitWithItemcode("n", "m"));
    CProtocolStream stream = streamOf(hex);
    std::shared_ptr<CDictionaryObj> first, second;
    // The first read must consume exactly its declared body length, unknown trailing bytes
    // included. Otherwise the second read would start mid-body and could not find "n".
    CDictionaryObj::readObj(stream, first);
    CDictionaryObj::readObj(stream, second);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->szItemcode(), "a");
    EXPECT_EQ(first->szItemname(), "b");
    EXPECT_EQ(first->szExtendcode(), "x");
    EXPECT_EQ(second->szItemcode(), "n");
    // Nothing may be left after the two envelopes.
    EXPECT_TRUE(stream.isEndPosition());
}

TEST(CDictionaryObjTest, ListsEmptyMissingAndWithMissingElements) {
    struct Case {
        const char* name;
        std::string hex;
        std::optional<size_t> count;
    };
    const std::string a = envelopeHex(CDictionaryObj::InitWithItemcode("a", "1"));
    // A zero or negative count leaves the list unset whatever marker follows. Only a positive
    // count produces a list, and missing elements inside it are dropped.
    const Case cases[] = {
        {"count 0 with the empty marker reads as an unset list", "00 00 00 00 01", std::nullopt},
        {"count 0 with the missing marker", "00 00 00 00 00", std::nullopt},
        {"a negative count", "FF FF FF FF 01", std::nullopt},
        {"two items", "02 00 00 00 " + a + " " + a, 2},
        {"a missing element is dropped", "02 00 00 00 00 00 00 00 00 " + a, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProtocolStream stream = streamOf(c.hex);
        std::optional<ObjectArray<CDictionaryObj>> list;
        CDictionaryObj::readObjs(stream, list);
        // Every case, the negative count included, must consume the marker byte too.
        EXPECT_TRUE(stream.isEndPosition());
        ASSERT_EQ(list.has_value(), c.count.has_value());
        if (c.count) {
            EXPECT_EQ(list->size(), *c.count);
        }
    }

    // Writing keeps unset and empty apart even though reading merges them. This asymmetry is why
    // WireCase needs a rewritten form.
    CProtocolStream unset, empty;
    CDictionaryObj::writeObjs(unset, std::nullopt);
    CDictionaryObj::writeObjs(empty, ObjectArray<CDictionaryObj>{});
    EXPECT_EQ(toHex(unset.data()), "00 00 00 00 00");
    EXPECT_EQ(toHex(empty.data()), "00 00 00 00 01");
}

TEST(CDictionaryObjTest, MalformedBodiesAreRefused) {
    struct Case {
        const char* name;
        std::string hex;
    };
    // Each case declares a length that the remaining bytes cannot supply, so readOneObj must throw
    // RangeError instead of reading past the end or allocating the claimed size.
    const Case cases[] = {
        {"six bytes", "01 01 00 00 00 21"},
        {"a body length past the end", "01 01 00 00 00 FF FF FF 7F 00 00 00 00"},
        {"a negative body length", "01 01 00 00 00 FF FF FF FF 00 00 00 00"},
        // A 26-byte body whose code claims 2 GiB: refused before anything is allocated.
        {"a text length past the end",
         "01 01 00 00 00 1A 00 00 00 00 00 00 00 FF FF FF 7F 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00"},
        {"a skipped text longer than the body",
         "01 01 00 00 00 1C 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 "
         "FF FF FF 7F 00 00 00 00 00 00 00"},
        {"a back-up list of 2^31-1 items in a few bytes",
         "01 01 00 00 00 20 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 "
         "00 00 00 00 01 00 00 00 00 01 FF FF FF 7F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CProtocolStream stream = streamOf(c.hex);
        EXPECT_THROW(readOneObj<CDictionaryObj>(stream), RangeError);
    }

    // Every proper prefix of a valid item fails cleanly, as does garbage.
    Data valid = hexBytes(wireCases()[0].hex);
    expectCleanFailures(valid, readOneObj<CDictionaryObj>);
}

TEST(CDictionaryObjTest, NestingDeeperThanTheLimitIsRefused) {
    // Each level: an item whose back-up list holds the next level.
    auto nested = [](int levels) {
        // levels counts items including the leaf. levels 1 gives the leaf alone, and each loop
        // pass wraps the current item in one more outer item, so levels 3 nests leaf in level in
        // level.
        std::shared_ptr<CDictionaryObj> item = CDictionaryObj::InitWithItemcode("leaf", "");
        for (int i = 1; i < levels; ++i) {
            auto outer = CDictionaryObj::InitWithItemcode("level", "");
            outer->setArBackupfield(ObjectArray<CDictionaryObj>{item});
            item = outer;
        }
        CProtocolStream stream;
        // Writes the envelope straight to a stream; its bytes seed the read streams below.
        CDictionaryObj::writeObj(stream, item);
        return stream.data();
    };
    // Exactly kMaxReadDepth levels must read, and one level more must throw.
    CProtocolStream fits(nested(modelfields::kMaxReadDepth));
    std::shared_ptr<CDictionaryObj> item;
    CDictionaryObj::readObj(fits, item);
    EXPECT_TRUE(item);
    CProtocolStream tooDeep(nested(modelfields::kMaxReadDepth + 1));
    EXPECT_THROW(readOneObj<CDictionaryObj>(tooDeep), RangeError);
    // The counter is left balanced after a refusal.
    CProtocolStream again(nested(modelfields::kMaxReadDepth));
    // If the refused read had left the depth counter raised, this read at the limit would now
    // throw.
    EXPECT_NO_THROW(readOneObj<CDictionaryObj>(again));
}

TEST(CDictionaryObjTest, DictionaryForms) {
    Dictionary full = CDictionaryObj::protocolObjToDictionary(itemWithBackup());
    // The extension code has no dictionary key, so three keys come out.
    EXPECT_EQ(full.keys(), (std::vector<std::string>{"Itemcode", "Itemname", "backupfields"}));
    EXPECT_EQ(full["Itemcode"], Value("a"));
    EXPECT_EQ(full["Itemname"], Value("b"));
    // The nested entry has "backupfields" set to nil because its own list is unset.
    EXPECT_EQ(
        full["backupfields"],
        Value(Array{Value(Dictionary{
            {"Itemcode", Value("k")}, {"Itemname", Value("v")}, {"backupfields", Value()}})}));

    // An item without a code gives nil under "Itemcode"; the extension code has no key.
    auto bare = std::make_shared<CDictionaryObj>();
    bare->setSzExtendcode("x");
    Dictionary empty = CDictionaryObj::protocolObjToDictionary(bare);
    // The key is present with a nil value, not absent.
    EXPECT_TRUE(empty.contains("Itemcode"));
    EXPECT_TRUE(empty["Itemcode"].isNil());
    EXPECT_TRUE(empty["backupfields"].isNil());

    // Built from a dictionary: "Itemcode" and "Itemname" only.
    auto built = CDictionaryObj::dictionaryObjToProtocolObj(Dictionary{
        {"Itemcode", Value("c")}, {"Itemname", Value(12)}, {"backupfields", full["backupfields"]}});
    EXPECT_EQ(built->szItemcode(), "c");
    // A number under "Itemname" is stored as its text, so 12 becomes "12".
    EXPECT_EQ(built->szItemname(), "12");
    // "backupfields" is ignored when building, even though a valid list is passed.
    EXPECT_FALSE(built->arBackupfield());
    EXPECT_FALSE(built->szExtendcode());

    // Lists: an empty input gives no list at all; elements that are no dictionaries are
    // passed over; an unset list gives an empty array.
    EXPECT_FALSE(CDictionaryObj::dictionaryObjArrayToProtocolObjArray(Value(Array{})));
    // A nil value gives no list either.
    EXPECT_FALSE(CDictionaryObj::dictionaryObjArrayToProtocolObjArray(Value()));
    auto list = CDictionaryObj::dictionaryObjArrayToProtocolObjArray(
        Value(Array{Value(Dictionary{{"Itemcode", Value("p")}}), Value("stray"),
                    Value(Dictionary{{"Itemcode", Value("q")}})}));
    ASSERT_TRUE(list);
    // The stray string is passed over, so the second dictionary lands at index 1.
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->at(1)->szItemcode(), "q");
    // A missing "Itemname" leaves the name unset, not empty.
    EXPECT_FALSE(list->at(1)->szItemname());
    // In the other direction an unset list gives an empty array, not nil.
    EXPECT_EQ(CDictionaryObj::protocolObjArrayToDictionaryArray(std::nullopt), Array{});
    EXPECT_EQ(CDictionaryObj::protocolObjArrayToDictionaryArray(*list).size(), 2u);
}

TEST(CDictionaryObjTest, KeyedArchive) {
    auto item = itemWithBackup();
    Data archive = KeyedArchiver::archivedData(Value(item));
    EXPECT_EQ(archivedKeys(archive, "CDictionaryObj"),
              (std::vector<std::string>{"itemcode", "itemname", "extendcode", "backupfield"}));
    EXPECT_EQ(archivedField(archive, "CDictionaryObj", "itemcode", true), Value("a"));

    auto back = KeyedUnarchiver::unarchiveObjectWithData(archive).objectAs<CDictionaryObj>();
    ASSERT_TRUE(back);
    EXPECT_EQ(envelopeHex(back), envelopeHex(item));
    // Archiving the restored object again yields identical bytes.
    EXPECT_EQ(KeyedArchiver::archivedData(Value(back)), archive);

    // Unset fields stay unset.
    auto bare = archiveRoundTrip(std::make_shared<CDictionaryObj>());
    ASSERT_TRUE(bare);
    // An unset code stays unset rather than coming back as an empty string.
    EXPECT_FALSE(bare->szItemcode());
    EXPECT_FALSE(bare->arBackupfield());
}

TEST(CDictionaryObjTest, Description) {
    auto item = itemWithBackup();
    auto inner = item->arBackupfield()->at(0);
    // Adds a third level whose name is nil.
    inner->setArBackupfield(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("z", std::nullopt)});
    // Each nesting level adds four spaces of indent, and a nil name prints as "(null)".
    EXPECT_EQ(item->description(), "a : b\n    k : v\n        z : (null)");
    // Indent 2 starts at eight spaces, so one indent step is four spaces.
    EXPECT_EQ(inner->descriptionWithIndent(2), "        k : v\n            z : (null)");
}

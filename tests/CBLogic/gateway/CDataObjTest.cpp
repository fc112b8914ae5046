/*
 * Tests CDataObj's wire form and keyed archive. Each case builds an item, writes it inside an
 * envelope with the wiretest helpers, compares the bytes as hex text and reads them back. Lists
 * are written and read through writeObjs and readObjs, and trailing fields from a newer peer are
 * skipped. Truncated, cut or oversized bodies, and nesting that goes too deep, are refused with
 * RangeError. The archive is checked for key order, for byte-identical re-archiving, and for being
 * readable by Python's plistlib.
 */
#include "CDataObj.h"

#include <gtest/gtest.h>

#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

// key "n", every other field unset: 25 body bytes.
constexpr const char* kNestedBody =
    "01 00 00 00 6E "  // itemkey "n"
    "00 00 00 00 01 "  // itemvalue empty
    "00 00 00 00 30 "  // itemstream empty
    "00 00 00 00 01 "  // itemextend empty
    "00 00 00 00 00";  // itembackup unset

// Sets all five fields. Its itembackup holds one nested item with key "n" and no value, whose body
// is kNestedBody.
std::shared_ptr<CDataObj> fullItem() {
    auto item = CDataObj::initWithItemkey("k", "v");
    item->setItemstream(Data{0x01, 0x02});
    item->setItemextend("e");
    item->setItembackup(ObjectArray<CDataObj>{CDataObj::initWithItemkey("n", std::nullopt)});
    return item;
}

}  // namespace

// Each case pairs an item with its expected body. The wrapped envelope must match on writing and,
// where readsBackTheSame holds, again after a read and a second write.
TEST(CDataObjTest, WireBodies) {
    struct Case {
        const char* name;
        std::shared_ptr<CDataObj> item;
        std::string body;
        bool readsBackTheSame;  // false where an empty list reads as unset
    } cases[] = {
        {"every field set", fullItem(),
         std::string("01 00 00 00 6B 01 00 00 00 76 02 00 00 00 01 02 01 00 00 00 65 "
                     "01 00 00 00 ") +
             envelopeAround(kNestedBody),
         true},
        {"nothing set", std::make_shared<CDataObj>(),
         "00 00 00 00 01 00 00 00 00 01 00 00 00 00 30 00 00 00 00 01 00 00 00 00 00", true},
        {"empty list",
         [] {
             // The same as "nothing set" except for an explicitly empty itembackup. Only the last
             // field's text differs, and the list reads back unset, hence false.
             auto item = std::make_shared<CDataObj>();
             item->setItembackup(ObjectArray<CDataObj>{});
             return item;
         }(),
         "00 00 00 00 01 00 00 00 00 01 00 00 00 00 30 00 00 00 00 01 00 00 00 00 01", false},
        {"missing element written as the missing envelope",
         [] {
             // A list holding one nullptr: the element is written as the missing envelope, and
             // reading drops it, leaving an empty list.
             auto item = std::make_shared<CDataObj>();
             item->setItembackup(ObjectArray<CDataObj>{nullptr});
             return item;
         }(),
         "00 00 00 00 01 00 00 00 00 01 00 00 00 00 30 00 00 00 00 01 01 00 00 00 "
         "00 00 00 00 00",
         false},
        {"UTF-8 value", CDataObj::initWithItemkey("键", "值"),
         "03 00 00 00 E9 94 AE 03 00 00 00 E5 80 BC 00 00 00 00 30 00 00 00 00 01 "
         "00 00 00 00 00",
         true},
    };
    // SCOPED_TRACE tags any failure with the case name, because all cases share these checks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string envelope = envelopeAround(c.body);
        EXPECT_EQ(envelopeHex(c.item), envelope);

        // ASSERT, not EXPECT, because the lines below dereference the result.
        auto back = readEnvelope<CDataObj>(envelope);
        ASSERT_TRUE(back);
        if (c.readsBackTheSame) {
            EXPECT_EQ(envelopeHex(back), envelope);
        } else {
            // An empty list reads as unset; a list of missing elements as an empty list.
            EXPECT_TRUE(!back->itembackup() || back->itembackup()->empty());
        }
    }
}

// Fields of fullItem after a write and read. A nested item's unset value reads as empty text,
// while its unset stream reads as unset.
TEST(CDataObjTest, ReadFieldsAndLists) {
    auto item = readEnvelope<CDataObj>(envelopeHex(fullItem()));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->itemkey(), "k");
    EXPECT_EQ(item->itemvalue(), "v");
    EXPECT_EQ(item->itemstream(), (Data{0x01, 0x02}));
    EXPECT_EQ(item->itemextend(), "e");
    ASSERT_TRUE(item->itembackup());
    ASSERT_EQ(item->itembackup()->size(), 1u);
    EXPECT_EQ((*item->itembackup())[0]->itemkey(), "n");
    EXPECT_EQ((*item->itembackup())[0]->itemvalue(), "") << "an empty wire text reads as empty";
    EXPECT_FALSE((*item->itembackup())[0]->itemstream()) << "empty wire data reads as unset";

    // A list of items: the ObjectArray form, missing elements dropped on reading.
    ObjectArray<CDataObj> list{CDataObj::initWithItemkey("biztype", "0"), nullptr,
                               CDataObj::initWithItemkey("a", "b")};
    // writeObjs writes the element count first. Eleven hex characters are four bytes, here showing
    // a count of 3 that includes the nullptr entry.
    CProtocolStream stream;
    CDataObj::writeObjs(stream, list);
    EXPECT_EQ(toHex(stream.data()).substr(0, 11), "03 00 00 00");
    // Rewinds so readObjs starts at the count that writeObjs wrote.
    stream.setPosition(0);
    std::optional<ObjectArray<CDataObj>> back;
    CDataObj::readObjs(stream, back);
    // The read consumed every byte, including the missing element's envelope, even though it
    // produced no object for it.
    EXPECT_TRUE(stream.isEndPosition());
    ASSERT_TRUE(back);
    // Three written, two read: the nullptr entry is dropped, so "a" moves to index 1.
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0]->itemvalue(), "0");
    EXPECT_EQ((*back)[1]->itemkey(), "a");

    // The missing object: five zero bytes, reads as nothing.
    EXPECT_EQ(envelopeHex(std::shared_ptr<CDataObj>()), "00 00 00 00 00");
    // The five-zero-byte envelope reads as a null pointer, so the test's `!` check passes.
    EXPECT_FALSE(readEnvelope<CDataObj>("00 00 00 00 00"));
}

// Bytes after the last known field, inside the envelope, are skipped, and the stream stops exactly
// at the envelope's end.
TEST(CDataObjTest, FieldsAppendedByANewerPeerAreSkipped) {
    std::string body = envelopeAround(
        "01 00 00 00 6B 00 00 00 00 01 00 00 00 00 30 00 00 00 00 01 00 00 00 00 00 "
        "AA BB CC");
    // One extra byte after the envelope, used to see where the read stopped.
    CProtocolStream stream(hexBytes(body + " 07"));
    std::shared_ptr<CDataObj> item;
    CDataObj::readObj(stream, item);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->itemkey(), "k");
    // The next byte is the 7 appended after the envelope, so readObj consumed the envelope and
    // nothing beyond it.
    EXPECT_EQ(stream.readChar(), 7);
}

// The shared helpers cut the envelope and the body at every length and corrupt bytes. Cut bodies
// must be refused, and corrupted ones must not crash the reader.
TEST(CDataObjTest, MalformedBodiesAreRefused) {
    Data envelope = hexBytes(envelopeHex(fullItem()));
    expectTruncationsRefused<CDataObj>(envelope);
    expectBodyCutsRefused<CDataObj>(
        "01 00 00 00 6B 01 00 00 00 76 02 00 00 00 01 02 01 00 00 00 65 01 00 00 00 " +
        envelopeAround(kNestedBody));
    expectGarbageSurvived<CDataObj>(envelope);

    // A data length far beyond the bytes present is refused before anything is allocated.
    CProtocolStream huge(hexBytes(envelopeAround("00 00 00 00 01 00 00 00 00 01 FF FF FF 7F 00")));
    // Reused by the two refusal checks below. Neither is expected to produce an object.
    std::shared_ptr<CDataObj> item;
    // The oversized data length is refused with RangeError instead of an attempt to allocate or
    // read that many bytes.
    EXPECT_THROW(CDataObj::readObj(huge, item), RangeError);
    // So is a list count far beyond them.
    CProtocolStream many(hexBytes(
        envelopeAround("00 00 00 00 01 00 00 00 00 01 00 00 00 00 30 00 00 00 00 01 FF FF FF 7F")));
    // A list count far larger than the remaining bytes is refused the same way.
    EXPECT_THROW(CDataObj::readObj(many, item), RangeError);
}

// Archives fullItem, reads it back, and checks equality, the root keys in field order, and
// byte-identical output when the result is archived again.
TEST(CDataObjTest, KeyedArchive) {
    auto item = fullItem();
    Data archive;
    auto back = archiveRoundTrip(item, &archive);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*item));
    EXPECT_EQ(rootKeys(archive), (std::vector<std::string>{"itemkey", "itemvalue", "itemstream",
                                                           "itemextend", "itembackup"}));
    // Archive -> object -> archive gives the same bytes.
    EXPECT_EQ(KeyedArchiver::archivedData(Value(back)), archive);

    // Unset fields stay unset; an empty list stays an empty list.
    auto bare = std::make_shared<CDataObj>();
    // An explicitly empty list survives the archive as an empty list, unlike the wire form, where
    // it reads back unset.
    bare->setItembackup(ObjectArray<CDataObj>{});
    auto bareBack = archiveRoundTrip(bare);
    ASSERT_TRUE(bareBack);
    EXPECT_FALSE(bareBack->itemkey());
    EXPECT_FALSE(bareBack->itemstream());
    ASSERT_TRUE(bareBack->itembackup());
    EXPECT_TRUE(bareBack->itembackup()->empty());
}

// An outside check with Python's plistlib, skipped when it is not installed. There are two lines
// because the nested item is a CDataObj too.
TEST(CDataObjTest, ArchiveReadsInPlistlib) {
    if (!havePlistlib()) GTEST_SKIP() << "python3 with plistlib is not installed";
    TempDir dir;
    auto out = plistlibKeys(Value(fullItem()), dir.str());
    ASSERT_TRUE(out);
    EXPECT_EQ(*out,
              "CDataObj: itemkey itemvalue itemstream itemextend itembackup\n"
              "CDataObj: itemkey itemvalue itemstream itemextend itembackup\n");
}

// nest(depth) wraps a leaf in depth-1 outer items, so nest(30) is 30 levels deep. 30 levels read
// back, while 500 levels throw RangeError.
TEST(CDataObjTest, NestingIsBounded) {
    auto nest = [](int depth) {
        auto item = CDataObj::initWithItemkey("leaf", std::nullopt);
        for (int i = 1; i < depth; ++i) {
            auto outer = std::make_shared<CDataObj>();
            outer->setItembackup(ObjectArray<CDataObj>{item});
            item = outer;
        }
        return item;
    };
    // Deep enough for any real reply.
    auto shallow = readEnvelope<CDataObj>(envelopeHex(nest(30)));
    ASSERT_TRUE(shallow);
    // A body nested beyond reason is refused instead of exhausting the stack.
    CProtocolStream deep(hexBytes(envelopeHex(nest(500))));
    std::shared_ptr<CDataObj> item;
    EXPECT_THROW(CDataObj::readObj(deep, item), RangeError);
}

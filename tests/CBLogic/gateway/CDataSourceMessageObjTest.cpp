/*
 * Checks the data-source request and reply objects against exact wire bytes, their dictionary
 * forms and their keyed archives. Input objects come from two helpers and are written with
 * envelopeHex. The expected hex is assembled from the shared id, head and middle constants around
 * item envelopes that envelopeHex itself produces. Reply objects go the other way: readEnvelope
 * reads them from hex, and the test checks how many rows they hold. Throughout, a list left unset
 * and a list created empty by initWithArray must stay distinct on the wire and through an archive.
 */
#include <gtest/gtest.h>

#include "CDataSourceMessageInputObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

constexpr const char* kId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
// The id as a wire string: int32 36 and its text.
const std::string kIdHex =
    "24 00 00 00 36 46 39 36 31 39 46 46 2D 38 42 38 36 2D 44 30 31 31 2D 42 34 32 44 2D 30 30 "
    "43 30 34 46 43 39 36 34 46 46";

// Envelope head with the body length of an id-only input: 40 + 5 + 4 + 5 + 5 + 5 + 5.
constexpr const char* kHead69 = "01 01 00 00 00 45 00 00 00";
// The fixed middle: int32 0, "", the missing list, the missing object.
constexpr const char* kMiddle = "00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00";

// Builds an input carrying only kId. The flag picks initWithArray, whose lists start empty, over
// the plain constructor, whose lists stay unset. The two wire cases built from it therefore differ
// only in the marker byte after each zero list count.
std::shared_ptr<CDataSourceMessageInputObj> idOnly(bool initWithArray) {
    auto input = initWithArray ? CDataSourceMessageInputObj::initWithArray()
                               : std::make_shared<CDataSourceMessageInputObj>();
    input->setSzDatasurceid(kId);
    return input;
}

// Gives the input the id "d" and one item in each list. It is the fuller case for the wire,
// dictionary and archive tests. It needs initWithArray so that arInput() and arBackupfield()
// already hold lists to push into.
std::shared_ptr<CDataSourceMessageInputObj> withItems() {
    auto input = CDataSourceMessageInputObj::initWithArray();
    input->setSzDatasurceid("d");
    input->arInput()->push_back(CDictionaryObj::InitWithItemcode("A", "1"));
    input->arBackupfield()->push_back(CDictionaryObj::InitWithItemcode("B", "2"));
    return input;
}

}  // namespace

TEST(CDataSourceMessageInputObjTest, WireBodies) {
    struct Case {
        const char* name;
        std::shared_ptr<CDataSourceMessageInputObj> input;
        std::string hex;
    };
    // The nested item bytes come from envelopeHex rather than being spelled out, so these cases
    // check only how the input lays out its own fields around them.
    const std::string cellA1 = envelopeHex(CDictionaryObj::InitWithItemcode("A", "1"));
    const std::string cellB2 = envelopeHex(CDictionaryObj::InitWithItemcode("B", "2"));
    // Each expected string runs: envelope head, id, input list, fixed middle, back-up list. A null
    // pointer writes only the missing-object envelope.
    const Case cases[] = {
        {"an id only, lists empty (initWithArray)", idOnly(true),
         std::string(kHead69) + " " + kIdHex + " 00 00 00 00 01 " + kMiddle + " 00 00 00 00 01"},
        {"an id only, lists unset", idOnly(false),
         std::string(kHead69) + " " + kIdHex + " 00 00 00 00 00 " + kMiddle + " 00 00 00 00 00"},
        {"nothing at all", std::make_shared<CDataSourceMessageInputObj>(),
         "01 01 00 00 00 22 00 00 00 00 00 00 00 01 00 00 00 00 00 " + std::string(kMiddle) +
             " 00 00 00 00 00"},
        // 5 + (4 + 42) + 19 + (4 + 42) = 116 = 0x74.
        {"an input item and a back-up field", withItems(),
         "01 01 00 00 00 74 00 00 00 01 00 00 00 64 01 00 00 00 " + cellA1 + " " + kMiddle +
             " 01 00 00 00 " + cellB2},
        {"the missing object", nullptr, "00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        // All cases share one EXPECT line, so the trace names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(envelopeHex(c.input), c.hex);
    }
}

TEST(CDataSourceMessageInputObjTest, DictionaryForm) {
    Dictionary d = CDataSourceMessageInputObj::protocolObjToDictionary(withItems());
    // The key order is pinned, not just the key set.
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"DataSourceID", "Values", "backupfields"}));
    EXPECT_EQ(d["DataSourceID"], Value("d"));
    EXPECT_EQ(d["Values"],
              Value(CDictionaryObj::protocolObjArrayToDictionaryArray(
                  ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("A", "1")})));
    // The back-up list is checked only by its size.
    EXPECT_EQ(d["backupfields"].array()->size(), 1u);

    Dictionary bare = CDataSourceMessageInputObj::protocolObjToDictionary(
        std::make_shared<CDataSourceMessageInputObj>());
    // A bare input gives nil for its unset id but an empty array for its unset "Values" list, so
    // an unset list does not come out as nil here.
    EXPECT_TRUE(bare["DataSourceID"].isNil());
    EXPECT_EQ(bare["Values"], Value(Array{}));

    Array list = CDataSourceMessageInputObj::protocolObjArrayToDictionaryArray(
        ObjectArray<CDataSourceMessageInputObj>{withItems(), idOnly(true)});
    ASSERT_EQ(list.size(), 2u);
    // The conversion keeps element order: the second element is idOnly(true), hence kId.
    EXPECT_EQ(list[1].dictionary()->get("DataSourceID"), Value(kId));
}

TEST(CDataSourceMessageInputObjTest, KeyedArchive) {
    auto input = withItems();
    Data archive = KeyedArchiver::archivedData(Value(input));
    // archivedKeys reports the field keys stored for the class, in stored order.
    EXPECT_EQ(archivedKeys(archive, "CDataSourceMessageInputObj"),
              (std::vector<std::string>{"datasourceid", "input", "backupfield"}));
    auto back =
        KeyedUnarchiver::unarchiveObjectWithData(archive).objectAs<CDataSourceMessageInputObj>();
    ASSERT_TRUE(back);
    // Equal wire bytes after unarchiving cover every field at once, including both nested items.
    EXPECT_EQ(envelopeHex(back), envelopeHex(input));

    // Empty and unset lists keep their difference through an archive.
    auto empty = archiveRoundTrip(idOnly(true));
    auto unset = archiveRoundTrip(idOnly(false));
    ASSERT_TRUE(empty && unset);
    // Only the list markers in the wire bytes tell empty from unset, so equal bytes show that the
    // archive kept that difference.
    EXPECT_EQ(envelopeHex(empty), envelopeHex(idOnly(true)));
    EXPECT_EQ(envelopeHex(unset), envelopeHex(idOnly(false)));
}

TEST(CDataSourceMessageInputObjTest, AnIndependentReaderShowsTheKeys) {
    TempDir dir;
    auto keys = plistlibKeys(Value(withItems()), dir.str());
    // Without the external reader the test is skipped, not failed.
    if (!keys) GTEST_SKIP() << "python3 with plistlib is not available";
    // Two CDictionaryObj lines appear because withItems holds two distinct nested items.
    EXPECT_EQ(*keys,
              "CDataSourceMessageInputObj: datasourceid input backupfield\n"
              "CDictionaryObj: itemcode itemname extendcode backupfield\n"
              "CDictionaryObj: itemcode itemname extendcode backupfield\n");
}

TEST(CDataSourceMessageOutputObjTest, ReadsRows) {
    // A row (A=1): int32 0, "", one cell.
    const std::string cell = envelopeHex(CDictionaryObj::InitWithItemcode("A", "1"));
    // The body lengths here and in the cases below are fixed hex, but the cell comes from
    // envelopeHex. They agree only while the item's wire form keeps its current size.
    const std::string rowA =
        "01 01 00 00 00 37 00 00 00 00 00 00 00 00 00 00 00 01 01 00 00 00 " + cell;
    struct Case {
        const char* name;
        std::string hex;
        // nullopt means the row list must be unset, not merely empty.
        std::optional<size_t> rows;
    };
    // The third case puts a missing envelope before rowA under a count of 2, and the reader drops
    // it, leaving one row.
    const Case cases[] = {
        {"two rows",
         "01 01 00 00 00 " + std::string("89 00 00 00") + " 00 00 00 00 01 02 00 00 00 " + rowA +
             " " + rowA,
         2},
        {"no rows: the row list stays unset",
         "01 01 00 00 00 0A 00 00 00 00 00 00 00 01 00 00 00 00 01", std::nullopt},
        {"a missing row is dropped",
         "01 01 00 00 00 " + std::string("4E 00 00 00") +
             " 00 00 00 00 01 02 00 00 00 00 00 00 00 00 " + rowA,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto output = readEnvelope<CDataSourceMessageOutputObj>(c.hex);
        ASSERT_TRUE(output);
        // Presence is compared first, so the size and content checks run only on a list.
        ASSERT_EQ(output->arOutput().has_value(), c.rows.has_value());
        if (c.rows) {
            EXPECT_EQ(output->arOutput()->size(), *c.rows);
            // Element 0 is rowA in every case with rows, including the one where the dropped
            // missing row came first.
            EXPECT_EQ(output->arOutput()->at(0)->ToDictionary(), (Dictionary{{"A", Value("1")}}));
        }
        // No case carries back-up fields, so that list stays unset after every read.
        EXPECT_FALSE(output->arBackupfield());
        // Truncations and garbage fail cleanly.
        expectCleanFailures<CDataSourceMessageOutputObj>(c.hex);
    }
}

TEST(CDataSourceMessageOutputObjTest, InitialiserAndDictionaryForms) {
    // initWithArray creates only the output list; the back-up list stays unset.
    auto fresh = CDataSourceMessageOutputObj::initWithArray();
    ASSERT_TRUE(fresh->arOutput());
    EXPECT_TRUE(fresh->arOutput()->empty());
    EXPECT_FALSE(fresh->arBackupfield());

    // A row in dictionary form: "Values" holds an array of item dictionaries.
    Value rowForm(Dictionary{
        {"Values",
         Value(Array{Value(Dictionary{{"Itemcode", Value("A")}, {"Itemname", Value("1")}})})}});
    auto output = CDataSourceMessageOutputObj::dictionaryObjToProtocolObj(
        Dictionary{{"Values", Value(Array{rowForm, rowForm})}});
    ASSERT_TRUE(output->arOutput());
    EXPECT_EQ(output->arOutput()->size(), 2u);
    // An empty dictionary gives no output list at all, not an empty one.
    EXPECT_FALSE(CDataSourceMessageOutputObj::dictionaryObjToProtocolObj(Dictionary{})->arOutput());

    auto list = CDataSourceMessageOutputObj::dictionaryObjArrayToProtocolObjArray(
        Value(Array{Value(Dictionary{{"Values", Value(Array{rowForm})}})}));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->at(0)->arOutput()->size(), 1u);
    // An empty array input likewise gives no list.
    EXPECT_FALSE(CDataSourceMessageOutputObj::dictionaryObjArrayToProtocolObjArray(Value(Array{})));
}

/*
 * Tests CRowObj, a row of cells kept as a list of CDictionaryObj code/name pairs. The tests cover
 * decoding single rows and row lists from wire bytes, refusing malformed input, column lookup and
 * callback walks, conversion to and from Dictionary, mapping rows onto a declared class through a
 * column-to-property map, and text rendering. rowAB builds rows as hex wire bytes for the reader
 * tests. row builds them directly from pairs, so lookup and conversion tests do not depend on the
 * reader. Store is the mapping target: its declared properties receive the mapped cell texts.
 */
#include "CRowObj.h"

#include <gtest/gtest.h>

#include "CNumber.h"
#include "CObjectMapping.h"
#include "CQueueDictionary.h"
#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

// Cells as the server sends them: int32 0, code, value, int32 0, "", "", missing list.
constexpr const char* kCellA1 =
    "01 01 00 00 00 21 00 00 00 00 00 00 00 01 00 00 00 41 01 00 00 00 31 "
    "00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00";
constexpr const char* kCellB2 =
    "01 01 00 00 00 21 00 00 00 00 00 00 00 01 00 00 00 42 01 00 00 00 32 "
    "00 00 00 00 00 00 00 00 01 00 00 00 00 01 00 00 00 00 00";

// A row (A=1, B=2): skipped int32 5, skipped string "r", two cells.
std::string rowAB() {
    // The space between the two cell constants keeps their last and first hex tokens apart;
    // without it two bytes would merge into one token.
    return std::string("01 01 00 00 00 61 00 00 00 05 00 00 00 01 00 00 00 72 02 00 00 00 ") +
           kCellA1 + " " + kCellB2;
}

// Cells keep the order of the pairs given, which the index-based tests below rely on.
std::shared_ptr<CRowObj> row(std::initializer_list<std::pair<const char*, const char*>> cells) {
    ObjectArray<CDictionaryObj> list;
    for (const auto& [code, name] : cells)
        list.push_back(CDictionaryObj::InitWithItemcode(code, name));
    return std::make_shared<CRowObj>(std::move(list));
}

// A mapped class for the row mapping.
class Store : public Object, public PropertyObject {
public:
    std::optional<std::string> name;
    std::shared_ptr<CNumberInt> visits;
    std::optional<Date> opened;
    // Starts at -1 so that a mapping which never wrote rank would show; both mapped rows below do
    // set it.
    int32_t rank = -1;
    // The class description is a function-local static built once on first use, and propertyClass
    // returns that same instance, so every Store shares one description.
    static const PropertyClass& cls() {
        static const PropertyClass c = PropertyClass::make<Store>(
            "Store", nullptr,
            {declareProperty("name", &Store::name), declareProperty("visits", &Store::visits),
             declareProperty("opened", &Store::opened), declareProperty("rank", &Store::rank)});
        return c;
    }
    const PropertyClass& propertyClass() const override { return cls(); }
};

}  // namespace

TEST(CRowObjTest, ReadsARowAndPassesOverTheHead) {
    auto r = readEnvelope<CRowObj>(rowAB());
    ASSERT_TRUE(r && r->arRow());
    ASSERT_EQ(r->arRow()->size(), 2u);
    EXPECT_EQ(r->arRow()->at(0)->szItemcode(), "A");
    EXPECT_EQ(r->arRow()->at(1)->szItemname(), "2");

    // A row without cells has no cell list; a list of rows reads each row.
    auto empty = readEnvelope<CRowObj>(
        "01 01 00 00 00 0E 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 01");
    // A row whose cell count is zero still decodes as an object.
    ASSERT_TRUE(empty);
    // Zero cells give no list at all rather than an empty one, so callers must test arRow() before
    // using it.
    EXPECT_FALSE(empty->arRow());

    // Three entries, the middle one the missing form, give two rows: the list reader drops the
    // missing entry. isEndPosition confirms it consumed every byte, including that entry.
    CProtocolStream stream = streamOf("03 00 00 00 " + rowAB() + " 00 00 00 00 00 " + rowAB());
    std::optional<ObjectArray<CRowObj>> rows;
    CRowObj::readObjs(stream, rows);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 2u);
    EXPECT_TRUE(stream.isEndPosition());
}

TEST(CRowObjTest, MalformedRowsAreRefused) {
    Data valid = hexBytes(rowAB());
    expectCleanFailures(valid, readOneObj<CRowObj>);
    // A cell count far beyond the bytes: refused without reserving for it.
    CProtocolStream huge =
        streamOf("01 01 00 00 00 0E 00 00 00 00 00 00 00 00 00 00 00 01 FF FF FF 7F 01");
    EXPECT_THROW(readOneObj<CRowObj>(huge), RangeError);
}

TEST(CRowObjTest, IndexOfColName) {
    auto r = row({{"A", "1"}, {"B", "2"}, {"A", "3"}});
    // With duplicate codes the first match wins: A gives index 0, not the later column at 2.
    EXPECT_EQ(r->IndexOfColName("A"), 0u);
    EXPECT_EQ(r->IndexOfColName("B"), 1u);
    // Matching is case-sensitive, so "a" does not find "A".
    EXPECT_EQ(r->IndexOfColName("a"), CRowObj::kNotFound);
    // The not-found value is the largest int32, not a size_t maximum, so callers must compare
    // against kNotFound itself.
    EXPECT_EQ(CRowObj::kNotFound, 2147483647u);
    // A default-constructed row has no cell list and reports kNotFound instead of failing.
    EXPECT_EQ(CRowObj().IndexOfColName("A"), CRowObj::kNotFound);
}

TEST(CRowObjTest, WalksStopWhenTheGoOnFlagIsCleared) {
    auto r = row({{"A", "1"}, {"B", "2"}, {"C", "3"}});
    std::string seen;
    // code and name arrive as holders that are dereferenced with *; leaving goOn untouched walks
    // all three cells.
    r->FindColValue([&](const auto& code, const auto& name, bool&) { seen += *code + *name; });
    EXPECT_EQ(seen, "A1B2C3");

    seen.clear();
    // Clearing goOn in the first call ends the walk at once, so only A is seen.
    r->FindColValue([&](const auto& code, const auto&, bool& goOn) {
        seen += *code;
        goOn = false;
    });
    EXPECT_EQ(seen, "A");

    // The flag is set again before every call.
    seen.clear();
    // Trace: index 0 appends A0, index 1 appends B1 and clears goOn, so C at index 2 is never
    // reached, giving "A0B1".
    r->FindColValueWithIndex([&](const auto& code, const auto&, size_t index, bool& goOn) {
        EXPECT_TRUE(goOn);
        seen += *code + std::to_string(index);
        if (index == 1) goOn = false;
    });
    EXPECT_EQ(seen, "A0B1");

    int cells = 0;
    // Each call gets the very shared_ptr stored in the row, checked by pointer equality at the
    // same position.
    r->FindDictionary([&](const std::shared_ptr<CDictionaryObj>& cell, bool&) {
        EXPECT_EQ(cell, r->arRow()->at(static_cast<size_t>(cells)));
        ++cells;
    });
    EXPECT_EQ(cells, 3);
}

TEST(CRowObjTest, ToDictionaryAndBack) {
    auto r = row({{"A", "1"}, {"B", "2"}, {"A", "3"}});
    r->arRow()->push_back(CDictionaryObj::InitWithItemcode(std::nullopt, "lost"));
    r->arRow()->push_back(CDictionaryObj::InitWithItemcode("E", std::nullopt));
    // Trace: A gives 1, B gives 2, then the second A overwrites with 3. The cell without a code is
    // dropped, and E, which has no name, becomes an empty string.
    Dictionary d = r->ToDictionary();
    EXPECT_EQ(d, (Dictionary{{"A", Value("3")}, {"B", Value("2")}, {"E", Value("")}}));

    // Each value becomes its text: Value(2) becomes the name "2".
    auto back = CRowObj::ToRowObj(Dictionary{{"x", Value("1")}, {"y", Value(2)}});
    ASSERT_EQ(back->arRow()->size(), 2u);
    EXPECT_EQ(back->arRow()->at(0)->szItemcode(), "x");
    EXPECT_EQ(back->arRow()->at(1)->szItemname(), "2");
}

TEST(CRowObjTest, DictionaryForms) {
    Dictionary form{
        {"Values",
         Value(Array{Value(Dictionary{{"Itemcode", Value("A")}, {"Itemname", Value("1")}})})}};
    // The dictionary form keeps cells under "Values" as dictionaries keyed "Itemcode" and
    // "Itemname".
    auto r = CRowObj::dictionaryObjToProtocolObj(form);
    ASSERT_TRUE(r->arRow());
    EXPECT_EQ(r->arRow()->at(0)->szItemname(), "1");
    // Without a "Values" key the row has no cell list.
    EXPECT_FALSE(CRowObj::dictionaryObjToProtocolObj(Dictionary{})->arRow());

    auto rows =
        CRowObj::dictionaryObjArrayToProtocolObjArray(Value(Array{Value(form), Value(form)}));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 2u);
    // An empty array gives no list at all, not an empty list.
    EXPECT_FALSE(CRowObj::dictionaryObjArrayToProtocolObjArray(Value(Array{})));
}

TEST(CRowObjTest, RowsMapOntoObjects) {
    ObjectArray<CRowObj> rows{
        row({{"NAME", "东门店"}, {"N", "12"}, {"D", "2013-07-05 09:30:00"}, {"R", "3"}}),
        row({{"NAME", "西门店"}, {"N", "x"}, {"D", "2013-07-06"}, {"R", "4"}}),
    };
    // The second row has no date cell: the pattern index still points at position 2.
    rows[1]->arRow()->at(2)->setSzItemname(std::nullopt);
    // Maps column codes to Store property names.
    CQueueDictionary map;
    map.addKey(Value("NAME"), Value("name"));
    map.addKey(Value("N"), Value("visits"));
    map.addKey(Value("D"), Value("opened"));
    map.addKey(Value("R"), Value("rank"));
    // A code that no row has is ignored; name still comes from NAME rather than being cleared.
    map.addKey(Value("MISSING"), Value("name"));

    auto result = CRowObj::rowArrayToClassArray(rows, Store::cls(), map);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 2u);
    auto first = (*result)[0].objectAs<Store>();
    auto second = (*result)[1].objectAs<Store>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->name, "东门店");
    ASSERT_TRUE(first->visits);
    EXPECT_EQ(first->visits->intValue(), 12);
    // The text "x" is no number, yet visits still gets a number object holding 0 rather than null.
    EXPECT_EQ(second->visits->intValue(), 0);
    ASSERT_TRUE(first->opened);
    EXPECT_DOUBLE_EQ(first->opened->seconds, 1372987800);  // 09:30 in UTC+8
    // A cell with no text gives a present Date of 0 seconds. Unparseable text in the next test
    // gives no date at all.
    EXPECT_EQ(second->opened, Date{0});
    EXPECT_EQ(first->rank, 3);
    EXPECT_EQ(second->rank, 4);

    // No rows give no result, while an empty row list gives an empty array.
    EXPECT_FALSE(CRowObj::rowArrayToClassArray(std::nullopt, Store::cls(), map));
    EXPECT_EQ(CRowObj::rowArrayToClassArray(ObjectArray<CRowObj>{}, Store::cls(), map), Array{});
    CQueueDictionary none;
    none.addKey(Value("Q"), Value("name"));
    // When no key of the map names a column of the rows, the result is empty rather than objects
    // with default fields.
    EXPECT_FALSE(CRowObj::rowArrayToClassArray(rows, Store::cls(), none));
}

TEST(CRowObjTest, DateCellsTooLongForTheirFieldsMapToNoDate) {
    // A server's row reaches the date parser with its cell text; a fraction of 35 digits
    // used to kill the process there.
    const std::string fraction35(35, '7');
    // A year of 20 digits, too long for its field.
    const std::string year20(20, '9');
    const std::string cells[] = {
        "2013-07-05 09:30:00." + fraction35,
        "2013-07-05 09:30:00." + std::string(1000, '1'),
        year20 + "-07-05 09:30:00",
        "2013-07-05 4294967296:30",
        "2013-07-05 09:30:00.\xef\xbc\x91" + fraction35,
    };
    CQueueDictionary map;
    map.addKey(Value("D"), Value("opened"));
    for (const std::string& cell : cells) {
        // A valid row leads every batch, so each run also shows that one bad cell neither stops
        // the mapping nor spoils the other row.
        ObjectArray<CRowObj> rows{row({{"D", "2013-07-05 09:30:00.250"}}),
                                  row({{"D", cell.c_str()}})};
        auto result = CRowObj::rowArrayToClassArray(rows, Store::cls(), map);
        // Failure messages show at most 40 characters of the cell, so the 1000-digit case stays
        // readable.
        ASSERT_TRUE(result && result->size() == 2u) << cell.substr(0, 40);
        auto valid = (*result)[0].objectAs<Store>();
        auto hostile = (*result)[1].objectAs<Store>();
        ASSERT_TRUE(valid && hostile);
        ASSERT_TRUE(valid->opened);
        // The ".250" fraction adds a quarter second to the whole-second value.
        EXPECT_DOUBLE_EQ(valid->opened->seconds, 1372987800.25);
        EXPECT_FALSE(hostile->opened) << cell.substr(0, 40);
    }
}

TEST(CRowObjTest, Description) {
    auto r = row({{"A", "1"}, {"B", "2"}});
    // descriptionWithSpace puts the indent before each brace and the indent plus four spaces
    // before each "code : value" line: "  " gives six spaces. description() does the same with no
    // indent.
    EXPECT_EQ(r->descriptionWithSpace("  "), "\n  {\n      A : 1\n      B : 2\n  }");
    EXPECT_EQ(r->description(), "\n{\n    A : 1\n    B : 2\n}");
}

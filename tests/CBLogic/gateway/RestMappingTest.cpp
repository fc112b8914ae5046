// REST object mapping: JSON rows into mapped objects by registered pairs, the dictionary
// forms of the data classes, and the preparation of dictionaries for JSON.

#include <gtest/gtest.h>

#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CNumber.h"
#include "CTransformHTTPRESTObj.h"
#include "Json.h"
#include "NSDateExtend.h"

namespace {

// Visit is a test data class with one property of each kind the mapping handles: optional text,
// boxed int, boxed double, optional date, array, plain int, and an optional text with a default.
// The defaults rank = -1 and note = "unset" let the tests tell a property that was left alone from
// one that was cleared.
class Visit : public Object, public PropertyObject {
public:
    std::optional<std::string> name;
    std::shared_ptr<CNumberInt> visits;
    std::shared_ptr<CNumberDouble> amount;
    std::optional<Date> opened;
    Array tags;
    int32_t rank = -1;
    std::optional<std::string> note = "unset";
    // The property class is built once, on first use, and shared by every Visit; propertyClass
    // returns it so the mapping can find each property by its name.
    static const PropertyClass& cls() {
        static const PropertyClass c = PropertyClass::make<Visit>(
            "Visit", nullptr,
            {declareProperty("name", &Visit::name), declareProperty("visits", &Visit::visits),
             declareProperty("amount", &Visit::amount), declareProperty("opened", &Visit::opened),
             declareProperty("tags", &Visit::tags), declareProperty("rank", &Visit::rank),
             declareProperty("note", &Visit::note)});
        return c;
    }
    const PropertyClass& propertyClass() const override { return cls(); }
    std::string className() const override { return "Visit"; }
};

// There is one pair per JSON key, each naming the Visit property it fills. "Ghost" names no
// property of Visit, so every conversion also runs with a pair that has no target.
CTransformHTTPRESTObj::PairList visitPairs() {
    using P = CObjTransformPropertyPair;
    return {P::objTransformPropertyPairWithKey("Name", "name"),
            P::objTransformPropertyPairWithKey("Visits", "visits"),
            P::objTransformPropertyPairWithKey("Amount", "amount"),
            P::objTransformPropertyPairWithKey("Opened", "opened"),
            P::objTransformPropertyPairWithKey("Tags", "tags"),
            P::objTransformPropertyPairWithKey("Rank", "rank"),
            P::objTransformPropertyPairWithKey("Note", "note"),
            P::objTransformPropertyPairWithKey("Ghost", "noSuchProperty")};
}

// The pairs are registered under "visit" on every call, so the tests can run in any order. An
// empty key list fetches the registered pairs without filtering them. The row is wrapped in a
// one-element array, and the first mapped object is returned, or nullptr when the mapping gives no
// result.
std::shared_ptr<Visit> convertOne(const Dictionary& row,
                                  const CTransformHTTPRESTObj::ComplexType& complex = {}) {
    CTransformHTTPRESTObj::registerTransformObjKey("visit", Visit::cls(), visitPairs());
    auto pairs = CTransformHTTPRESTObj::getTransformPropertyPair("visit", {});
    auto objects = CTransformHTTPRESTObj::JSONObjsTransformToProtocolObj(
        Array{Value(row)}, Visit::cls(), pairs, complex);
    EXPECT_TRUE(objects && objects->size() == 1);
    return objects ? (*objects)[0].objectAs<Visit>() : nullptr;
}

// The expected date is parsed directly with the one pattern that should fit, so the mapping's own
// search through its patterns is checked against an independent reading.
Date localDate(const char* text, const char* pattern) {
    return NSDateExtend::formatNSStringDate(text, pattern).value();
}

TEST(RestMappingTest, DatesAreReadByTheFirstPatternThatFits) {
    struct Case {
        const char* text;
        const char* pattern;
    };
    // Each text fits only its own pattern. For example, "2013-07-05 10:00" has no seconds, so only
    // "yyyy-MM-dd HH:mm" reads it.
    const Case cases[] = {
        {"2013-07-05 10:00:30", "yyyy-MM-dd HH:mm:ss"},
        {"2013-07-05 10:00:30.250", "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-07-05", "yyyy-MM-dd"},
        {"2013-07-05 10:00", "yyyy-MM-dd HH:mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto visit = convertOne({{"Opened", c.text}});
        ASSERT_TRUE(visit && visit->opened);
        EXPECT_EQ(*visit->opened, localDate(c.text, c.pattern));
    }
    // A text no pattern reads leaves no date; an absent key gives the epoch.
    EXPECT_FALSE(convertOne({{"Opened", "05/07/2013"}})->opened);
    // An empty row has no Opened key, which reads as nil. The date is then set to the epoch,
    // unlike unreadable text, which leaves the date empty.
    auto absent = convertOne({});
    ASSERT_TRUE(absent->opened);
    EXPECT_EQ(absent->opened->seconds, 0);
}

TEST(RestMappingTest, ValuesAreConvertedByTypeAndNullLeavesTheProperty) {
    Array seenComplex;
    // The callback records "key:type" for each value the mapping hands it and returns the value
    // unchanged. "Unknown" has no pair, so it is dropped.
    auto visit = convertOne({{"Name", Value()},
                             {"Visits", 7},
                             {"Amount", 2.5},
                             {"Tags", Array{"a", "b"}},
                             {"Rank", 3},
                             {"Unknown", "x"}},
                            [&](const std::string& key, uint32_t type, const Value& value) {
                                seenComplex.push_back(Value(key + ":" + std::to_string(type)));
                                return value;
                            });
    ASSERT_TRUE(visit);
    EXPECT_FALSE(visit->name);  // JSON null: untouched
    ASSERT_TRUE(visit->visits);
    EXPECT_EQ(visit->visits->toNSNumber().intValue(), 7);
    ASSERT_TRUE(visit->amount);
    EXPECT_DOUBLE_EQ(visit->amount->toNSNumber().doubleValue(), 2.5);
    EXPECT_EQ(visit->tags, (Array{"a", "b"}));
    EXPECT_EQ(visit->rank, 3);
    // Only the array property Tags went through the converter, carrying its pair's type code; the
    // numbers were boxed without it.
    EXPECT_EQ(seenComplex, (Array{"Tags:14"}));
}

TEST(RestMappingTest, AnAbsentKeyReadsAsNil) {
    Array seenComplex;
    // The converter swaps nil for a one-item array, so the test can show that the converter's
    // answer is stored rather than the nil.
    auto visit = convertOne({}, [&](const std::string& key, uint32_t, const Value& value) {
        seenComplex.push_back(Value(key));
        return value.isNil() ? Value(Array{"none"}) : value;
    });
    ASSERT_TRUE(visit);
    // Boxed numbers of 0.
    ASSERT_TRUE(visit->visits);
    EXPECT_EQ(visit->visits->toNSNumber().intValue(), 0);
    ASSERT_TRUE(visit->amount);
    EXPECT_DOUBLE_EQ(visit->amount->toNSNumber().doubleValue(), 0.0);
    // An object property is emptied; a scalar one keeps its value.
    EXPECT_FALSE(visit->note);
    EXPECT_EQ(visit->rank, -1);
    // The converter is asked with nil and its answer kept.
    EXPECT_EQ(seenComplex, (Array{"Tags"}));
    EXPECT_EQ(visit->tags, (Array{"none"}));
    // A JSON null still leaves every kind of property as it is.
    auto nulls = convertOne({{"Visits", Value()}, {"Note", Value()}, {"Rank", Value()}});
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->visits);
    EXPECT_EQ(nulls->note, "unset");
    EXPECT_EQ(nulls->rank, -1);
}

TEST(RestMappingTest, EmptyInputAndUnknownKeys) {
    // An empty input array yields no result at all, not an empty list.
    EXPECT_FALSE(
        CTransformHTTPRESTObj::JSONObjsTransformToProtocolObj({}, Visit::cls(), visitPairs()));
    CTransformHTTPRESTObj::registerTransformObjKey("visit", Visit::cls(), visitPairs());
    EXPECT_TRUE(
        CTransformHTTPRESTObj::getTransformPropertyPair("visit", {"Nope", "Other"}).empty());
    // Keys that were never registered are skipped, and the rest keep the order of the request:
    // Rank first, then Name, giving two pairs.
    auto chosen =
        CTransformHTTPRESTObj::getTransformPropertyPair("visit", {"Rank", "Nope", "Name"});
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0]->idKey(), "Rank");
    // The pair carries the kind of its target property, here the int32_t of Visit::rank.
    EXPECT_EQ(chosen[0]->propertyType(), static_cast<uint32_t>(kPropertyTypeInt));
    EXPECT_EQ(chosen[1]->idKey(), "Name");
    EXPECT_TRUE(CTransformHTTPRESTObj::getTransformPropertyPair("never registered", {}).empty());
}

TEST(RestMappingTest, DataClassesConvertThroughTheirDictionaryForms) {
    // In the round trip, szItemcode appears under the key "Itemcode", and reading the form back by
    // class name restores the field.
    auto item = std::make_shared<CDictionaryObj>();
    item->setSzItemcode("c");
    auto form = CTransformHTTPRESTObj::JSONObjFromProtocolObj(Value(item));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->get("Itemcode"), Value("c"));
    auto back = CTransformHTTPRESTObj::JSONObjTransformToProtocolObj(*form, "CDictionaryObj")
                    .objectAs<CDictionaryObj>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->szItemcode(), "c");
    // Visit has no dictionary form, so none is produced. A CDictionaryObj is not accepted by
    // JSONObjFromCustomObj.
    EXPECT_FALSE(CTransformHTTPRESTObj::JSONObjFromProtocolObj(Value(std::make_shared<Visit>())));
    EXPECT_FALSE(CTransformHTTPRESTObj::JSONObjFromCustomObj(Value(item)));
}

TEST(RestMappingTest, GuidsBecomeTextInNestedDictionariesButNotInArrays) {
    // The GUID is parsed from upper-case text, but its text form comes out in lower case, as text
    // shows.
    auto guid = std::make_shared<CGUID>(
        CGUID::GUIDBytesWithGUIDString("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"));
    const std::string text = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    const Dictionary input{{"id", Value(guid)},
                           {"nested", Dictionary{{"inner", Value(guid)}}},
                           {"list", Array{Value(guid)}},
                           {"n", 1}};
    // The conversion descends into nested dictionaries and turns each GUID into lower-case text.
    // Arrays are left as they are, so the GUID in "list" stays an object, and plain numbers pass
    // through unchanged.
    Dictionary out = NSJSONSerializationExtend::dictionaryTransformToNSJSONBaseData(input);
    EXPECT_EQ(out.get("id"), Value(text));
    EXPECT_EQ(out.get("nested"), Value(Dictionary{{"inner", text}}));
    EXPECT_EQ(out.get("list"), Value(Array{Value(guid)}));
    EXPECT_EQ(out.get("n"), Value(1));
    // An object inside an array cannot be written as JSON.
    EXPECT_FALSE(NSJSONSerializationExtend::JSONData(input));
    // With only the nested dictionary, writing succeeds and gives compact JSON with no spaces.
    auto json =
        NSJSONSerializationExtend::JSONData({{"nested", Dictionary{{"inner", Value(guid)}}}});
    ASSERT_TRUE(json);
    EXPECT_EQ(std::string(json->begin(), json->end()), "{\"nested\":{\"inner\":\"" + text + "\"}}");
}

}  // namespace

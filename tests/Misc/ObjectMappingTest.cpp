/*
 * Exercises the mapping between property-declaring objects, dictionaries, keyed archives and
 * SQLite rows. Each test class builds its property table once in a static cls(), and
 * propertyClass() hands that table to the introspection helpers, which look up type strings and
 * numeric codes by name. MappedEmployee's lookups fall through to its parent's table. The same
 * codes drive CSQLiteHelper::mergeSQLKv when pairs or row values become typed SQL items, and the
 * select tests map rows back into objects through pairs. Table registration goes through static
 * calls, and these tests never undo it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CKvPair.h"
#include "CNumber.h"
#include "CObjectMapping.h"
#include "CPropertyPair.h"
#include "CSQLiteDBTable.h"
#include "CSQLiteHelper.h"
#include "KeyedArchive.h"
#include "PropertyList.h"
#include "SqlTestSupport.h"
#include "TestSupport.h"

namespace {

// Smallest mapped class, with one string property; it appears as MappedPerson's address and,
// default-built, inside its tags array.
class MappedAddress : public Object, public PropertyObject {
public:
    std::string city;
    static const PropertyClass& cls() {
        // A function-local static, so the table is built once on first use and each call returns
        // the same object.
        static const PropertyClass c = PropertyClass::make<MappedAddress>(
            "MappedAddress", nullptr, {declareProperty("city", &MappedAddress::city)});
        return c;
    }
    const PropertyClass& propertyClass() const override { return cls(); }
};

class MappedPerson : public Object, public PropertyObject {
public:
    std::string name;
    // Stays empty unless set, and then shows as nil in the dictionary form.
    std::optional<Date> born;
    Value visits = Value(0);  // a number object holding an integer
    Value score;              // a number object, empty
    Data photo;
    // Boxed numbers are held by shared pointer, so a select that does not fill one leaves it null.
    std::shared_ptr<CNumberInt> level;
    std::shared_ptr<CNumberFloat> ratio;
    std::shared_ptr<CNumberDouble> weight;
    int32_t age = 0;
    uint32_t flags = 0;
    bool active = false;
    double height = 0;
    // Value-initialized to zeros; the dictionary form still wraps these bytes in a CGUID.
    SQLGUIDBytes guid{};
    Value anything;
    Array tags;
    std::shared_ptr<MappedAddress> address;

    static const PropertyClass& cls() {
        // Properties given an explicit type name (visits, score, address) report that name from
        // getPropertyType in place of the deduced one.
        static const PropertyClass c = PropertyClass::make<MappedPerson>(
            "MappedPerson", nullptr,
            {
                declareProperty("name", &MappedPerson::name),
                declareProperty("born", &MappedPerson::born),
                declareProperty("visits", &MappedPerson::visits, "NSNumber"),
                declareProperty("score", &MappedPerson::score, "NSNumber"),
                declareProperty("photo", &MappedPerson::photo),
                declareProperty("level", &MappedPerson::level),
                declareProperty("ratio", &MappedPerson::ratio),
                declareProperty("weight", &MappedPerson::weight),
                declareProperty("age", &MappedPerson::age),
                declareProperty("flags", &MappedPerson::flags),
                declareProperty("active", &MappedPerson::active),
                declareProperty("height", &MappedPerson::height),
                declareProperty("guid", &MappedPerson::guid),
                declareProperty("anything", &MappedPerson::anything),
                declareProperty("tags", &MappedPerson::tags),
                declareProperty("address", &MappedPerson::address, "MappedAddress"),
            });
        return c;
    }
    const PropertyClass& propertyClass() const override { return cls(); }
};

// Declares nothing of its own.
class MappedEmployee : public MappedPerson {
public:
    static const PropertyClass& cls() {
        // The parent pointer plus an empty own list make property lookups fall through to
        // MappedPerson, while getPropertyNameList has nothing to return.
        static const PropertyClass c =
            PropertyClass::make<MappedEmployee>("MappedEmployee", &MappedPerson::cls(), {});
        return c;
    }
    const PropertyClass& propertyClass() const override { return cls(); }
};

// A node of a graph: a float share, a dictionary of extras, child nodes and a link to another
// node, which may lead back to itself.
class MappedNode : public Object, public PropertyObject {
public:
    std::string name;
    float share = 0;
    Dictionary extra;
    Array children;
    std::shared_ptr<MappedNode> next;

    static const PropertyClass& cls() {
        // next is typed as MappedNode itself, so converting a node can reach a node that is
        // already being converted.
        static const PropertyClass c = PropertyClass::make<MappedNode>(
            "MappedNode", nullptr,
            {
                declareProperty("name", &MappedNode::name),
                declareProperty("share", &MappedNode::share),
                declareProperty("extra", &MappedNode::extra),
                declareProperty("children", &MappedNode::children),
                declareProperty("next", &MappedNode::next, "MappedNode"),
            });
        return c;
    }
    const PropertyClass& propertyClass() const override { return cls(); }
};

// Each row gives the type string getPropertyType returns, whether the property is an object, and
// the code NSObjectPropertyType assigns to that string. An unknown name gives an empty type, no
// object flag and code 0.
TEST(ObjectMappingIntrospection, TypeNamesAndCodes) {
    struct Case {
        const char* property;
        const char* type;
        bool isObject;
        uint32_t code;
    };
    const Case cases[] = {
        {"name", "NSString", true, 1},
        {"born", "NSDate", true, 2},
        {"visits", "NSNumber", true, 3},
        {"photo", "NSData", true, 4},
        {"level", "CNumberInt", true, 8},
        {"ratio", "CNumberFloat", true, 9},
        {"weight", "CNumberDouble", true, 10},
        {"tags", "NSArray", true, 14},
        {"age", "i", false, 11},
        {"flags", "I", false, 11},
        {"active", "c", false, 0},
        {"height", "d", false, 13},
        {"anything", "@", true, 0},
        {"address", "MappedAddress", true, 0},
        {"guid", "{_GUID=CCCCCCCCCCCCCCCC}", false, 0},
        {"missing", "", false, 0},
    };
    for (const Case& c : cases) {
        // Reset for every row, so a value left over from the previous property cannot satisfy the
        // check.
        bool isObject = false;
        std::string type =
            NSObjectProperty::getPropertyType(MappedPerson::cls(), c.property, &isObject);
        EXPECT_EQ(type, c.type) << c.property;
        EXPECT_EQ(isObject, c.isObject) << c.property;
        EXPECT_EQ(NSObjectProperty::NSObjectPropertyType(type), c.code) << c.property;
    }
    // The attribute string is T plus the type, then flags, then V and the backing name with a
    // leading underscore. An object type is quoted after @ and marked &, while a scalar gets only
    // its type letter.
    EXPECT_EQ(NSObjectProperty::getProperty(MappedPerson::cls(), "name"),
              "T@\"NSString\",&,N,V_name");
    EXPECT_EQ(NSObjectProperty::getProperty(MappedPerson::cls(), "age"), "Ti,N,V_age");
    // Ancestors are searched for a property, not for the own-property list.
    EXPECT_EQ(NSObjectProperty::getPropertyType(MappedEmployee::cls(), "age"), "i");
    // Empty because the subclass declares nothing of its own, even though age is found through the
    // parent above.
    EXPECT_FALSE(NSObjectProperty::getPropertyNameList(MappedEmployee::cls()).has_value());
    auto names = NSObjectProperty::getPropertyNameList(MappedAddress::cls());
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(*names, std::vector<std::string>{"city"});
    // A missing type string counts as a GUID, and a struct body shorter than the property's own
    // also passes.
    EXPECT_TRUE(NSObjectProperty::isGUIDType(std::nullopt));
    EXPECT_TRUE(NSObjectProperty::isGUIDType(std::string_view("{_GUID=CC}")));
    // Int, double and bool boxes get different codes, and an integer beyond 32 bits gets the same
    // code as a bool.
    EXPECT_EQ(NSObjectProperty::NSNumberType(Value(5)), 5u);
    EXPECT_EQ(NSObjectProperty::NSNumberType(Value(5.5)), 6u);
    EXPECT_EQ(NSObjectProperty::NSNumberType(Value(true)), 3u);
    EXPECT_EQ(NSObjectProperty::NSNumberType(Value(int64_t{1} << 40)), 3u);
}

TEST(ObjectMappingIntrospection, ObjectToDictionary) {
    MappedPerson person;
    person.name = "Li";
    person.age = 30;
    person.active = true;
    person.tags = {Value("a"), Value(std::make_shared<MappedAddress>())};
    person.address = std::make_shared<MappedAddress>();
    person.address->city = "Hangzhou";
    // The conversion writes nested objects as dictionaries wherever they sit, so the default
    // MappedAddress inside tags comes back as a dictionary with an empty city.
    Dictionary d = NSObjectProperty::objectPropertyToDictionaryKeyValue(person);
    EXPECT_EQ(d["name"], Value("Li"));
    // Object-typed properties appear even when empty, as nil.
    EXPECT_TRUE(d.contains("born"));
    EXPECT_TRUE(d["born"].isNil());
    EXPECT_EQ(d["age"], Value(30));
    EXPECT_FALSE(d.contains("active"));  // other scalars are left out
    // The zero-filled guid still becomes a CGUID holding the same bytes.
    ASSERT_TRUE(d["guid"].objectAs<CGUID>());
    EXPECT_EQ(d["guid"].objectAs<CGUID>()->guid(), person.guid);
    EXPECT_EQ(d["address"], Value(Dictionary{{"city", Value("Hangzhou")}}));
    EXPECT_EQ(d["tags"], Value(Array{Value("a"), Value(Dictionary{{"city", Value("")}})}));
}

// A float scalar and a dictionary property each have a code of their own. A link typed as a custom
// class reports the class name and code 0, like address does.
TEST(ObjectMappingIntrospection, FloatAndDictionaryPropertiesHaveTheirCodes) {
    const struct {
        const char* property;
        const char* type;
        bool isObject;
        uint32_t code;
    } cases[] = {
        {"share", "f", false, 12},
        {"extra", "NSDictionary", true, 15},
        {"next", "MappedNode", true, 0},
    };
    for (const auto& c : cases) {
        bool isObject = false;
        const std::string type =
            NSObjectProperty::getPropertyType(MappedNode::cls(), c.property, &isObject);
        EXPECT_EQ(type, c.type) << c.property;
        EXPECT_EQ(isObject, c.isObject) << c.property;
        EXPECT_EQ(NSObjectProperty::NSObjectPropertyType(type), c.code) << c.property;
    }
}

// A graph that leads back to an object under conversion ends there with nil; an object reached
// twice without a cycle is converted at both places.
TEST(ObjectMappingIntrospection, ACycleEndsWithNilInsteadOfRecursingForEver) {
    auto a = std::make_shared<MappedNode>();
    auto b = std::make_shared<MappedNode>();
    a->name = "a";
    a->share = 0.5f;
    a->extra = Dictionary{{"k", Value("v")}};
    b->name = "b";
    a->next = b;
    b->next = a;
    // a's children hold a itself, b, and an array around a, so there are two paths back to a and
    // one of them is a level deeper.
    a->children = {Value(a), Value(b), Value(Array{Value(a)})};
    auto node = [](const char* name, double share, Dictionary extra, Value children, Value next) {
        return Value(Dictionary{{"name", Value(name)},
                                {"share", Value(share)},
                                {"extra", Value(std::move(extra))},
                                {"children", std::move(children)},
                                {"next", std::move(next)}});
    };
    // Inside a, b's next points back to a, which is still being converted, so it becomes nil. b's
    // children are empty and its share is 0.
    const Value bInsideA = node("b", 0, {}, Value(Array{}), Value());
    // Every path to a from inside a ends as nil, at any depth. b is reached twice without a cycle,
    // as a child and as next, and is converted in full at both places.
    const Value expected = node("a", 0.5, Dictionary{{"k", Value("v")}},
                                Value(Array{Value(), bInsideA, Value(Array{Value()})}), bInsideA);
    EXPECT_EQ(Value(NSObjectProperty::objectPropertyToDictionaryKeyValue(*a)), expected);

    // From b, a is converted once and its links back to b end with nil.
    const Dictionary fromB = NSObjectProperty::objectPropertyToDictionaryKeyValue(*b);
    // Seen from b, a is fully converted, but a's next and both a and b among its children lead
    // back into the chain under conversion.
    const Dictionary* aInsideB = fromB["next"].dictionary();
    ASSERT_NE(aInsideB, nullptr);
    EXPECT_TRUE(aInsideB->get("next").isNil());
    EXPECT_EQ(aInsideB->get("children"), Value(Array{Value(), Value(), Value(Array{Value()})}));

    // The array form on its own.
    EXPECT_EQ(NSObjectProperty::_objectArrayToObjectKeyValue(Array{Value(b)}).size(), 1u);
    // Breaking the links ends the a-b shared_ptr cycle, so both nodes are freed when the test
    // ends.
    a->children.clear();
    a->next.reset();
}

TEST(ObjectMappingNumber, AMissingNumberIsOrderedBelowEveryNumber) {
    // A default CNumber holds no value. compare ranks it below every real number, even INT32_MIN
    // and -1e300, and equal to another empty one. Swapping the operands negates the result.
    const CNumber missing;
    const struct {
        std::shared_ptr<CNumber> number;
        int belowOrAbove;
    } cases[] = {
        {CNumberInt::numberIntWithIntValue(INT32_MIN), -1},
        {CNumberInt::numberIntWithIntValue(0), -1},
        {CNumberDouble::numberDoubleWithDoubleValue(-1e300), -1},
        {std::make_shared<CNumber>(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(missing.compare(*c.number), c.belowOrAbove) << c.number->toNSString();
        EXPECT_EQ(c.number->compare(missing), -c.belowOrAbove) << c.number->toNSString();
    }
}

// An object whose description spans lines.
class Multiline : public Object {
public:
    // Holds both line breaks and a brace, so it shows how descriptionWithSpace splits text.
    std::string description() const override { return "first\nsecond{x}\nthird"; }
};

TEST(ObjectMappingIntrospection, IndentedDescription) {
    const struct {
        Value object;
        std::string indent;
        std::string text;
    } cases[] = {
        {Value(std::make_shared<Multiline>()), "    ", "first\n    second\n    {x}\n    third"},
        {Value(Dictionary{{"a", 1}}), "  ", "\n  {a = 1}"},
        {Value(Dictionary{{"a", Dictionary{{"b", 2}}}}), "", "\n{a = \n{b = 2}}"},
        {Value("plain"), "    ", "plain"},
        {Value("two\nlines"), "  ", "two\n  lines"},
        {Value(), "    ", "nil"},
    };
    // Each line after the first gets the indent, and a { inside a line also starts a new indented
    // line, as second{x} shows. A dictionary begins with a newline plus the indent, nested ones
    // included, and nil prints as nil.
    for (const auto& c : cases)
        EXPECT_EQ(NSObjectProperty::descriptionWithSpace(c.object, c.indent), c.text) << c.text;

    // A pair lays out the values it holds at its own indent plus four blanks.
    EXPECT_EQ(CKvPair::kvPairWithKey("k", Value(std::make_shared<Multiline>()))
                  ->descriptionWithSpace("  "),
              "\n  {\n      key = k\n      value = first\n      second\n      {x}\n"
              "      third\n  }");
}

TEST(ObjectMappingNumber, BoxedNumbers) {
    auto seven = CNumberInt::numberIntWithIntValue(7);
    EXPECT_EQ(seven->className(), "CNumberInt");
    EXPECT_EQ(seven->intValue(), 7);
    EXPECT_EQ(seven->toNSString(), "7");
    // Equality compares values across box types: int 7 equals double 7.0 and hashes the same,
    // while two empty boxes are never equal.
    EXPECT_TRUE(seven->isEqual(*CNumberInt::numberIntWithIntValue(7)));
    EXPECT_TRUE(seven->isEqual(*CNumberDouble::numberDoubleWithDoubleValue(7.0)));
    EXPECT_EQ(seven->hash(), CNumberDouble::numberDoubleWithDoubleValue(7.0)->hash());
    EXPECT_FALSE(seven->isEqual(*CNumberInt::numberIntWithIntValue(8)));
    EXPECT_FALSE(CNumber().isEqual(CNumber()));
    EXPECT_EQ(CNumber().toNSString(), "");
    EXPECT_EQ(seven->compare(*CNumberInt::numberIntWithIntValue(8)), -1);
    // Int and float boxes compare by value, so 7 is above 6.5.
    EXPECT_EQ(seven->compare(*CNumberFloat::numberFloatWithFloatValue(6.5f)), 1);
    EXPECT_EQ(seven->compare(*CNumberInt::numberIntWithIntValue(7)), 0);
    EXPECT_EQ(seven->toNSNumber(), Value(7));
    std::string description = seven->description();
    // The description starts with the class name and ends with the value; the middle part is not
    // checked.
    EXPECT_EQ(description.substr(0, 12), "<CNumberInt:");
    EXPECT_EQ(description.substr(description.size() - 2), ",7");

    // copy gives a separate object of the same dynamic type, so setting 9 on it leaves the
    // original at 7.
    auto copy = seven->copy();
    EXPECT_NE(std::dynamic_pointer_cast<CNumberInt>(copy), nullptr);
    std::static_pointer_cast<CNumberInt>(copy)->setIntValue(9);
    EXPECT_EQ(seven->intValue(), 7);
    EXPECT_EQ(CNumberFloat::numberFloatWithFloatValue(1.5f)->floatValue(), 1.5f);
    EXPECT_EQ(CNumberDouble::numberDoubleWithDoubleValue(2.25)->toNSString(), "2.25");
    // Only intValue is exposed to the dictionary conversion.
    EXPECT_EQ(NSObjectProperty::objectPropertyToDictionaryKeyValue(*seven),
              (Dictionary{{"intValue", Value(7)}}));
    EXPECT_EQ(std::string(CNumber::kArchiveKey), "cnumber");
}

TEST(ObjectMappingNumber, BoxedNumbersArchiveUnderOneKey) {
    const Data archive = KeyedArchiver::archivedData(Value(CNumberInt::numberIntWithIntValue(7)));
    // The archive's object table holds the number as one entry "cnumber" beside its class.
    const Value plist = PropertyList::parse(archive);
    ASSERT_TRUE(plist.isDictionary());
    const Array* objects = plist.dictionary()->get("$objects").array();
    ASSERT_TRUE(objects != nullptr);
    ASSERT_GE(objects->size(), 2u);
    // The box is read from entry 1 of the object table and must have exactly two keys: its class
    // reference and the number key.
    const Dictionary* box = (*objects)[1].dictionary();
    ASSERT_TRUE(box != nullptr);
    ASSERT_EQ(box->size(), 2u);
    ASSERT_TRUE(box->contains("$class"));
    // The entry refers to the number in the object table.
    const Value& ref = box->get("cnumber");
    ASSERT_TRUE(ref.isInt());
    ASSERT_LT(static_cast<size_t>(ref.intValue()), objects->size());
    EXPECT_EQ((*objects)[static_cast<size_t>(ref.intValue())], Value(7));

    // Unarchiving restores the concrete box type, for int and double alike.
    auto back = KeyedUnarchiver::unarchiveObjectWithData(archive).objectAs<CNumberInt>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->intValue(), 7);
    auto real =
        KeyedUnarchiver::unarchiveObjectWithData(
            KeyedArchiver::archivedData(Value(CNumberDouble::numberDoubleWithDoubleValue(2.5))))
            .objectAs<CNumberDouble>();
    ASSERT_TRUE(real);
    EXPECT_EQ(real->doubleValue(), 2.5);
}

TEST(ObjectMappingPairs, ColumnPropertyPairs) {
    // A table-qualified pair renders as table.col as alias and uses the alias as its key, while a
    // plain pair renders its column alone.
    auto aliased = CDBColPropertyPair::DBColPropertyPairWithTable("t", "c", "a", "name");
    EXPECT_EQ(aliased->TableAsCol(), "t.c as a");
    EXPECT_EQ(aliased->idKey(), "a");
    auto plain = CDBColPropertyPair::DBColPropertyPairWithCol("c", "name", 1);
    EXPECT_EQ(plain->TableAsCol(), "c");
    EXPECT_EQ(plain->propertyType(), 1u);
    // Key and column are one field, so setIdKey also changes szCol.
    plain->setIdKey("d");
    EXPECT_EQ(plain->szCol(), "d");
    // copyPair makes a new object that keeps the rendering, with the property name as its idValue.
    auto copy = aliased->copyPair();
    EXPECT_EQ(copy->TableAsCol(), "t.c as a");
    EXPECT_EQ(copy->idValue(), Value("name"));
    EXPECT_NE(copy.get(), aliased.get());
}

TEST(ObjectMappingRegistry, TablesAliasesAndPairs) {
    EXPECT_TRUE(CSQLiteDBTable::registerDBTable("reg_people", "rp"));
    // A table name with a space or an alias with a semicolon is rejected.
    EXPECT_FALSE(CSQLiteDBTable::registerDBTable("reg people", "x"));
    EXPECT_FALSE(CSQLiteDBTable::registerDBTable("reg_people", "x;"));
    // A registered alias expands to table as alias, and an unknown name passes through unchanged.
    EXPECT_EQ(CSQLiteDBTable::getDBTablesAsDBTables({"rp", "other"}),
              (std::vector<std::string>{"reg_people as rp", "other"}));

    auto name = CDBColPropertyPair::DBColPropertyPairWithCol("name", "name");
    auto age = CDBColPropertyPair::DBColPropertyPairWithCol("age", "age");
    auto born = CDBColPropertyPair::DBColPropertyPairWithCol("born", "born");
    // One column name that would change the SQL text makes the whole registration fail.
    EXPECT_FALSE(CSQLiteDBTable::registerDBTable(
        "reg_people", MappedPerson::cls(),
        {CDBColPropertyPair::DBColPropertyPairWithCol("x) or (1", "name")}));
    // Registration fills each pair's propertyType from the class table, looked up by property
    // name.
    ASSERT_TRUE(
        CSQLiteDBTable::registerDBTable("reg_people", MappedPerson::cls(), {name, age, born}));
    EXPECT_EQ(name->propertyType(), 1u);
    EXPECT_EQ(age->propertyType(), 11u);
    EXPECT_EQ(born->propertyType(), 2u);

    // An empty key list returns every registered pair. A given list returns matches in the list's
    // order and skips unknown keys.
    auto all = CSQLiteDBTable::getDBTableColPropertyPair("reg_people", {});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].get(), name.get());  // shared, not copied
    auto chosen =
        CSQLiteDBTable::getDBTableColPropertyPair("reg_people", {"born", "nosuch", "name"});
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0]->idKey(), "born");
    EXPECT_EQ(chosen[1]->idKey(), "name");
    EXPECT_TRUE(CSQLiteDBTable::getDBTableColPropertyPair("unregistered", {}).empty());

    MappedPerson person;
    person.name = "Wang";
    person.age = 41;
    // getDBTableClsValue returns new pairs that carry the object's current values, in the order of
    // the requested keys.
    auto values = CSQLiteDBTable::getDBTableClsValue("reg_people", person, {"name", "age"});
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]->idValue(), Value("Wang"));
    EXPECT_EQ(values[1]->idValue(), Value(41));
    EXPECT_EQ(name->idValue(), Value("name"));  // the registered pair is untouched

    SQLKvList items = CSQLiteHelper::mergeSQLKv(values);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].SQLkvVarType(), kSQLKvText);
    EXPECT_EQ(items[1].SQLkvVarType(), kSQLKvText);  // a scalar int maps to text (code 11)
}

TEST(ObjectMappingItems, TypingOfItemLists) {
    // From plain values, the item type follows the kind of value. A boxed number is unwrapped and
    // typed like a plain number of its kind, and bool, nil and strings share one type.
    SQLKvList byValue = CSQLiteHelper::mergeSQLKv(
        SQLRowPairs{{"s", Value("x")},
                    {"w", Value(Date{1})},
                    {"d", Value(Data{1})},
                    {"i", Value(3)},
                    {"f", Value(1.5)},
                    {"b", Value(true)},
                    {"n", Value(CNumberInt::numberIntWithIntValue(4))},
                    {"m", Value(CNumberDouble::numberDoubleWithDoubleValue(2.5))},
                    {"a", Value(Array{})},
                    {"o", Value(Dictionary{})},
                    {"z", Value()}});
    std::vector<uint32_t> types;
    for (const CSQLKv& item : byValue) types.push_back(item.SQLkvVarType());
    EXPECT_EQ(types, (std::vector<uint32_t>{3, 5, 6, 1, 2, 3, 1, 2, 7, 8, 3}));
    EXPECT_EQ(byValue[6].idValue(), Value(4));  // the boxed number travels as its number

    std::vector<std::shared_ptr<CDBColPropertyPair>> pairs;
    // From pairs, the item type follows the property code, and several codes collapse onto one
    // item type, in the order of the expectation below.
    for (uint32_t code : {2u, 4u, 5u, 8u, 6u, 7u, 9u, 10u, 14u, 16u, 15u, 17u, 1u, 11u}) {
        pairs.push_back(CDBColPropertyPair::DBColPropertyPairWithCol("c", "p", code));
    }
    types.clear();
    for (const CSQLKv& item : CSQLiteHelper::mergeSQLKv(pairs))
        types.push_back(item.SQLkvVarType());
    EXPECT_EQ(types, (std::vector<uint32_t>{5, 6, 1, 1, 2, 2, 2, 2, 7, 7, 8, 8, 3, 3}));

    // With declared column types, only keys that have a declaration become items, in the row's
    // order, so x is dropped. d becomes a date item and a an int; e, declared blob but holding a
    // string, ends up as text.
    SQLKvList declared = CSQLiteHelper::mergeSQLKv(
        {{"a", "INTEGER"}, {"b", "Text"}, {"c", "double"}, {"d", "datetime"}, {"e", "blob"}},
        SQLRowPairs{{"d", Value(Date{2})}, {"x", Value(1)}, {"a", Value(1)}, {"e", Value("v")}});
    ASSERT_EQ(declared.size(), 3u);
    EXPECT_EQ(declared[0].szKey(), "d");
    EXPECT_EQ(declared[0].SQLkvVarType(), kSQLKvDate);
    EXPECT_EQ(declared[1].SQLkvVarType(), kSQLKvInt);
    EXPECT_EQ(declared[2].SQLkvVarType(), kSQLKvText);
}

// Each test starts with two rows: Li with visits 3 and a one-byte photo, and Wang with visits 4
// and an empty blob.
class ObjectMappingSelect : public SqlTestBase {
protected:
    void SetUp() override {
        SqlTestBase::SetUp();
        run("create table people (name text, born real, visits integer, photo blob, level "
            "integer, ratio real, weight real)");
        run("insert into people values ('Li', 86400.5, 3, x'01', 5, 0.5, 60.25)");
        run("insert into people values ('Wang', 0, 4, x'', 6, 1.5, 70.5)");
    }
    // Downcasts each result to MappedPerson; a null array yields an empty vector.
    std::vector<std::shared_ptr<MappedPerson>> people(const Array* results) {
        std::vector<std::shared_ptr<MappedPerson>> out;
        if (results) {
            for (const Value& v : *results) out.push_back(v.objectAs<MappedPerson>());
        }
        return out;
    }
};

TEST_F(ObjectMappingSelect, RowsToObjectsByColumnOrder) {
    std::vector<std::shared_ptr<MappedPerson>> found;
    // Pairs are (column, property), so visits is read twice, once into visits and once into score.
    EXPECT_FALSE(
        db.selectTable(std::vector<std::string>{"people"}, MappedPerson::cls(),
                       std::vector<std::pair<std::string, std::string>>{{"name", "name"},
                                                                        {"born", "born"},
                                                                        {"visits", "visits"},
                                                                        {"visits", "score"},
                                                                        {"photo", "photo"},
                                                                        {"level", "level"},
                                                                        {"ratio", "ratio"},
                                                                        {"nosuch", "nosuch"}},
                       "visits=3", [&](const Array* r) { found = people(r); }));
    ASSERT_EQ(found.size(), 0u);  // "nosuch" is no column: the select fails

    EXPECT_TRUE(
        db.selectTable(std::vector<std::string>{"people"}, MappedPerson::cls(),
                       std::vector<std::pair<std::string, std::string>>{{"name", "name"},
                                                                        {"born", "born"},
                                                                        {"visits", "visits"},
                                                                        {"visits", "score"},
                                                                        {"photo", "photo"},
                                                                        {"level", "level"},
                                                                        {"ratio", "ratio"}},
                       "visits=3", [&](const Array* r) { found = people(r); }));
    ASSERT_EQ(found.size(), 1u);
    const MappedPerson& li = *found[0];
    EXPECT_EQ(li.name, "Li");
    // The real column keeps its fraction in the date.
    EXPECT_EQ(li.born, Date{86400.5});
    EXPECT_EQ(li.visits, Value(3));
    EXPECT_TRUE(li.score.isNil());  // only an integer-holding number property takes a number
    EXPECT_EQ(li.photo, Data{1});
    ASSERT_NE(li.level, nullptr);
    EXPECT_EQ(li.level->intValue(), 5);
    EXPECT_EQ(li.ratio, nullptr);  // float numbers come only through the SQL form

    // A select with no matching rows still succeeds and calls back once with a null array.
    bool called = false;
    EXPECT_TRUE(db.selectTable(std::vector<std::string>{"people"}, MappedPerson::cls(),
                               std::vector<std::pair<std::string, std::string>>{{"name", "name"}},
                               "visits=99", [&](const Array* r) {
                                   called = true;
                                   EXPECT_EQ(r, nullptr);
                               }));
    EXPECT_TRUE(called);
}

TEST_F(ObjectMappingSelect, RowsToObjectsBySQL) {
    std::vector<std::shared_ptr<MappedPerson>> found;
    // Here pairs match result columns by name, not position. The query reorders the columns and
    // adds an unmapped extra, and the table-qualified weight pair matches the alias w.
    DBColPropertyPairList pairs = {
        CDBColPropertyPair::DBColPropertyPairWithCol("name", "name", 1),
        CDBColPropertyPair::DBColPropertyPairWithCol("level", "level", 8),
        CDBColPropertyPair::DBColPropertyPairWithCol("ratio", "ratio", 9),
        CDBColPropertyPair::DBColPropertyPairWithTable("people", "weight", "w", "weight"),
    };
    // The table-qualified pair was built without a property code, so it gets one here.
    pairs[3]->setPropertyType(10);
    EXPECT_TRUE(db.selectTable(MappedPerson::cls(), pairs,
                               "select weight as w, ratio, extra, name, level from (select *, 1 "
                               "as extra from people) order by name",
                               [&](const Array* r) { found = people(r); }));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->name, "Li");
    EXPECT_EQ(found[1]->name, "Wang");
    ASSERT_NE(found[1]->ratio, nullptr);
    EXPECT_EQ(found[1]->ratio->floatValue(), 1.5f);
    ASSERT_NE(found[1]->weight, nullptr);
    EXPECT_EQ(found[1]->weight->doubleValue(), 70.5);
    EXPECT_EQ(found[0]->level->intValue(), 5);
}

TEST_F(ObjectMappingSelect, RunSelectSQL) {
    Array rows;
    // With a dictionary class, rows come back as dictionaries of strings, integer columns
    // included.
    EXPECT_EQ(db.runSelectSQL("select name, visits from people order by visits",
                              PropertyClass::mutableDictionaryClass(),
                              [&](const Array* r) { rows = *r; }),
              0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], Value(Dictionary{{"name", Value("Li")}, {"visits", Value("3")}}));
    EXPECT_EQ(rows[1], Value(Dictionary{{"name", Value("Wang")}, {"visits", Value("4")}}));
    run("insert into people (name, visits) values ('Zhao', 5)");
    EXPECT_EQ(db.runSelectSQL("select * from people", PropertyClass::dictionaryClass(),
                              [&](const Array* r) { rows = *r; }),
              0);
    EXPECT_EQ(rows.size(), 3u);

    // Once people is registered for MappedPerson, runSelectSQL maps rows through the registered
    // pairs into objects, and this call returns 1 where the dictionary runs returned 0.
    ASSERT_TRUE(CSQLiteDBTable::registerDBTable(
        "people", MappedPerson::cls(),
        {CDBColPropertyPair::DBColPropertyPairWithCol("name", "name"),
         CDBColPropertyPair::DBColPropertyPairWithCol("level", "level")}));
    std::vector<std::shared_ptr<MappedPerson>> found;
    EXPECT_EQ(db.runSelectSQL("select * from people where visits<5 order by name",
                              MappedPerson::cls(), [&](const Array* r) { found = people(r); }),
              1);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1]->name, "Wang");
    EXPECT_EQ(found[1]->level->intValue(), 6);
    // With no callback the call returns 0 even though rows exist.
    EXPECT_EQ(db.runSelectSQL("SELECT * FROM people", MappedPerson::cls(), nullptr), 0);
}

}  // namespace

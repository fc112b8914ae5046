/*
 * Tests CKvPair and CStringKv and the ordered pair list CQueueDictionary, which keeps duplicate
 * keys in insertion order. Pairs are held by shared pointer. Copies of the list and pairs merged
 * from another list share the same pair objects, so changing a value through one list shows in the
 * other, while replacing or appending a pair does not. New pairs made by the list itself come from
 * a store class (kvPairClass), and pairs handed in from outside keep their own class. Lookups by
 * key match the first equal key, and a callback can replace key equality. Further tests cover
 * lists whose values are arrays, filled through references the list hands out and walked element
 * by element.
 */
#include <gtest/gtest.h>

#include "CKvPair.h"
#include "CQueueDictionary.h"

namespace {

// A pair class of its own, to see which class a list creates.
class TaggedPair : public CKvPair {
public:
    // Overriding create lets copyWithZone and a list's store class produce this class, and
    // className makes the result visible.
    std::shared_ptr<CKvPair> create() const override { return std::make_shared<TaggedPair>(); }
    std::string className() const override { return "TaggedPair"; }
};

std::vector<std::string> keysOf(const CQueueDictionary& q) {
    std::vector<std::string> out;
    // Keys are rendered with stringValue, so a number key such as 2 shows as "2".
    for (const auto& p : q) out.push_back(p->idKey().stringValue());
    return out;
}

std::vector<std::string> valuesOf(const CQueueDictionary& q) {
    std::vector<std::string> out;
    for (const auto& p : q)
        out.push_back(p->idValue().isNil() ? "nil" : p->idValue().stringValue());
    return out;
}

CQueueDictionary abc() {
    // Builds the fixture used by most tests: keys a, b, c with values 1, 2, 3 in that order.
    CQueueDictionary q;
    q.addKey("a", 1);
    q.addKey("b", 2);
    q.addKey("c", 3);
    return q;
}

}  // namespace

TEST(CKvPair, PairsAndStringPairs) {
    auto p = CKvPair::kvPairWithKey("k", 5);
    EXPECT_EQ(p->idKey(), Value("k"));
    EXPECT_EQ(p->idValue(), Value(5));
    // description prints one pair as a brace block with four-space-indented key and value lines.
    EXPECT_EQ(p->description(), "\n{\n    key = k\n    value = 5\n}");

    CStringKv empty;
    EXPECT_EQ(empty.szKey(), "");
    EXPECT_EQ(empty.idKey(), Value(""));
    auto s = CStringKv::stringKvWithKey("name", "value");
    EXPECT_EQ(s->szKey(), "name");
    EXPECT_EQ(s->idValue(), Value("value"));
    // A CStringKv also works as a plain pair: a number value is accepted, but szValue then reads
    // empty because the value is not text.
    s->setIdValue(Value(3));  // usable as a plain pair
    EXPECT_EQ(s->szValue(), "");

    // A copy is of the receiver's own class and shares the values.
    auto copy = s->copyWithZone();
    EXPECT_EQ(copy->className(), "CStringKv");
    EXPECT_NE(copy.get(), s.get());
    EXPECT_EQ(copy->idKey(), Value("name"));
    EXPECT_EQ(std::dynamic_pointer_cast<CStringKv>(copy)->szKey(), "name");
    EXPECT_EQ(TaggedPair().copyWithZone()->className(), "TaggedPair");
    // The class-level constructor of the base always makes a CKvPair.
    EXPECT_EQ(CStringKv::kvPairWithKey("a", "b")->className(), "CKvPair");
}

// addKey always appends, even when the key is already present. Key lookups take the first match,
// while toNSDictionary lets the later duplicate win.
TEST(CQueueDictionary, AppendingKeepsDuplicatesAndTheFirstWins) {
    CQueueDictionary q;
    q.addKey("k", "first");
    q.addKey("k", "second");
    EXPECT_EQ(q.count(), 2u);
    EXPECT_EQ(q.getValueForKey("k"), Value("first"));
    EXPECT_EQ(q.indexOfKey("k"), 0u);
    EXPECT_EQ(q.toNSDictionary(), (Dictionary{{"k", Value("second")}}));
    EXPECT_EQ(q.allKeys(), (Array{Value("k"), Value("k")}));
    EXPECT_EQ(q.allValues(), (Array{Value("first"), Value("second")}));

    auto pair = CKvPair::kvPairWithKey("k", "third");
    // addKvPairDirect appends the given pair object itself, with no key check.
    q.addKvPairDirect(pair);
    q.insertKvPair(CKvPair::kvPairWithKey("z", 0), 0);
    EXPECT_EQ(keysOf(q), (std::vector<std::string>{"z", "k", "k", "k"}));
    EXPECT_EQ(q.kvPairAtLast(), pair);
    q.addKvPairDirect(nullptr);  // ignored
    EXPECT_EQ(q.count(), 4u);
}

TEST(CQueueDictionary, AddKvPairReplacesAtTheFirstEqualKey) {
    struct Case {
        const char* name;
        Value key;
        std::vector<std::string> keys, values;
    } cases[] = {
        {"present key keeps its place", Value("b"), {"a", "b", "c"}, {"1", "new", "3"}},
        {"new key goes last", Value("d"), {"a", "b", "c", "d"}, {"1", "2", "3", "new"}},
        {"a number is not its text", Value(2), {"a", "b", "c", "2"}, {"1", "2", "3", "new"}},
    };
    for (const auto& c : cases) {
        CQueueDictionary q = abc();
        auto old = q.kvPairAtIndex(1);
        auto fresh = CKvPair::kvPairWithKey(c.key, "new");
        q.addKvPair(fresh);
        EXPECT_EQ(keysOf(q), c.keys) << c.name;
        EXPECT_EQ(valuesOf(q), c.values) << c.name;
        EXPECT_EQ(q.kvPairAtKey(c.key), fresh) << c.name;  // the pair object itself
    }
    // With two equal keys, only the first is replaced.
    CQueueDictionary q;
    q.addKey("k", 1);
    q.addKey("k", 2);
    q.addKvPair(CKvPair::kvPairWithKey("k", 3));
    EXPECT_EQ(valuesOf(q), (std::vector<std::string>{"3", "2"}));
    // The callback decides instead of the key.
    q.addKvPair(CKvPair::kvPairWithKey("other", 4),
                [](const Value& stored) { return stored == Value("k"); });
    EXPECT_EQ(keysOf(q), (std::vector<std::string>{"other", "k"}));
}

TEST(CQueueDictionary, NumberKeysCompareByValue) {
    CQueueDictionary q;
    // Number keys compare by numeric value, so 1, 1.0 and true all find "one", but the text "1"
    // does not.
    q.addKey(1, "one");
    q.addKey(2.5, "two and a half");
    EXPECT_EQ(q.getValueForKey(1.0), Value("one"));
    EXPECT_EQ(q.getValueForKey(true), Value("one"));
    EXPECT_EQ(q.getValueForKey(2.5), Value("two and a half"));
    EXPECT_TRUE(q.getValueForKey("1").isNil());
    EXPECT_FALSE(q.toNSDictionary().has_value());  // the first key is not a text
}

// setValue takes the value first and the key second. A nil value or a nil key makes the call do
// nothing at all.
TEST(CQueueDictionary, SetValueNeverStoresNil) {
    CQueueDictionary q = abc();
    q.setValue(Value(), "b");  // present key: unchanged
    q.setValue(Value(), "x");  // absent key: nothing appended
    q.setValue("v", Value());  // nil key: nothing
    EXPECT_EQ(keysOf(q), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(valuesOf(q), (std::vector<std::string>{"1", "2", "3"}));

    // A present key gets its value changed in place, and an absent key gets a new pair appended at
    // the end.
    q.setValue(20, "b");
    q.setValue(4, "d");
    EXPECT_EQ(keysOf(q), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(valuesOf(q), (std::vector<std::string>{"1", "20", "3", "4"}));

    // The value maker is called once, after the scan, and only for a key.
    int made = 0;
    auto maker = [&made] {
        ++made;
        return Value("made");
    };
    // With a nil key, the maker is never called and nothing changes, even though the callback
    // would accept every stored key.
    q.setValueKeyCompareKey(maker, Value(), [](const Value&) { return true; });
    EXPECT_EQ(made, 0);
    q.setValueKeyCompareKey(maker, "c", [](const Value& k) { return k == Value("c"); });
    EXPECT_EQ(made, 1);
    EXPECT_EQ(q.getValueForKey("c"), Value("made"));

    // The index form stores whatever it is given, nil included.
    q.setValueAtIndex(Value(), 0);
    EXPECT_TRUE(q.getValueForIndex(0).isNil());
    q.replaceKey(0, "A");
    EXPECT_EQ(q.getKeyForIndex(0), Value("A"));
}

TEST(CQueueDictionary, NewPairsAreOfTheStoreClass) {
    // kvPairClass<TaggedPair>() makes every pair the list creates itself a TaggedPair. A mutable
    // copy keeps that store class for pairs it adds later.
    CQueueDictionary q(kvPairClass<TaggedPair>());
    q.addKey("a", 1);
    q.setValue(2, "b");
    auto copy = q.mutableCopyWithZone();
    copy->addKey("c", 3);
    for (const auto& p : *copy) EXPECT_EQ(p->className(), "TaggedPair");
    q.addKvPairDirect(CKvPair::kvPairWithKey("x", 0));  // pairs from outside keep their class
    EXPECT_EQ(q.kvPairAtLast()->className(), "CKvPair");
}

TEST(CQueueDictionary, GetValueWithAMakerFillsInPlace) {
    CQueueDictionary q;
    q.addKey("a", 1);
    q.addKey("empty", Value());
    int made = 0;
    auto maker = [&made] { return Value("made" + std::to_string(++made)); };
    // A present non-nil value is returned without calling the maker.
    EXPECT_EQ(q.getValueForKey("a", maker), Value(1));
    EXPECT_EQ(made, 0);
    // A key stored with nil has its value filled in place, and an absent key gets a new pair
    // appended. Each use of the maker bumps the counter, giving made1 and then made2.
    EXPECT_EQ(q.getValueForKey("empty", maker), Value("made1"));
    EXPECT_EQ(q.count(), 2u);  // filled, not appended
    EXPECT_EQ(q.getValueForKey("empty"), Value("made1"));
    EXPECT_EQ(q.getValueForKey("new", maker), Value("made2"));
    EXPECT_EQ(keysOf(q), (std::vector<std::string>{"a", "empty", "new"}));

    // The compare-key form returns the made value without storing it.
    auto isZ = [](const Value& k) { return k == Value("z"); };
    // The maker runs on every miss, because nothing is stored, so two calls give made3 and then
    // made4.
    EXPECT_EQ(q.getValueForCompareKey(isZ, maker), Value("made3"));
    EXPECT_EQ(q.getValueForCompareKey(isZ, maker), Value("made4"));
    EXPECT_EQ(q.count(), 3u);
    // The first stored key longer than one character is "empty", since "a" fails the test.
    EXPECT_EQ(q.getKeyForCompareKey([](const Value& k) { return k.stringValue().size() > 1; }),
              Value("empty"));
    EXPECT_TRUE(q.getKeyForCompareKey(isZ).isNil());
}

TEST(CQueueDictionary, LookupMissesAnswerNothing) {
    CQueueDictionary q = abc();
    EXPECT_EQ(q.indexOfKey("zz"), CQueueDictionary::NotFound);
    // NotFound is the largest 32-bit signed integer value, not the largest size_t.
    EXPECT_EQ(CQueueDictionary::NotFound, 2147483647u);
    EXPECT_EQ(q.kvPairAtKey("zz"), nullptr);
    EXPECT_TRUE(q.getValueForKey("zz").isNil());
    EXPECT_TRUE(q.getValueForKey(Value()).isNil());
    // When a callback is given, the key argument is ignored and the callback alone picks the
    // index.
    EXPECT_EQ(q.indexOfKey("ignored", [](const Value& k) { return k == Value("c"); }), 2u);
}

TEST(CQueueDictionary, ANilKeyMatchesOnlyANilKey) {
    CQueueDictionary q;
    // A nil key is stored like any other key. Lookups with a text key pass over it, and only a nil
    // lookup key finds it.
    q.addKey(Value(), "under nil");
    q.addKey("a", "under a");
    EXPECT_EQ(q.getValueForKey("a"), Value("under a"));
    EXPECT_EQ(q.getValueForKey(Value()), Value("under nil"));
    EXPECT_EQ(q.indexOfKey("b"), CQueueDictionary::NotFound);
    q.setValue("set", "a");
    EXPECT_EQ(q.getValueForIndex(0), Value("under nil"));
    EXPECT_EQ(q.getValueForIndex(1), Value("set"));
    q.removeObjectForKey("a");
    EXPECT_EQ(q.count(), 1u);
    // The only pair left has a nil key, so no text-keyed dictionary can be formed.
    EXPECT_FALSE(q.toNSDictionary().has_value());
}

TEST(CQueueDictionary, RemovalRules) {
    CQueueDictionary q;
    q.addKey("k", 1);
    q.addKey("x", 0);
    q.addKey("k", 2);
    // Only the first "k" is removed: k, x, k becomes x, k, and the later "k" now answers the
    // lookup.
    q.removeObjectForKey("k");
    EXPECT_EQ(keysOf(q), (std::vector<std::string>{"x", "k"}));
    EXPECT_EQ(q.getValueForKey("k"), Value(2));
    q.removeObjectForKey("missing");
    EXPECT_EQ(q.count(), 2u);

    auto shared = CKvPair::kvPairWithKey("s", 0);
    CQueueDictionary r = abc();
    r.addKvPairDirect(shared);
    r.insertKvPair(shared, 0);
    // removeObject compares pair identity, so both places of the shared pair go, while an equal
    // but separate pair removes nothing.
    r.removeObject(shared);  // every occurrence of that very pair
    EXPECT_EQ(keysOf(r), (std::vector<std::string>{"a", "b", "c"}));
    r.removeObject(CKvPair::kvPairWithKey("a", 1));  // an equal but other pair: nothing
    EXPECT_EQ(r.count(), 3u);
    r.removeObjects({r.kvPairAtIndex(0), r.kvPairAtIndex(2)});
    EXPECT_EQ(keysOf(r), (std::vector<std::string>{"b"}));

    CQueueDictionary s = abc();
    // The range is a start index and a length, so (0, 2) removes a and b.
    s.removeObjectsInRange(0, 2);
    EXPECT_EQ(keysOf(s), (std::vector<std::string>{"c"}));
    s.removeObjectForKey("ignored", [](const Value& k) { return k == Value("c"); });
    EXPECT_EQ(s.count(), 0u);
}

TEST(CQueueDictionary, IndexesOutsideTheListThrow) {
    CQueueDictionary q = abc();
    // Any index equal to or past count throws RangeError. removeObjectsInRange(2, 2) throws
    // because it would reach index 3 in a three-pair list.
    EXPECT_THROW(q.kvPairAtIndex(3), RangeError);
    EXPECT_THROW(q.getValueForIndex(3), RangeError);
    EXPECT_THROW(q.setValueAtIndex(1, 3), RangeError);
    EXPECT_THROW(q.replaceKey(3, "x"), RangeError);
    EXPECT_THROW(q.removeObjectAtIndex(3), RangeError);
    EXPECT_THROW(q.removeObjectsInRange(2, 2), RangeError);
    EXPECT_THROW(q.insertKvPair(CKvPair::kvPairWithKey("x", 1), 4), RangeError);
    // Insertion alone accepts index == count, which appends.
    q.insertKvPair(CKvPair::kvPairWithKey("x", 1), 3);  // at the end is allowed
    CQueueDictionary empty;
    EXPECT_THROW(empty.kvPairAtLast(), RangeError);
    EXPECT_THROW(empty.keyAtLast(), RangeError);
    EXPECT_THROW(empty.valueAtLast(), RangeError);
}

TEST(CQueueDictionary, AMutableCopySharesItsPairs) {
    CQueueDictionary source = abc();
    // The copy holds the same pair objects as the source, so setValue through the copy changes the
    // source too. A pair replaced or appended in the copy stays out of the source.
    auto copy = source.mutableCopyWithZone();
    copy->setValue(20, "b");  // changes the shared pair
    EXPECT_EQ(source.getValueForKey("b"), Value(20));
    copy->addKvPair(CKvPair::kvPairWithKey("c", 30));  // replaces the pair in the copy only
    EXPECT_EQ(source.getValueForKey("c"), Value(3));
    EXPECT_EQ(copy->getValueForKey("c"), Value(30));
    copy->addKey("d", 4);
    EXPECT_EQ(source.count(), 3u);
}

TEST(CQueueDictionary, MergingOtherLists) {
    CQueueDictionary other;
    other.addKey("b", "B1");
    other.addKey("d", "D");
    other.addKey("b", "B2");

    CQueueDictionary q = abc();
    // Each pair of other goes through addKvPair. b is replaced by B1 and then by B2 at the same
    // place, and d is appended. The appended pair is other's own object.
    q.addKvPairFromOtherQueueDictionary(other);
    EXPECT_EQ(keysOf(q), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(valuesOf(q), (std::vector<std::string>{"1", "B2", "3", "D"}));
    EXPECT_EQ(q.kvPairAtKey("d"), other.kvPairAtIndex(1));  // shared, not copied

    CQueueDictionary direct = abc();
    // The Direct form appends all three pairs of other, duplicates included, giving six pairs.
    direct.addKvPairFromOtherQueueDictionaryDirect(other);
    EXPECT_EQ(keysOf(direct), (std::vector<std::string>{"a", "b", "c", "b", "d", "b"}));
    // Merging the list into itself adds the six pairs it had at the start, giving 12.
    direct.addKvPairFromOtherQueueDictionaryDirect(direct);  // with itself
    EXPECT_EQ(direct.count(), 12u);

    CQueueDictionary custom = abc();
    // The comparator receives the stored key and the new key. Every key here is one letter, so
    // each of B1, D and B2 in turn replaces the first pair. That leaves b -> B2, b -> 2, c -> 3.
    custom.addKvPairFromOtherQueueDictionary(other, [](const Value& stored, const Value& fresh) {
        return stored.stringValue().size() == fresh.stringValue().size();  // any one letter
    });
    EXPECT_EQ(valuesOf(custom), (std::vector<std::string>{"B2", "2", "3"}));

    CQueueDictionary fromDict = abc();
    // c is replaced in place, e is appended, and n is skipped because its value is nil.
    fromDict.addKvPairFromDictionary(Dictionary{{"c", Value(33)}, {"e", Value(5)}, {"n", Value()}});
    EXPECT_EQ(keysOf(fromDict), (std::vector<std::string>{"a", "b", "c", "e"}));
    EXPECT_EQ(fromDict.getValueForKey("c"), Value(33));
}

TEST(CQueueDictionary, EnumerationAndConversion) {
    CQueueDictionary q = abc();
    std::vector<std::string> seen;
    // Setting stop ends the walk after the current call, so stopping at index 1 sees only a0 and
    // b1.
    q.enumerateObjectsUsingBlock([&](const CQueueDictionary::PairPtr& p, size_t i, bool& stop) {
        seen.push_back(p->idKey().stringValue() + std::to_string(i));
        stop = i == 1;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a0", "b1"}));
    seen.clear();
    q.enumerateKeyValuesUsingBlock([&](const Value& k, const Value& v, size_t, bool&) {
        seen.push_back(k.stringValue() + "=" + v.stringValue());
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=2", "c=3"}));

    // An empty list converts to an empty dictionary, not to no dictionary.
    EXPECT_EQ(CQueueDictionary().toNSDictionary(), Dictionary());
    Dictionary d = *abc().toNSDictionary();
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"a", "b", "c"}));

    // descriptionWithSpace nests each pair's brace block one level deeper inside an outer brace
    // block.
    EXPECT_EQ(q.descriptionWithSpace(""),
              "\n{\n    {\n        key = a\n        value = 1\n    }"
              "\n    {\n        key = b\n        value = 2\n    }"
              "\n    {\n        key = c\n        value = 3\n    }\n}");
    // The plain description uses a different, CRLF-separated layout, and only one fragment of it
    // is checked.
    EXPECT_NE(q.description().find(",\r\n3,\r\n("), std::string::npos);
}

namespace {

// x -> [1, 2], e -> [], n -> 5 (no array), y -> [3]
CQueueDictionary listOfArrays() {
    CQueueDictionary q;
    // addArrayValueWithkey appends a pair holding an empty array and returns a reference to that
    // stored array, so pushes reach the list.
    Array& x = q.addArrayValueWithkey("x");
    x.push_back(1);
    x.push_back(2);
    q.addArrayValueWithkey("e");
    q.addKey("n", 5);
    q.addArrayValueWithkey("y").push_back(3);
    return q;
}

std::string walkStep(const Value& key, const Value& element, size_t pair, size_t index) {
    // Nil elements print as "nil" and a NotFound index prints as "none", which matches how the
    // walks report pairs without elements.
    return key.stringValue() + ":" + (element.isNil() ? "nil" : element.stringValue()) + "@" +
           std::to_string(pair) + "," +
           (index == CQueueDictionary::NotFound ? "none" : std::to_string(index));
}

}  // namespace

TEST(CQueueDictionary, ListsOfArraysAreFilledThroughTheArraysTheyHandOut) {
    CQueueDictionary q(kvPairClass<TaggedPair>());
    Array& x = q.addArrayValueWithkey("x");
    x.push_back("a");
    EXPECT_EQ(q.kvPairAtIndex(0)->className(), "TaggedPair");
    EXPECT_EQ(q.getValueForKey("x"), Value(Array{"a"}));

    // The array under a key: the stored one, a new one for an absent key, a filled-in one
    // for a key stored with nil.
    Array* again = q.addArrayValueWithSetKey("x");
    ASSERT_EQ(again, &x);
    again->push_back("b");
    EXPECT_EQ(q.getValueForKey("x"), Value(Array{"a", "b"}));
    ASSERT_NE(q.addArrayValueWithSetKey("z"), nullptr);
    EXPECT_EQ(keysOf(q), (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(q.kvPairAtIndex(1)->className(), "TaggedPair");
    q.addKey("n", Value());
    // A key stored with nil gets a new array put into its pair, so no second "n" is appended.
    q.addArrayValueWithSetKey("n")->push_back(1);
    EXPECT_EQ(keysOf(q), (std::vector<std::string>{"x", "z", "n"}));
    EXPECT_EQ(q.getValueForKey("n"), Value(Array{1}));
    // A key whose value is no array, and a nil key, have no array to give.
    q.addKey("t", "text");
    // For a non-array value or a nil key the call returns nullptr and appends nothing, so the
    // count stays 4.
    EXPECT_EQ(q.addArrayValueWithSetKey("t"), nullptr);
    EXPECT_EQ(q.addArrayValueWithSetKey(Value()), nullptr);
    EXPECT_EQ(q.count(), 4u);

    // Insertion makes a plain CKvPair, whatever the store class.
    q.insertArrayValueWithkey("first", 0).push_back(0);
    q.insertArrayValueWithkey("last", q.count());
    EXPECT_EQ(keysOf(q), (std::vector<std::string>{"first", "x", "z", "n", "t", "last"}));
    EXPECT_EQ(q.kvPairAtIndex(0)->className(), "CKvPair");
    EXPECT_EQ(q.getValueForKey("first"), Value(Array{0}));
    // An index past count throws and leaves the list unchanged at six pairs.
    EXPECT_THROW(q.insertArrayValueWithkey("far", q.count() + 1), RangeError);
    EXPECT_EQ(q.count(), 6u);
}

TEST(CQueueDictionary, ListsOfArraysReadTheirElements) {
    const CQueueDictionary q = listOfArrays();
    ASSERT_NE(q.arrayValueAtIndex(0), nullptr);
    EXPECT_EQ(*q.arrayValueAtIndex(0), (Array{1, 2}));
    // arrayValueAtIndex gives nullptr for a pair whose value is not an array, and it throws only
    // for an index past the pairs.
    EXPECT_EQ(q.arrayValueAtIndex(2), nullptr);
    EXPECT_EQ(q.valueAtKeyArrayIndex(0, 1), Value(2));
    EXPECT_EQ(q.valueAtKeyArrayIndex(3, 0), Value(3));
    // allArrayValue joins the arrays in pair order and skips values that are not arrays.
    // totalCount counts pairs plus array elements: 4 pairs + 3 elements = 7.
    EXPECT_EQ(q.allArrayValue(), (Array{1, 2, 3}));
    EXPECT_EQ(q.totalCount(), 4u + 3u);
    // objectAtLast is the last element of the last pair's array.
    EXPECT_EQ(q.objectAtLast(), Value(3));

    // Each of these throws: element 2 of the two-element x, element 0 of the empty e, any element
    // of n (no array), and pair 4 of a four-pair list.
    const struct { size_t pair, element; } outside[] = {{0, 2}, {1, 0}, {2, 0}, {4, 0}};
    for (const auto& o : outside)
        EXPECT_THROW(q.valueAtKeyArrayIndex(o.pair, o.element), RangeError) << o.pair;
    EXPECT_THROW(q.arrayValueAtIndex(4), RangeError);

    // The last pair's key when its array is empty; an empty list has no last object.
    CQueueDictionary emptyLast = listOfArrays();
    emptyLast.addArrayValueWithkey("end");
    // When the last array is empty, objectAtLast answers the last pair's key instead.
    EXPECT_EQ(emptyLast.objectAtLast(), Value("end"));
    EXPECT_THROW(CQueueDictionary().objectAtLast(), RangeError);
    EXPECT_EQ(CQueueDictionary().totalCount(), 0u);
    EXPECT_TRUE(CQueueDictionary().allArrayValue().empty());
}

TEST(CQueueDictionary, ListsOfArraysAreWalkedElementByElement) {
    const CQueueDictionary q = listOfArrays();
    using Steps = std::vector<std::string>;
    const struct {
        const char* what;
        size_t stopAfter;  // steps before the block sets the stop flag
        Steps arrays, fromBegin, fromEnd;
    } cases[] = {
        {"whole walk",
         100,
         {"x:1@0,0", "x:2@0,1", "y:3@0,0"},
         {"x:1@0,0", "x:2@0,1", "e:nil@1,none", "n:nil@2,none", "y:3@3,0"},
         {"y:3@3,0", "n:nil@2,none", "e:nil@1,none", "x:2@0,1", "x:1@0,0"}},
        {"stopped inside an array", 1, {"x:1@0,0"}, {"x:1@0,0"}, {"y:3@3,0"}},
        {"stopped at a pair without elements",
         3,
         {"x:1@0,0", "x:2@0,1", "y:3@0,0"},
         {"x:1@0,0", "x:2@0,1", "e:nil@1,none"},
         {"y:3@3,0", "n:nil@2,none", "e:nil@1,none"}},
    };
    for (const auto& c : cases) {
        Steps arrays, fromBegin, fromEnd;
        // This walk visits array elements only, passes each element's index within its own array,
        // and does not report pairs without elements.
        q.enumerateArrayValueUsingBlock([&](const Value& k, const Value& e, size_t i, bool& stop) {
            arrays.push_back(walkStep(k, e, 0, i));
            stop = arrays.size() == c.stopAfter;
        });
        // This walk also visits e (empty array) and n (no array) once each, with a nil element and
        // NotFound as the index.
        q.enumerateObjectUsingBlockFromBegin(
            [&](const Value& k, const Value& e, size_t p, size_t i, bool& stop) {
                fromBegin.push_back(walkStep(k, e, p, i));
                stop = fromBegin.size() == c.stopAfter;
            });
        // This walk reverses both the pair order and the element order within each array.
        q.enumerateObjectUsingBlockFromEnd(
            [&](const Value& k, const Value& e, size_t p, size_t i, bool& stop) {
                fromEnd.push_back(walkStep(k, e, p, i));
                stop = fromEnd.size() == c.stopAfter;
            });
        // In the stop-after-3 case, the arrays walk has only three steps, so it matches the whole
        // walk.
        EXPECT_EQ(arrays, c.arrays) << c.what;
        EXPECT_EQ(fromBegin, c.fromBegin) << c.what;
        EXPECT_EQ(fromEnd, c.fromEnd) << c.what;
    }
}

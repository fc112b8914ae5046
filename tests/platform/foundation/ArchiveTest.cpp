/*
 * Tests a keyed archiver and unarchiver that write Value graphs as binary plists in the
 * NSKeyedArchiver layout and read them back. TestRecord, OddKeys and UnregisteredThing are Coding
 * subclasses whose encodeWithCoder and initWithCoder drive the coder. The first two are registered
 * by class name so the unarchiver can rebuild them, and the third is not. Tests round-trip Values
 * through memory or a file, inspect the raw plist with PropertyList::parse, or hand-build archives
 * with PlistBuilder through ArchiveParts. Damaged, hostile or too-deep input must come back as nil
 * without a throw or a crash.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "FileManager.h"
#include "KeyedArchive.h"
#include "PlistBuilder.h"
#include "PropertyList.h"
#include "TestSupport.h"

namespace {

// An archivable record with a field of every coder kind.
class TestRecord : public Coding {
public:
    // This name is written into the record's class entry and must equal the name given to
    // CodingRegistration below, or the record reads back as nil.
    std::string className() const override { return "CTestRecord"; }

    // Sixteen raw bytes encoded as data; makeRecord sets byte i to seed*16+i, so seed 1 gives 0x10
    // through 0x1F.
    uint8_t guid[16] = {};
    std::string name;
    int32_t count = 0;
    bool flag = false;
    double ratio = 0;
    Value when;   // a date
    Value child;  // another object, or nil
    Value tags;   // an array or dictionary

    // Each field goes under its own key: scalars sit inline in the record's dictionary and objects
    // become references, as the layout test checks.
    void encodeWithCoder(KeyedArchiver& coder) const override {
        coder.encodeBytes(guid, sizeof guid, "m_guid");
        coder.encodeObject(Value(name), "m_name");
        coder.encodeInt32(count, "m_count");
        coder.encodeBool(flag, "m_flag");
        coder.encodeDouble(ratio, "m_ratio");
        coder.encodeObject(when, "m_when");
        coder.encodeObject(child, "m_child");
        coder.encodeObject(tags, "m_tags");
    }

    void initWithCoder(KeyedUnarchiver& coder) override {
        Data g = coder.decodeBytes("m_guid");
        // The guid is copied only when exactly 16 bytes come back; a missing or differently sized
        // m_guid leaves the current bytes, which are zeros on a fresh record.
        if (g.size() == sizeof guid) std::memcpy(guid, g.data(), sizeof guid);
        name = coder.decodeObject("m_name").stringValue();
        count = coder.decodeInt32("m_count");
        flag = coder.decodeBool("m_flag");
        ratio = coder.decodeDouble("m_ratio");
        when = coder.decodeObject("m_when");
        child = coder.decodeObject("m_child");
        tags = coder.decodeObject("m_tags");
    }

    bool isEqual(const Object& other) const override {
        // A different class fails the dynamic_cast and compares unequal; ratio is compared with
        // ==, so the double must survive the round trip exactly.
        auto o = dynamic_cast<const TestRecord*>(&other);
        return o && std::memcmp(guid, o->guid, sizeof guid) == 0 && name == o->name &&
               count == o->count && flag == o->flag && ratio == o->ratio && when == o->when &&
               child == o->child && tags == o->tags;
    }
};

// Lets the unarchiver create a TestRecord for any entry whose class name is CTestRecord.
const CodingRegistration<TestRecord> registerTestRecord("CTestRecord");

// A class that is archived but never registered for reading.
class UnregisteredThing : public Coding {
public:
    // Written like any object, but with no registration, reading it yields nil.
    std::string className() const override { return "CUnregisteredThing"; }
    void encodeWithCoder(KeyedArchiver& coder) const override { coder.encodeInt32(1, "x"); }
    void initWithCoder(KeyedUnarchiver&) override {}
};

// Stores one field under a key that begins with "$", and reads fields with wrong kinds.
class OddKeys : public Coding {
public:
    std::string className() const override { return "COddKeys"; }
    int32_t dollar = 0;
    // fromString starts at -1 and fromMissing and hasMissing at true, so the test can see that
    // decoding changed them.
    int32_t fromString = -1;
    bool fromMissing = true;
    bool hasText = false, hasMissing = true;
    void encodeWithCoder(KeyedArchiver& coder) const override {
        // The key starts with "$"; the archiver stores it as "$$weird", which the test looks for.
        coder.encodeInt32(dollar, "$weird");
        coder.encodeObject(Value("text"), "text");
    }
    void initWithCoder(KeyedUnarchiver& coder) override {
        dollar = coder.decodeInt32("$weird");
        // Reads a string field as an int; the test expects 0.
        fromString = coder.decodeInt32("text");
        // No value is stored under "missing"; the test expects false here and false from
        // containsValue.
        fromMissing = coder.decodeBool("missing");
        hasText = coder.containsValue("text");
        hasMissing = coder.containsValue("missing");
    }
};

const CodingRegistration<OddKeys> registerOddKeys("COddKeys");

std::shared_ptr<TestRecord> makeRecord(int seed) {
    auto r = std::make_shared<TestRecord>();
    for (int i = 0; i < 16; ++i) r->guid[i] = static_cast<uint8_t>(seed * 16 + i);
    r->name = "记录 " + std::to_string(seed);
    r->count = seed * 1000 - 7;
    r->flag = seed % 2 == 1;
    r->ratio = seed + 0.25;
    r->when = Value(Date{1700000000.5 + seed});
    r->tags = Value(Array{Value("a"), Value(seed), Value(Dictionary{{"k", Value(true)}})});
    return r;
}

// The entries of "$objects" whose class is `className`, read back as a plain plist.
int countInstances(const Data& archive, const std::string& className) {
    // Parsed as a plain plist, UIDs come back as integers that index "$objects".
    Value plist = PropertyList::parse(archive);
    const Array* objects = plist.dictionary()->get("$objects").array();
    int n = 0;
    for (const Value& o : *objects) {
        const Dictionary* d = o.dictionary();
        // Entries that are not dictionaries, or have no $class (strings, class descriptions), are
        // not instances.
        if (!d || !d->contains("$class")) continue;
        // $class holds the index of the class description, whose $classname is then compared.
        const Value& cls = (*objects)[static_cast<size_t>(d->get("$class").integerValue())];
        if (cls.dictionary()->get("$classname") == Value(className)) ++n;
    }
    return n;
}

}  // namespace

// first holds record 9 as its child, so the file nests records two levels deep inside the root
// array.
TEST(KeyedArchive, ArrayOfRecordsRoundTripsThroughAFile) {
    TempDir dir;
    const std::string path = (dir / "records").string();
    auto first = makeRecord(1);
    first->child = Value(makeRecord(9));
    Array records{Value(first), Value(makeRecord(2)), Value(makeRecord(3))};
    // archiveRootObject returns true once the file is written.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(records), path));

    Value back = KeyedUnarchiver::unarchiveObjectWithFile(path);
    ASSERT_TRUE(back.isArray());
    ASSERT_EQ(back.array()->size(), 3u);
    EXPECT_EQ(back, Value(records));
    auto r = (*back.array())[0].objectAs<TestRecord>();
    ASSERT_NE(r, nullptr);
    // makeRecord(1) sets the guid bytes to 1*16+0 through 1*16+15.
    EXPECT_EQ(toHex(r->guid, 16), "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F");
    EXPECT_EQ(r->name, "记录 1");
    // 1*1000-7 = 993, and when is 1700000000.5+1.
    EXPECT_EQ(r->count, 993);
    EXPECT_TRUE(r->flag);
    EXPECT_EQ(r->when, Value(Date{1700000001.5}));
    ASSERT_NE(r->child.objectAs<TestRecord>(), nullptr);
    EXPECT_EQ(r->child.objectAs<TestRecord>()->name, "记录 9");
}

TEST(KeyedArchive, UsesTheKeyedArchiverLayout) {
    auto record = makeRecord(4);
    Data archive = KeyedArchiver::archivedData(Value(Array{Value(record)}));
    ASSERT_FALSE(archive.empty());
    // A binary plist starts with these eight bytes.
    EXPECT_EQ(std::string(archive.begin(), archive.begin() + 8), "bplist00");

    // Read back as a plain plist (UIDs read as their integers).
    Value plist = PropertyList::parse(archive);
    const Dictionary& top = *plist.dictionary();
    EXPECT_EQ(top.get("$archiver"), Value("NSKeyedArchiver"));
    EXPECT_EQ(top.get("$version"), Value(100000));
    const Array& objects = *top.get("$objects").array();
    // Index 0 of "$objects" must be the string $null; UID 0 refers to it and stands for nil.
    EXPECT_EQ(objects[0], Value("$null"));
    // $top.root holds the root's UID, which as an integer indexes "$objects".
    size_t root = static_cast<size_t>(top.get("$top").dictionary()->get("root").integerValue());
    const Dictionary& array = *objects.at(root).dictionary();
    const Dictionary& arrayClass =
        *objects.at(static_cast<size_t>(array.get("$class").integerValue())).dictionary();
    EXPECT_EQ(arrayClass.get("$classname"), Value("NSMutableArray"));
    // $classes runs from the most to the least derived class.
    EXPECT_EQ(arrayClass.get("$classes"),
              Value(Array{Value("NSMutableArray"), Value("NSArray"), Value("NSObject")}));

    const Array& elements = *array.get("NS.objects").array();
    ASSERT_EQ(elements.size(), 1u);
    const Dictionary& fields =
        *objects.at(static_cast<size_t>(elements[0].integerValue())).dictionary();
    const Dictionary& recordClass =
        *objects.at(static_cast<size_t>(fields.get("$class").integerValue())).dictionary();
    EXPECT_EQ(recordClass.get("$classname"), Value("CTestRecord"));
    EXPECT_EQ(recordClass.get("$classes"), Value(Array{Value("CTestRecord"), Value("NSObject")}));
    // Scalars sit in the object; objects are references.
    EXPECT_EQ(fields.get("m_count"), Value(3993));
    // makeRecord(4) gives 4*1000-7 = 3993, flag false since 4 is even, and ratio 4+0.25.
    EXPECT_EQ(fields.get("m_flag"), Value(false));
    EXPECT_EQ(fields.get("m_ratio"), Value(4.25));
    EXPECT_EQ(fields.get("m_guid").data()->size(), 16u);
    // m_name is a UID pointing at the string entry.
    EXPECT_EQ(objects.at(static_cast<size_t>(fields.get("m_name").integerValue())),
              Value("记录 4"));
    EXPECT_EQ(fields.get("m_child"), Value(0));  // nil is UID 0
    const Dictionary& date =
        *objects.at(static_cast<size_t>(fields.get("m_when").integerValue())).dictionary();
    // NS.time is stored less 978307200 seconds: 1700000004.5 is written as 721692804.5.
    EXPECT_DOUBLE_EQ(date.get("NS.time").doubleValue(), 1700000004.5 - 978307200.0);
}

TEST(KeyedArchive, AnObjectReferencedTwiceIsStoredOnceAndReadAsOne) {
    auto shared = makeRecord(5);
    auto holder = makeRecord(6);
    holder->child = Value(shared);
    Data archive =
        KeyedArchiver::archivedData(Value(Array{Value(shared), Value(holder), Value(shared)}));
    // shared fills two array slots and is holder's child, yet only two CTestRecord entries exist:
    // shared and holder.
    EXPECT_EQ(countInstances(archive, "CTestRecord"), 2);

    Value back = KeyedUnarchiver::unarchiveObjectWithData(archive);
    ASSERT_TRUE(back.isArray());
    const Array& a = *back.array();
    auto x = a[0].object(), y = a[2].object();
    ASSERT_NE(x, nullptr);
    // Both slots get the same rebuilt object, not two copies.
    EXPECT_EQ(x.get(), y.get());
    // holder's child is that same object as well.
    EXPECT_EQ(a[1].objectAs<TestRecord>()->child.object().get(), x.get());
}

// The cases include the smallest int64, an empty string, nil, and 86400.5, a date below the
// 978307200-second offset and so stored as a negative time.
TEST(KeyedArchive, RootsOfEveryKindRoundTrip) {
    struct Case {
        const char* name;
        Value root;
    } cases[] = {
        {"nil", Value()},
        {"string", Value("文本")},
        {"empty string", Value("")},
        {"integer", Value(42)},
        {"negative 64-bit", Value(std::numeric_limits<int64_t>::min())},
        {"real", Value(-0.125)},
        {"boolean", Value(true)},
        {"date", Value(Date{1234567890.75})},
        {"date before 2001", Value(Date{86400.5})},
        {"data", Value(Data{0, 1, 2, 255})},
        {"empty array", Value(Array{})},
        {"mixed array", Value(Array{Value(1), Value("x"), Value(Array{Value(false)}), Value()})},
        {"dictionary",
         Value(Dictionary{{"z", Value(1)}, {"a", Value(Dictionary{{"n", Value(Data{9})}})}})},
        {"single object", Value(makeRecord(7))},
        {"dictionary of objects", Value(Dictionary{{"r", Value(makeRecord(8))}})},
    };
    for (const auto& c : cases) {
        Data archive = KeyedArchiver::archivedData(c.root);
        ASSERT_FALSE(archive.empty()) << c.name;
        Value back = KeyedUnarchiver::unarchiveObjectWithData(archive);
        EXPECT_EQ(back, c.root) << c.name << ": " << back.description();
        // For dictionaries, the keys() lists must also match, not only Value equality.
        if (c.root.isDictionary()) {
            ASSERT_TRUE(back.isDictionary()) << c.name;
            EXPECT_EQ(back.dictionary()->keys(), c.root.dictionary()->keys()) << c.name;
        }
    }
}

TEST(KeyedArchive, AnUnknownClassReadsAsNilForThatObjectOnly) {
    auto record = makeRecord(1);
    // The unregistered class appears as a record field, then as an array element, and finally as
    // the whole root.
    record->child = Value(std::make_shared<UnregisteredThing>());
    Value back = KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedData(
        Value(Array{Value(record), Value(std::make_shared<UnregisteredThing>())})));
    ASSERT_TRUE(back.isArray());
    ASSERT_EQ(back.array()->size(), 2u);
    auto r = (*back.array())[0].objectAs<TestRecord>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, "记录 1");
    // Only the unknown child turns nil; the record around it keeps its other fields.
    EXPECT_TRUE(r->child.isNil());
    // The array keeps its second slot, holding nil, so its size stays 2.
    EXPECT_TRUE((*back.array())[1].isNil());
    // When the root itself has an unknown class, the whole result is nil.
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(
                    KeyedArchiver::archivedData(Value(std::make_shared<UnregisteredThing>())))
                    .isNil());
}

TEST(KeyedArchive, KeysAndFieldKindsAreReadSafely) {
    auto odd = std::make_shared<OddKeys>();
    odd->dollar = 77;
    Data archive = KeyedArchiver::archivedData(Value(odd));
    Value plist = PropertyList::parse(archive);
    bool escaped = false;
    // Scans every dictionary in "$objects" for the escaped key.
    for (const Value& o : *plist.dictionary()->get("$objects").array())
        if (o.isDictionary() && o.dictionary()->contains("$$weird")) escaped = true;
    EXPECT_TRUE(escaped);

    auto back = KeyedUnarchiver::unarchiveObjectWithData(archive).objectAs<OddKeys>();
    ASSERT_NE(back, nullptr);
    // The key is unescaped on reading, so decoding "$weird" returns the stored 77.
    EXPECT_EQ(back->dollar, 77);
    EXPECT_EQ(back->fromString, 0);
    EXPECT_FALSE(back->fromMissing);
    EXPECT_TRUE(back->hasText);
    EXPECT_FALSE(back->hasMissing);
}

TEST(KeyedArchive, DamagedArchivesReadAsNothing) {
    Data good =
        KeyedArchiver::archivedData(Value(Array{Value(makeRecord(1)), Value(makeRecord(2))}));
    ASSERT_FALSE(KeyedUnarchiver::unarchiveObjectWithData(good).isNil());
    // Every proper prefix, from 0 bytes to one byte short, must read as nil, never as a partial
    // graph.
    for (size_t n = 0; n < good.size(); ++n) {
        Data cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(cut).isNil()) << "truncated to " << n;
    }
    uint32_t seed = 777;
    // A linear congruential generator with a fixed seed, so each run makes the same 3000
    // corruptions.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        Data bad = good;
        // next() % 3 is 0 to 2, so one to three bytes change per round.
        int flips = 1 + static_cast<int>(next() % 3);
        for (int i = 0; i < flips; ++i)
            bad[next() % bad.size()] = static_cast<uint8_t>(next() >> 13);
        (void)KeyedUnarchiver::unarchiveObjectWithData(bad);  // any answer, but no crash
    }
    TempDir dir;
    // A missing file and a directory path both read as nil.
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithFile((dir / "missing").string()).isNil());
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithFile(dir.str()).isNil());
    // Empty data reads as nil.
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData({}).isNil());
}

namespace {

// A hand-built archive: `$objects` from the builder, root UID, optional changes to the top.
struct ArchiveParts {
    // b must be declared before null, because members are initialized in declaration order and
    // null's initializer calls b.string.
    PlistBuilder b;
    // A position in this vector is a UID: index 0 must be null so UID 0 means $null, and an entry
    // at index n is referred to as uid(n).
    std::vector<size_t> objects;  // builder indexes of the "$objects" entries
    size_t null = b.string("$null");

    // A class description whose $classes is the name followed by NSObject.
    size_t classDict(const std::string& name) {
        return b.dict({b.string("$classname"), b.string("$classes")},
                      {b.string(name), b.array({b.string(name), b.string("NSObject")})});
    }

    // Fill objects first; this wraps them into "$objects" and adds $version 100000, $archiver and,
    // unless withTop is false, $top with root as a UID. withRoot false leaves $top empty.
    Data build(uint32_t rootUid, const std::string& archiver = "NSKeyedArchiver",
               bool withTop = true, bool withRoot = true) {
        size_t list = b.array(objects);
        std::vector<size_t> keys{b.string("$version"), b.string("$archiver"), b.string("$objects")};
        std::vector<size_t> values{b.integer(100000), b.string(archiver), list};
        if (withTop) {
            size_t topDict =
                withRoot ? b.dict({b.string("root")}, {b.uid(rootUid)}) : b.dict({}, {});
            keys.push_back(b.string("$top"));
            values.push_back(topDict);
        }
        return b.build(b.dict(keys, values));
    }
};

}  // namespace

TEST(KeyedArchive, HandBuiltArchivesOfOtherWritersRead) {
    // Strings, data and dates in their object forms, and NSNull, as other writers store them.
    ArchiveParts p;
    // The string in its NSMutableString object form; $class UID 5 is the class description at
    // index 5 of objects below.
    size_t text = p.b.dict({p.b.string("NS.string"), p.b.string("$class")},
                           {p.b.string("hello"), p.b.uid(5)});
    size_t bytes =
        p.b.dict({p.b.string("NS.data"), p.b.string("$class")}, {p.b.data(Data{7, 8}), p.b.uid(6)});
    size_t date =
        p.b.dict({p.b.string("NS.time"), p.b.string("$class")}, {p.b.real(1.5), p.b.uid(7)});
    // An NSNull instance holds only its $class.
    size_t null = p.b.dict({p.b.string("$class")}, {p.b.uid(8)});
    // The root array refers to UIDs 1 to 4 and ends with UID 0, the $null entry.
    size_t list = p.b.dict(
        {p.b.string("NS.objects"), p.b.string("$class")},
        {p.b.array({p.b.uid(1), p.b.uid(2), p.b.uid(3), p.b.uid(4), p.b.uid(0)}), p.b.uid(9)});
    p.objects = {p.null,
                 text,
                 bytes,
                 date,
                 null,
                 p.classDict("NSMutableString"),
                 p.classDict("NSData"),
                 p.classDict("NSDate"),
                 p.classDict("NSNull"),
                 p.classDict("NSArray"),
                 list};
    // UID 10 is list, the last entry.
    Value back = KeyedUnarchiver::unarchiveObjectWithData(p.build(10));
    // NS.time 1.5 reads as 978307200+1.5, and both NSNull and UID 0 read as nil.
    EXPECT_EQ(back, Value(Array{Value("hello"), Value(Data{7, 8}), Value(Date{978307201.5}),
                                Value(), Value()}));
}

TEST(KeyedArchive, HostileArchivesReadAsNothing) {
    struct Case {
        const char* name;
        Data bytes;
    };
    std::vector<Case> cases;
    auto recordWithField = [](ArchiveParts& p, size_t fieldValue) {
        // A CTestRecord instance whose m_child holds fieldValue; its class UID 2 requires a class
        // description at index 2.
        return p.b.dict({p.b.string("m_child"), p.b.string("$class")}, {fieldValue, p.b.uid(2)});
    };
    {
        ArchiveParts p;
        p.objects = {p.null, p.b.string("x")};
        cases.push_back({"foreign archiver", p.build(1, "SomethingElse")});
    }
    {
        ArchiveParts p;
        p.objects = {p.null, p.b.string("x")};
        cases.push_back({"no $top", p.build(1, "NSKeyedArchiver", false)});
        ArchiveParts q;
        q.objects = {q.null, q.b.string("x")};
        cases.push_back({"no root", q.build(1, "NSKeyedArchiver", true, false)});
    }
    {
        ArchiveParts p;
        p.objects = {p.null, p.b.string("x")};
        // UID 40 lies far past the two entries.
        cases.push_back({"root beyond $objects", p.build(40)});
    }
    {
        // An object whose field refers to the object itself.
        ArchiveParts p;
        // The record at UID 1 names UID 1 as its own child.
        p.objects = {p.null, recordWithField(p, p.b.uid(1)), p.classDict("CTestRecord")};
        cases.push_back({"object cycle", p.build(1)});
    }
    {
        // Two objects that refer to each other through arrays.
        ArchiveParts p;
        // a at UID 1 holds UID 2, and b2 at UID 2 holds UID 1.
        size_t a = p.b.dict({p.b.string("NS.objects"), p.b.string("$class")},
                            {p.b.array({p.b.uid(2)}), p.b.uid(3)});
        size_t b2 = p.b.dict({p.b.string("NS.objects"), p.b.string("$class")},
                             {p.b.array({p.b.uid(1)}), p.b.uid(3)});
        p.objects = {p.null, a, b2, p.classDict("NSArray")};
        cases.push_back({"array cycle", p.build(1)});
    }
    {
        ArchiveParts p;
        p.objects = {p.null, recordWithField(p, p.b.uid(99)), p.classDict("CTestRecord")};
        cases.push_back({"field UID out of range", p.build(1)});
    }
    {
        ArchiveParts p;
        size_t noClass = p.b.dict({p.b.string("NS.objects")}, {p.b.array({})});
        p.objects = {p.null, noClass};
        cases.push_back({"object without $class", p.build(1)});
    }
    {
        ArchiveParts p;
        // The integer 2 instead of uid(2).
        size_t badClass = p.b.dict({p.b.string("$class")}, {p.b.integer(2)});
        p.objects = {p.null, badClass, p.classDict("CTestRecord")};
        cases.push_back({"$class not a UID", p.build(1)});
    }
    {
        ArchiveParts p;
        size_t obj = p.b.dict({p.b.string("$class")}, {p.b.uid(2)});
        p.objects = {p.null, obj, p.b.string("not a class")};
        cases.push_back({"class entry not a dictionary", p.build(1)});
    }
    {
        ArchiveParts p;
        // The element is the integer 1, not a UID.
        size_t list = p.b.dict({p.b.string("NS.objects"), p.b.string("$class")},
                               {p.b.array({p.b.integer(1)}), p.b.uid(2)});
        p.objects = {p.null, list, p.classDict("NSArray")};
        cases.push_back({"array element not a UID", p.build(1)});
    }
    {
        ArchiveParts p;
        size_t dict =
            p.b.dict({p.b.string("NS.keys"), p.b.string("NS.objects"), p.b.string("$class")},
                     {p.b.array({p.b.uid(3)}), p.b.array({p.b.uid(3)}), p.b.uid(2)});
        // The only key, at UID 3, is the integer 5.
        p.objects = {p.null, dict, p.classDict("NSDictionary"), p.b.integer(5)};
        cases.push_back({"dictionary key not a string", p.build(1)});
    }
    {
        ArchiveParts p;
        // One key but an empty object list.
        size_t dict =
            p.b.dict({p.b.string("NS.keys"), p.b.string("NS.objects"), p.b.string("$class")},
                     {p.b.array({p.b.uid(3)}), p.b.array({}), p.b.uid(2)});
        p.objects = {p.null, dict, p.classDict("NSDictionary"), p.b.string("k")};
        cases.push_back({"keys and objects of different lengths", p.build(1)});
    }
    {
        // A chain of 1000 arrays, each holding the next: deeper than any archive we write.
        ArchiveParts p;
        // Index 0 is $null and index 1 the NSArray class, so array i lands at index i+2.
        p.objects = {p.null, p.classDict("NSArray")};
        for (uint32_t i = 0; i < 1000; ++i) {
            // Read before the push, the size is i+2, so i+3 is where the next array lands; the
            // last array (i = 999) holds nothing.
            uint32_t nextUid = static_cast<uint32_t>(p.objects.size()) + 1;
            std::vector<size_t> refs;
            if (i < 999) refs.push_back(p.b.uid(nextUid));
            p.objects.push_back(p.b.dict({p.b.string("NS.objects"), p.b.string("$class")},
                                         {p.b.array(refs), p.b.uid(1)}));
        }
        // UID 2 is the first array of the chain.
        cases.push_back({"deep chain", p.build(2)});
    }
    {
        PlistBuilder b;
        // A valid plist without any of the keyed archive keys.
        cases.push_back({"a plain plist", b.build(b.dict({b.string("a")}, {b.integer(1)}))});
    }
    {
        // An ASCII text with a byte past ASCII would be a string that is not UTF-8, and one
        // that no archive written again could hold.
        ArchiveParts p;
        p.objects = {p.null, p.b.string("caf\x96")};
        cases.push_back({"root text not ASCII", p.build(1)});
    }
    for (const auto& c : cases) {
        Value v;
        // The reader must neither throw nor return anything but nil.
        ASSERT_NO_THROW(v = KeyedUnarchiver::unarchiveObjectWithData(c.bytes)) << c.name;
        EXPECT_TRUE(v.isNil()) << c.name << ": " << v.description();
    }
}

TEST(KeyedArchive, ObjectGraphsBeyondTheDepthLimitAreRefused) {
    // Each record's child is the next record, and the last record's child stays nil.
    auto chain = [](int depth) {
        auto head = makeRecord(0);
        auto cur = head;
        for (int i = 1; i < depth; ++i) {
            auto next = makeRecord(i);
            cur->child = Value(next);
            cur = next;
        }
        return head;
    };
    Value shallow(chain(100));
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedData(shallow)),
              shallow);
    // A 1000-record chain makes archivedData return empty data, while 100 records round-trip.
    EXPECT_TRUE(KeyedArchiver::archivedData(Value(chain(1000))).empty());
    TempDir dir;
    EXPECT_FALSE(KeyedArchiver::archiveRootObject(Value(chain(1000)), (dir / "deep").string()));
    // A refused archive leaves no file behind.
    EXPECT_FALSE(FileManager::fileExists((dir / "deep").string()));
}

TEST(KeyedArchive, AnObjectThatHoldsItselfIsWrittenButNotRead) {
    auto loop = makeRecord(1);
    // The record becomes its own child.
    loop->child = Value(loop);
    Data archive = KeyedArchiver::archivedData(Value(loop));
    loop->child = Value();  // break the ownership cycle of the test object
    EXPECT_FALSE(archive.empty());
    // The record is written once and refers back to itself.
    EXPECT_EQ(countInstances(archive, "CTestRecord"), 1);
    // Reading refuses the self-reference and gives nil.
    EXPECT_TRUE(KeyedUnarchiver::unarchiveObjectWithData(archive).isNil());
}

TEST(KeyedArchive, AnIndependentReaderReadsWhatWeWrite) {
    // Skipped when python3 with plistlib is not available.
    if (!havePlistlib()) GTEST_SKIP() << "python3 with plistlib is not installed";
    TempDir dir;
    const std::string path = (dir / "affairlist").string();
    auto a = makeRecord(1), b = makeRecord(2);
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(
        Value(Array{Value(a), Value(b), Value(Dictionary{{"k", Value("v")}})}), path));
    // The script follows UIDs through their .data integer, as plistlib presents them, and prints
    // one line for the archive and one per root element.
    auto out = runPython(
        "import plistlib, sys\n"
        "with open(sys.argv[1], 'rb') as f: p = plistlib.load(f)\n"
        "objs = p['$objects']\n"
        "def at(uid): return objs[uid.data]\n"
        "def cls(o): return at(o['$class'])['$classname']\n"
        "root = at(p['$top']['root'])\n"
        "print(p['$archiver'], p['$version'], objs[0], cls(root))\n"
        "for ref in root['NS.objects']:\n"
        "    o = at(ref)\n"
        "    if cls(o) == 'CTestRecord':\n"
        "        print(cls(o), at(o['m_name']), o['m_guid'].hex(), o['m_count'], o['m_flag'],\n"
        "              o['m_ratio'], at(o['m_when'])['NS.time'], o['m_child'].data)\n"
        "    else:\n"
        "        print(cls(o), [at(k) for k in o['NS.keys']], [at(v) for v in o['NS.objects']])\n",
        (dir / "read.py").string(), path);
    ASSERT_TRUE(out.has_value());
    // NS.time is when less 978307200 (1700000001.5 gives 721692801.5), and m_child 0 is the nil
    // UID.
    EXPECT_EQ(*out,
              "NSKeyedArchiver 100000 $null NSMutableArray\n"
              "CTestRecord 记录 1 101112131415161718191a1b1c1d1e1f 993 True 1.25 721692801.5 0\n"
              "CTestRecord 记录 2 202122232425262728292a2b2c2d2e2f 1993 False 2.25 721692802.5 0\n"
              "NSMutableDictionary ['k'] ['v']\n");

    // plistutil (libplist-utils) converts it as well, when installed.
    if (std::system("command -v plistutil >/dev/null 2>&1") == 0) {
        // Runs only when plistutil is on the PATH; its XML marks UIDs with CF$UID keys.
        const std::string xml = (dir / "affairlist.xml").string();
        // plistutil must exit with status 0.
        ASSERT_EQ(std::system(("plistutil -i '" + path + "' -o '" + xml + "'").c_str()), 0);
        auto text = FileManager::readFile(xml);
        ASSERT_TRUE(text.has_value());
        std::string s(text->begin(), text->end());
        EXPECT_NE(s.find("<string>CTestRecord</string>"), std::string::npos);
        EXPECT_NE(s.find("<key>CF$UID</key>"), std::string::npos);
    }
}

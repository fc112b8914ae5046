/*
 * Tests how PropertyList reads, writes and updates dictionary plist files in XML and binary form.
 * sampleDictionary supplies one value of each plist kind for round trips. PlistBuilder assembles
 * binary files by hand, both valid and hostile ones, to show that malformed, cyclic, exploding or
 * over-deep input parses to nil without crashing. When python3 with plistlib is present, files are
 * checked against that independent reader in both directions. The last tests run updateDictionary
 * from several threads and on missing or broken files.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>

#include "Dispatch.h"
#include "FileManager.h"
#include "PlistBuilder.h"
#include "PropertyList.h"
#include "TestSupport.h"

namespace {

// Copies a string's bytes into Data for PropertyList::parse.
Data textData(const std::string& s) {
    return Data(s.begin(), s.end());
}

// Binary mode writes the bytes unchanged, so invalid UTF-8 reaches the file exactly.
void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A dictionary with every kind of plist value, nested two levels deep.
Dictionary sampleDictionary() {
    // The keys are not in alphabetical order, so the order check in the round trip fails if a
    // reader sorts them.
    Dictionary inner{{"zeta", Value(1)}, {"alpha", Value("a")}, {"mid", Value(Array{})}};
    Dictionary d;
    d.set("text", Value("中文 <&> \"quoted\""));
    d.set("empty", Value(""));
    d.set("int", Value(42));
    d.set("negative", Value(-7));
    // The int64 extremes check that integers keep all 64 bits through a write and read.
    d.set("max", Value(std::numeric_limits<int64_t>::max()));
    d.set("min", Value(std::numeric_limits<int64_t>::min()));
    // 0.1 + 0.2 is not exactly 0.3, so an exact round trip needs every bit of the double kept.
    d.set("real", Value(0.1 + 0.2));
    d.set("tiny", Value(1e-300));
    d.set("yes", Value(true));
    d.set("no", Value(false));
    d.set("date", Value(Date{1700000000}));
    // Negative seconds, one 365-day year before 1970, check dates before the epoch.
    d.set("old", Value(Date{-86400.0 * 365}));
    d.set("data", Value(Data{0x00, 0xFF, 0x10}));
    d.set("list", Value(Array{Value(1), Value("two"), Value(Array{Value(3.5)}), Value(inner)}));
    d.set("inner", Value(Dictionary{{"deeper", Value(inner)}, {"b", Value(true)}}));
    return d;
}

}  // namespace

TEST(PropertyList, NestedDictionaryRoundTripKeepsKindsAndOrder) {
    TempDir dir;
    const std::string path = (dir / "nested.plist").string();
    const Dictionary original = sampleDictionary();
    // Both atomic and in-place writes must give a file that reads back equal, with key order kept
    // at the top and nested levels.
    for (bool atomically : {true, false}) {
        ASSERT_TRUE(PropertyList::writeDictionary(original, path, atomically));
        auto back = PropertyList::readDictionary(path);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, original);
        EXPECT_EQ(back->keys(), original.keys());
        const Dictionary* inner = back->get("inner").dictionary()->get("deeper").dictionary();
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->keys(), (std::vector<std::string>{"zeta", "alpha", "mid"}));
        // Integers stay integers and reals stay reals.
        EXPECT_TRUE(back->get("int").isInt());
        // max needs all 64 bits and must not come back as a real.
        EXPECT_TRUE(back->get("max").isInt());
        EXPECT_TRUE(back->get("real").isDouble());
        EXPECT_TRUE(back->get("yes").isBool());
        EXPECT_TRUE(back->get("date").isDate());
    }
}

TEST(PropertyList, WritesXmlThatNamesItsValues) {
    Data xml =
        PropertyList::toXML(Value(Dictionary{{"k", Value(5)}, {"d", Value(Date{978307200})}}));
    std::string text(xml.begin(), xml.end());
    EXPECT_NE(text.find("<?xml"), std::string::npos);
    EXPECT_NE(text.find("<key>k</key>"), std::string::npos);
    EXPECT_NE(text.find("<integer>5</integer>"), std::string::npos);
    // 978307200 seconds after 1970 is the first instant of 2001, written in UTC with a Z suffix.
    EXPECT_NE(text.find("<date>2001-01-01T00:00:00Z</date>"), std::string::npos);
}

TEST(PropertyList, ValuesWithoutPlistFormAreRefused) {
    TempDir dir;
    const std::string path = (dir / "keep.plist").string();
    // A known-good file is written first, so the loop can check that each refused write leaves it
    // as it was.
    ASSERT_TRUE(PropertyList::writeDictionary(Dictionary{{"a", Value(1)}}, path, true));
    struct Case {
        const char* name;
        Dictionary dictionary;
    } cases[] = {
        {"nil value", Dictionary{{"a", Value()}}},
        {"object value", Dictionary{{"a", Value(std::make_shared<Object>())}}},
        {"nil inside an array", Dictionary{{"a", Value(Array{Value(1), Value()})}}},
    };
    for (const auto& c : cases) {
        // A nil or bare Object anywhere in the tree has no plist form, so toXML returns empty data
        // and writeDictionary fails.
        EXPECT_TRUE(PropertyList::toXML(Value(c.dictionary)).empty()) << c.name;
        EXPECT_FALSE(PropertyList::writeDictionary(c.dictionary, path, true)) << c.name;
        // The file keeps what it held.
        EXPECT_EQ(PropertyList::readDictionary(path), (Dictionary{{"a", Value(1)}})) << c.name;
    }
}

TEST(PropertyList, BadFilesReadAsNothing) {
    TempDir dir;
    const std::string validXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "<key>a</key><string>x</string>\n</dict>\n</plist>\n";
    // 5000 nested arrays, expected to exceed the reader's nesting limit.
    std::string deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>";
    for (int i = 0; i < 5000; ++i) deepXml += "<array>";
    for (int i = 0; i < 5000; ++i) deepXml += "</array>";
    deepXml += "</dict></plist>";

    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty file", ""},
        {"text", "hello, world"},
        {"truncated xml", validXml.substr(0, validXml.size() / 2)},
        {"unterminated tag", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict"},
        {"nesting too deep", deepXml},
        {"binary header only", "bplist00"},
        {"binary garbage", std::string("bplist00") + std::string(40, '\xff')},
        // Texts of the system are UTF-8; an XML plist that holds other bytes is broken.
        {"text not UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>a</key>"
         "<string>caf\xe9</string></dict></plist>"},
        {"key not UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
         "<key>\xd6</key><string>x</string></dict></plist>"},
    };
    // Each broken content is checked twice: through a file with readDictionary, and directly from
    // bytes with parse.
    for (const auto& c : cases) {
        auto path = dir / "bad.plist";
        writeText(path, c.content);
        EXPECT_FALSE(PropertyList::readDictionary(path.string()).has_value()) << c.name;
        // parse reports failure with a nil Value, not an empty optional.
        EXPECT_TRUE(PropertyList::parse(textData(c.content)).isNil()) << c.name;
    }
    // Well-formed plists whose top level is not a dictionary.
    for (const char* other : {"<array><integer>1</integer></array>", "<string>x</string>"}) {
        auto path = dir / "other.plist";
        writeText(path, std::string("<?xml version=\"1.0\"?><plist version=\"1.0\">") + other +
                            "</plist>");
        // A well-formed array or string is a valid plist, so parse returns it, but readDictionary
        // needs a dictionary at the top and refuses.
        EXPECT_FALSE(PropertyList::readDictionary(path.string()).has_value()) << other;
        EXPECT_FALSE(
            PropertyList::parse(textData(std::string("<plist>") + other + "</plist>")).isNil());
    }
    // A missing file, a directory and an empty path all read as nothing.
    EXPECT_FALSE(PropertyList::readDictionary((dir / "missing.plist").string()).has_value());
    EXPECT_FALSE(PropertyList::readDictionary(dir.str()).has_value());  // a directory
    EXPECT_FALSE(PropertyList::readDictionary("").has_value());
}

TEST(PropertyList, HostileBinaryStructuresReadAsNothing) {
    struct Case {
        const char* name;
        Data bytes;
    };
    std::vector<Case> cases;
    {
        // An array that contains itself.
        PlistBuilder b;
        size_t key = b.string("a");
        size_t arr = b.array({});
        // setRefs makes the array its own only element after both exist, giving a cycle.
        b.setRefs(arr, {arr});
        cases.push_back({"cycle", b.build(b.dict({key}, {arr}))});
    }
    {
        // Each level refers twice to the next: a few hundred bytes that would expand to
        // 2^60 nodes.
        PlistBuilder b;
        size_t leaf = b.integer(1);
        size_t prev = leaf;
        // Sixty levels each refer twice to the array below. The file holds only 63 objects, but a
        // reader that copied shared subtrees without limit would build 2^60 leaves.
        for (int i = 0; i < 60; ++i) prev = b.array({prev, prev});
        size_t key = b.string("a");
        cases.push_back({"expansion", b.build(b.dict({key}, {prev}))});
    }
    {
        // Nested far deeper than any configuration.
        PlistBuilder b;
        size_t prev = b.integer(1);
        // 3000 single-element arrays wrap the integer, far deeper than any accepted nesting.
        for (int i = 0; i < 3000; ++i) prev = b.array({prev});
        size_t key = b.string("a");
        cases.push_back({"deep", b.build(b.dict({key}, {prev}))});
    }
    {
        // A reference beyond the object table.
        PlistBuilder b;
        size_t key = b.string("a");
        // Only two objects exist, so reference 99 points past the offset table.
        cases.push_back({"dangling reference", b.build(b.dict({key}, {99}))});
    }
    {
        // A dictionary key that is not a string.
        PlistBuilder b;
        // Dictionary keys must be strings; an integer key must make the whole parse fail.
        size_t key = b.integer(5);
        size_t value = b.string("v");
        cases.push_back({"integer key", b.build(b.dict({key}, {value}))});
    }
    {
        // ASCII texts with bytes past ASCII, as a value and as a key.
        PlistBuilder b;
        size_t key = b.string("a");
        // PlistBuilder stores strings as ASCII text, so a byte above 0x7F makes them invalid as a
        // value or as a key.
        size_t value = b.string("caf\x96");
        cases.push_back({"text not ASCII", b.build(b.dict({key}, {value}))});
        PlistBuilder c;
        size_t badKey = c.string("\xd6");
        size_t other = c.string("v");
        cases.push_back({"key not ASCII", c.build(c.dict({badKey}, {other}))});
    }
    // Every hostile file must parse to nil.
    for (const auto& c : cases) EXPECT_TRUE(PropertyList::parse(c.bytes).isNil()) << c.name;

    // The same builder makes files that do read.
    PlistBuilder b;
    size_t k1 = b.string("n"), k2 = b.string("list");
    // shared is referenced twice from one array. Reuse that is not a cycle must read as two equal
    // strings.
    size_t v1 = b.integer(-3), shared = b.string("s");
    size_t v2 = b.array({shared, shared, b.boolean(true), b.real(2.5)});
    Value ok = PropertyList::parse(b.build(b.dict({k1, k2}, {v1, v2})));
    EXPECT_EQ(ok, Value(Dictionary{
                      {"n", Value(-3)},
                      {"list", Value(Array{Value("s"), Value("s"), Value(true), Value(2.5)})}}));
}

TEST(PropertyList, DamagedBinaryNeverCrashes) {
    Value sample(sampleDictionary());
    // A binary form of the sample, written by the tests' own writer.
    PlistBuilder b;
    std::vector<size_t> keys, values;
    // Only string and integer entries are copied, and each string's content is replaced with text,
    // so the builder's ASCII strings stay valid.
    for (const auto& [k, v] : *sample.dictionary()) {
        if (!v.isString() && !v.isInt()) continue;
        keys.push_back(b.string(k));
        values.push_back(v.isInt() ? b.integer(v.longLongValue()) : b.string("text"));
    }
    Data good = b.build(b.dict(keys, values));
    ASSERT_TRUE(PropertyList::parse(good).isDictionary());

    // Every proper prefix of the file, from empty to one byte short, must fail cleanly.
    for (size_t n = 0; n < good.size(); ++n) {
        Data cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
        EXPECT_TRUE(PropertyList::parse(cut).isNil()) << "truncated to " << n;
    }
    uint32_t seed = 12345;
    // A fixed-seed linear congruential generator, wrapping modulo 2^32, makes the corruption the
    // same on every run.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3000; ++round) {
        Data bad = good;
        // One to four bytes are overwritten per round. bad.size() is never zero because good
        // parsed as a dictionary.
        int flips = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < flips; ++i)
            bad[next() % bad.size()] = static_cast<uint8_t>(next() >> 8);
        (void)PropertyList::parse(bad);  // any answer, but no crash
    }
}

TEST(PropertyList, ReadsBinaryDatesWithFractions) {
    // A binary plist written by plistlib: dates keep their sub-second part.
    if (!havePlistlib()) GTEST_SKIP() << "python3 with plistlib is not installed";
    TempDir dir;
    const std::string path = (dir / "dates.plist").string();
    auto out = runPython(
        "import plistlib, sys, datetime\n"
        "d = {'after': datetime.datetime(2023, 11, 14, 22, 13, 20, 250000),\n"
        "     'before': datetime.datetime(1999, 12, 31, 23, 59, 58, 500000),\n"
        "     'origin': datetime.datetime(2000, 12, 31, 23, 59, 59, 750000),\n"
        "     'n': -12, 'big': 2**62, 'r': 1.25, 'b': True, 'x': b'\\x01\\x02'}\n"
        "open(sys.argv[1], 'wb').write(plistlib.dumps(d, fmt=plistlib.FMT_BINARY))\n",
        (dir / "write.py").string(), path);
    ASSERT_TRUE(out.has_value());
    auto d = PropertyList::readDictionary(path);
    ASSERT_TRUE(d.has_value());
    // The sub-second parts .25, .5 and .75 must survive. The three dates lie after, well before
    // and 0.25 s before 978307200, so both sides of that point are covered.
    EXPECT_DOUBLE_EQ(d->get("after").date()->seconds, 1700000000.25);
    EXPECT_DOUBLE_EQ(d->get("before").date()->seconds, 946684798.5);
    EXPECT_DOUBLE_EQ(d->get("origin").date()->seconds, 978307199.75);
    EXPECT_EQ(d->get("n"), Value(-12));
    // 2^62 needs more than 32 bits, so wide integers must be read in full.
    EXPECT_EQ(d->get("big"), Value(int64_t{1} << 62));
    EXPECT_EQ(d->get("r"), Value(1.25));
    EXPECT_EQ(d->get("b"), Value(true));
    EXPECT_EQ(d->get("x"), Value(Data{1, 2}));
}

// Writes with writeDictionary and reads with plistlib. The printed lines must show the key order,
// the Unicode string, int64 max, and the date as 1700000000 whole seconds in UTC.
TEST(PropertyList, AnIndependentReaderReadsWhatWeWrite) {
    if (!havePlistlib()) GTEST_SKIP() << "python3 with plistlib is not installed";
    TempDir dir;
    const std::string path = (dir / "standard.plist").string();
    Dictionary d;
    d.set("z", Value("文字"));
    d.set("i", Value(-5));
    d.set("big", Value(std::numeric_limits<int64_t>::max()));
    d.set("r", Value(2.5));
    d.set("t", Value(true));
    d.set("when", Value(Date{1700000000}));
    d.set("bytes", Value(Data{0xCA, 0xFE}));
    d.set("list", Value(Array{Value(1), Value(Dictionary{{"k", Value("v")}})}));
    ASSERT_TRUE(PropertyList::writeDictionary(d, path, true));
    auto out = runPython(
        "import plistlib, sys, calendar\n"
        "with open(sys.argv[1], 'rb') as f: d = plistlib.load(f)\n"
        "print(list(d.keys()))\n"
        "print(d['z'], d['i'], d['big'], d['r'], d['t'])\n"
        "print(calendar.timegm(d['when'].timetuple()), d['bytes'].hex(), d['list'])\n",
        (dir / "read.py").string(), path);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out,
              "['z', 'i', 'big', 'r', 't', 'when', 'bytes', 'list']\n"
              "文字 -5 9223372036854775807 2.5 True\n"
              "1700000000 cafe [1, {'k': 'v'}]\n");
}

// Six threads each make 25 updates through updateDictionary, switching between two spellings of
// the same path. A lost update would drop a key or leave count below 150.
TEST(PropertyList, ConcurrentUpdatesOfOneFileLoseNoKey) {
    TempDir dir;
    const std::string path = (dir / "usercfg.plist").string();
    // Writers name the file in different ways; they are one file and share one lock.
    const std::string other = (dir / "." / "usercfg.plist").string();
    constexpr int kThreads = 6, kKeys = 25;
    DispatchGroup group;
    for (int t = 0; t < kThreads; ++t) {
        group.async(DispatchQueue::global(), [&, t] {
            for (int k = 0; k < kKeys; ++k) {
                // Odd k uses path and even k uses the ./ spelling.
                const std::string& p = (k % 2) ? path : other;
                EXPECT_TRUE(PropertyList::updateDictionary(p, [&](Dictionary& d) {
                    d.set("t" + std::to_string(t) + "k" + std::to_string(k), Value(k));
                    // count is read and rewritten inside the update, so it reaches kThreads *
                    // kKeys only if updates never interleave. A missing count must read as 0
                    // through intValue.
                    d.set("count", Value(d.get("count").intValue() + 1));
                }));
                // A reader in between sees a whole file.
                EXPECT_TRUE(PropertyList::readDictionary(p).has_value());
            }
        });
    }
    group.wait();
    auto d = PropertyList::readDictionary(path);
    ASSERT_TRUE(d.has_value());
    // 6 × 25 = 150 distinct keys plus count gives 151 entries.
    EXPECT_EQ(d->size(), static_cast<size_t>(kThreads * kKeys + 1));
    EXPECT_EQ(d->get("count"), Value(kThreads * kKeys));
}

TEST(PropertyList, UpdateStartsFromNothingWhenTheFileIsMissingOrBroken) {
    TempDir dir;
    const std::string path = (dir / "syscfg.plist").string();
    // With no file, the callback starts from an empty dictionary and its change is written.
    ASSERT_TRUE(PropertyList::updateDictionary(path, [](Dictionary& d) {
        EXPECT_TRUE(d.empty());
        d.set("a", Value(1));
    }));
    EXPECT_EQ(PropertyList::readDictionary(path), (Dictionary{{"a", Value(1)}}));
    // After the file is overwritten with garbage, the next update must again start empty and not
    // fail.
    writeText(path, "not a plist");
    ASSERT_TRUE(PropertyList::updateDictionary(path, [&](Dictionary& d) {
        EXPECT_TRUE(d.empty());
        // The same thread may read the file it is changing.
        EXPECT_FALSE(PropertyList::readDictionary(path).has_value());
        d.set("b", Value(2));
    }));
    EXPECT_EQ(PropertyList::readDictionary(path), (Dictionary{{"b", Value(2)}}));
    // A path inside a directory that does not exist cannot be written, so the update reports
    // failure.
    EXPECT_FALSE(PropertyList::updateDictionary((dir / "no" / "dir.plist").string(),
                                                [](Dictionary& d) { d.set("x", Value(1)); }));
}

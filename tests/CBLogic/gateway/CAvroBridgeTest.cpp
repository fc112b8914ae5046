/*
 * Tests CAvroBridge and its helper classes. CAvroSchema parses a JSON schema and answers field
 * queries; CAvroValueIFace and CAvroValue hold one record's field values. CAvroWriter is a growing
 * byte buffer, and CAvroValueWriter and CAvroValueReader move records to and from bytes.
 * CreateJson builds a string-only record schema from names. WriteValueFromJson and
 * WriteTextsFromJson pull cells from a callback, row by row until the first missing one, and write
 * the records back to back with no header. ReadValueFormJson decodes records and hands each field
 * to a callback that can stop it; writeRows and readRows wrap these calls for lists of text rows.
 */
#include "CAvroBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// The exact text CreateJson must give for the names A and B.
constexpr const char* kSchemaAB =
    R"({"namespace":"com.pelmor.avro","name":"message","type":"record","fields":[)"
    R"({"name":"A","type":"string"},{"name":"B","type":"string"}]})";

std::string schemaOf(const std::vector<std::string>& names) {
    // The optional is dereferenced unchecked, so pass at least one name; a count of zero or less
    // gives no text.
    return *CAvroBridge::CreateJson(static_cast<int32_t>(names.size()),
                                    [&](int32_t i) { return names[static_cast<size_t>(i)]; });
}

// Writes the rows (each a list of cell texts) as records of the schema.
std::optional<Data> writeRows(const std::string& schema,
                              const std::vector<std::vector<std::string>>& rows,
                              std::string* error = nullptr) {
    // Returning an empty Value once r passes the last row ends the records. rows[r][f] is indexed
    // unchecked, so each row needs as many cells as the schema has fields.
    return CAvroBridge::WriteValueFromJson(
        schema,
        [&](int32_t r, int32_t f, const std::string&, int) -> Value {
            if (static_cast<size_t>(r) >= rows.size()) return Value();
            return Value(rows[static_cast<size_t>(r)][static_cast<size_t>(f)]);
        },
        error);
}

// The cell texts per record, the field names seen in record 0, the bridge's result and its error
// text.
struct ReadResult {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> names;
    bool ok = false;
    std::string error;
};

ReadResult readRows(const std::string& schema, const Data& data) {
    ReadResult result;
    result.ok = CAvroBridge::ReadValueFormJson(
        schema, data,
        [&](int32_t r, int32_t f, const std::string& name, int type, const Value& value) {
            // Every schema read through this helper is expected to hold only string fields.
            EXPECT_EQ(type, kAvroTypeString);
            // Field 0 opens a new row; the check that follows proves records arrive in order, one
            // row per record index.
            if (f == 0) result.rows.emplace_back();
            EXPECT_EQ(result.rows.size(), static_cast<size_t>(r) + 1);
            result.rows.back().push_back(value.stringValue());
            // Names are collected once, from the first record.
            if (r == 0) result.names.push_back(name);
            return true;
        },
        &result.error);
    return result;
}

}  // namespace

TEST(CAvroBridgeTest, SchemaText) {
    EXPECT_EQ(schemaOf({"A", "B"}), kSchemaAB);
    // A count of zero or below yields no schema at all.
    EXPECT_FALSE(CAvroBridge::CreateJson(0, [](int32_t) { return std::string("A"); }));
    EXPECT_FALSE(CAvroBridge::CreateJson(-1, [](int32_t) { return std::string("A"); }));
    // Codes are escaped, so the text stays JSON whatever they hold.
    EXPECT_EQ(schemaOf({"a\"b", "c\\d\n"}),
              R"({"namespace":"com.pelmor.avro","name":"message","type":"record","fields":[)"
              R"({"name":"a\"b","type":"string"},{"name":"c\\d\n","type":"string"}]})");
}

// Out-of-range indexes give no name and type -1, and an unknown name gives index -1.
TEST(CAvroBridgeTest, SchemaQueries) {
    CAvroSchema schema;
    ASSERT_TRUE(schema.ParseFromJson(
        R"({"type":"record","name":"r","fields":[{"name":"s","type":"string"},)"
        R"({"name":"n","type":"int"},{"name":"d","type":"double"}]})"));
    EXPECT_EQ(schema.type(), kAvroTypeRecord);
    EXPECT_EQ(schema.Size(), 3u);
    EXPECT_EQ(schema.GetFieldName(1), "n");
    EXPECT_FALSE(schema.GetFieldName(3));
    EXPECT_EQ(schema.GetFieldIndex("d"), 2);
    EXPECT_EQ(schema.GetFieldIndex("x"), -1);
    EXPECT_EQ(schema.GetFieldTypeByIndex(0), kAvroTypeString);
    EXPECT_EQ(schema.GetFieldTypeByIndex(1), kAvroTypeInt32);
    EXPECT_EQ(schema.GetFieldTypeByIndex(9), -1);
    std::vector<std::string> seen;
    // Fields are visited in order until the callback sets stop; setting it at index 1 leaves "d"
    // unvisited.
    schema.EnumAvroSchema([&](size_t i, const std::string& name, int, bool& stop) {
        seen.push_back(name);
        stop = i == 1;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"s", "n"}));

    CAvroSchema bad;
    // A failed parse leaves an error text and a Size of 0.
    EXPECT_FALSE(bad.ParseFromJson("{\"type\":"));
    EXPECT_FALSE(bad.errorText().empty());
    EXPECT_EQ(bad.Size(), 0u);
    // Avro C refuses field names that are not Avro names.
    EXPECT_FALSE(bad.ParseFromJson(schemaOf({"a\"b"})));
    EXPECT_NE(bad.errorText().find("Invalid Avro identifier"), std::string::npos)
        << bad.errorText();
}

TEST(CAvroBridgeTest, ValuesByIndexAndType) {
    CAvroSchema schema;
    ASSERT_TRUE(schema.ParseFromJson(
        R"({"type":"record","name":"r","fields":[{"name":"s","type":"string"},)"
        R"({"name":"n","type":"int"},{"name":"d","type":"double"}]})"));
    CAvroValueIFace iface(schema);
    CAvroValue value(iface);
    ASSERT_TRUE(value.valid());
    // The typed setter converts as needed, so the text "42" fills the int32 field; unhandled type
    // codes such as 5 are refused.
    EXPECT_TRUE(value.SetValueByIndex(0, kAvroTypeString, Value("文本")));
    EXPECT_TRUE(value.SetValueByIndex(1, kAvroTypeInt32, Value("42")));
    EXPECT_FALSE(value.SetValueByIndex(2, 5, Value(1.5))) << "other types are ignored";
    EXPECT_FALSE(value.SetValueByIndex(7, std::string_view("x"))) << "no such field";
    EXPECT_EQ(value.GetValueByIndex(0, kAvroTypeString), Value("文本"));
    EXPECT_EQ(value.GetValueByIndex(1, kAvroTypeInt32), Value(42));
    EXPECT_TRUE(value.GetValueByIndex(2, 5).isNil());
    EXPECT_EQ(value.GetValueStringByIndex(0), "文本");
    // The typed getters return nothing when the field is of another kind.
    EXPECT_FALSE(value.GetValueStringByIndex(1)) << "an int field has no text";
    EXPECT_EQ(value.GetValueIntByIndex(1), 42);
    // The untyped getter returns a child view that does not own its value, so writing -7 through
    // it changes the parent record.
    auto child = value.GetValueByIndex(1);
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->m_bHandle) << "children are not owned";
    EXPECT_TRUE(CAvroValue::SetValue(*child->m_value, int32_t{-7}));
    EXPECT_EQ(value.GetValueIntByIndex(1), -7);
    // Index 3 is past the last of the three fields.
    EXPECT_FALSE(value.GetValueByIndex(3));

    // Texts keep embedded NUL bytes and may be empty.
    const std::string withNul("a\0b", 3);
    // The string_view setter keeps the full length, so an embedded NUL survives, and an empty view
    // stores an empty text.
    EXPECT_TRUE(value.SetValueByIndex(0, std::string_view(withNul)));
    EXPECT_EQ(value.GetValueStringByIndex(0), withNul);
    EXPECT_TRUE(value.SetValueByIndex(0, std::string_view()));
    EXPECT_EQ(value.GetValueStringByIndex(0), "");
}

// Records are written with no header or count: each string is a zigzag length plus its bytes, an
// empty text is a single 00, and no rows give an empty but present Data. "值" is three UTF-8 bytes,
// so its length encodes as 06.
TEST(CAvroBridgeTest, RecordsAreWrittenBackToBack) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> rows;
        const char* bytes;
    } cases[] = {
        {"one record", {{"1", "x"}}, "02 31 02 78"},
        {"two records", {{"1", "x"}, {"", "yz"}}, "02 31 02 78 00 04 79 7A"},
        {"no record", {}, ""},
        {"UTF-8", {{"值", "a"}}, "06 E5 80 BC 02 61"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = writeRows(kSchemaAB, c.rows);
        ASSERT_TRUE(data);
        EXPECT_EQ(toHex(*data), c.bytes);
        auto back = readRows(kSchemaAB, *data);
        EXPECT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.rows, c.rows);
    }
}

// Fields are asked in order until the first nil. Row 1 had field 0 filled but is dropped whole, so
// only record 0 is written, and nothing after the nil is asked.
TEST(CAvroBridgeTest, TheFirstNilEndsTheRecords) {
    std::vector<std::pair<int32_t, int32_t>> asked;
    auto data = CAvroBridge::WriteValueFromJson(
        kSchemaAB, [&](int32_t r, int32_t f, const std::string&, int) -> Value {
            asked.emplace_back(r, f);
            if (r == 1 && f == 1) return Value();
            return Value("v");
        });
    ASSERT_TRUE(data);
    EXPECT_EQ(toHex(*data), "02 76 02 76");
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST(CAvroBridgeTest, SchemaFailuresAreReported) {
    std::string error;
    // An unparsable schema gives an error containing "does not parse"; a valid schema that is no
    // record gets its own message.
    EXPECT_FALSE(writeRows("not json", {{"1"}}, &error));
    EXPECT_NE(error.find("does not parse"), std::string::npos) << error;
    EXPECT_FALSE(writeRows(R"("string")", {{"1"}}, &error));
    EXPECT_EQ(error, "the schema is not a record schema");
    auto read = readRows("not json", Data{0x02, 0x31});
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.rows.empty());

    // A record without fields has nothing to write, and no bytes can be read as one.
    const std::string empty = R"({"type":"record","name":"r","fields":[]})";
    // A fieldless record writes no bytes, while any bytes read against it fail without giving
    // rows.
    auto none = writeRows(empty, {{}});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    auto loop = readRows(empty, Data{0x02});
    EXPECT_FALSE(loop.ok);
    EXPECT_TRUE(loop.rows.empty());

    // A schema from a reply that holds itself, however deep, is refused: no value of it can
    // be made, and making one would never end.
    const std::string selfHolding[] = {
        R"({"type":"record","name":"m","fields":[{"name":"next","type":"m"}]})",
        R"({"type":"record","name":"m","fields":[{"name":"a","type":"string"},)"
        R"({"name":"inner","type":{"type":"record","name":"n","fields":[)"
        R"({"name":"back","type":["null","m"]}]}}]})",
        R"({"type":"record","name":"m","fields":[{"name":"all","type":{"type":"map",)"
        R"("values":{"type":"array","items":"m"}}}]})",
    };
    // Each self-holding schema is refused with the same message on reading and is refused on
    // writing too.
    for (const std::string& schema : selfHolding) {
        auto rows = readRows(schema, Data{0x02, 0x31});
        EXPECT_FALSE(rows.ok) << schema;
        EXPECT_EQ(rows.error, "no value can be made for the schema") << schema;
        EXPECT_FALSE(writeRows(schema, {{"1"}}, &error)) << schema;
    }
}

// The writer starts at kInitialCapacity with a zeroed buffer that holds exactly 4096 bytes.
TEST(CAvroBridgeTest, TheWriterGrowsByTheWholeWrite) {
    CAvroWriter writer;
    EXPECT_EQ(writer.capacity(), CAvroWriter::kInitialCapacity);
    for (size_t i = 0; i < 4096; ++i) EXPECT_EQ(writer.Buffer()[i], 0) << "a zeroed buffer";
    Data block(4096, 0xAB);
    ASSERT_TRUE(writer.Write(block.data(), block.size()));
    EXPECT_EQ(writer.capacity(), 4096u) << "exactly 4096 bytes fit";
    const uint8_t tail[3] = {1, 2, 3};
    // A write that does not fit grows capacity by the write's whole length: 4096 + 3 = 4099, then
    // + 2 = 4101, equal to the bytes written.
    ASSERT_TRUE(writer.Write(tail, 3));
    EXPECT_EQ(writer.capacity(), 4099u);
    ASSERT_TRUE(writer.Write(tail, 2));
    EXPECT_EQ(writer.capacity(), 4101u) << "the whole length of the write, not what was missing";
    EXPECT_EQ(writer.WriteLength(), 4101u);
    Data all = writer.Data();
    ASSERT_EQ(all.size(), 4101u);
    EXPECT_EQ(toHex(all.data() + 4094, 7), "AB AB 01 02 03 01 02");

    // A write the buffer cannot take fails with the message and writes nothing.
    EXPECT_FALSE(writer.Write(tail, CAvroWriter::kMaxCapacity));
    EXPECT_EQ(writer.errorText(), "Cannot write 2147483647 bytes in memory buffer");
    EXPECT_EQ(writer.WriteLength(), 4101u);
    EXPECT_EQ(writer.capacity(), 4101u);
}

// Each first text has 21 bytes with a one-byte length and each second has 20 with one, so a record
// is 22 + 21 = 43 bytes and 300 records are 12,900.
TEST(CAvroBridgeTest, RecordsBeyondTheInitialBuffer) {
    // 300 records of a 21-byte and a 20-byte text: 12,900 bytes, read back whole.
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 300; ++i) {
        char a[32], b[32];
        std::snprintf(a, sizeof a, "row %05d abcdefghijk", i);
        std::snprintf(b, sizeof b, "%020d", i * 7);
        rows.push_back({a, b});
    }
    auto data = writeRows(kSchemaAB, rows);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->size(), 300u * 43u);
    auto back = readRows(kSchemaAB, *data);
    EXPECT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.rows, rows);
    EXPECT_EQ(back.names, (std::vector<std::string>{"A", "B"}));

    // One record larger than the initial buffer.
    std::string big(10000, 'q');
    auto one = writeRows(kSchemaAB, {{big, "z"}});
    ASSERT_TRUE(one);
    // The length 10000 zigzags to 20000, which needs a three-byte varint; "z" takes 02 7A.
    EXPECT_EQ(one->size(), 3u + 10000u + 2u);
    EXPECT_EQ(readRows(kSchemaAB, *one).rows, (std::vector<std::vector<std::string>>{{big, "z"}}));
}

// Every case fails with an error text but keeps the whole records read before the fault. The
// row-size check proves that no field of a half-read record reaches the callback; 01 is the zigzag
// of -1.
TEST(CAvroBridgeTest, MalformedStreamsKeepTheRecordsRead) {
    struct Case {
        const char* name;
        const char* bytes;
        size_t rows;
    } cases[] = {
        {"cut inside the third record", "02 31 02 78 02 32 02 79 02 33", 2},
        {"cut inside a text", "02 31 02 78 06 61", 1},
        {"a length of a gigabyte in six bytes", "80 80 80 80 08 61", 0},
        {"a length past the end after a good record", "02 31 02 78 02 31 FE FF FF FF 0F", 1},
        {"a negative length", "02 31 02 78 01 61 02 61", 1},
        {"a varint that never ends", "02 31 02 78 FF FF FF FF FF FF FF FF FF FF FF", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = readRows(kSchemaAB, hexBytes(c.bytes));
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
        EXPECT_EQ(result.rows.size(), c.rows);
        for (const auto& row : result.rows) EXPECT_EQ(row.size(), 2u) << "rows are whole";
    }
}

TEST(CAvroBridgeTest, TheReadBlockCanStop) {
    auto data = writeRows(kSchemaAB, {{"1", "x"}, {"2", "y"}});
    ASSERT_TRUE(data);
    int calls = 0;
    // A callback returning false stops the read without a further call, and the call still reports
    // success.
    EXPECT_TRUE(CAvroBridge::ReadValueFormJson(
        kSchemaAB, *data, [&](int32_t, int32_t, const std::string&, int, const Value&) {
            ++calls;
            return calls < 3;
        }));
    EXPECT_EQ(calls, 3);
}

TEST(CAvroBridgeTest, ValueReaderAndWriter) {
    CAvroSchema schema;
    ASSERT_TRUE(schema.ParseFromJson(kSchemaAB));
    CAvroValueIFace iface(schema);
    auto value = std::make_shared<CAvroValue>(iface);
    value->SetValueByIndex(0, std::string_view("1"));
    value->SetValueByIndex(1, std::string_view("x"));
    // With true and one ContinueWrite, the data holds the same record twice.
    CAvroValueWriter writer(value, true);
    EXPECT_TRUE(writer.ContinueWrite());
    Data data = writer.Data();
    EXPECT_EQ(toHex(data), "02 31 02 78 02 31 02 78");

    CAvroValue target(iface);
    // Constructed with true, the reader already decodes the first record into target; ContinueRead
    // takes the second.
    CAvroValueReader reader(data, target, true);
    EXPECT_EQ(target.GetValueStringByIndex(1), "x");
    EXPECT_FALSE(reader.IsEnd());
    EXPECT_TRUE(reader.ContinueRead());
    EXPECT_TRUE(reader.IsEnd());
    // Reading past the end returns false but does not count as a failure.
    EXPECT_FALSE(reader.ContinueRead());
    EXPECT_FALSE(reader.failed());
}

TEST(CAvroBridgeTest, OtherPrimitiveFieldsAreReadAndChecked) {
    const std::string schema = R"({"type":"record","name":"r","fields":[{"name":"n","type":"int"},)"
                               R"({"name":"l","type":"long"},{"name":"b","type":"boolean"},)"
                               R"({"name":"d","type":"double"},{"name":"z","type":"null"}]})";
    // n = -2, l = 300, b = true, d = 1.0
    Data good = hexBytes("03 D8 04 01 00 00 00 00 00 00 F0 3F");
    std::vector<Value> values;
    EXPECT_TRUE(CAvroBridge::ReadValueFormJson(
        schema, good, [&](int32_t, int32_t, const std::string&, int, const Value& v) {
            values.push_back(v);
            return true;
        }));
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0], Value(-2));
    // The callback sees all five fields, but only string and int32 fields carry values; the rest
    // arrive nil.
    EXPECT_TRUE(values[1].isNil()) << "only strings and int32 give values";

    // An int32 of six bytes, and a double cut short, are refused.
    EXPECT_FALSE(CAvroBridge::ReadValueFormJson(
        schema, hexBytes("80 80 80 80 80 01 00 00"),
        [](int32_t, int32_t, const std::string&, int, const Value&) { return true; }));
    EXPECT_FALSE(CAvroBridge::ReadValueFormJson(
        schema, hexBytes("02 02 01 00 00"),
        [](int32_t, int32_t, const std::string&, int, const Value&) { return true; }));

    // Fields of other kinds are not read.
    std::string error;
    // A field of a kind the bridge does not decode fails with an error naming it as not read.
    EXPECT_FALSE(CAvroBridge::ReadValueFormJson(
        R"({"type":"record","name":"r","fields":[{"name":"a","type":{"type":"array","items":"null"}}]})",
        hexBytes("FE FF FF FF 0F"),
        [](int32_t, int32_t, const std::string&, int, const Value&) { return true; }, &error));
    EXPECT_NE(error.find("not read"), std::string::npos) << error;
}

// Records written from texts are the records written from values: strings as they are
// (empty, escapes, non-ASCII, a NUL inside), int32 fields from the texts' numbers; the first
// missing text ends the records, and a bad schema is reported.
TEST(CAvroBridgeTest, RecordsWrittenFromTextsAreThoseWrittenFromValues) {
    const std::string mixed =
        R"({"namespace":"com.pelmor.avro","name":"message","type":"record","fields":[)"
        R"({"name":"A","type":"string"},{"name":"N","type":"int"}]})";
    struct Case {
        const char* name;
        std::string schema;
        std::vector<std::vector<std::string>> rows;
    };
    // Texts are given by string_view and int fields are parsed from them; whatever "not a number"
    // becomes, both write paths must give the same bytes.
    const Case cases[] = {
        {"strings", kSchemaAB, {{"1", "two"}, {"", "\"q\"\\"}, {"客户", std::string("a\0b", 3)}}},
        {"no rows", kSchemaAB, {}},
        {"string and int", mixed, {{"x", "42"}, {"y", "-7"}, {"z", "not a number"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int32_t, int32_t>> asked;
        std::string error;
        auto fromTexts = CAvroBridge::WriteTextsFromJson(
            c.schema,
            [&](int32_t r, int32_t f) -> std::optional<std::string_view> {
                asked.emplace_back(r, f);
                // The nullopt at field 0 of the first row past the end ends the records.
                if (static_cast<size_t>(r) >= c.rows.size()) return std::nullopt;
                return c.rows[static_cast<size_t>(r)][static_cast<size_t>(f)];
            },
            &error);
        ASSERT_TRUE(fromTexts) << error;
        auto fromValues = CAvroBridge::WriteValueFromJson(
            c.schema, [&](int32_t r, int32_t f, const std::string&, int) -> Value {
                if (static_cast<size_t>(r) >= c.rows.size()) return Value();
                return Value(c.rows[static_cast<size_t>(r)][static_cast<size_t>(f)]);
            });
        ASSERT_TRUE(fromValues);
        EXPECT_EQ(toHex(*fromTexts), toHex(*fromValues));
        // Two fields are asked for each row, plus the single call that returns nullopt.
        EXPECT_EQ(asked.size(), c.rows.size() * 2 + 1);
    }
    std::string error;
    // A bad schema is reported just as it is by WriteValueFromJson.
    EXPECT_FALSE(CAvroBridge::WriteTextsFromJson(
        "not json", [](int32_t, int32_t) { return std::optional<std::string_view>("1"); }, &error));
    EXPECT_NE(error.find("does not parse"), std::string::npos) << error;
}

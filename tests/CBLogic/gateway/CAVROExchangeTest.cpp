/*
 * Tests CAVROExchange, which turns a data-source input into a CDataObj payload and turns such a
 * payload back into rows. The input is either single-row cells, or multi-row back-up items whose
 * own back-up items are the cells. The payload holds an Avro record schema as JSON text plus the
 * records as an Avro binary stream. The helpers build inputs with one fixed source id, build
 * payloads from a schema and a hex stream, and flatten outputs into (code, value) lists for
 * comparison. The cases cover the schema text, missing values and ragged rows, refused column
 * codes, partial reads of malformed streams, and a round trip through the CDataObj wire envelope.
 */
#include "CAVROExchange.h"

#include <gtest/gtest.h>

#include "WireObjectTesting.h"

using namespace wiretest;

namespace {

// The schema parseOptDSInput is expected to emit for cells coded A then B; field order follows
// cell order, and every field is a string.
constexpr const char* kSchemaAB =
    R"({"namespace":"com.pelmor.avro","name":"message","type":"record","fields":[)"
    R"({"name":"A","type":"string"},{"name":"B","type":"string"}]})";

// Copied onto every built input; SingleRowPayload checks that it comes back as the payload's
// itemextend.
constexpr const char* kSourceId = "8B1A5C1E-0000-4000-8000-000000000001";

using Row = std::vector<std::pair<std::string, std::optional<std::string>>>;

// One cell per (code, value) pair in row order; a nullopt value gives a cell without a value,
// which the tests below expect to be written as an empty text.
ObjectArray<CDictionaryObj> cellsOf(const Row& row) {
    ObjectArray<CDictionaryObj> cells;
    for (const auto& [code, value] : row)
        cells.push_back(CDictionaryObj::InitWithItemcode(code, value));
    return cells;
}

// An input in single-row mode.
std::shared_ptr<CDataSourceMessageInputObj> singleRow(const Row& row) {
    auto input = CDataSourceMessageInputObj::initWithArray();
    input->setSzDatasurceid(kSourceId);
    input->setArInput(cellsOf(row));
    return input;
}

// An input in multi-row mode: one back-up item per row, its cells as its own back-up items.
std::shared_ptr<CDataSourceMessageInputObj> multiRow(const std::vector<Row>& rows) {
    auto input = CDataSourceMessageInputObj::initWithArray();
    input->setSzDatasurceid(kSourceId);
    ObjectArray<CDictionaryObj> items;
    for (const auto& row : rows) {
        auto item = CDictionaryObj::InitWithItemcode("row", std::nullopt);
        item->setArBackupfield(cellsOf(row));
        items.push_back(item);
    }
    input->setArBackupfield(items);
    return input;
}

// The rows of an output as (code, value) lists.
std::vector<Row> rowsOf(const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    std::vector<Row> rows;
    // A null output, or one without arOutput, yields no rows, so a null result compares equal to
    // an empty list.
    if (!output || !output->arOutput()) return rows;
    for (const auto& row : *output->arOutput()) {
        Row cells;
        for (const auto& cell : *row->arRow())
            cells.emplace_back(cell->szItemcode().value_or("?"), cell->szItemname());
        rows.push_back(cells);
    }
    return rows;
}

// Shapes a payload as the input side produces it: itemkey "schema", the schema JSON as itemvalue
// and the Avro bytes as itemstream.
std::shared_ptr<CDataObj> payloadOf(const std::string& schema, std::string_view streamHex) {
    auto payload = CDataObj::initWithItemkey("schema", schema);
    payload->setItemstream(hexBytes(streamHex));
    return payload;
}

}  // namespace

// Each Avro string is a zigzag length followed by its bytes, so "1" becomes 02 31 and "x" becomes
// 02 78; single-row mode leaves itembackup empty.
TEST(CAVROExchangeTest, SingleRowPayload) {
    CAVROExchange exchange;
    auto payload = exchange.parseOptDSInput(singleRow({{"A", "1"}, {"B", "x"}}));
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->itemkey(), "schema");
    EXPECT_EQ(payload->itemvalue(), kSchemaAB);
    ASSERT_TRUE(payload->itemstream());
    EXPECT_EQ(toHex(*payload->itemstream()), "02 31 02 78");
    EXPECT_EQ(payload->itemextend(), kSourceId);
    EXPECT_FALSE(payload->itembackup());
}

TEST(CAVROExchangeTest, MissingValuesAreEmptyTextsAndNoRowIsDropped) {
    CAVROExchange exchange;
    // A nullopt value writes 00, the empty string. A row shorter than the first gets 00 for each
    // missing column, and cells beyond the first row's count are dropped, so every row stays one
    // whole record.
    struct Case {
        const char* name;
        std::shared_ptr<CDataSourceMessageInputObj> input;
        const char* stream;
    } cases[] = {
        {"single row, B without a value", singleRow({{"A", "1"}, {"B", std::nullopt}}), "02 31 00"},
        {"three rows, the second without a value",
         multiRow({{{"A", "1"}, {"B", "x"}},
                   {{"A", "2"}, {"B", std::nullopt}},
                   {{"A", "3"}, {"B", "z"}}}),
         "02 31 02 78 02 32 00 02 33 02 7A"},
        {"a row with fewer cells than the first",
         multiRow({{{"A", "1"}, {"B", "x"}}, {{"A", "2"}}}), "02 31 02 78 02 32 00"},
        {"a row with more cells than the first",
         multiRow({{{"A", "1"}, {"B", "x"}}, {{"A", "2"}, {"B", "y"}, {"C", "extra"}}}),
         "02 31 02 78 02 32 02 79"},
        {"a row without cells", multiRow({{{"A", "1"}, {"B", "x"}}, {}}), "02 31 02 78 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<NSError> error;
        auto payload = exchange.parseOptDSInput(c.input, &error);
        ASSERT_TRUE(payload);
        // The error must stay null: these gaps are accepted without being reported.
        EXPECT_FALSE(error);
        EXPECT_EQ(payload->itemvalue(), kSchemaAB);
        EXPECT_EQ(toHex(*payload->itemstream()), c.stream);
    }
}

// Columns come from the first row's codes only; later rows are matched by position, so X and Y
// fill CODE and NAME.
TEST(CAVROExchangeTest, MultiRowColumnsComeFromTheFirstRow) {
    CAVROExchange exchange;
    auto payload = exchange.parseOptDSInput(
        multiRow({{{"CODE", "S01"}, {"NAME", "门店"}}, {{"X", "S02"}, {"Y", "店"}}}));
    ASSERT_TRUE(payload);
    // CODE must come before NAME in the schema, following the first row's cell order.
    EXPECT_NE(payload->itemvalue()->find(R"({"name":"CODE","type":"string"},{"name":"NAME")"),
              std::string::npos);
    // Cells are taken by position: the second row's codes do not matter.
    auto output = exchange.parseOptDSOutput(payload);
    EXPECT_EQ(rowsOf(output), (std::vector<Row>{{{"CODE", "S01"}, {"NAME", "门店"}},
                                                {{"CODE", "S02"}, {"NAME", "店"}}}));
}

// A null input, an input with an empty array and a default-constructed input all give no payload.
TEST(CAVROExchangeTest, InputsWithoutItems) {
    CAVROExchange exchange;
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(exchange.parseOptDSInput(nullptr, &error));
    EXPECT_FALSE(exchange.parseOptDSInput(CDataSourceMessageInputObj::initWithArray(), &error));
    EXPECT_FALSE(exchange.parseOptDSInput(std::make_shared<CDataSourceMessageInputObj>(), &error));
    // The same error pointer is passed to all three calls and must still be null afterwards.
    EXPECT_FALSE(error) << "no items is no error";

    // A first row without cells has no columns.
    EXPECT_FALSE(exchange.parseOptDSInput(multiRow({{}, {{"A", "1"}}}), &error));
    // A first row without cells does set an error, since no schema columns can be derived from it.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kAVROExchangeInvalidColumn);
}

// Each refused code breaks the Avro name rule, with a quote, a leading digit, non-ASCII letters,
// emptiness, a hyphen, a space or a dot; the accepted names further down keep it.
TEST(CAVROExchangeTest, CodesThatAreNoAvroNamesAreRefused) {
    CAVROExchange exchange;
    for (const char* code : {"a\"b", "1A", "中文", "", "a-b", "a b", "a.b"}) {
        SCOPED_TRACE(code);
        std::shared_ptr<NSError> error;
        EXPECT_FALSE(exchange.parseOptDSInput(singleRow({{"A", "1"}, {code, "x"}}), &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), kAVROExchangeErrorDomain);
        EXPECT_EQ(error->code(), kAVROExchangeInvalidColumn);
        // The description must quote the refused code, so the offending column can be found.
        EXPECT_NE(error->localizedDescription().find(std::string("\"") + code + "\""),
                  std::string::npos)
            << error->localizedDescription();
    }
    std::shared_ptr<NSError> error;
    auto unnamed = singleRow({{"A", "1"}});
    (*unnamed->arInput())[0]->setSzItemcode(std::nullopt);
    // A cell whose code is absent altogether is refused as well.
    EXPECT_FALSE(exchange.parseOptDSInput(unnamed, &error));
    EXPECT_TRUE(error);

    for (const char* code : {"_", "a", "Z9", "_x_1", "ABC_def"})
        EXPECT_TRUE(CAVROExchange::isAvroName(code)) << code;
    // A valid name must also pass the whole input path, not only isAvroName.
    EXPECT_TRUE(exchange.parseOptDSInput(singleRow({{"_x_1", "1"}})));
}

// The stream splits into records by the schema's field count. With two fields, the nine bytes give
// two rows, and 04 79 7A is the two-byte text "yz".
TEST(CAVROExchangeTest, PayloadToRows) {
    CAVROExchange exchange;
    const std::string schema =
        R"({"namespace":"com.pelmor.avro","name":"message","type":"record","fields":[)"
        R"({"name":"C1","type":"string"},{"name":"C2","type":"string"}]})";
    std::shared_ptr<NSError> error;
    auto output =
        exchange.parseOptDSOutput(payloadOf(schema, "02 31 02 78 02 32 04 79 7A"), &error);
    EXPECT_FALSE(error);
    ASSERT_TRUE(output);
    EXPECT_EQ(rowsOf(output),
              (std::vector<Row>{{{"C1", "1"}, {"C2", "x"}}, {{"C1", "2"}, {"C2", "yz"}}}));
    // Reading fills arOutput only and leaves no back-up items.
    EXPECT_FALSE(output->arBackupfield());

    // No schema text: nothing, the stream is not looked at.
    auto noSchema = payloadOf("", "02 31 02 78");
    // An empty or absent schema text gives no output even though stream bytes are present.
    EXPECT_FALSE(exchange.parseOptDSOutput(noSchema));
    noSchema->setItemvalue(std::nullopt);
    EXPECT_FALSE(exchange.parseOptDSOutput(noSchema));
    EXPECT_FALSE(exchange.parseOptDSOutput(nullptr));

    // No records: no output, no error.
    auto empty = CDataObj::initWithItemkey("schema", schema);
    // A schema without any itemstream gives no output and leaves the error null.
    EXPECT_FALSE(exchange.parseOptDSOutput(empty, &error));
    EXPECT_FALSE(error);

    // An int32 column from the server reads as its decimal text.
    const std::string mixed = R"({"type":"record","name":"m","fields":[{"name":"N","type":"int"},)"
                              R"({"name":"S","type":"string"}]})";
    // F3 01 is the varint 243, which zigzag-decodes to -122; int fields come back as decimal text.
    EXPECT_EQ(rowsOf(exchange.parseOptDSOutput(payloadOf(mixed, "F3 01 02 61"))),
              (std::vector<Row>{{{"N", "-122"}, {"S", "a"}}}));
}

TEST(CAVROExchangeTest, AMalformedStreamKeepsTheRowsRead) {
    CAVROExchange exchange;
    // Every malformed stream sets kAVROExchangeReadFailed, yet the records read before the fault
    // stay in the output.
    struct Case {
        const char* name;
        const char* stream;
        size_t rows;
    } cases[] = {
        {"cut inside the third record", "02 31 02 78 02 32 02 79 02 33", 2},
        {"a length of a gigabyte", "02 31 02 78 80 80 80 80 08 61", 1},
        {"garbage from the start", "FF FF FF FF FF FF FF FF FF FF FF", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<NSError> error;
        auto output = exchange.parseOptDSOutput(payloadOf(kSchemaAB, c.stream), &error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), kAVROExchangeReadFailed);
        EXPECT_EQ(rowsOf(output).size(), c.rows);
        if (c.rows == 0) {
            // When no record was read, the output itself is null rather than empty.
            EXPECT_FALSE(output);
        }
    }
    std::shared_ptr<NSError> error;
    // A schema that is not JSON fails with the same code and gives no output.
    EXPECT_FALSE(exchange.parseOptDSOutput(payloadOf("{not json", "02 31"), &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), kAVROExchangeReadFailed);
}

// The values include non-ASCII text and, whenever i is a multiple of 20, an empty NOTE.
TEST(CAVROExchangeTest, RoundTripThroughTheWire) {
    // 300 rows of three columns: well past the writer's first 4096 bytes.
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({{"ID", std::to_string(i)},
                        {"NAME", "门店 " + std::to_string(i * 7)},
                        {"NOTE", std::string(static_cast<size_t>(i % 20), 'n')}});
    CAVROExchange exchange;
    auto payload = exchange.parseOptDSInput(multiRow(rows));
    ASSERT_TRUE(payload);
    // Checks that the stream really grew past the writer's initial 4096-byte buffer.
    EXPECT_GT(payload->itemstream()->size(), 4096u);

    // As the request and the reply carry it: a CDataObj in its envelope.
    CProtocolStream stream;
    CDataObj::writeObj(stream, payload);
    // Rewinds the stream so that readObj starts at the envelope just written instead of its end.
    stream.setPosition(0);
    std::shared_ptr<CDataObj> received;
    CDataObj::readObj(stream, received);
    ASSERT_TRUE(received);

    std::shared_ptr<NSError> error;
    auto output = exchange.parseOptDSOutput(received, &error);
    EXPECT_FALSE(error);
    // Every code and text survives the envelope unchanged, in row order.
    EXPECT_EQ(rowsOf(output), rows);
}

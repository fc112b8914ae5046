/*
 * Converts a data-source message's rows of cells to an Avro payload and back. parseOptDSInput
 * takes the first row's item codes as column names, has CAvroBridge build a schema from them, and
 * writes each row's item names as one record. parseOptDSOutput reads such a payload back into rows
 * of name/value cells. Both return null when there is nothing to convert, and fill the error only
 * on failures they check themselves.
 */
#include "CAVROExchange.h"

#include <vector>

#include "CAvroBridge.h"

namespace {

// A null pointer means the caller asked for no error, and the failure stays silent.
void fail(std::shared_ptr<NSError>* error, int64_t code, std::string message) {
    if (error)
        *error = NSError::errorWithDescription(kAVROExchangeErrorDomain, code, std::move(message));
}

// The underscore counts as a letter here, so a name may start with one.
bool isAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isAlnum(char c) {
    return isAlpha(c) || (c >= '0' && c <= '9');
}

// The cells of one row, by position.
using Cells = const ObjectArray<CDictionaryObj>*;

}  // namespace

// The first character must be a letter or underscore and the rest letters, digits or underscores:
// "_a1" passes, while "1a" and "" fail.
bool CAVROExchange::isAvroName(std::string_view name) {
    if (name.empty() || !isAlpha(name.front())) return false;
    for (char c : name.substr(1))
        if (!isAlnum(c)) return false;
    return true;
}

std::shared_ptr<CDataObj> CAVROExchange::parseOptDSInput(
    const std::shared_ptr<CDataSourceMessageInputObj>& input, std::shared_ptr<NSError>* error) {
    if (!input) return nullptr;
    const auto& inputItems = input->arInput();
    const auto& backupRows = input->arBackupfield();
    // A non-empty input list is taken as one row and wins over any backup rows.
    const bool singleRow = inputItems && !inputItems->empty();
    if (!singleRow && (!backupRows || backupRows->empty())) return nullptr;

    // The rows, each as its list of cells, and the columns: the cells of the first row.
    std::vector<Cells> rows;
    if (singleRow) {
        rows.push_back(&*inputItems);
    } else {
        rows.reserve(backupRows->size());
        for (const auto& row : *backupRows)
            rows.push_back(row && row->arBackupfield() ? &*row->arBackupfield() : nullptr);
    }
    // The check above guarantees at least one row, so front() is valid.
    Cells columns = rows.front();
    if (!columns || columns->empty()) {
        fail(error, kAVROExchangeInvalidColumn, "the first row has no cells: there are no columns");
        return nullptr;
    }
    std::vector<std::string> codes;
    codes.reserve(columns->size());
    // One bad code ends the whole conversion; for example, "a-b" in column 2 gives an error naming
    // column 2.
    for (size_t i = 0; i < columns->size(); ++i) {
        const auto& cell = (*columns)[i];
        const std::optional<std::string> code = cell ? cell->szItemcode() : std::nullopt;
        if (!code || !isAvroName(*code)) {
            fail(error, kAVROExchangeInvalidColumn,
                 "the item code \"" + code.value_or("") + "\" of column " + std::to_string(i) +
                     " is not a valid Avro name");
            return nullptr;
        }
        codes.push_back(*code);
    }

    std::optional<std::string> schema =
        CAvroBridge::CreateJson(static_cast<int32_t>(codes.size()),
                                [&codes](int32_t i) { return codes[static_cast<size_t>(i)]; });
    // A failed schema returns null without setting the error.
    if (!schema) return nullptr;

    std::string writeError;
    // The cells' texts are handed over as views: each is written before the next is asked for.
    std::optional<Data> stream = CAvroBridge::WriteTextsFromJson(
        *schema,
        [&rows](int32_t record, int32_t field) -> std::optional<std::string_view> {
            // Asking past the last row answers nothing, which ends the writing after rows.size()
            // records.
            if (record < 0 || static_cast<size_t>(record) >= rows.size()) return std::nullopt;
            // A cell that is missing or has no value is written as "": the schema is all
            // strings, and a hole must not end the rows.
            Cells cells = rows[static_cast<size_t>(record)];
            if (!cells || static_cast<size_t>(field) >= cells->size()) return std::string_view();
            const auto& cell = (*cells)[static_cast<size_t>(field)];
            if (!cell || !cell->szItemname()) return std::string_view();
            return std::string_view(*cell->szItemname());
        },
        &writeError);
    if (!stream) {
        fail(error, kAVROExchangeWriteFailed, writeError);
        return nullptr;
    }

    auto payload = std::make_shared<CDataObj>();
    // The schema JSON goes into itemvalue, which parseOptDSOutput needs in order to read the bytes
    // back.
    payload->setItemextend(input->szDatasurceid());
    payload->setItemkey("schema");
    payload->setItemstream(std::move(*stream));
    payload->setItemvalue(std::move(*schema));
    return payload;
}

std::shared_ptr<CDataSourceMessageOutputObj> CAVROExchange::parseOptDSOutput(
    const std::shared_ptr<CDataObj>& payload, std::shared_ptr<NSError>* error) {
    if (!payload || !payload->itemvalue() || payload->itemvalue()->empty()) return nullptr;
    static const Data kNoBytes;
    // A payload with no stream is read as zero bytes.
    const Data& bytes = payload->itemstream() ? *payload->itemstream() : kNoBytes;

    ObjectArray<CRowObj> rows;
    std::string readError;
    const bool whole = CAvroBridge::ReadValueFormJson(
        *payload->itemvalue(), bytes,
        [&rows](int32_t, int32_t field, const std::string& name, int, const Value& value) {
            // Each record's field 0 opens a new row, which the following fields are appended to.
            if (field == 0)
                rows.push_back(std::make_shared<CRowObj>(ObjectArray<CDictionaryObj>{}));
            std::optional<std::string> text;
            // A nil value becomes a cell with no text; any other value keeps its string, or its
            // string form.
            if (!value.isNil()) text = value.string() ? *value.string() : value.stringValue();
            rows.back()->arRow()->push_back(
                std::make_shared<CDictionaryObj>(name, std::move(text)));
            return true;
        },
        &readError);
    // A read that stops partway still returns the rows read so far, together with the error: three
    // good records then a bad one yields three rows.
    if (!whole)
        fail(error, kAVROExchangeReadFailed,
             "the rows were read up to a record that could not be read (" +
                 std::to_string(rows.size()) + " rows kept): " + readError);

    // Nothing read gives null, whether or not an error was set.
    if (rows.empty()) return nullptr;
    auto output = std::make_shared<CDataSourceMessageOutputObj>();
    output->setArOutput(std::move(rows));
    return output;
}

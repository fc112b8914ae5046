#pragma once
// Data-source rows as Avro records: the payload of the optional data-source operation and of
// the circle and notify messages.
//
// An Avro row payload is a CDataObj with itemkey "schema", itemvalue the JSON text of a
// record schema ("com.pelmor.avro" / "message") with one string field per column,
// itemstream the rows as Avro binary records back to back (no header, no markers), and
// itemextend the data source's id.
//
// From an input: single-row mode when its input list is not empty (the columns and the one
// row are the input items); multi-row mode otherwise (the rows are the back-up items, each
// row's cells its own back-up items, the columns the cells of the first row). Cells are
// taken by position; a row's missing cell, or a cell without a value, is written as "", so
// no row is ever dropped. Column codes must be Avro names ([A-Za-z_][A-Za-z0-9_]*): any
// other code is refused with an error instead of producing a schema that does not parse.
//
// To an output: one CRowObj per record, one CDictionaryObj per field (item code = field
// name, item name = value). A stream that breaks off or is malformed keeps the rows read
// before the bad record and reports the error.

#include <memory>
#include <string>
#include <string_view>

#include "CDataObj.h"
#include "CDataSourceMessageInputObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "NSError.h"
#include "Value.h"

// The error domain of the conversions, and its codes.
inline constexpr const char* kAVROExchangeErrorDomain = "CAVROExchange";
inline constexpr int64_t kAVROExchangeInvalidColumn = 1;  // no columns, or a code no Avro name
inline constexpr int64_t kAVROExchangeWriteFailed = 2;    // the records could not be written
inline constexpr int64_t kAVROExchangeReadFailed = 3;     // the schema or a record did not read

class CAVROExchange : public Object {
public:
    CAVROExchange() = default;

    // parseOptDSInput: the payload of an input, or nothing when the input has no items (no
    // error then) or cannot be converted (with `error` set when asked).
    std::shared_ptr<CDataObj> parseOptDSInput(
        const std::shared_ptr<CDataSourceMessageInputObj>& input,
        std::shared_ptr<NSError>* error = nullptr);

    // parseOptDSOutput: the rows of a payload, or nothing when it has no schema text or no
    // row was read. When the schema or a record cannot be read, `error` is set (when asked)
    // and the rows read before it are kept.
    std::shared_ptr<CDataSourceMessageOutputObj> parseOptDSOutput(
        const std::shared_ptr<CDataObj>& payload, std::shared_ptr<NSError>* error = nullptr);

    // Whether a text is an Avro name: a letter or "_", then letters, digits or "_".
    static bool isAvroName(std::string_view name);

    std::string className() const override { return "CAVROExchange"; }
};

/*
 * Wraps Avro C schemas, value interfaces, values, memory readers and memory writers, each owning
 * one handle that it releases when destroyed. RecordContext parses a record schema, makes one
 * generic record value for it and lists the fields' names and types. The three CAvroBridge row
 * operations then fill and encode that one value per record, or decode into it per record. Reading
 * first measures each record against the remaining bytes with a local zig-zag varint walk, and
 * only then lets Avro C read exactly that slice. Writing sizes each encoding, grows the buffer and
 * points Avro C's writer at its free tail. Every Avro C call that can set the library's shared
 * error text runs under one process-wide lock.
 */
#include "CAvroBridge.h"

#include <avro.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

namespace {

// Avro C keeps its last error message in one process-wide buffer. Every call that may set
// it, together with the reading of the message, runs under this lock, so that
// conversions on several threads neither race on the buffer nor read each other's text.
std::mutex& avroErrorLock() {
    // A function-local static, so the mutex exists on first use whatever order other files'
    // globals are constructed in.
    static std::mutex lock;
    return lock;
}

std::string avroError() {
    const char* text = avro_strerror();
    // A null message becomes "", and callers that need text put their own in its place (see
    // ParseFromJson).
    return text ? text : "";
}

// The bytes Avro C needs for a value that may be empty: never a null pointer.
const char* bytesOf(const Data& data) {
    // Avro C gets a valid address even for empty data; the length passed along with it stays 0, so
    // the byte is never read.
    static const char kNothing = 0;
    return data.empty() ? &kNothing : reinterpret_cast<const char*>(data.data());
}

// A JSON string literal of the text: quotes, backslashes and control characters escaped;
// other bytes as they are.
void appendJSONString(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[c >> 4]);
                    out.push_back(kHex[c & 0xF]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

// One zig-zag variable-length integer of at most `maxBytes` bytes at `at`; advances `at`.
bool readVarint(const uint8_t* bytes, size_t size, size_t& at, int maxBytes, int64_t& value) {
    // The low 7 bits of each byte are added least significant first, and a byte with its top bit
    // clear ends the number. If the bytes run out, or maxBytes are used up without an ending byte,
    // the answer is false and `at` has already moved past the bytes that were consumed.
    uint64_t raw = 0;
    for (int i = 0; i < maxBytes; ++i) {
        if (at >= size) return false;
        uint8_t b = bytes[at++];
        raw |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            // Zig-zag decoding: raw 3 gives 1 ^ -1 = -2, and raw 4 gives 2 ^ 0 = 2, so small
            // values of either sign take one byte.
            value = static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- CAvroSchema ----

CAvroSchema::~CAvroSchema() {
    if (m_schema) avro_schema_decref(m_schema);
}

bool CAvroSchema::ParseFromJson(std::string_view text) {
    // Any earlier schema is released first, so a failed parse leaves nothing held and type()
    // answers -1.
    if (m_schema) {
        avro_schema_decref(m_schema);
        m_schema = nullptr;
    }
    m_error.clear();
    avro_schema_t schema = nullptr;
    // The lock covers both the parse and the reading of the error text, so another thread's
    // failure cannot replace the message in between.
    std::lock_guard<std::mutex> guard(avroErrorLock());
    // A default string_view has a null data pointer; it is replaced by "" so Avro C never receives
    // null, and the size still limits the parse.
    if (avro_schema_from_json_length(text.data() ? text.data() : "", text.size(), &schema) != 0) {
        m_error = avroError();
        if (m_error.empty()) m_error = "the schema text does not parse";
        return false;
    }
    m_schema = schema;
    return true;
}

int CAvroSchema::type() const {
    return m_schema ? static_cast<int>(avro_typeof(m_schema)) : -1;
}

size_t CAvroSchema::Size() const {
    // A non-record or missing schema counts as having no fields, so every index-based accessor
    // below gives its empty answer for it.
    if (!m_schema || !is_avro_record(m_schema)) return 0;
    return avro_schema_record_size(m_schema);
}

std::optional<std::string> CAvroSchema::GetFieldName(size_t index) const {
    if (index >= Size()) return std::nullopt;
    // Only indices below Size() reach Avro C, so only existing fields are looked up.
    const char* name = avro_schema_record_field_name(m_schema, static_cast<int>(index));
    if (!name) return std::nullopt;
    return std::string(name);
}

int CAvroSchema::GetFieldIndex(const std::string& name) const {
    if (Size() == 0) return -1;
    // The Size check answers -1 for non-record schemas before Avro C's lookup by name is asked.
    return avro_schema_record_field_get_index(m_schema, name.c_str());
}

int CAvroSchema::GetFieldTypeByIndex(size_t index) const {
    if (index >= Size()) return -1;
    avro_schema_t field = avro_schema_record_field_get_by_index(m_schema, static_cast<int>(index));
    return field ? static_cast<int>(avro_typeof(field)) : -1;
}

void CAvroSchema::EnumAvroSchema(
    const std::function<void(size_t, const std::string&, int, bool&)>& block) const {
    // The field count is taken once. The stop flag is checked after each call, so the field on
    // which the block sets it is the last one visited.
    const size_t size = Size();
    bool stop = false;
    for (size_t i = 0; i < size && !stop; ++i)
        block(i, GetFieldName(i).value_or(""), GetFieldTypeByIndex(i), stop);
}

// ---- CAvroValueIFace ----

namespace {

// Whether a schema names a type inside itself (a record whose field is that record, directly
// or through arrays, maps and unions) or nests deeper than any row needs. The library makes
// a generic value by making every part of it, so such a schema from a reply would recurse
// until the stack ran out.
bool refersToNamedType(avro_schema_t schema, int depth = 0) {
    // Any link (a reference by name to a type defined elsewhere in the schema) is refused, and so
    // is nesting deeper than kMaxDepth. Example: a record whose field names the record itself
    // meets a link at depth 1.
    constexpr int kMaxDepth = 32;
    if (!schema) return false;
    if (depth > kMaxDepth || is_avro_link(schema)) return true;
    if (is_avro_record(schema)) {
        for (size_t i = 0; i < avro_schema_record_size(schema); ++i) {
            if (refersToNamedType(avro_schema_record_field_get_by_index(schema, int(i)), depth + 1))
                return true;
        }
    } else if (is_avro_array(schema)) {
        return refersToNamedType(avro_schema_array_items(schema), depth + 1);
    } else if (is_avro_map(schema)) {
        return refersToNamedType(avro_schema_map_values(schema), depth + 1);
    } else if (is_avro_union(schema)) {
        for (size_t i = 0; i < avro_schema_union_size(schema); ++i) {
            if (refersToNamedType(avro_schema_union_branch(schema, int(i)), depth + 1)) return true;
        }
    }
    // Primitive types, enums and fixed types have no children and never refer to anything.
    return false;
}

}  // namespace

CAvroValueIFace::CAvroValueIFace(const CAvroSchema& schema) {
    // Without an interface m_iface stays null; a CAvroValue made from it then reports valid()
    // false, which RecordContext::open turns into an error.
    if (schema.m_schema && !refersToNamedType(schema.m_schema))
        m_iface = avro_generic_class_from_schema(schema.m_schema);
}

CAvroValueIFace::~CAvroValueIFace() {
    if (m_iface) avro_value_iface_decref(m_iface);
}

// ---- CAvroValue ----

CAvroValue::CAvroValue(const avro_value& value, bool handle)
    : m_value(std::make_unique<avro_value>(value)), m_bHandle(handle) {}

CAvroValue::CAvroValue(const CAvroValueIFace& iface) : m_value(std::make_unique<avro_value>()) {
    // Both pointers are cleared first, so that if avro_generic_value_new fails, valid() is false
    // and the destructor releases nothing.
    m_value->iface = nullptr;
    m_value->self = nullptr;
    if (iface.m_iface && avro_generic_value_new(iface.m_iface, m_value.get()) == 0)
        m_bHandle = true;
    else
        m_value->iface = nullptr;
}

CAvroValue::~CAvroValue() {
    // Only owned values are released. Children handed out by GetValueByIndex borrow their parent's
    // instance and are made with handle false.
    if (m_bHandle && valid()) avro_value_decref(m_value.get());
}

bool CAvroValue::valid() const {
    return m_value && m_value->iface;
}

avro_obj_t* CAvroValue::schema() const {
    return valid() ? avro_value_get_schema(m_value.get()) : nullptr;
}

std::shared_ptr<CAvroValue> CAvroValue::GetValueByIndex(size_t index) const {
    if (!valid()) return nullptr;
    avro_value_t child;
    // The child is a view into this record and is wrapped without ownership, so it must not be
    // used after this value is destroyed.
    if (avro_value_get_by_index(m_value.get(), index, &child, nullptr) != 0) return nullptr;
    return std::make_shared<CAvroValue>(child, false);
}

bool CAvroValue::SetValue(avro_value& value, std::string_view text) {
    // The length Avro C takes counts a terminating NUL that it adds itself: only
    // text.size() bytes are read from the text.
    const char* bytes = text.data() ? text.data() : "";
    return avro_value_set_string_len(&value, bytes, text.size() + 1) == 0;
}

bool CAvroValue::SetValue(avro_value& value, int32_t number) {
    return avro_value_set_int(&value, number) == 0;
}

bool CAvroValue::SetValueByIndex(size_t index, std::string_view text) {
    if (!valid()) return false;
    avro_value_t child;
    if (avro_value_get_by_index(m_value.get(), index, &child, nullptr) != 0) return false;
    return SetValue(child, text);
}

bool CAvroValue::SetValueByIndex(size_t index, int32_t number) {
    if (!valid()) return false;
    avro_value_t child;
    if (avro_value_get_by_index(m_value.get(), index, &child, nullptr) != 0) return false;
    return SetValue(child, number);
}

bool CAvroValue::SetValueByIndex(size_t index, int type, const Value& value) {
    switch (type) {
        case kAvroTypeString:
            // A Value that holds a string passes its text as a view; any other Value is converted
            // through stringValue().
            if (const std::string* s = value.string()) return SetValueByIndex(index, *s);
            return SetValueByIndex(index, value.stringValue());
        case kAvroTypeInt32:
            return SetValueByIndex(index, value.intValue());
        default:
            return false;
    }
}

std::optional<std::string> CAvroValue::GetValueString(const avro_value& value) {
    const char* text = nullptr;
    size_t size = 0;
    avro_value_t copy = value;
    // Avro C's getter takes a non-const pointer, so a shallow struct copy pointing at the same
    // instance is passed. A failed read or a null text gives nothing. For example, size 4 for
    // "abc" keeps 3 bytes, and a size of 0 gives "" instead of wrapping below zero.
    if (avro_value_get_string(&copy, &text, &size) != 0 || !text) return std::nullopt;
    // The size counts the terminating NUL.
    return std::string(text, size > 0 ? size - 1 : 0);
}

std::optional<std::string> CAvroValue::GetValueStringByIndex(size_t index) const {
    if (!valid()) return std::nullopt;
    avro_value_t child;
    if (avro_value_get_by_index(m_value.get(), index, &child, nullptr) != 0) return std::nullopt;
    return GetValueString(child);
}

std::optional<int32_t> CAvroValue::GetValueInt(const avro_value& value) {
    int32_t number = 0;
    avro_value_t copy = value;
    if (avro_value_get_int(&copy, &number) != 0) return std::nullopt;
    return number;
}

std::optional<int32_t> CAvroValue::GetValueIntByIndex(size_t index) const {
    if (!valid()) return std::nullopt;
    avro_value_t child;
    if (avro_value_get_by_index(m_value.get(), index, &child, nullptr) != 0) return std::nullopt;
    return GetValueInt(child);
}

// A missing field, a field of another type and an unhandled type code all come back as the same
// nil Value.
Value CAvroValue::GetValueByIndex(size_t index, int type) const {
    switch (type) {
        case kAvroTypeString:
            if (auto text = GetValueStringByIndex(index)) return Value(std::move(*text));
            return Value();
        case kAvroTypeInt32:
            if (auto number = GetValueIntByIndex(index)) return Value(*number);
            return Value();
        default:
            return Value();
    }
}

// ---- CAvroReader ----

CAvroReader::CAvroReader(const Data& data) : m_data(data) {
    // The reader starts over the caller's whole buffer; ContinueRead later narrows it to one
    // record at a time.
    m_reader = avro_reader_memory(bytesOf(data), static_cast<int64_t>(data.size()));
}

CAvroReader::~CAvroReader() {
    if (m_reader) avro_reader_free(m_reader);
}

CAvroValueReader::CAvroValueReader(const Data& data, CAvroValue& value, bool readNow)
    : CAvroReader(data), m_value(value) {
    // The field types are taken once here because recordLength walks the raw bytes by them. A
    // non-record value sets m_failure, so IsEnd is true and no read is ever attempted.
    avro_schema_t schema = value.schema();
    if (!m_reader || !schema || !is_avro_record(schema)) {
        m_failure = "the value to read into is not a record";
    } else {
        const size_t size = avro_schema_record_size(schema);
        m_fieldTypes.reserve(size);
        for (size_t i = 0; i < size; ++i) {
            avro_schema_t field =
                avro_schema_record_field_get_by_index(schema, static_cast<int>(i));
            // A field whose schema is missing gets -1, which falls to recordLength's default case
            // and stops the reading at the first record.
            m_fieldTypes.push_back(field ? static_cast<int>(avro_typeof(field)) : -1);
        }
    }
    if (readNow) ContinueRead();
}

bool CAvroValueReader::IsEnd() const {
    return failed() || m_offset >= m_data.size();
}

// Walks the fields with a local cursor, so m_offset itself moves only after Avro C has read the
// record successfully.
std::optional<size_t> CAvroValueReader::recordLength() {
    const uint8_t* bytes = m_data.data();
    const size_t size = m_data.size();
    size_t at = m_offset;
    for (size_t f = 0; f < m_fieldTypes.size(); ++f) {
        const size_t fieldAt = at;
        int64_t n = 0;
        bool ok = true;
        switch (m_fieldTypes[f]) {
            case AVRO_STRING:
            case AVRO_BYTES:
                // The string length is checked against the bytes left after its varint before it
                // is added, so a huge or negative length fails here without any allocation and the
                // addition cannot overflow. Example: 5 bytes left with a length of 9 fails.
                ok = readVarint(bytes, size, at, 10, n) && n >= 0 &&
                     static_cast<uint64_t>(n) <= size - at;
                if (ok) at += static_cast<size_t>(n);
                break;
            case AVRO_INT32:
                // Five varint bytes carry up to 35 bits, so the decoded value is also checked
                // against the int32 range.
                ok = readVarint(bytes, size, at, 5, n) &&
                     n >= std::numeric_limits<int32_t>::min() &&
                     n <= std::numeric_limits<int32_t>::max();
                break;
            case AVRO_INT64:
                ok = readVarint(bytes, size, at, 10, n);
                break;
            case AVRO_FLOAT:
                // `at` never passes `size`, so size - at cannot wrap, and fixed-width fields need
                // only this length check.
                ok = size - at >= 4;
                if (ok) at += 4;
                break;
            case AVRO_DOUBLE:
                ok = size - at >= 8;
                if (ok) at += 8;
                break;
            case AVRO_BOOLEAN:
                ok = size - at >= 1;
                if (ok) at += 1;
                break;
            case AVRO_NULL:
                break;
            default:
                // Any other type code, including nested types and -1, stops the reading at this
                // record and names the field index.
                m_failure = "field " + std::to_string(f) + " is of type " +
                            std::to_string(m_fieldTypes[f]) + ", which is not read";
                return std::nullopt;
        }
        if (!ok) {
            m_failure = "field " + std::to_string(f) + " at offset " + std::to_string(fieldAt) +
                        " does not fit in the " + std::to_string(size) + " bytes of the data";
            return std::nullopt;
        }
    }
    // For a schema made only of null fields every record is zero bytes long; without this check
    // ContinueRead would succeed forever without advancing.
    if (at == m_offset) {
        // Records of no bytes cannot be told apart in bytes that remain.
        m_failure = "a record of no bytes cannot be read at offset " + std::to_string(m_offset);
        return std::nullopt;
    }
    return at - m_offset;
}

bool CAvroValueReader::ContinueRead() {
    if (IsEnd()) return false;
    std::optional<size_t> length = recordLength();
    if (!length) return false;
    // Avro C sees the bytes of this one record only.
    avro_reader_memory_set_source(m_reader, bytesOf(m_data) + m_offset,
                                  static_cast<int64_t>(*length));
    // The lock covers the decode and the reading of its error text, for the same reason as in
    // ParseFromJson.
    std::lock_guard<std::mutex> guard(avroErrorLock());
    // The one generic record is overwritten by every read, so callers must take its fields before
    // calling ContinueRead again.
    if (avro_value_read(m_reader, m_value.m_value.get()) != 0) {
        m_failure = "record at offset " + std::to_string(m_offset) + ": " + avroError();
        return false;
    }
    // The offset moves only on success; after a failure it stays at the bad record, whose offset
    // the failure text gives.
    m_offset += *length;
    return true;
}

// ---- CAvroWriter ----

CAvroWriter::CAvroWriter() {
    // If calloc fails, the capacity stays 0; reserve can still grow from a null buffer, because
    // realloc of null allocates.
    m_buffer = static_cast<uint8_t*>(std::calloc(kInitialCapacity, 1));
    if (m_buffer) m_capacity = kInitialCapacity;
    // This first destination is replaced before every value is written, so it only has to be a
    // region that exists.
    m_writer = avro_writer_memory(reinterpret_cast<const char*>(m_buffer),
                                  static_cast<int64_t>(m_capacity));
}

CAvroWriter::~CAvroWriter() {
    if (m_writer) avro_writer_free(m_writer);
    std::free(m_buffer);
}

bool CAvroWriter::reserve(size_t length) {
    // m_length never exceeds m_capacity, so the free space m_capacity - m_length cannot wrap.
    if (length <= m_capacity - m_length) return true;
    // Grown by the whole length of the write, not only the part that is missing.
    uint8_t* bigger = nullptr;
    // The limit is tested as a difference so the sum cannot overflow. Example: capacity 4096 with
    // 4050 bytes used and a write of 100 grows the buffer to 4196.
    if (length <= kMaxCapacity - m_capacity)
        bigger = static_cast<uint8_t*>(std::realloc(m_buffer, m_capacity + length));
    // When realloc fails, the old buffer stays owned and unchanged, and capacity and length keep
    // their values.
    if (!bigger) {
        m_error = "Cannot write " + std::to_string(length) + " bytes in memory buffer";
        return false;
    }
    m_buffer = bigger;
    m_capacity += length;
    return true;
}

bool CAvroWriter::Write(const void* bytes, size_t length) {
    if (!reserve(length)) return false;
    // memcpy is skipped for a zero length, where bytes may be null.
    if (length > 0) std::memcpy(m_buffer + m_length, bytes, length);
    m_length += length;
    return true;
}

bool CAvroWriter::WriteValue(avro_value& value) {
    if (!m_writer) {
        m_error = "no memory writer";
        return false;
    }
    std::lock_guard<std::mutex> guard(avroErrorLock());
    size_t size = 0;
    // The exact size of the encoding is computed first so the buffer can be grown before Avro C
    // writes into it.
    if (avro_value_sizeof(&value, &size) != 0) {
        m_error = avroError();
        return false;
    }
    if (!reserve(size)) return false;
    // The writer is pointed again before every value because reserve may have moved the buffer; it
    // gets exactly the free tail, so the new record lands after the earlier ones.
    avro_writer_memory_set_dest(m_writer, reinterpret_cast<const char*>(m_buffer + m_length),
                                static_cast<int64_t>(size));
    if (avro_value_write(m_writer, &value) != 0) {
        m_error = avroError();
        return false;
    }
    m_length += size;
    return true;
}

CAvroValueWriter::CAvroValueWriter(std::shared_ptr<CAvroValue> value, bool writeNow)
    : m_value(std::move(value)) {
    if (writeNow) ContinueWrite();
}

bool CAvroValueWriter::ContinueWrite() {
    // A null or invalid value writes nothing and answers false without setting errorText().
    if (!m_value || !m_value->valid()) return false;
    return WriteValue(*m_value->m_value);
}

// ---- CAvroBridge ----

std::optional<std::string> CAvroBridge::CreateJson(
    int32_t count, const std::function<std::string(int32_t)>& fieldName) {
    if (count < 1) return std::nullopt;
    std::string text =
        R"({"namespace":"com.pelmor.avro","name":"message","type":"record","fields":[)";
    // Every field is declared as a string, and each one ends in a comma that the pop_back below
    // removes after the last.
    for (int32_t i = 0; i < count; ++i) {
        text += R"({"name":)";
        appendJSONString(text, fieldName(i));
        text += R"(,"type":"string"},)";
    }
    text.pop_back();  // the last comma
    // Example: two columns a and b give a fields list of
    // {"name":"a","type":"string"},{"name":"b","type":"string"}.
    text += "]}";
    return text;
}

namespace {

// A parsed record schema with its interface, one generic record value and the fields'
// names and types: what the record writer and reader share.
struct RecordContext {
    CAvroSchema schema;
    // The interface must outlive the value made from it, so both are kept together in the context.
    std::unique_ptr<CAvroValueIFace> iface;
    std::shared_ptr<CAvroValue> value;
    // names[f] and types[f] line up with record field index f.
    std::vector<std::string> names;
    std::vector<int> types;

    // The steps run in order: the schema must parse and be a record before an interface is made,
    // and the value must be valid before the fields are listed. `error` is written only when the
    // caller asked for it.
    bool open(const std::string& schemaText, std::string* error) {
        if (!schema.ParseFromJson(schemaText)) {
            if (error) *error = "the schema does not parse: " + schema.errorText();
            return false;
        }
        if (schema.type() != kAvroTypeRecord) {
            if (error) *error = "the schema is not a record schema";
            return false;
        }
        iface = std::make_unique<CAvroValueIFace>(schema);
        value = std::make_shared<CAvroValue>(*iface);
        if (!value->valid()) {
            if (error) *error = "no value can be made for the schema";
            return false;
        }
        // The block never sets the stop flag, so every field is listed.
        schema.EnumAvroSchema([this](size_t, const std::string& name, int type, bool&) {
            names.push_back(name);
            types.push_back(type);
        });
        return true;
    }
};

}  // namespace

std::optional<Data> CAvroBridge::WriteValueFromJson(const std::string& schemaText,
                                                    const WriteBlock& block, std::string* error) {
    RecordContext context;
    if (!context.open(schemaText, error)) return std::nullopt;
    // The writer shares the context's one value: each record is filled in place and then encoded,
    // and no record is kept as a separate value.
    CAvroValueWriter writer(context.value);
    // A record without fields writes no bytes; there is no record to write.
    if (context.names.empty()) return Data();
    // The loop has no bound on records; it ends only with a nil from the block or a failed write.
    for (int32_t record = 0;; ++record) {
        for (size_t f = 0; f < context.names.size(); ++f) {
            Value v = block(record, static_cast<int32_t>(f), context.names[f], context.types[f]);
            // Bytes of records already written are returned, and the half-filled current record is
            // dropped. Example: with 3 fields, nil at record 2 field 1 returns records 0 and 1.
            if (v.isNil()) return writer.Data();
            context.value->SetValueByIndex(f, context.types[f], v);
        }
        // A failed write discards everything written so far and gives nothing with the writer's
        // error text.
        if (!writer.ContinueWrite()) {
            if (error) *error = writer.errorText();
            return std::nullopt;
        }
    }
}

std::optional<Data> CAvroBridge::WriteTextsFromJson(const std::string& schemaText,
                                                    const WriteTextBlock& block,
                                                    std::string* error) {
    RecordContext context;
    if (!context.open(schemaText, error)) return std::nullopt;
    CAvroValueWriter writer(context.value);
    if (context.names.empty()) return Data();
    for (int32_t record = 0;; ++record) {
        for (size_t f = 0; f < context.names.size(); ++f) {
            // The view is used before the block is called again, which is as long as the block
            // promises to keep it valid.
            const std::optional<std::string_view> text = block(record, static_cast<int32_t>(f));
            if (!text) return writer.Data();
            // A string field takes the view directly; other field types go through a Value made
            // from a copy of the text.
            if (context.types[f] == kAvroTypeString)
                context.value->SetValueByIndex(f, *text);
            else
                context.value->SetValueByIndex(f, context.types[f], Value(std::string(*text)));
        }
        if (!writer.ContinueWrite()) {
            if (error) *error = writer.errorText();
            return std::nullopt;
        }
    }
}

bool CAvroBridge::ReadValueFormJson(const std::string& schemaText, const Data& data,
                                    const ReadBlock& block, std::string* error) {
    RecordContext context;
    if (!context.open(schemaText, error)) return false;
    // The reader refers to `data` without copying it, which holds here because both last only for
    // this call.
    CAvroValueReader reader(data, *context.value);
    // ContinueRead answers false both at the end and on a failure; the check after the loop tells
    // the two apart.
    for (int32_t record = 0; reader.ContinueRead(); ++record) {
        for (size_t f = 0; f < context.names.size(); ++f) {
            Value v = context.value->GetValueByIndex(f, context.types[f]);
            // A false from the block ends everything at once, even in the middle of a record, and
            // still counts as success.
            if (!block(record, static_cast<int32_t>(f), context.names[f], context.types[f], v))
                return true;
        }
    }
    if (reader.failed()) {
        if (error) *error = reader.failureText();
        return false;
    }
    return true;
}

#pragma once
// Thin owners of Avro C handles, and the three row-level operations that the data-source
// exchange uses: building a record schema of string fields, writing records, reading them.
//
// Each wrapper holds one handle and releases it when destroyed; they are used by one
// thread for one conversion. Avro C itself is only included by the .cpp file: the handles
// appear here as Avro C's own opaque struct types.
//
// Type codes are Avro C's: 0 string, 1 bytes, 2 int32, 3 int64, 4 float, 5 double,
// 6 boolean, 7 null, 8 record (and so on); -1 for "none".
//
// Reading is guarded: before a record's bytes are handed to Avro C, each of its fields is
// checked against the bytes that remain (a string length larger than the rest of the data
// stops the reading without allocating anything), and Avro C only ever sees the bytes of
// the one record that passed the check. Records whose fields are not primitive types are
// not read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Value.h"

// Avro C's handle types, defined in <avro.h>.
struct avro_obj_t;        // a schema
struct avro_value_iface;  // a value interface (class)
struct avro_value;        // a value: interface and instance
struct avro_reader_t_;    // a reader
struct avro_writer_t_;    // a writer

// Avro C type codes used by the exchange.
inline constexpr int kAvroTypeString = 0;
inline constexpr int kAvroTypeInt32 = 2;
inline constexpr int kAvroTypeRecord = 8;

class CAvroSchema {
public:
    CAvroSchema() = default;
    ~CAvroSchema();
    CAvroSchema(const CAvroSchema&) = delete;
    CAvroSchema& operator=(const CAvroSchema&) = delete;

    // Parses schema text (JSON); true on success. On failure errorText() says why and no
    // schema is held.
    bool ParseFromJson(std::string_view text);
    // The number of fields of a record schema (0 for anything else).
    size_t Size() const;
    // The name of field `index`, or nothing when there is no such field.
    std::optional<std::string> GetFieldName(size_t index) const;
    // The index of the first field of that name, or -1.
    int GetFieldIndex(const std::string& name) const;
    // The type code of field `index`, or -1.
    int GetFieldTypeByIndex(size_t index) const;
    // Calls `block` with (index, name, type code, stop flag) for every field in order until
    // the block sets the flag.
    void EnumAvroSchema(const std::function<void(size_t index, const std::string& name, int type,
                                                 bool& stop)>& block) const;
    // The type code of the whole schema, or -1 when none is held.
    int type() const;

    const std::string& errorText() const { return m_error; }

    avro_obj_t* m_schema = nullptr;

private:
    std::string m_error;
};

class CAvroValueIFace {
public:
    // initWithSchema: the generic value interface of the schema (none when the schema
    // holds nothing, or names a type inside itself: no value of it could be made).
    explicit CAvroValueIFace(const CAvroSchema& schema);
    ~CAvroValueIFace();
    CAvroValueIFace(const CAvroValueIFace&) = delete;
    CAvroValueIFace& operator=(const CAvroValueIFace&) = delete;

    avro_value_iface* m_iface = nullptr;
};

class CAvroValue {
public:
    // initWithCValue:HandleValue: wraps a value; when `handle` is true it is owned and
    // released at destruction.
    CAvroValue(const avro_value& value, bool handle);
    // initWithCValue: an owned value.
    explicit CAvroValue(const avro_value& value) : CAvroValue(value, true) {}
    // initWithValueIFace: a new owned generic value of the interface. valid() is false when
    // it could not be made.
    explicit CAvroValue(const CAvroValueIFace& iface);
    ~CAvroValue();
    CAvroValue(const CAvroValue&) = delete;
    CAvroValue& operator=(const CAvroValue&) = delete;

    bool valid() const;

    // The child of a record by field index, not owned (it lives as long as this value);
    // nothing when there is no such field.
    std::shared_ptr<CAvroValue> GetValueByIndex(size_t index) const;

    // Setters answer true on success.
    static bool SetValue(avro_value& value, std::string_view text);
    static bool SetValue(avro_value& value, int32_t number);
    bool SetValueByIndex(size_t index, std::string_view text);
    bool SetValueByIndex(size_t index, int32_t number);
    // A string field from the value's text (type 0), an int32 field from its integer value
    // (type 2); any other type is ignored (false).
    bool SetValueByIndex(size_t index, int type, const Value& value);

    static std::optional<std::string> GetValueString(const avro_value& value);
    std::optional<std::string> GetValueStringByIndex(size_t index) const;
    static std::optional<int32_t> GetValueInt(const avro_value& value);
    std::optional<int32_t> GetValueIntByIndex(size_t index) const;
    // The text (type 0), the number (type 2) or nil (any other type, or no such field).
    Value GetValueByIndex(size_t index, int type) const;

    // The schema of the value, not owned.
    avro_obj_t* schema() const;

    std::unique_ptr<avro_value> m_value;
    bool m_bHandle = false;
};

class CAvroReader {
public:
    // initWithData: a memory reader over the bytes of `data`. The bytes are not copied:
    // the data must outlive the reader.
    explicit CAvroReader(const Data& data);
    virtual ~CAvroReader();
    CAvroReader(const CAvroReader&) = delete;
    CAvroReader& operator=(const CAvroReader&) = delete;

    avro_reader_t_* m_reader = nullptr;

protected:
    const Data& m_data;
};

class CAvroValueReader : public CAvroReader {
public:
    // initWithData:value:ReadNow: `value` (not retained) is filled by each read; with
    // `readNow` the first record is read at once.
    CAvroValueReader(const Data& data, CAvroValue& value, bool readNow = false);

    // Reads one more record into the value: false at the end of the data, and false when
    // the next record cannot be read (failed() then tells, and failureText() says why);
    // nothing further is read after a failure.
    bool ContinueRead();
    // True when every byte has been read, or nothing more can be.
    bool IsEnd() const;
    bool failed() const { return !m_failure.empty(); }
    const std::string& failureText() const { return m_failure; }
    // The offset of the next record.
    size_t offset() const { return m_offset; }

    CAvroValue& m_value;

private:
    // The byte length of the record at the offset, after checking every field against the
    // bytes that remain; nothing (with m_failure set) when the record does not fit.
    std::optional<size_t> recordLength();

    std::vector<int> m_fieldTypes;
    size_t m_offset = 0;
    std::string m_failure;
};

class CAvroWriter {
public:
    // The growable memory writer, starting on a zeroed buffer of this many bytes.
    static constexpr size_t kInitialCapacity = 4096;
    // The buffer never grows beyond this (the longest data the wire can carry).
    static constexpr size_t kMaxCapacity = 0x7FFFFFFF;

    CAvroWriter();
    virtual ~CAvroWriter();
    CAvroWriter(const CAvroWriter&) = delete;
    CAvroWriter& operator=(const CAvroWriter&) = delete;

    // Appends bytes. A write that does not fit into the space left enlarges the buffer to
    // its capacity plus the whole length of the write. When it cannot be enlarged, the
    // write fails with "Cannot write <n> bytes in memory buffer" (errorText()) and writes
    // nothing. Answers true on success.
    bool Write(const void* bytes, size_t length);
    // Appends the Avro binary encoding of a value, growing the buffer the same way by the
    // length of the encoding.
    bool WriteValue(avro_value& value);

    const uint8_t* Buffer() const { return m_buffer; }
    size_t WriteLength() const { return m_length; }
    size_t capacity() const { return m_capacity; }
    // A copy of the bytes written.
    ::Data Data() const { return ::Data(m_buffer, m_buffer + m_length); }
    const std::string& errorText() const { return m_error; }

    avro_writer_t_* m_writer = nullptr;

private:
    bool reserve(size_t length);

    uint8_t* m_buffer = nullptr;
    size_t m_capacity = 0;
    size_t m_length = 0;
    std::string m_error;
};

class CAvroValueWriter : public CAvroWriter {
public:
    // initWithValue:WriteNow: the writer of `value` (retained); with `writeNow` the value
    // is written at once.
    explicit CAvroValueWriter(std::shared_ptr<CAvroValue> value, bool writeNow = false);
    // Writes the value as one record; true on success.
    bool ContinueWrite();

    std::shared_ptr<CAvroValue> m_value;
};

class CAvroBridge {
public:
    CAvroBridge() = delete;

    // Asked for the value of field `field` of record `record` (with the field's name and
    // type code): the value, or nil to end the records.
    using WriteBlock =
        std::function<Value(int32_t record, int32_t field, const std::string& name, int type)>;
    // Asked for the text of field `field` of record `record`: a view of the text, which needs
    // to stay valid only until the next call, or nothing to end the records.
    using WriteTextBlock =
        std::function<std::optional<std::string_view>(int32_t record, int32_t field)>;
    // Given each field of each record read: whether to go on.
    using ReadBlock = std::function<bool(int32_t record, int32_t field, const std::string& name,
                                         int type, const Value& value)>;

    // CreateJson:fields: the text of a record schema ("com.pelmor.avro", "message") with
    // one string field per column, named by `fieldName(i)` (JSON-escaped), written without
    // white space; nothing when count is below 1.
    static std::optional<std::string> CreateJson(
        int32_t count, const std::function<std::string(int32_t index)>& fieldName);

    // WriteValueFromJson:Write: the records the block gives, back to back. For each record
    // index the block is asked for every field in order; the first nil ends the records
    // (that record is not written). Nothing, with `error` set, when the schema text is not
    // a record schema or a write fails.
    static std::optional<Data> WriteValueFromJson(const std::string& schemaText,
                                                  const WriteBlock& block,
                                                  std::string* error = nullptr);

    // The same for a block that gives every field as text: a string field is written from
    // the text as it is, an int32 field from the text's integer value, without a Value made
    // for each field.
    static std::optional<Data> WriteTextsFromJson(const std::string& schemaText,
                                                  const WriteTextBlock& block,
                                                  std::string* error = nullptr);

    // ReadValueFormJson:Data:Read: reads the records of `data` to its end, calling the block
    // for every field of each record read whole; a block answer of false ends the reading.
    // Answers true when the data was read to its end or the block stopped; false, with
    // `error` set, when the schema is not a record schema or a record cannot be read (the
    // records before it have been given to the block).
    static bool ReadValueFormJson(const std::string& schemaText, const Data& data,
                                  const ReadBlock& block, std::string* error = nullptr);
};

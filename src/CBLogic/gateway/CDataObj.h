#pragma once
// The generic item of the newer commands: a key, a value, a byte stream, an extra text and
// nested items. Parameter lists of those commands are lists of it, several objects keep one
// as their back-up item, and the optional data-source operation carries its rows in one
// (an Avro row payload: key "schema", the schema text as value, the Avro records as stream,
// the data-source id as extra text; see CAVROExchange).
//
// Wire body, written and read in this order (inside the object envelope):
//   string itemkey; string itemvalue; data itemstream; string itemextend;
//   ObjectArray of CDataObj itembackup.
// Keyed archive: "itemkey", "itemvalue", "itemstream", "itemextend", "itembackup".
//
// A text or data field read from an empty wire value is the empty value (data: unset); an
// unset field writes the empty form. An unset list and an empty list differ on the wire.

#include <memory>
#include <optional>
#include <string>

#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CDataObj : public Coding, public CModelBaseObjDelegate<CDataObj> {
public:
    CDataObj() = default;

    // initWithItemkey:itemvalue: a new item with key and value set.
    static std::shared_ptr<CDataObj> initWithItemkey(std::optional<std::string> itemkey,
                                                     std::optional<std::string> itemvalue);

    // The body codec of the envelope (see CModelBaseObj.h); readObj / readObjs / writeObj /
    // writeObjs come from CModelBaseObjDelegate.
    static void readBody(CProtocolStream& stream, std::shared_ptr<CDataObj>& output);
    static void writeBody(CProtocolStream& stream, const CDataObj& input);

    std::string className() const override { return "CDataObj"; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;
    // Equal when all five fields are equal (nested items compared the same way).
    bool isEqual(const Object& other) const override;

    std::optional<std::string> itemkey;
    std::optional<std::string> itemvalue;
    std::optional<Data> itemstream;
    std::optional<std::string> itemextend;
    std::optional<ObjectArray<CDataObj>> itembackup;
};

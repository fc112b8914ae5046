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
#include <utility>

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

    const std::optional<std::string>& itemkey() const { return m_itemkey; }
    void setItemkey(std::optional<std::string> value) { m_itemkey = std::move(value); }
    const std::optional<std::string>& itemvalue() const { return m_itemvalue; }
    void setItemvalue(std::optional<std::string> value) { m_itemvalue = std::move(value); }
    const std::optional<Data>& itemstream() const { return m_itemstream; }
    void setItemstream(std::optional<Data> value) { m_itemstream = std::move(value); }
    const std::optional<std::string>& itemextend() const { return m_itemextend; }
    void setItemextend(std::optional<std::string> value) { m_itemextend = std::move(value); }
    const std::optional<ObjectArray<CDataObj>>& itembackup() const { return m_itembackup; }
    std::optional<ObjectArray<CDataObj>>& itembackup() { return m_itembackup; }
    void setItembackup(std::optional<ObjectArray<CDataObj>> value) {
        m_itembackup = std::move(value);
    }

private:
    std::optional<std::string> m_itemkey;
    std::optional<std::string> m_itemvalue;
    std::optional<Data> m_itemstream;
    std::optional<std::string> m_itemextend;
    std::optional<ObjectArray<CDataObj>> m_itembackup;
};

#pragma once
// The generic key-value item of the gateway protocol: request parameters, back-up fields of
// every other data object, the cells of result rows, the input items of data-source
// queries and the file list of a form.
//
// Wire body (inside an object envelope), as written / as read:
//     int32 0                 / skipped int32
//     string m_szItemcode     / read
//     string m_szItemname     / read
//     int32 0                 / skipped int32
//     the empty string        / skipped string
//     string m_szExtendcode   / read
//     ObjectArray of CDictionaryObj: m_arBackupfield (nested items)
// Keyed archive: "itemcode", "itemname", "extendcode", "backupfield".
// Dictionary form: "Itemcode", "Itemname" (nil when unset) and "backupfields" (the item
// dictionaries of the back-up fields, nil when unset); the extension code has no key.
// Built from a dictionary, an item takes "Itemcode" and "Itemname" only.

#include <memory>
#include <optional>
#include <string>

#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CDictionaryObj : public Coding {
public:
    CDictionaryObj() = default;
    CDictionaryObj(std::optional<std::string> itemcode, std::optional<std::string> itemname)
        : m_szItemcode(std::move(itemcode)), m_szItemname(std::move(itemname)) {}

    // A new item with the given code and name, no extension code and no back-up fields.
    static std::shared_ptr<CDictionaryObj> InitWithItemcode(std::optional<std::string> itemcode,
                                                            std::optional<std::string> itemname);

    // Wire operations (see above). readObjs leaves `output` unset for a count of 0 or less.
    static void readBody(CProtocolStream& stream, std::shared_ptr<CDictionaryObj>& output);
    static void writeBody(CProtocolStream& stream, const CDictionaryObj& input);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CDictionaryObj>& output) {
        CModelBaseObj::readObj<CDictionaryObj>(stream, output);
    }
    static void readObjs(CProtocolStream& stream,
                         std::optional<ObjectArray<CDictionaryObj>>& output) {
        CModelBaseObj::readObjs<CDictionaryObj>(stream, output);
    }
    static void writeObj(CProtocolStream& stream, const std::shared_ptr<CDictionaryObj>& input) {
        CModelBaseObj::writeObj<CDictionaryObj>(stream, input);
    }
    static void writeObjs(CProtocolStream& stream,
                          const std::optional<ObjectArray<CDictionaryObj>>& input) {
        CModelBaseObj::writeObjs<CDictionaryObj>(stream, input);
    }

    // Dictionary forms (see above). The list form of an unset or empty list is an empty
    // array; building a list from an empty array gives no list at all.
    static Dictionary protocolObjToDictionary(const std::shared_ptr<CDictionaryObj>& object);
    static Array protocolObjArrayToDictionaryArray(
        const std::optional<ObjectArray<CDictionaryObj>>& list);
    static std::shared_ptr<CDictionaryObj> dictionaryObjToProtocolObj(const Dictionary& dictionary);
    static std::optional<ObjectArray<CDictionaryObj>> dictionaryObjArrayToProtocolObjArray(
        const Value& dictionaries);

    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;
    std::string className() const override { return "CDictionaryObj"; }

    // Debug text: four blanks per level, the code, " : " and the name; then each back-up
    // field on a line of its own, one level further in.
    std::string descriptionWithIndent(unsigned level) const;
    std::string description() const override { return descriptionWithIndent(0); }

    const std::optional<std::string>& szItemcode() const { return m_szItemcode; }
    void setSzItemcode(std::optional<std::string> value) { m_szItemcode = std::move(value); }
    const std::optional<std::string>& szItemname() const { return m_szItemname; }
    void setSzItemname(std::optional<std::string> value) { m_szItemname = std::move(value); }
    const std::optional<std::string>& szExtendcode() const { return m_szExtendcode; }
    void setSzExtendcode(std::optional<std::string> value) { m_szExtendcode = std::move(value); }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() const {
        return m_arBackupfield;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() { return m_arBackupfield; }
    void setArBackupfield(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfield = std::move(value);
    }

private:
    std::optional<std::string> m_szItemcode;
    std::optional<std::string> m_szItemname;
    std::optional<std::string> m_szExtendcode;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfield;
};

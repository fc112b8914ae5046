#pragma once
// Reads a mapping document, which maps the keys of a form onto the columns of a data source.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CRichTextFields.h"
#include "Value.h"

class SMappingKey : public Object {
public:
    std::string className() const override { return "SMappingKey"; }

    OBRIN_RT_FIELD(std::optional<std::string>, szSourcekey, setSzSourcekey)
    OBRIN_RT_FIELD(std::optional<std::string>, szDesckey, setSzDesckey)
    OBRIN_RT_FIELD(std::optional<std::string>, szMappingtype, setSzMappingtype)
};

class SKeyMappings : public Object {
public:
    std::string className() const override { return "SKeyMappings"; }

    OBRIN_RT_FIELD(std::optional<std::string>, szSourcekey, setSzSourcekey)
    OBRIN_RT_FIELD(std::optional<std::string>, szDesckey, setSzDesckey)
};

class SMapping : public Object {
public:
    std::string className() const override { return "SMapping"; }

    OBRIN_RT_FIELD(std::optional<std::string>, szName, setSzName)
    OBRIN_RT_FIELD(std::optional<std::string>, szId, setSzId)
    OBRIN_RT_FIELD(std::optional<std::string>, szCrteatorid, setSzCrteatorid)
    OBRIN_RT_FIELD(std::optional<std::string>, szFormid, setSzFormid)
    OBRIN_RT_FIELD(std::optional<std::string>, szDatasourceid, setSzDatasourceid)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<SKeyMappings>>, arKeymappings, setArKeymappings)
    OBRIN_RT_FIELD(std::vector<std::shared_ptr<SMappingKey>>, arMappingkeys, setArMappingkeys)
};

class CParseXMP {
public:
    // YES when the text is well-formed XML; the mapping is then read from it (a document
    // without a form mapping leaves the form and data-source ids nil). A text that is not
    // well-formed leaves an empty mapping.
    bool ParseXMP(std::string_view text);

    const std::shared_ptr<SMapping>& m_mapping() const { return m_mappingValue; }

private:
    std::shared_ptr<SMapping> m_mappingValue;
};

/*
 * Reads the data-source declarations of a form's XML and copies them. ParseDataSourceAtt takes
 * each element child of the data element, readDataSource fills one source from its short
 * attributes, and readParam reads each parameter's relation and key. copyWithZone starts from the
 * virtual create(), so a subclass's copy keeps its class, then copies the fields and gives the
 * copy its own parameter objects.
 */
#include "CDataSource.h"

#include "NSStringExtend.h"
#include "RichTextXml.h"

std::shared_ptr<CKvPair> CDataSourceIOParam::copyWithZone() const {
    auto copy = std::make_shared<CDataSourceIOParam>();
    copy->setSzKey(szKey());
    // Only the key and relation are carried over; the column position of the copy starts at
    // kNoColumn.
    copy->m_relationtypeValue = m_relationtypeValue;
    return copy;
}

namespace {

// Keys come back in parameter order; no parameters gives an empty vector.
std::vector<std::string> keysOf(const DataSourceIOParamList& params) {
    std::vector<std::string> keys;
    keys.reserve(params.size());
    for (const auto& param : params) keys.push_back(param->szKey());
    return keys;
}

using richtextxml::attribute;
using richtextxml::intAttribute;

// Definitions write comparisons with words so that the SQL survives inside XML, and may wrap
// parts in braces that are no SQL.
std::string sqlOfDefinition(const std::string& text) {
    // For example "a tsf_gt 1 {and b tsf_lt 2}" becomes "a > 1 and b < 2".
    Dictionary replacements;
    replacements.set("tsf_gt", Value(">"));
    replacements.set("tsf_lt", Value("<"));
    replacements.set("{", Value(""));
    replacements.set("}", Value(""));
    return NSStringExtend::replaceString(text, replacements);
}

std::shared_ptr<CDataSourceIOParam> readParam(const xmlNode* element) {
    auto param = std::make_shared<CDataSourceIOParam>();
    auto relation = attribute(element, "r");
    // A missing "r" or "in" gives In, and "like" gives Like; any other value keeps the default
    // Equal, so r="eq" compares by equality.
    if (!relation || relation == "in") {
        param->setM_relationtype(kDSRelationIn);
    } else if (relation == "like") {
        param->setM_relationtype(kDSRelationLike);
    }
    // A parameter without "n" gets an empty key.
    param->setSzKey(attribute(element, "n").value_or(""));
    return param;
}

std::shared_ptr<CDataSource> readDataSource(const xmlNode* element) {
    auto ds = std::make_shared<CDataSource>();
    ds->setM_szDsid(attribute(element, "i").value_or(""));
    ds->setM_szDsname(attribute(element, "c").value_or(""));
    ds->setM_szTable(attribute(element, "tb").value_or(""));
    ds->setM_nOp(intAttribute(element, "op"));
    ds->setM_bEnc(static_cast<int8_t>(intAttribute(element, "enc")));
    // An empty "sql" attribute leaves the SQL unset, so the store builds its own statement from
    // the table and keys.
    if (auto sql = attribute(element, "sql"); sql && !sql->empty()) {
        ds->setM_szSQL(sqlOfDefinition(*sql));
    }
    for (const xmlNode* child = element->children; child; child = child->next) {
        // Text and comment nodes are skipped; every element child is read as a parameter, whatever
        // its name.
        if (child->type != XML_ELEMENT_NODE) continue;
        auto param = readParam(child);
        // Parameters are inputs unless marked otherwise.
        if (auto io = attribute(child, "io"); !io || io == "i") {
            ds->m_arIparam().push_back(std::move(param));
        } else {
            ds->m_arOparam().push_back(std::move(param));
        }
    }
    return ds;
}

}  // namespace

std::vector<std::string> CDataSource::AllIkey() const {
    return keysOf(m_arIparamValue);
}

std::vector<std::string> CDataSource::allOkey() const {
    return keysOf(m_arOparamValue);
}

std::shared_ptr<CDataSource> CDataSource::copyWithZone() const {
    // create() is virtual, so a subclass gets a copy of its own class and then adds its own fields
    // on top of this one.
    auto copy = create();
    copy->m_szDsidValue = m_szDsidValue;
    copy->m_szDsnameValue = m_szDsnameValue;
    copy->m_szTableValue = m_szTableValue;
    copy->m_nOpValue = m_nOpValue;
    copy->m_bEncValue = m_bEncValue;
    copy->m_szSQLValue = m_szSQLValue;
    for (const auto& param : m_arIparamValue) {
        copy->m_arIparamValue.push_back(
            std::static_pointer_cast<CDataSourceIOParam>(param->copyWithZone()));
    }
    for (const auto& param : m_arOparamValue) {
        copy->m_arOparamValue.push_back(
            std::static_pointer_cast<CDataSourceIOParam>(param->copyWithZone()));
    }
    copy->m_typeValue = m_typeValue;
    return copy;
}

std::optional<ObjectArray<CDataSource>> CDataSource::ParseDataSourceAtt(const _xmlNode* data) {
    // A null element and an element without data-source children both give nothing rather than an
    // empty list.
    if (!data) return std::nullopt;
    ObjectArray<CDataSource> sources;
    for (const xmlNode* child = data->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) sources.push_back(readDataSource(child));
    }
    if (sources.empty()) return std::nullopt;
    return sources;
}

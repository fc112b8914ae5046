/*
 * Builds and copies pairs that map an outside name to a property name. The factories wrap the
 * property name in a Value. The column pair keeps table, column and alias beside the inherited
 * key, so that TableAsCol can rebuild the select expression. Both copy methods make a new object
 * and set its fields from the source.
 */
#include "CPropertyPair.h"

std::shared_ptr<CObjTransformPropertyPair>
CObjTransformPropertyPair::objTransformPropertyPairWithKey(std::string key, std::string property) {
    return std::make_shared<CObjTransformPropertyPair>(std::move(key), Value(std::move(property)));
}

// Makes a base pair only; CDBColPropertyPair overrides this so that a copy of a column pair keeps
// its class and its column fields.
std::shared_ptr<CObjTransformPropertyPair> CObjTransformPropertyPair::copy() const {
    auto other = std::make_shared<CObjTransformPropertyPair>(m_key, m_value);
    other->m_propertyType = m_propertyType;
    return other;
}

// The base is built before the members whatever the list order, so `column` is copied into the key
// before m_szCol moves it away.
CDBColPropertyPair::CDBColPropertyPair(std::string column, std::string property)
    : CObjTransformPropertyPair(column, Value(std::move(property))), m_szCol(std::move(column)) {}

// The key is the alias when there is one: ("t", "name", "", "title") gets the key "name", and
// ("t", "name", "n", "title") gets "n".
CDBColPropertyPair::CDBColPropertyPair(std::string table, std::string column, std::string asColumn,
                                       std::string property)
    : CObjTransformPropertyPair(asColumn.empty() ? column : asColumn, Value(std::move(property))),
      m_szTable(std::move(table)),
      m_szCol(std::move(column)),
      m_szAscol(std::move(asColumn)) {}

std::shared_ptr<CDBColPropertyPair> CDBColPropertyPair::DBColPropertyPairWithCol(
    std::string column, std::string property) {
    return std::make_shared<CDBColPropertyPair>(std::move(column), std::move(property));
}

std::shared_ptr<CDBColPropertyPair> CDBColPropertyPair::DBColPropertyPairWithCol(
    std::string column, std::string property, uint32_t propertyType) {
    auto pair = DBColPropertyPairWithCol(std::move(column), std::move(property));
    pair->setPropertyType(propertyType);
    return pair;
}

std::shared_ptr<CDBColPropertyPair> CDBColPropertyPair::DBColPropertyPairWithTable(
    std::string table, std::string column, std::string asColumn, std::string property) {
    return std::make_shared<CDBColPropertyPair>(std::move(table), std::move(column),
                                                std::move(asColumn), std::move(property));
}

// The column copies the key before the key moves it; reversed, m_szCol would read a moved-from
// string.
void CDBColPropertyPair::setIdKey(std::string key) {
    m_szCol = key;
    m_key = std::move(key);
}

// Table "t", column "id", alias "uid" gives "t.id as uid". A table without an alias gives just
// "id", dropping the table.
std::string CDBColPropertyPair::TableAsCol() const {
    if (!m_szTable.empty() && !m_szAscol.empty()) {
        return m_szTable + "." + m_szCol + " as " + m_szAscol;
    }
    return m_szCol;
}

std::shared_ptr<CObjTransformPropertyPair> CDBColPropertyPair::copy() const {
    return copyPair();
}

std::shared_ptr<CDBColPropertyPair> CDBColPropertyPair::copyPair() const {
    // Fields are set one by one instead of through a constructor, because the constructors derive
    // the key from column or alias. A key or column changed afterwards through setSzCol or the
    // base setter is kept as it is.
    auto other = std::make_shared<CDBColPropertyPair>();
    other->m_key = m_key;
    other->m_value = m_value;
    other->m_propertyType = m_propertyType;
    other->m_szTable = m_szTable;
    other->m_szCol = m_szCol;
    other->m_szAscol = m_szAscol;
    return other;
}

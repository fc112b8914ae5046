#pragma once
// Pairs that map an outside name (a JSON key, a result column) to a property name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Value.h"

// Key: the outside name. Value: the property name (or, in the lists CSQLiteDBTable
// fills with an object's values, that value). propertyType: the property's type code.
class CObjTransformPropertyPair : public Object {
public:
    CObjTransformPropertyPair() = default;
    CObjTransformPropertyPair(std::string key, Value property)
        : m_key(std::move(key)), m_value(std::move(property)) {}
    static std::shared_ptr<CObjTransformPropertyPair> objTransformPropertyPairWithKey(
        std::string key, std::string property);

    std::string className() const override { return "CObjTransformPropertyPair"; }

    const std::string& idKey() const { return m_key; }
    virtual void setIdKey(std::string key) { m_key = std::move(key); }
    const Value& idValue() const { return m_value; }
    void setIdValue(Value value) { m_value = std::move(value); }
    uint32_t propertyType() const { return m_propertyType; }
    void setPropertyType(uint32_t type) { m_propertyType = type; }
    // The property name the value holds ("" when the value is not a text).
    std::string propertyName() const { return m_value.isString() ? *m_value.string() : ""; }

    virtual std::shared_ptr<CObjTransformPropertyPair> copy() const;

protected:
    std::string m_key;
    Value m_value;
    uint32_t m_propertyType = 0;
};

// A result column mapped to a property. The key is the column as the result set names it
// (the alias when there is one).
class CDBColPropertyPair : public CObjTransformPropertyPair {
public:
    CDBColPropertyPair() = default;
    // initWithCol:Property: key and column are the column.
    CDBColPropertyPair(std::string column, std::string property);
    // initWithTable:col:asCol:property: the key is the alias (the column when there is none).
    CDBColPropertyPair(std::string table, std::string column, std::string asColumn,
                       std::string property);

    static std::shared_ptr<CDBColPropertyPair> DBColPropertyPairWithCol(std::string column,
                                                                        std::string property);
    static std::shared_ptr<CDBColPropertyPair> DBColPropertyPairWithCol(std::string column,
                                                                        std::string property,
                                                                        uint32_t propertyType);
    static std::shared_ptr<CDBColPropertyPair> DBColPropertyPairWithTable(std::string table,
                                                                          std::string column,
                                                                          std::string asColumn,
                                                                          std::string property);

    std::string className() const override { return "CDBColPropertyPair"; }

    // Setting the key also sets the column.
    void setIdKey(std::string key) override;
    // "t.c as a" when both table and alias are present, else the column.
    std::string TableAsCol() const;

    const std::string& szCol() const { return m_szCol; }
    void setSzCol(std::string column) { m_szCol = std::move(column); }
    const std::string& szAscol() const { return m_szAscol; }
    void setSzAscol(std::string alias) { m_szAscol = std::move(alias); }
    const std::string& szTable() const { return m_szTable; }
    void setSzTable(std::string table) { m_szTable = std::move(table); }

    std::shared_ptr<CObjTransformPropertyPair> copy() const override;
    std::shared_ptr<CDBColPropertyPair> copyPair() const;

private:
    std::string m_szTable;
    std::string m_szCol;
    std::string m_szAscol;
};

using DBColPropertyPairList = std::vector<std::shared_ptr<CDBColPropertyPair>>;

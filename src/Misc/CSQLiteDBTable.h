#pragma once
// Process-wide registries of the object mapping: table aliases, and per table the pairs
// that map its columns to the properties of a class. Safe to use from any thread.

#include <string>
#include <vector>

#include "CPropertyPair.h"

class PropertyClass;
class PropertyObject;

class CSQLiteDBTable {
public:
    // Registers alias -> table (appended; the first registration of an alias wins on
    // lookup). NO, registering nothing, when either name is not a plain identifier.
    static bool registerDBTable(const std::string& table, const std::string& alias);
    // For each name, "table as alias" when an alias of that name is registered, else the
    // name itself.
    static std::vector<std::string> getDBTablesAsDBTables(const std::vector<std::string>& names);
    // Stores the pairs under the table (replacing earlier ones), each given the type code of
    // the class's property it names. NO, registering nothing, when the table name or a
    // pair's table, column or alias is not a plain identifier.
    static bool registerDBTable(const std::string& table, const PropertyClass& cls,
                                const DBColPropertyPairList& pairs);
    // For each column name, the table's first registered pair of that key (names without
    // one are skipped); with no names every registered pair. The pairs are shared.
    static DBColPropertyPairList getDBTableColPropertyPair(const std::string& table,
                                                           const std::vector<std::string>& columns);
    // The same choice of pairs, each copied and holding the object's current value of its
    // property as value.
    static DBColPropertyPairList getDBTableClsValue(const std::string& table,
                                                    const PropertyObject& object,
                                                    const std::vector<std::string>& columns);
    // Tables are registered in code; a format file of pairs is not read, and this does
    // nothing.
    static void initDBTableColPropertyPairWithFormatFilePath(const std::string& /*path*/) {}
};

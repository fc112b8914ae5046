#pragma once
// What the enterprise folder set-up needs of the transfer queues' common message index: the
// creation of one index table of an enterprise. The transfer queues' index store fills the
// slot at start-up; with the slot empty nothing is created.

#include <cstdint>
#include <memory>

class CCommonIndexTables {
public:
    virtual ~CCommonIndexTables() = default;

    // Creates, in the index database that `type` selects for the enterprise, the message
    // index table of that type with an index on its id column. Errors are ignored.
    virtual void CreateCommonIndexTable(int32_t enterprisenumber, int32_t type) = 0;

    // The process-wide slot (empty by default).
    static void setShared(std::shared_ptr<CCommonIndexTables> tables);
    static std::shared_ptr<CCommonIndexTables> shared();
};

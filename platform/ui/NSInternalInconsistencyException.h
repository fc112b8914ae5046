#pragma once
// Thrown when a caller breaks a list view's bookkeeping: an update whose counts do not add
// up (rows before, plus inserted, minus deleted, is not the rows the data source now
// reports), an index path out of range, a data source that answers no cell. Such a fault
// is in the calling code, so it is reported loudly rather than papered over.

#include <stdexcept>
#include <string>

class NSInternalInconsistencyException : public std::logic_error {
public:
    explicit NSInternalInconsistencyException(const std::string& reason)
        : std::logic_error(reason) {}
};

#pragma once
// An offline data-source package: an SQLite database file with one table per local table it
// fills, every value text. The demo enterprise publishes its store and product tables this way,
// each as a full copy (no change-log columns) under the local table its forms read, made when a
// client downloads it so that the stores carry the visits submitted so far.

#include <map>
#include <string>
#include <vector>

#include "Value.h"

namespace demo {

// The bytes of a package holding one table of these columns and rows. Throws
// std::runtime_error when the database cannot be written.
Data offlinePackage(const std::string& table, const std::vector<std::string>& columns,
                    const std::vector<std::map<std::string, std::string>>& rows);

}  // namespace demo

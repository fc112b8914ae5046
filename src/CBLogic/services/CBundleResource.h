#pragma once
// Copies of bundle resources (configuration lists, template databases) into the user's and
// the enterprises' folders.

#include <string>
#include <vector>

class CBundleResource {
public:
    CBundleResource() = delete;

    // Copies the bundle resource "name.type" into the folder under the same file name, unless
    // the bundle lacks it or the folder already holds a file of that name: an existing file is
    // never replaced. The copy is made beside the target and renamed, so the target appears
    // whole or not at all. Failures are ignored; answers whether a copy was made.
    static bool copyToFolder(const std::string& name, const std::string& type,
                             const std::string& folder);

    // The files of the bundle the client cannot do without: its configuration lists and the
    // template databases (built from the bundle's SQL scripts) that the user's and the
    // enterprises' stores are made from.
    static const std::vector<std::string>& requiredFiles();
    // Those of requiredFiles() the main bundle lacks, in that order; none for a whole bundle.
    static std::vector<std::string> missingRequiredFiles();
};

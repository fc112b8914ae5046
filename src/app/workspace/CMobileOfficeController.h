#pragma once
// The form catalogue (view 50000 of the dispatcher): the enterprise's forms in directories,
// grouped into categories written into the directory names as "[" ... "]" pairs; a directory
// whose name begins with "<" or ends with ">" is never shown.
//
// Built so far: the category parser and the category table, pure functions over a catalogue
// (a CDoubleArray of CDirectoryObj keys and arrays of CWorkflowObj values). The screen that
// shows them is not built yet, so the class is not registered with the dispatcher.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDoubleArray.h"

class CMobileOfficeController {
public:
    static constexpr const char* kNoCategory = "无分类";
    static constexpr const char* kTitle = "应用";

    // The categories of a directory name, appended to `array` in order (created on the first
    // one found), and the position where the display name starts: text before or between the
    // pairs is dropped ("x[A]y[B]Name" gives A and B and the display name "Name").
    static size_t GetCategoryWithCateStr(const std::string& name,
                                         std::optional<std::vector<std::string>>& array);
    // Whether a directory name is never shown.
    static bool isHiddenDirectoryName(const std::string& name);

    // The categories of a catalogue: names in display order (first met, "无分类" last) and
    // each category's directories (display names, node codes and back-up fields kept) with
    // their forms. A directory in two categories is listed in both; directories without forms
    // and hidden ones are left out.
    struct CategoryTable {
        std::vector<std::string> titles;
        std::map<std::string, std::shared_ptr<CDoubleArray>> directories;
    };
    static CategoryTable ReSetMenuDicWith(const CDoubleArray& catalogue);
    // The index of the current category after a rebuild: the current name's new index while it
    // is present, 0 when it is gone, else the index kept from before (0 when it is beyond the
    // list); nothing without categories.
    static std::optional<size_t> currentIndexAfterRebuild(
        const std::vector<std::string>& titles, const std::optional<std::string>& currentTitle,
        size_t keptIndex);
    // The navigation bar's title for one category, or none when the drop-down shows (two or
    // more); "应用" without categories or for the single "无分类".
    static std::optional<std::string> titleForCategories(const std::vector<std::string>& titles);
};

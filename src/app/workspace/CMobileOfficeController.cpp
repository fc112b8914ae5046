#include "CMobileOfficeController.h"

#include <algorithm>

#include "CDirectoryObj.h"

size_t CMobileOfficeController::GetCategoryWithCateStr(
    const std::string& name, std::optional<std::vector<std::string>>& array) {
    size_t position = 0;
    while (position < name.size()) {
        const size_t open = name.find('[', position);
        const size_t close = name.find(']', position);
        if (open == std::string::npos || close == std::string::npos || open >= close) break;
        if (!array) array.emplace();
        array->push_back(name.substr(open + 1, close - open - 1));
        position = close + 1;
    }
    return position;
}

bool CMobileOfficeController::isHiddenDirectoryName(const std::string& name) {
    return !name.empty() && (name.front() == '<' || name.back() == '>');
}

CMobileOfficeController::CategoryTable CMobileOfficeController::ReSetMenuDicWith(
    const CDoubleArray& catalogue) {
    CategoryTable table;
    for (int32_t i = 0; i < catalogue.Size(); ++i) {
        Value key, value;
        catalogue.GetAt(i, key, value);
        auto directory = key.objectAs<CDirectoryObj>();
        const Array* forms = value.array();
        if (!directory || !forms || forms->empty()) continue;
        const std::string name = directory->szNodename().value_or("");
        if (isHiddenDirectoryName(name)) continue;
        std::optional<std::vector<std::string>> categories;
        const size_t start = GetCategoryWithCateStr(name, categories);
        if (!categories) categories = std::vector<std::string>{kNoCategory};
        for (const auto& category : *categories) {
            auto& list = table.directories[category];
            if (!list) {
                list = std::make_shared<CDoubleArray>();
                table.titles.push_back(category);
            }
            auto shown = std::make_shared<CDirectoryObj>();
            shown->setSzNodename(start < name.size() ? name.substr(start) : std::string());
            shown->setSzNodecode(directory->szNodecode());
            shown->arBackupfield() = directory->arBackupfield();
            list->Add(Value(shown), value);
        }
    }
    auto none = std::find(table.titles.begin(), table.titles.end(), kNoCategory);
    if (none != table.titles.end() && none + 1 != table.titles.end()) {
        table.titles.erase(none);
        table.titles.push_back(kNoCategory);
    }
    return table;
}

std::optional<size_t> CMobileOfficeController::currentIndexAfterRebuild(
    const std::vector<std::string>& titles, const std::optional<std::string>& currentTitle,
    size_t keptIndex) {
    if (titles.empty()) return std::nullopt;
    if (currentTitle) {
        auto at = std::find(titles.begin(), titles.end(), *currentTitle);
        return at == titles.end() ? 0 : static_cast<size_t>(at - titles.begin());
    }
    return keptIndex < titles.size() ? keptIndex : 0;
}

std::optional<std::string> CMobileOfficeController::titleForCategories(
    const std::vector<std::string>& titles) {
    if (titles.size() >= 2) return std::nullopt;
    if (titles.empty() || titles[0] == kNoCategory) return std::string(kTitle);
    return titles[0];
}

#pragma once
// One entry of a fold list: a head with its sub items, or a sub item. A head carries the
// attribute "folded" (YES while its sub items are hidden); a sub item carries the caller's
// attributes, among them its check mark.

#include <memory>
#include <string>
#include <vector>

#include "Value.h"

class CItemData : public Object {
public:
    // The attribute of a head that says whether its sub items are hidden.
    static constexpr const char* kFoldedKey = "folded";

    explicit CItemData(std::string title = {}) : _szTitle(std::move(title)) {}

    std::string className() const override { return "CItemData"; }

    const std::string& m_szTitle() const { return _szTitle; }
    void setM_szTitle(std::string title) { _szTitle = std::move(title); }
    std::vector<std::shared_ptr<CItemData>>& m_arSub() { return _arSub; }
    const std::vector<std::shared_ptr<CItemData>>& m_arSub() const { return _arSub; }
    Dictionary& m_dicAttr() { return _dicAttr; }
    const Dictionary& m_dicAttr() const { return _dicAttr; }

    // A head's "folded"; a head without the attribute counts as folded.
    bool isFolded() const;
    void setFolded(bool folded) { _dicAttr.set(kFoldedKey, Value(folded)); }

private:
    std::string _szTitle;
    std::vector<std::shared_ptr<CItemData>> _arSub;
    Dictionary _dicAttr;
};

#pragma once
// The rows of a list drawn by an item template: the base of the template cells and the
// factory that picks the cell of a template number. Only the store-visit template ("1") has a
// cell of its own; the list shows its plain cell for any other number.

#include <memory>
#include <optional>
#include <string>

#include "CCustomBaseTableViewCell.h"
#include "CRTRowDictionary.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextTemplate.h"
#include "UILabel.h"

class CListRTTmpCell : public CCustomBaseTableViewCell {
public:
    static constexpr CGFloat kOtherTemplateHeight = 50;
    static constexpr uint32_t kDetailColor = 0x72767D;

    using CCustomBaseTableViewCell::CCustomBaseTableViewCell;
    std::string className() const override { return "CListRTTmpCell"; }

    // The store cell for the number "1"; nothing for any other number.
    static std::shared_ptr<CListRTTmpCell> InitWithListRTTmpNo(
        const std::optional<std::string>& number, const std::string& reuseIdentifier);
    // The store card's height for the number "1"; 50 for any other.
    static CGFloat heightWithData(const CRTRowDictionary& row,
                                  const std::shared_ptr<CRichTextTemplateBase>& cellTemplate,
                                  CGFloat displayWidth);
    // Fills the cell from the row; the base shows nothing.
    virtual void updateWithDataFrameAtt(const std::shared_ptr<CRichTextFrameAtt>& frameAtt,
                                        const std::shared_ptr<CRichTextTemplateBase>& cellTemplate,
                                        const CRTRowDictionary& row);

    // A colour number sets its colour; without one the title and the visit state are black
    // and the other parts grey.
    static void setColorForTypeKey(const std::string& key,
                                   const std::optional<std::string>& colorNo, UILabel& label);
    // 2 white, 3 red, 4 orange, 5 yellow, 6 green, any other number black.
    static void setColorForLabel(const std::string& colorNo, UILabel& label);
};

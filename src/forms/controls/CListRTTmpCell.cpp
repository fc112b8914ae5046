/*
 * Chooses a cell class and a row height by template number: only kStoreTemplateNo gets the store
 * distance cell and its measured height, and any other number gets no cell and
 * kOtherTemplateHeight. It also colours labels: a colour number picks from a fixed set, and
 * without one the row key chooses black or the detail colour.
 */
#include "CListRTTmpCell.h"

#include "CListRTTmpDataOperation.h"
#include "CListRTTmpStoreDistanceCell.h"
#include "UIColorExtend.h"

std::shared_ptr<CListRTTmpCell> CListRTTmpCell::InitWithListRTTmpNo(
    const std::optional<std::string>& number, const std::string& reuseIdentifier) {
    // A missing number never equals the store number, so it also yields null; callers must handle
    // a null cell.
    if (number != std::optional<std::string>(CListRTTmpDataOperation::kStoreTemplateNo))
        return nullptr;
    return std::make_shared<CListRTTmpStoreDistanceCell>(reuseIdentifier);
}

CGFloat CListRTTmpCell::heightWithData(const CRTRowDictionary& row,
                                       const std::shared_ptr<CRichTextTemplateBase>& cellTemplate,
                                       CGFloat displayWidth) {
    // A null template also gets the fixed height.
    if (!cellTemplate || cellTemplate->m_szNo() !=
                             std::optional<std::string>(CListRTTmpDataOperation::kStoreTemplateNo))
        return kOtherTemplateHeight;
    return CListRTTmpStoreDistanceCell::heightWithData(row, cellTemplate, displayWidth);
}

// Does nothing at this level.
void CListRTTmpCell::updateWithDataFrameAtt(const std::shared_ptr<CRichTextFrameAtt>& /*frameAtt*/,
                                            const std::shared_ptr<CRichTextTemplateBase>& /*tmp*/,
                                            const CRTRowDictionary& /*row*/) {}

void CListRTTmpCell::setColorForTypeKey(const std::string& key,
                                        const std::optional<std::string>& colorNo, UILabel& label) {
    // An empty colour number counts as none.
    if (colorNo && !colorNo->empty()) {
        setColorForLabel(*colorNo, label);
        return;
    }
    // Title and visit-state keys are black; every other key gets the detail colour.
    if (key == CListRTTmpStoreDistanceCell::kTitleKey ||
        key == CListRTTmpStoreDistanceCell::kVisitStateKey) {
        label.setTextColor(UIColor::blackColor());
    } else {
        label.setTextColor(UIColorExtend::colorWithHex(kDetailColor));
    }
}

void CListRTTmpCell::setColorForLabel(const std::string& colorNo, UILabel& label) {
    // Numbers 2 to 6 pick a colour; any other value gives black.
    switch (Value(colorNo).intValue()) {
        case 2:
            label.setTextColor(UIColor::whiteColor());
            break;
        case 3:
            label.setTextColor(UIColor::redColor());
            break;
        case 4:
            label.setTextColor(UIColor::orangeColor());
            break;
        case 5:
            label.setTextColor(UIColor::yellowColor());
            break;
        case 6:
            label.setTextColor(UIColor::greenColor());
            break;
        default:
            label.setTextColor(UIColor::blackColor());
            break;
    }
}

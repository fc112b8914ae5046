#pragma once
// The store-visit card of template "1": the store's name with its visit state to the right,
// the address with the distance from the user beside it, and the date of the last visit.
// Each part shows the row's value of the column its template slot names; a part without a
// slot stays empty with a zero frame.

#include <map>
#include <memory>
#include <string>

#include "CListRTDistanceView.h"
#include "CListRTTmpCell.h"
#include "UILabel.h"

class CListRTTmpStoreDistanceCell : public CListRTTmpCell {
public:
    static constexpr const char* kTitleKey = "storetitle";
    static constexpr const char* kVisitStateKey = "visitstate";
    static constexpr const char* kAddressKey = "storeaddress";
    static constexpr const char* kDistanceKey = "storedistance";
    static constexpr const char* kLastVisitKey = "lastvisitdate";
    static constexpr const char* kNoAddress = "暂无门店地址";
    static constexpr const char* kLastVisitFormat = "上次拜访时间：";

    explicit CListRTTmpStoreDistanceCell(const std::string& reuseIdentifier);
    std::string className() const override { return "CListRTTmpStoreDistanceCell"; }

    // The rectangles of the five parts for the row in a card that wide.
    static std::map<std::string, CGRect> itemsFrameWithData(
        const CRTRowDictionary& row, const std::shared_ptr<CRichTextTemplateBase>& cellTemplate,
        CGFloat displayWidth);
    // The bottom of the last-visit line plus 10.
    static CGFloat heightWithData(const CRTRowDictionary& row,
                                  const std::shared_ptr<CRichTextTemplateBase>& cellTemplate,
                                  CGFloat displayWidth);
    void updateWithDataFrameAtt(const std::shared_ptr<CRichTextFrameAtt>& frameAtt,
                                const std::shared_ptr<CRichTextTemplateBase>& cellTemplate,
                                const CRTRowDictionary& row) override;

    const std::shared_ptr<UILabel>& storeNameLabel() const { return m_storeNameLabel; }
    const std::shared_ptr<UILabel>& visitStatusLabel() const { return m_visitStatusLabel; }
    const std::shared_ptr<UILabel>& storeAddrLabel() const { return m_storeAddrLabel; }
    const std::shared_ptr<CListRTDistanceView>& distanceView() const { return m_distanceView; }
    const std::shared_ptr<UILabel>& lastVisitLabel() const { return m_lastVisitLabel; }

private:
    std::shared_ptr<UILabel> m_storeNameLabel;
    std::shared_ptr<UILabel> m_visitStatusLabel;
    std::shared_ptr<UILabel> m_storeAddrLabel;
    std::shared_ptr<CListRTDistanceView> m_distanceView;
    std::shared_ptr<UILabel> m_lastVisitLabel;
};

#pragma once
// The panel shown for a selected map point: its name and address (a tappable area, with a
// detail title such as "编辑" at its right), extra lines in two columns, and the choice of
// searching a route to or from the point.

#include <memory>
#include <string>
#include <vector>

#include "CAnnotationExtraTextView.h"
#include "CSegmentedControl.h"
#include "OptionalMethods.h"
#include "UIButton.h"
#include "UILabel.h"
#include "UIView.h"

class CAnnotationDetailView;

enum class AnnotationDetailViewOp { TitleClicked, SearchRouteWithType };

class CAnnotationDetailViewDelegate : public OptionalMethods<AnnotationDetailViewOp> {
public:
    virtual void annotationDetailViewTitleClicked(CAnnotationDetailView&) {}
    // 0: to the point, 1: from it.
    virtual void annotationDetailViewSearchRouteWithType(CAnnotationDetailView&, int32_t) {}
};

class CAnnotationDetailView : public UIView {
public:
    static constexpr CGFloat kMargin = 15;
    static constexpr uint32_t kSubtitleColor = 0x72767D;
    static constexpr uint32_t kDetailColor = 0x4A99D3;
    static constexpr const char* kSearchingText = "地址查询中...";

    // The height follows the content.
    CAnnotationDetailView(CGRect frame, const std::string& aliasName, const std::string& address,
                          const std::string& detail, const std::vector<std::string>& extraTexts);
    std::string className() const override { return "CAnnotationDetailView"; }

    const std::weak_ptr<CAnnotationDetailViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CAnnotationDetailViewDelegate> d) { m_delegate = std::move(d); }

    void updateAliasName(const std::string& aliasName);
    // Into the subtitle when there is one, else into the title.
    void updateAddress(const std::string& address);
    bool bRouteSearchEnable() const { return m_bRouteSearchEnable; }
    // Shows or hides the route choice; the height follows.
    void setBRouteSearchEnable(bool enable);
    bool bSearchingAddr() const { return m_bSearchingAddr; }
    void setBSearchingAddr(bool searching);

    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UILabel>& subTitleLabel() const { return m_subTitleLabel; }
    const std::shared_ptr<UILabel>& detailTitleLabel() const { return m_detailTitleLabel; }
    const std::shared_ptr<CAnnotationExtraTextView>& extraTextView() const {
        return m_extraTextView;
    }
    const std::shared_ptr<CSegmentedControl>& searchPathSegment() const {
        return m_searchPathSegment;
    }
    const std::shared_ptr<UIButton>& titleButton() const { return m_titleButton; }

private:
    bool m_bRouteSearchEnable = true;
    bool m_bSearchingAddr = false;
    std::weak_ptr<CAnnotationDetailViewDelegate> m_delegate;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UILabel> m_subTitleLabel;
    std::shared_ptr<UILabel> m_detailTitleLabel;
    std::shared_ptr<CAnnotationExtraTextView> m_extraTextView;
    std::shared_ptr<CSegmentedControl> m_searchPathSegment;
    std::shared_ptr<UIButton> m_titleButton;
};

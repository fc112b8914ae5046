#pragma once
// A second, compact callout for a map point: name, address and detail title on a tappable
// strip, and below it a grid of the operations the point offers ("收藏", "取消收藏",
// "路线"). While the address is looked up and there is no name yet, it shows "地址查询中"
// with a spinning indicator instead.

#include <memory>
#include <string>
#include <vector>

#include "CGroupButton.h"
#include "CTolvaMapAnnotation.h"
#include "UIActivityIndicatorView.h"
#include "UIButton.h"
#include "UILabel.h"
#include "UIView.h"

class CAnnotationCallOutView;

class CAnnotationCallOutViewDelegate {
public:
    virtual ~CAnnotationCallOutViewDelegate() = default;
    virtual void annotationCallOutViewCollect(CAnnotationCallOutView&) {}
    virtual void annotationCallOutViewCancelCollect(CAnnotationCallOutView&) {}
    virtual void annotationCallOutViewSearchRoute(CAnnotationCallOutView&) {}
    virtual void annotationCallOutViewDetail(CAnnotationCallOutView&) {}
};

class CAnnotationCallOutView : public UIView, public CGroupButtonDelegate {
public:
    static constexpr CGFloat kDetailHeight = 70;
    static constexpr const char* kSearchingText = "地址查询中";

    // Full width of the frame; the grid lists the operations the flags offer.
    CAnnotationCallOutView(CGFloat width, std::shared_ptr<CTolvaMapAnnotation> annotation);
    // The callout with its grid reporting to it (the way to make one).
    static std::shared_ptr<CAnnotationCallOutView> create(
        CGFloat width, std::shared_ptr<CTolvaMapAnnotation> annotation);
    std::string className() const override { return "CAnnotationCallOutView"; }

    const std::weak_ptr<CAnnotationCallOutViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CAnnotationCallOutViewDelegate> d) { m_delegate = std::move(d); }
    const std::shared_ptr<CTolvaMapAnnotation>& annotation() const { return m_annotation; }

    // Shows the annotation's current name and address (or the searching state).
    void refresh();
    void groupButtonDidClickAtIndex(CGroupButton& grid, unsigned index) override;

    const std::vector<std::string>& operationTitles() const { return m_operationTitles; }
    const std::shared_ptr<CGroupButton>& groupButton() const { return m_groupButton; }
    const std::shared_ptr<UIButton>& detailButton() const { return m_detailButton; }
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<UILabel>& subTitleLabel() const { return m_subTitleLabel; }
    const std::shared_ptr<UIActivityIndicatorView>& indicator() const { return m_indicator; }

private:
    std::weak_ptr<CAnnotationCallOutViewDelegate> m_delegate;
    std::shared_ptr<CTolvaMapAnnotation> m_annotation;
    std::vector<std::string> m_operationTitles;
    std::vector<int32_t> m_operationBits;
    std::shared_ptr<UIButton> m_detailButton;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UILabel> m_subTitleLabel;
    std::shared_ptr<UILabel> m_detailTitleLabel;
    std::shared_ptr<UIActivityIndicatorView> m_indicator;
    std::shared_ptr<UILabel> m_searchingLabel;
    std::shared_ptr<CGroupButton> m_groupButton;
    bool m_subtitleShown = false;
};

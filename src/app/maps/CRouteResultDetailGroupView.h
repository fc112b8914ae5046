#pragma once
// The plan pages at the bottom of the map while a route is shown: one page per plan side by
// side in a paging scroll view. Folded, only the chosen page's summary strip shows above the
// bottom edge; a tap on the strip unfolds the whole page (and folds it again).

#include <memory>
#include <string>
#include <vector>

#include "CRouteResultDetailView.h"
#include "MapSearch.h"
#include "UIGestureRecognizer.h"
#include "UIScrollView.h"
#include "UIView.h"

class CRouteResultDetailGroupView;

// Both operations are always sent.
class CRouteResultDetailGroupViewDelegate {
public:
    virtual ~CRouteResultDetailGroupViewDelegate() = default;
    // The user swiped to another plan.
    virtual void routeResultDetailGroupViewDidLoadResultAtIndex(CRouteResultDetailGroupView&,
                                                                uint32_t index) = 0;
    virtual void routeResultDetailGroupViewDidChangeFoldState(CRouteResultDetailGroupView&,
                                                              bool folded) = 0;
};

class CRouteResultDetailGroupView : public UIView {
public:
    static constexpr double kFoldDuration = 0.25;
    static constexpr double kFoldedAlpha = 0.95;

    CRouteResultDetailGroupView(CGRect frame, std::vector<MapRoutePlan> plans, uint32_t curIndex);
    ~CRouteResultDetailGroupView() override;
    std::string className() const override { return "CRouteResultDetailGroupView"; }

    const std::weak_ptr<CRouteResultDetailGroupViewDelegate>& delegate() const {
        return m_delegate;
    }
    void setDelegate(std::weak_ptr<CRouteResultDetailGroupViewDelegate> d) {
        m_delegate = std::move(d);
    }

    // The height of the chosen page's plan row.
    CGFloat summaryViewH() const;
    // A tap on the view: on the summary strip it folds or unfolds.
    void headViewClicked(UIGestureRecognizer& recognizer);
    // The page the scroll came to rest on becomes the current one.
    void scrollViewDidEndDecelerating(UIScrollView& scrollView);

    bool m_bFold() const { return _bFold; }
    uint32_t curIndex() const { return m_curIndex; }
    const std::vector<MapRoutePlan>& arPlans() const { return m_arPlans; }
    const std::vector<std::shared_ptr<CRouteResultDetailView>>& arDetailViews() const {
        return m_arDetailViews;
    }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<UIView>& m_bgView() const { return _bgView; }

private:
    class ScrollRelay;

    std::shared_ptr<UIView> _bgView;
    bool _bFold = true;
    std::weak_ptr<CRouteResultDetailGroupViewDelegate> m_delegate;
    std::vector<MapRoutePlan> m_arPlans;
    uint32_t m_curIndex = 0;
    std::vector<std::shared_ptr<CRouteResultDetailView>> m_arDetailViews;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<ScrollRelay> m_scrollRelay;
};

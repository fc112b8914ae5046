#pragma once
// The route search panel over the whole map: the plan editor slides down from the top and
// the plan list up from the bottom.

#include <functional>
#include <memory>
#include <string>

#include "CMapRoutePlanData.h"
#include "CRoutePlanEditView.h"
#include "CRouteResultView.h"
#include "UIView.h"

// Nothing is sent to it yet.
class CRouteSearchViewDelegate {
public:
    virtual ~CRouteSearchViewDelegate() = default;
};

class CRouteSearchView : public UIView {
public:
    static constexpr double kSlideDuration = 0.25;
    using Complete = std::function<void(bool finished)>;

    // Both parts start off screen.
    CRouteSearchView(CGRect frame, std::shared_ptr<CMapRoutePlanData> plan);
    std::string className() const override { return "CRouteSearchView"; }

    const std::weak_ptr<CRouteSearchViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CRouteSearchViewDelegate> d) { m_delegate = std::move(d); }

    // Animated: the parts slide in over 0.25 s; not animated: the block hears YES and
    // nothing moves.
    void showAnimated(bool animated, Complete complete);
    // The parts slide out (at once when not animated).
    void hideAnimated(bool animated, Complete complete);

    const std::shared_ptr<CRoutePlanEditView>& editView() const { return m_editView; }
    const std::shared_ptr<CRouteResultView>& resultView() const { return m_resultView; }

private:
    void move(bool in);
    // Slides the parts in or out over 0.25 s; the block hears whether the slide finished.
    void slide(bool in, Complete complete);

    std::weak_ptr<CRouteSearchViewDelegate> m_delegate;
    std::shared_ptr<CRoutePlanEditView> m_editView;
    std::shared_ptr<CRouteResultView> m_resultView;
};

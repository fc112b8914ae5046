/*
 * Runs the bottom plan pager. The constructor builds a translucent white backdrop and a paging
 * scroll view with one detail page per plan, each page's step list made up front, plus a tap
 * recognizer over the whole view. Scroll callbacks reach the view through ScrollRelay, which holds
 * a raw back pointer that the destructor clears. A tap on the top strip flips _bFold, informs the
 * delegate and slides the frame by the height below the strip. A settled swipe onto a new page
 * updates m_curIndex and informs the delegate.
 */
#include "CRouteResultDetailGroupView.h"

#include <cmath>

#include "UIColor.h"

// Hands the scroll view's end of deceleration to the group view that owns both.
class CRouteResultDetailGroupView::ScrollRelay : public UIScrollViewDelegate {
public:
    explicit ScrollRelay(CRouteResultDetailGroupView* owner) : m_owner(owner) {
        // The relay declares only the end-of-deceleration callback as answered.
        setResponds({UIScrollViewDelegateOp::DidEndDecelerating});
    }
    void scrollViewDidEndDecelerating(UIScrollView& scrollView) override {
        // m_owner is nulled by the group's destructor, so a callback arriving after the group is
        // gone does nothing.
        if (m_owner) m_owner->scrollViewDidEndDecelerating(scrollView);
    }
    CRouteResultDetailGroupView* m_owner;
};

CRouteResultDetailGroupView::CRouteResultDetailGroupView(CGRect frame,
                                                         std::vector<MapRoutePlan> plans,
                                                         uint32_t curIndex)
    : UIView(frame), m_arPlans(std::move(plans)) {
    setBackgroundColor(UIColor::clearColor());
    // An index past the end is clamped to the last page; with no plans it is kept as given, and
    // summaryViewH then falls back to the row height.
    if (!m_arPlans.empty() && curIndex >= m_arPlans.size())
        curIndex = static_cast<uint32_t>(m_arPlans.size() - 1);
    m_curIndex = curIndex;
    const CGRect b = bounds();
    _bgView = std::make_shared<UIView>(b);
    _bgView->setBackgroundColor(UIColor::whiteColor());
    // The backdrop starts at the folded alpha, matching _bFold's initial true.
    _bgView->setAlpha(kFoldedAlpha);
    addSubview(_bgView);

    m_scrollView = std::make_shared<UIScrollView>(b);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setBackgroundColor(UIColor::clearColor());
    m_scrollRelay = std::make_shared<ScrollRelay>(this);
    m_scrollView->setDelegate(m_scrollRelay);
    // One bounds width per plan, e.g. 3 plans at width 320 give a content width of 960.
    m_scrollView->setContentSize(CGSizeMake(b.size.width * m_arPlans.size(), b.size.height));
    for (size_t i = 0; i < m_arPlans.size(); ++i) {
        auto page = std::make_shared<CRouteResultDetailView>(
            CGRectMake(b.size.width * i, 0, b.size.width, b.size.height), m_arPlans[i]);
        page->needShowDetailView();
        m_scrollView->addSubview(page);
        m_arDetailViews.push_back(page);
    }
    // Brings the chosen page into view, e.g. index 2 at width 320 gives offset x 640.
    m_scrollView->setContentOffset(CGPointMake(b.size.width * m_curIndex, 0));
    addSubview(m_scrollView);

    addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(this, [this](UIGestureRecognizer& g) {
            if (g.state() == UIGestureRecognizerState::Ended) headViewClicked(g);
        }));
}

CRouteResultDetailGroupView::~CRouteResultDetailGroupView() {
    // Breaks the relay's link first, since the scroll view may still hold the relay and call it
    // later.
    m_scrollRelay->m_owner = nullptr;
}

CGFloat CRouteResultDetailGroupView::summaryViewH() const {
    // Falls back to the row height when there is no page at the current index, e.g. with no plans.
    if (m_curIndex < m_arDetailViews.size()) return m_arDetailViews[m_curIndex]->headViewHeight();
    return CRouteResultCellView::kHeight;
}

void CRouteResultDetailGroupView::headViewClicked(UIGestureRecognizer& recognizer) {
    const CGPoint p = recognizer.locationInView(this);
    // Taps below the summary strip, such as on the step list, are ignored.
    if (p.y > summaryViewH()) return;
    // Keeps the view alive while the delegate runs; shared_from_this requires the view to be owned
    // by a shared_ptr.
    auto keep = shared_from_this();
    // Taps stay off until the animation's completion turns them back on, so a second tap cannot
    // start a competing slide.
    setUserInteractionEnabled(false);
    _bFold = !_bFold;
    if (auto d = m_delegate.lock()) d->routeResultDetailGroupViewDidChangeFoldState(*this, _bFold);
    // E.g. bounds height 400 and strip 70 give a 330-point slide: down when folding, up when
    // unfolding.
    const CGFloat distance = bounds().size.height - summaryViewH();
    const bool folded = _bFold;
    std::weak_ptr<UIView> weak = std::static_pointer_cast<UIView>(keep);
    UIView::animateWithDuration(
        kFoldDuration,
        [this, weak, distance, folded] {
            // If the view was freed before the animation block runs, nothing is touched through
            // the captured this.
            if (weak.expired()) return;
            CGRect f = frame();
            f.origin.y += folded ? distance : -distance;
            setFrame(f);
            // Folded keeps the backdrop slightly see-through; unfolded makes it opaque.
            _bgView->setAlpha(folded ? kFoldedAlpha : 1.0);
        },
        [weak](bool) {
            if (auto self = weak.lock()) self->setUserInteractionEnabled(true);
        });
}

void CRouteResultDetailGroupView::scrollViewDidEndDecelerating(UIScrollView& scrollView) {
    const CGFloat pageWidth = scrollView.bounds().size.width;
    // A zero width would make the page division meaningless, so nothing is done.
    if (pageWidth <= 0) return;
    // The nearest page: a rest a fraction of a point short of a page is that page.
    const double page = std::round(scrollView.contentOffset().x / pageWidth);
    // A rest outside the pages, e.g. during an overscroll, changes nothing.
    if (page < 0 || page >= static_cast<double>(m_arPlans.size())) return;
    const auto index = static_cast<uint32_t>(page);
    // Settling back on the same page sends no delegate call.
    if (index == m_curIndex) return;
    m_curIndex = index;
    auto keep = shared_from_this();
    if (auto d = m_delegate.lock()) d->routeResultDetailGroupViewDidLoadResultAtIndex(*this, index);
}

/*
 * Lays out a centred label and a spinner, and routes its own taps to loadMoreClick. The owner
 * forwards scroll and end-of-drag events: the label shows whether a release would load, and a
 * release past the threshold or a tap asks the delegate to load. Nothing is asked when the action
 * is off, the content is shorter than the view, or the delegate reports a load running.
 */
#include "CLoadMoreView.h"

#include "UIColor.h"
#include "UIFont.h"

CLoadMoreView::CLoadMoreView(CGRect frame, std::weak_ptr<CLoadMoreViewDelegate> delegate)
    : UIButton(frame), m_delegate(std::move(delegate)) {
    const CGSize size = frame.size;
    // Centres a 100×20 label: in a 320×44 footer it is (110, 12, 100, 20).
    m_textLabel = std::make_shared<UILabel>(
        CGRectMake((size.width - 100) * 0.5, (size.height - 20) * 0.5, 100, 20));
    m_textLabel->setBackgroundColor(UIColor::clearColor());
    m_textLabel->setFont(UIFont::systemFontOfSize(14));
    m_textLabel->setText(kTextMore);
    m_textLabel->setTextAlignment(NSTextAlignment::Center);
    addSubview(m_textLabel);

    m_ai = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    const CGSize aiSize = m_ai->frame().size;
    m_ai->setFrame(
        CGRectMake(50, (size.height - aiSize.height) * 0.5, aiSize.width, aiSize.height));
    addSubview(m_ai);

    addTarget(
        this,
        {"loadMoreClick:",
         [](UIControl& sender, UIEvent*) { static_cast<CLoadMoreView&>(sender).loadMoreClick(); }},
        UIControlEventTouchUpInside);
}

void CLoadMoreView::responseLoadAction(bool on) {
    m_bLoadMoreAction = on;
    m_textLabel->setText(on ? kTextMore : kTextNoMore);
}

bool CLoadMoreView::delegateIsLoading(UIScrollView* scrollView) const {
    auto delegate = m_delegate.lock();
    // A missing delegate counts as not loading.
    return delegate && delegate->loadMoreRefreshScrollViewIsLoading(scrollView);
}

bool CLoadMoreView::pulledPastEnd(const UIScrollView& scrollView) {
    // With content 600 high and a 400-high view, this holds once the offset passes 220.
    return scrollView.contentSize().height + kPullThreshold <
           scrollView.contentOffset().y + scrollView.frame().size.height;
}

bool CLoadMoreView::contentFills(const UIScrollView& scrollView) {
    return scrollView.frame().size.height <= scrollView.contentSize().height;
}

void CLoadMoreView::loadMoreRefreshScrollViewDidScroll(UIScrollView& scrollView) {
    // Skipped while loading, so the loading text stays in place.
    if (!m_bLoadMoreAction || !contentFills(scrollView) || delegateIsLoading(&scrollView)) return;
    m_textLabel->setText(pulledPastEnd(scrollView) ? kTextLoadMore : kTextMore);
}

void CLoadMoreView::loadMoreRefreshScrollViewDidEndDragging(UIScrollView& scrollView) {
    if (!m_bLoadMoreAction || !contentFills(scrollView)) return;
    if (!pulledPastEnd(scrollView) || delegateIsLoading(&scrollView)) return;
    if (auto delegate = m_delegate.lock())
        delegate->loadMoreRefreshScrollViewDidEndDragging(scrollView);
}

void CLoadMoreView::loadMoreRefreshScrollViewDidLoading() {
    if (!m_bLoadMoreAction) return;
    m_textLabel->setText(kTextLoading);
    m_ai->startAnimating();
}

void CLoadMoreView::loadMoreRefreshScrollViewDidFinishLoading() {
    if (!m_bLoadMoreAction) return;
    m_textLabel->setText(kTextMore);
    m_ai->stopAnimating();
}

void CLoadMoreView::loadMoreClick() {
    // A null scroll view tells the delegate the question comes from a tap.
    if (!m_bLoadMoreAction || delegateIsLoading(nullptr)) return;
    if (auto delegate = m_delegate.lock()) delegate->loadMoreClick(*this);
}

/*
 * Implements the screen for free-form refreshable content. The constructor declares which
 * scroll-view and refresh operations this controller answers. CreateRefreshTipHead lays a
 * CRefreshScrollView over the root view. The two scroll callbacks only pass through to the
 * subclass hooks ScrollViewDidScroll and ScrollViewDidEndDragging, which do nothing by default.
 */
#include "CRefreshScrollView.h"

CRefreshScrollViewController::CRefreshScrollViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    UIScrollViewDelegate::setResponds(
        {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::DidEndDragging});
    // LastUpdateTime is left out, so a caller that checks the declared operations gets no
    // last-update answer from this controller.
    CRefreshScrollViewDelegate::setResponds({CRefreshScrollViewDelegateOp::RefreshContent,
                                             CRefreshScrollViewDelegateOp::CloseAtOnce,
                                             CRefreshScrollViewDelegateOp::DataSourceIsLoading});
}

void CRefreshScrollViewController::CreateRefreshTipHead() {
    const auto& root = view();
    // The scroller takes the root view's bounds as they are at this call, so the root view must
    // already have its final size.
    m_scrollview = std::make_shared<CRefreshScrollView>(root->bounds());
    root->addSubview(m_scrollview);
}

void CRefreshScrollViewController::scrollViewDidScroll(UIScrollView& scrollView) {
    ScrollViewDidScroll(scrollView);
}

void CRefreshScrollViewController::scrollViewDidEndDragging(UIScrollView& scrollView,
                                                            bool willDecelerate) {
    ScrollViewDidEndDragging(scrollView, willDecelerate);
}

/*
 * Builds a row as wide as the item width times the item count, with item i's title view placed at
 * x = i times the item width.
 */
#include "CTabTitlesView.h"

CTabTitlesView::CTabTitlesView(CGSize itemSize, const std::vector<std::shared_ptr<CTabItem>>& items,
                               const std::shared_ptr<UIColor>& titleColor)
    : UIView(
          CGRectMake(0, 0, itemSize.width * static_cast<CGFloat>(items.size()), itemSize.height)) {
    setBackgroundColor(UIColor::clearColor());
    for (size_t i = 0; i < items.size(); ++i) {
        auto view = std::make_shared<CTabItemView>(CGRectMake(
            itemSize.width * static_cast<CGFloat>(i), 0, itemSize.width, itemSize.height));
        const auto& head = items[i]->headView();
        // The head view's current frame size is passed, or a zero size when the item has none, in
        // which case the label centres with no head room.
        view->setWithTitle(items[i]->title(), titleColor, head ? head->frame().size : CGSizeZero,
                           false);
        addSubview(view);
        m_itemViews.push_back(std::move(view));
    }
}

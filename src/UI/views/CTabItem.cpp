/*
 * Factories that build a tab item from a title and an optional head view. The one-argument form
 * passes a null head view, so the tab shows its title alone.
 */
#include "CTabItem.h"

std::shared_ptr<CTabItem> CTabItem::tabItemWithTitle(std::string title) {
    return tabItemWithTitle(std::move(title), nullptr);
}

std::shared_ptr<CTabItem> CTabItem::tabItemWithTitle(std::string title,
                                                     std::shared_ptr<UIView> headView) {
    auto item = std::make_shared<CTabItem>();
    item->setTitle(std::move(title));
    item->setHeadView(std::move(headView));
    return item;
}

/*
 * Lists the current enterprise's favourites, loaded asynchronously when the view loads, in a plain
 * table of swipe-menu cells. A tap posts the favourite with "kMapAnnotationSelectOutside" and goes
 * back. Menu item 0 presents the edit screen with this screen as its delegate; item 1 deletes the
 * favourite from the store and then from the list. _curUnfoldCell tracks the cell whose menu is
 * open: opening another menu or scrolling closes it. The edit screen's update notification reloads
 * the matching row, which rowOf finds just as it finds a deleted favourite.
 */
#include "CMapCollectionListViewController.h"

#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CMapFavorriteDBOperation.h"
#include "CSwipeHiddenMenuItemView.h"
#include "CTolvaMapViewController.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIImage.h"
#include "UIScreen.h"

namespace {

// The current context's enterprise number, or 0 when there is no context; loading and deleting
// both use it.
int32_t mapCollectionListEnterprise() {
    auto context = CContext::GetContext();
    return context ? context->m_nEnterprisenumber() : 0;
}

}  // namespace

CMapCollectionListViewController::CMapCollectionListViewController(CGRect frame, ParamPtr param)
    : CViewBaseViewController(frame, std::move(param)) {
    UITableViewDelegate::OptionalMethods<UITableViewDelegateOp>::setResponds(
        {UITableViewDelegateOp::HeightForRow, UITableViewDelegateOp::DidSelectRow});
    UITableViewDelegate::OptionalMethods<UIScrollViewDelegateOp>::setResponds(
        {UIScrollViewDelegateOp::DidScroll});
    CSwipeHiddenMenuCellDelegate::setResponds({CSwipeHiddenMenuCellDelegateOp::ScrollingToState});
}

CMapCollectionListViewController::~CMapCollectionListViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void CMapCollectionListViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    createNavigationBar(Value("我的收藏"), "返回", "");
    const CGRect b = view()->bounds();
    const CGFloat top = navBar() ? CGRectGetMaxY(navBar()->frame()) : 0;
    m_tableView = std::make_shared<UITableView>(
        CGRectMake(0, top, b.size.width, b.size.height - top), UITableViewStyle::Plain);
    auto me = std::static_pointer_cast<CMapCollectionListViewController>(self());
    m_tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(me));
    m_tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(me));
    view()->insertSubview(m_tableView, 0);

    std::weak_ptr<CMapCollectionListViewController> weak = me;
    // A failed load, or a screen already released, leaves the list as it was. A success with no
    // list shows an empty one. Each success replaces the whole list and reloads the table.
    CMapFavorriteDBOperation::getAnnotationObjsFor(
        mapCollectionListEnterprise(),
        [weak](bool success, std::shared_ptr<FavoriteAnnotationList> list) {
            auto self = weak.lock();
            if (!self || !success) return;
            self->m_arCollectedObjs = list ? *list : FavoriteAnnotationList{};
            self->m_tableView->reloadData();
        });
    // The observer holds the screen weakly, and the destructor removes it.
    NotificationCenter::defaultCenter().addObserver(
        this,
        [weak](const Notification& n) {
            if (auto self = weak.lock()) self->collectionDataUpdate(n);
        },
        kUserMapUpdateAnnotationData);
}

void CMapCollectionListViewController::barLeftBtnClick(Object*) {
    moveSwitchViewPrev();
}

// Returns the first row that holds the same object or a favourite with the same m_annotatonid, or
// -1 if none does.
int CMapCollectionListViewController::rowOf(const FavoriteAnnotationObj& obj) const {
    for (size_t i = 0; i < m_arCollectedObjs.size(); ++i)
        if (m_arCollectedObjs[i].get() == &obj ||
            m_arCollectedObjs[i]->m_annotatonid() == obj.m_annotatonid())
            return static_cast<int>(i);
    return -1;
}

int CMapCollectionListViewController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(m_arCollectedObjs.size());
}

double CMapCollectionListViewController::heightForRowAtIndexPath(UITableView&, const NSIndexPath&) {
    return kRowHeight;
}

std::shared_ptr<UITableViewCell> CMapCollectionListViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<CSwipeHiddenMenuCell>(
        table.dequeueReusableCellWithIdentifier("cell"));
    if (!cell) {
        // A new cell gets this screen as its delegate and two menu items, in the order the click
        // handler reads them: index 0 edits and index 1 deletes.
        cell = std::make_shared<CSwipeHiddenMenuCell>(UITableViewCellStyle::Subtitle, "cell",
                                                      m_tableView);
        cell->setDelegate(std::static_pointer_cast<CSwipeHiddenMenuCellDelegate>(
            std::static_pointer_cast<CMapCollectionListViewController>(self())));
        auto grey = UIColorExtend::colorWithHex(0x72767D);
        auto blue = UIColorExtend::colorWithHex(0x4A99D3);
        cell->menuView()->setMenuItems(
            {CSwipeHiddenMenuItemView::itemWithFrame(CGRectMake(0, 0, 50, 60), "编辑", grey, blue,
                                                     UIImage::imageNamed("sq_prior"),
                                                     UIImage::imageNamed("sq_prior_sel")),
             CSwipeHiddenMenuItemView::itemWithFrame(CGRectMake(0, 0, 50, 60), "删除", grey, blue,
                                                     UIImage::imageNamed("sq_del"),
                                                     UIImage::imageNamed("sq_del_sel"))});
    }
    const auto row = static_cast<size_t>(path.row());
    if (row >= m_arCollectedObjs.size()) return cell;
    const auto& obj = *m_arCollectedObjs[row];
    UILabel* title = cell->titleLable();
    UILabel* subtitle = cell->subTitleLable();
    // The text leaves 15 points at the left and the menu's kMoreAreaWidth at the right.
    const CGFloat width = table.bounds().size.width - 15 - CSwipeHiddenMenuCell::kMoreAreaWidth;
    // A titled favourite shows its title at y 8 and its address at y 33, 5 points below the
    // title's 20 height. An untitled one shows only its address in the title label at y 20, and
    // the subtitle is hidden. Both branches set every label, so a reused cell keeps no text from
    // its earlier row.
    if (!obj.m_title().empty()) {
        title->setFrame(CGRectMake(15, 8, width, 20));
        title->setText(obj.m_title());
        subtitle->setFrame(CGRectMake(15, 8 + 20 + 5, width, 18));
        subtitle->setText(obj.m_strAddress());
        subtitle->setHidden(false);
    } else {
        title->setFrame(CGRectMake(15, 20, width, 20));
        title->setText(obj.m_strAddress());
        subtitle->setText("");
        subtitle->setHidden(true);
    }
    return cell;
}

void CMapCollectionListViewController::didSelectRowAtIndexPath(UITableView& table,
                                                               const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, true);
    const auto row = static_cast<size_t>(path.row());
    if (row >= m_arCollectedObjs.size()) return;
    auto keep = self();
    Dictionary info;
    info.set(kMapAnnotationSelectOutside, Value(m_arCollectedObjs[row]));
    NotificationCenter::defaultCenter().postNotificationName(kMapAnnotationSelectOutside, {}, info);
    barLeftBtnClick(nullptr);
}

void CMapCollectionListViewController::scrollViewDidScroll(UIScrollView&) {
    if (_curUnfoldCell) {
        // The pointer is cleared before the menu closes, so a state report sent during the close
        // finds nothing left to clear.
        CSwipeHiddenMenuCell* open = _curUnfoldCell;
        _curUnfoldCell = nullptr;
        open->menuView()->setState(CSwipeHiddenView::kStateClosed, true);
    }
}

void CMapCollectionListViewController::swipeHiddenMenuCellScrollingToState(
    CSwipeHiddenMenuCell& cell, int state) {
    if (state == CSwipeHiddenView::kStateOpen) {
        // Opening one menu closes the one opened before it; the pointer is cleared first, as in
        // scrollViewDidScroll.
        if (_curUnfoldCell && _curUnfoldCell != &cell) {
            CSwipeHiddenMenuCell* previous = _curUnfoldCell;
            _curUnfoldCell = nullptr;
            previous->menuView()->setState(CSwipeHiddenView::kStateClosed, true);
        }
        _curUnfoldCell = &cell;
    } else if (_curUnfoldCell == &cell) {
        _curUnfoldCell = nullptr;
    }
}

void CMapCollectionListViewController::swipeHiddenMenuCellDidClickMenuItemAtIndex(
    CSwipeHiddenMenuCell& cell, unsigned index) {
    // Does nothing for a cell the table no longer places or for a row past the list.
    auto path = m_tableView->indexPathForCell(cell);
    if (!path || static_cast<size_t>(path->row()) >= m_arCollectedObjs.size()) return;
    auto obj = m_arCollectedObjs[static_cast<size_t>(path->row())];
    if (index == 0) {
        cell.menuView()->setState(CSwipeHiddenView::kStateClosed, true);
        auto param = std::make_shared<CSwitchViewParam>();
        param->qdParam()->addKey(Value("1"), Value(obj));
        // The previous view id is this screen's view tag. The edit screen returns through
        // mapCollectionEditViewControllerReturnBtnClicked, which dismisses it.
        param->setPrevVclID(static_cast<int32_t>(view()->tag()));
        auto edit = std::make_shared<CMapCollectionEditViewController>(
            UIScreen::mainScreen()->bounds(), param);
        edit->setDelegate(std::static_pointer_cast<CMapCollectionEditViewControllerDelegate>(
            std::static_pointer_cast<CMapCollectionListViewController>(self())));
        presentViewController(edit, true);
    } else if (index == 1) {
        std::weak_ptr<CMapCollectionListViewController> weak =
            std::static_pointer_cast<CMapCollectionListViewController>(self());
        CMapFavorriteDBOperation::deleteAnnotationObj(
            obj, mapCollectionListEnterprise(), [weak, obj](bool deleted) {
                // A failed delete changes nothing. A successful one is posted even when this
                // screen is gone.
                if (!deleted) return;
                Dictionary info;
                info.set(kUserMapDeleteFavoriteAnnotation, Value(obj));
                NotificationCenter::defaultCenter().postNotificationName(
                    kUserMapDeleteFavoriteAnnotation, {}, info);
                auto self = weak.lock();
                if (!self) return;
                // The row is looked up again because the list may have changed while the store was
                // deleting; a favourite no longer listed is skipped.
                const int row = self->rowOf(*obj);
                if (row < 0) return;
                if (self->_curUnfoldCell) self->_curUnfoldCell = nullptr;
                self->m_arCollectedObjs.erase(self->m_arCollectedObjs.begin() + row);
                // The list entry and the table row are removed together, so the row count stays
                // equal to the list's size in the single section 0.
                self->m_tableView->deleteRowsAtIndexPaths({NSIndexPath(0, row)},
                                                          UITableViewRowAnimation::Left);
            });
    }
}

void CMapCollectionListViewController::mapCollectionEditViewControllerReturnBtnClicked(
    CMapCollectionEditViewController&) {
    dismissViewControllerAnimated(true);
}

void CMapCollectionListViewController::collectionDataUpdate(const Notification& notification) {
    // A favourite edited from this list is the same object as its row's and already holds the new
    // texts, so reloading the row shows them. An unknown favourite is ignored.
    auto obj =
        notification.userInfo.get(kUserMapUpdateAnnotationData).objectAs<FavoriteAnnotationObj>();
    if (!obj) return;
    const int row = rowOf(*obj);
    if (row < 0) return;
    m_tableView->reloadRowsAtIndexPaths({NSIndexPath(0, row)}, UITableViewRowAnimation::Fade);
}

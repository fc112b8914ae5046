/*
 * Runs the drill-down chooser by keeping two stacks in step: m_dataStack holds the open branch
 * nodes and m_arListViews their lists, the last of each being the level on screen. pushWithData
 * and popListViewAnimated grow and shrink both stacks together and slide the lists sideways, while
 * titles are pushed here but popped by whoever leaves the level. Taps, scrolls and drags arrive as
 * delegate calls from the lists and the title bar. A pull past a threshold uncovers the search
 * field, whose text filters the top list, and opening or leaving a level hides it again. Delegates
 * are wired through connect, which works only once a shared pointer holds the frame.
 */
#include "CCascadeListFrameView.h"

#include <algorithm>

#include "UIButtonExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"
#include "UIViewExtend.h"

namespace {

using CascadeFrameNavOp = CCascadeNavViewDelegateOp;
using CascadeFrameListOp = CCascadeListViewDelegateOp;
using CascadeFrameSearchOp = CCustomSearchBarDelegateOp;

// A pull further than this, let go while the search field is hidden, uncovers it.
constexpr CGFloat kCascadeFrameSearchPull = -20;
// Beyond this pull the title bar stops growing.
constexpr CGFloat kCascadeFrameSearchFullPull = -40;

}  // namespace

CCascadeListFrameView::CCascadeListFrameView(CGRect frame, std::shared_ptr<CCascadeData> data)
    : UIView(frame), m_data(std::move(data)) {
    CCascadeNavViewDelegate::setResponds({CascadeFrameNavOp::WillPopupTitleAtIndex,
                                          CascadeFrameNavOp::DidPopupTitleAtIndex,
                                          CascadeFrameNavOp::CloseBtnClicked});
    CCascadeListViewDelegate::setResponds(
        {CascadeFrameListOp::DidScrollToOffset, CascadeFrameListOp::DidEndDragAtOffset});
    CCustomSearchBarDelegate::setResponds(
        {CascadeFrameSearchOp::TextDidChange, CascadeFrameSearchOp::SearchButtonClicked});

    const CGFloat W = frame.size.width;
    const CGFloat H = frame.size.height;
    m_backgroundImageView = std::make_shared<UIImageView>(bounds());
    m_backgroundImageView->setImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_group_bg")));
    addSubview(m_backgroundImageView);

    // The content area sits one point inside the framed background at the left, right and top and
    // 2.5 points above its bottom, and it clips, so lists parked off to the side and the confirm
    // bar parked below stay unseen.
    _contentView = std::make_shared<UIView>(CGRectMake(1, 1, W - 2, H - 2.5));
    _contentView->setBackgroundColor(UIColor::clearColor());
    _contentView->setClipsToBounds(true);
    _contentView->layer()->setCornerRadius(2.5);
    addSubview(_contentView);
    const CGFloat cw = UIViewExtend::width(_contentView.get());
    const CGFloat ch = UIViewExtend::height(_contentView.get());

    _navView = std::make_shared<CCascadeNavView>(CGRectMake(0, 0, cw, CCascadeNavView::kBarHeight));
    _navView->searchBar()->searchfield()->setReturnKeyType(UIReturnKeyDone);
    _contentView->addSubview(_navView);

    // The confirm bar starts just below the content area's bottom edge, where clipping hides it;
    // only a multiple-choice tree moves it up into view.
    _completeView = std::make_shared<UIView>(CGRectMake(0, ch, cw, kConfirmBarHeight));
    _completeView->layer()->setShadowOpacity(0.2);
    _completeView->layer()->setShadowOffset(CGSizeMake(0, -0.1));
    auto white = std::make_shared<UIView>(_completeView->bounds());
    white->setBackgroundColor(UIColor::whiteColor());
    white->setAlpha(0.95);
    _completeView->addSubview(white);
    m_completeButton = UIButton::buttonWithType(UIButtonType::Custom);
    m_completeButton->setFrame(_completeView->bounds());
    UIButtonExtend::SetTitle(*m_completeButton, "确定");
    UIButtonExtend::SetTitleColor(*m_completeButton, UIColor::blackColor());
    UIButtonExtend::SetFont(*m_completeButton, UIFont::systemFontOfSize(16));
    m_completeButton->addTarget(this,
                                UIControlAction{"completeBtnClecked:",
                                                [this](UIControl&, UIEvent*) {
                                                    // Holds a strong reference for the length of the
                                                    // call, so the frame outlives its own action even if
                                                    // the delegate lets it go.
                                                    auto keep = weak_from_this().lock();
                                                    completeBtnClecked();
                                                }},
                                UIControlEventTouchUpInside);
    _completeView->addSubview(m_completeButton);
    _contentView->addSubview(_completeView);

    if (m_data) {
        // During construction no shared pointer holds the frame yet, so connect and weakSelf find
        // nothing here; the root list and the other parts get their delegate when
        // didMoveToSuperview calls connect.
        if (auto root = m_data->rootData()) pushWithData(root, false);
        if (m_data->operateType() != CascadeOperateTypeSingle) {
            // For a content height of 400 the bar moves from top 400 to 360, just inside the
            // bottom edge.
            UIViewExtend::setTop(_completeView.get(), ch - kConfirmBarHeight);
        } else {
            // Only a single-choice tree tracks one current choice, and the walk stops at the first
            // selected node.
            m_data->enumerateObjectsUsingBlock(
                [this](const Node& node, unsigned, unsigned, bool* stop) {
                    if (!node->selected()) return;
                    _curSelData = node;
                    *stop = true;
                });
        }
    }

    m_backSwipe = std::make_shared<UISwipeGestureRecognizer>(this, [this](UIGestureRecognizer&) {
        auto keep = weak_from_this().lock();
        backSwipeGestureTrigger();
    });
    m_backSwipe->setDirection(UISwipeGestureRecognizerDirectionRight);
    addGestureRecognizer(m_backSwipe);
}

CCascadeListFrameView::~CCascadeListFrameView() = default;

std::weak_ptr<CCascadeListFrameView> CCascadeListFrameView::weakSelf() {
    // Empty while no shared pointer owns the frame, as during construction; callers then skip
    // wiring.
    return std::static_pointer_cast<CCascadeListFrameView>(weak_from_this().lock());
}

void CCascadeListFrameView::connect() {
    // Succeeds at most once; a call before the frame is shared leaves m_connected false, so a
    // later call tries again.
    if (m_connected) return;
    auto self = weakSelf().lock();
    if (!self) return;
    m_connected = true;
    _navView->setDelegate(std::weak_ptr<CCascadeNavViewDelegate>(self));
    _navView->searchBar()->setDelegate(std::weak_ptr<CCustomSearchBarDelegate>(self));
    // Lists opened before the frame was shared got no delegate in pushWithData, so they are wired
    // here.
    for (const auto& list : m_arListViews) {
        list->setDelegate(std::weak_ptr<CCascadeListViewDelegate>(self));
    }
}

void CCascadeListFrameView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    connect();
}

UIEdgeInsets CCascadeListFrameView::listInsets() const {
    const bool multiple = m_data && m_data->operateType() != CascadeOperateTypeSingle;
    // The top inset follows the title bar's current height, which a pull or the shown search field
    // makes taller; the bottom inset is the confirm bar's height only when that bar is on screen.
    return UIEdgeInsets{UIViewExtend::height(_navView.get()), 0,
                        multiple ? UIViewExtend::height(_completeView.get()) : 0, 0};
}

std::shared_ptr<CCascadeListView> CCascadeListFrameView::topListView() const {
    return m_arListViews.empty() ? nullptr : m_arListViews.back();
}

bool CCascadeListFrameView::stackContains(const Node& node) const {
    // Compares pointers, so only the very node objects that were opened count.
    return node && std::find(m_dataStack.begin(), m_dataStack.end(), node) != m_dataStack.end();
}

void CCascadeListFrameView::pushWithData(const Node& data, bool animated) {
    if (!data) return;
    // Tries the wiring again, in case the frame has become shared since construction.
    connect();
    m_dataStack.push_back(data);
    _navView->pushTitle(data->title(), animated);
    // Runs before the new list is pushed, so it clears the field and the filter of the level being
    // covered.
    hideSearchBar();

    const CGRect area = _contentView->bounds();
    const CGFloat cw = area.size.width;
    auto list = std::make_shared<CCascadeListView>(area);
    // The new list starts one content width to the right; with a width of 300 it slides from x 300
    // to 0 while the list below goes from 0 to -60.
    UIViewExtend::setLeft(list.get(), cw);
    list->setEdgeInsets(listInsets());
    if (auto self = weakSelf().lock()) {
        list->setDelegate(std::weak_ptr<CCascadeListViewDelegate>(self));
    }
    list->setCellItems(data->children());
    auto below = topListView();
    m_arListViews.push_back(list);
    // Kept beneath the title bar so the bar stays drawn over every list.
    _contentView->insertSubviewBelow(list, _navView.get());

    auto move = [list, below, cw] {
        UIViewExtend::setLeft(list.get(), UIViewExtend::left(list.get()) - cw);
        if (below)
            UIViewExtend::setLeft(below.get(), UIViewExtend::left(below.get()) - kUnderlyingShift);
    };
    if (!animated) {
        move();
        // Without animation the covered list is hidden at once; animated, only when the slide
        // ends.
        if (below) below->setHidden(true);
        return;
    }
    UIView::animateWithDuration(kSlideDuration, 0, 0, move, [weak = weakSelf(), below](bool) {
        auto self = weak.lock();
        if (!self || !below) return;
        // A level left meanwhile may have brought it back on top.
        if (self->topListView() != below) below->setHidden(true);
    });
}

void CCascadeListFrameView::popListViewAnimated(bool animated) {
    // With one list the root level stays, and the data stack is not touched either.
    if (m_arListViews.size() < 2) return;
    hideSearchBar();
    auto top = m_arListViews.back();
    auto below = m_arListViews[m_arListViews.size() - 2];
    // Unhidden before the slide so it shows while the top list moves off.
    below->setHidden(false);
    // The lists and the open branches stay in step at once; only the view lingers while
    // it slides out.
    m_arListViews.pop_back();
    m_dataStack.pop_back();
    const CGFloat cw = UIViewExtend::width(_contentView.get());
    auto move = [top, below, cw] {
        // The reverse of pushWithData's move: the top list goes right by the content width, the
        // one below back right by 60.
        UIViewExtend::setLeft(top.get(), UIViewExtend::left(top.get()) + cw);
        UIViewExtend::setLeft(below.get(), UIViewExtend::left(below.get()) + kUnderlyingShift);
    };
    if (!animated) {
        move();
        top->removeFromSuperview();
        return;
    }
    // The completion holds the top list until the slide ends and then removes it.
    UIView::animateWithDuration(kSlideDuration, move, [top](bool) { top->removeFromSuperview(); });
}

void CCascadeListFrameView::hideSearchBar() {
    if (!_navView->isSearchBarVisible()) return;
    _navView->setSearchBarVisible(false, true);
    auto list = topListView();
    const UIEdgeInsets insets = listInsets();
    // The top list's insets change over the slide; the field's delegate and text are cleared only
    // when it ends.
    UIView::animateWithDuration(
        kSlideDuration,
        [list, insets] {
            if (list) list->setEdgeInsets(insets);
        },
        [weak = weakSelf(), list](bool) {
            auto self = weak.lock();
            // A pull may have uncovered the field again meanwhile: it stays connected.
            if (self && !self->_navView->isSearchBarVisible()) {
                const auto& bar = self->_navView->searchBar();
                bar->setDelegate({});
                bar->setSearchText("");
            }
            // The list taken at hiding time loses its filter even if another level is on top by
            // now.
            if (list) list->filterWithCondition("");
        });
}

void CCascadeListFrameView::leaveLevel(bool animated) {
    // The title is popped without animation; only the list slides.
    _navView->popTitleAnimated(false);
    popListViewAnimated(animated);
}

void CCascadeListFrameView::setDataVisible(const Node& data, bool animated) {
    // Nothing happens before the first level is open.
    if (!data || m_dataStack.empty()) return;
    if (stackContains(data)) {
        while (m_dataStack.size() > 1 && m_dataStack.back() != data) leaveLevel(animated);
        return;
    }
    Node anchor;
    std::vector<Node> path;  // the ancestors to open, innermost first
    // Example: open levels root, A and data X whose parent Y is a child of root: Y goes into path,
    // root becomes the anchor, A is left, Y is opened and X is scrolled to in Y's list.
    for (Node up = data->parent(); up; up = up->parent()) {
        if (stackContains(up)) {
            anchor = up;
            break;
        }
        path.push_back(up);
    }
    if (!anchor) return;  // not a node of this tree
    while (m_dataStack.size() > 1 && m_dataStack.back() != anchor) leaveLevel(animated);
    // path holds the innermost ancestor first, so walking it backwards opens outer levels before
    // inner ones.
    for (auto it = path.rbegin(); it != path.rend(); ++it) pushWithData(*it, animated);
    if (auto list = topListView()) list->scrollToMakeItemVisible(data, animated);
}

void CCascadeListFrameView::completeBtnClecked() {
    // Nothing is sent once the owner is gone.
    if (auto delegate = m_delegate.lock()) delegate->cascadeListFrameViewConfirmBtnClicked(*this);
}

void CCascadeListFrameView::backSwipeGestureTrigger() {
    // Pops the title and then the list, both animated; popListViewAnimated still keeps the root
    // list.
    _navView->popTitleAnimated(true);
    popListViewAnimated(true);
}

// --- Title bar ---------------------------------------------------------------------------

bool CCascadeListFrameView::cascadeNavViewWillPopupTitleAtIndex(CCascadeNavView& /*bar*/,
                                                                unsigned /*index*/) {
    // Every title pop is allowed; the index is not checked.
    return true;
}

void CCascadeListFrameView::cascadeNavViewDidPopupTitleAtIndex(CCascadeNavView& /*bar*/,
                                                               unsigned /*index*/) {
    // Leaves one level; the popped index is not used.
    popListViewAnimated(true);
}

void CCascadeListFrameView::cascadeNavViewCloseBtnClicked(CCascadeNavView& /*bar*/) {
    if (auto delegate = m_delegate.lock()) delegate->cascadeListFrameViewCloseBtnClicked(*this);
}

// --- Lists -------------------------------------------------------------------------------

void CCascadeListFrameView::cascadeListViewDidClickCellForData(CCascadeListView& /*list*/,
                                                               CCascadeListCell& cell,
                                                               const Node& data) {
    if (!data) return;
    // Ends editing in the search field before acting on the tap.
    if (_navView->isSearchBarVisible()) _navView->searchBar()->resignFirstResponder();
    switch (data->type()) {
        case CascadeNodeTypeBranch:
            pushWithData(data, true);
            return;
        case CascadeNodeTypeMultipleChoice:
            // A multiple-choice leaf only toggles; nothing is sent until the confirm bar is
            // tapped.
            data->setSelected(!data->selected());
            cell.updateForType(data->type(), data->selected(), true);
            return;
        case CascadeNodeTypeSingleChoice: {
            // _curSelData is weak, so a previous choice no longer held elsewhere counts as none.
            auto previous = _curSelData.lock();
            if (previous && previous != data) {
                previous->setSelected(false);
                // Unmark it wherever an open level shows it (at its row among the rows
                // shown, which differ from its place among its siblings while searching).
                for (const auto& open : m_arListViews) {
                    const auto row = open->rowOfItem(previous);
                    if (!row) continue;
                    if (auto shown = open->cellAtIndexPath(NSIndexPath(0, *row))) {
                        shown->updateForType(previous->type(), previous->selected(), true);
                    }
                }
            }
            // Example: tapping B while A is chosen unmarks A on every open level and makes B
            // current; tapping B again unselects it and clears _curSelData. The delegate is told
            // either way.
            data->setSelected(!data->selected());
            cell.updateForType(data->type(), data->selected(), true);
            _curSelData = data->selected() ? data : Node{};
            if (auto delegate = m_delegate.lock()) {
                delegate->cascadeListFrameViewConfirmBtnClicked(*this);
            }
            return;
        }
        default:
            return;
    }
}

void CCascadeListFrameView::cascadeListViewDidScrollToOffset(CCascadeListView& /*list*/,
                                                             CGPoint offset) {
    if (_navView->isSearchBarVisible()) return;
    // While the field is hidden a pull stretches the title bar: at offset -15 it is 15 points
    // taller than kBarHeight, and past -40 it takes kSearchBarShownHeight.
    if (offset.y <= 0) {
        UIViewExtend::setHeight(_navView.get(), offset.y < kCascadeFrameSearchFullPull
                                                    ? CCascadeNavView::kSearchBarShownHeight
                                                    : CCascadeNavView::kBarHeight - offset.y);
    } else if (UIViewExtend::height(_navView.get()) > CCascadeNavView::kBarHeight) {
        // Scrolling into the content brings a bar still stretched by an earlier pull back to its
        // normal height.
        UIViewExtend::setHeight(_navView.get(), CCascadeNavView::kBarHeight);
    }
}

void CCascadeListFrameView::cascadeListViewDidEndDragAtOffset(CCascadeListView& /*list*/,
                                                              CGPoint offset) {
    // A release at -25 uncovers the field; a release at exactly -20 or shallower, or with the
    // field already shown, does nothing.
    if (offset.y >= kCascadeFrameSearchPull || _navView->isSearchBarVisible()) return;
    _navView->setSearchBarVisible(true, false);
    if (auto self = weakSelf().lock()) {
        // The field needs its delegate again because hideSearchBar clears it.
        _navView->searchBar()->setDelegate(std::weak_ptr<CCustomSearchBarDelegate>(self));
    }
    // Only the top list is re-inset now; since this runs as the finger lifts, that list springs
    // back to its new top.
    if (auto list = topListView()) list->setEdgeInsets(listInsets());
}

// --- Search field --------------------------------------------------------------------------

void CCascadeListFrameView::searchBarTextDidChange(CCustomSearchBar& /*bar*/,
                                                   const std::string& text) {
    // Filters only the level on top; lower levels keep all their rows.
    if (auto list = topListView()) list->filterWithCondition(text);
}

bool CCascadeListFrameView::searchBarSearchButtonClicked(CCustomSearchBar& bar) {
    bar.searchfield()->resignFirstResponder();
    // The return key only dismisses the keyboard; filtering already follows each text change.
    return false;
}
